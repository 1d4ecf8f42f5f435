// The reader cache over HHFS_ActiveReaderList and the wildcard find API.
#include <filesystem>

#include "container/hhfs.h"
#include "masks.h"
#include "platform/text.h"
#include "registry.h"

namespace hhfs {

namespace {

// Names are made absolute so that one file opened by two spellings of its
// path is one reader; they are then compared exactly.
std::string AbsoluteName(const std::string& name) {
    if (name.empty()) return name;
    // lexically_normal drops "." and resolves ".." as text, without asking the file system.
    return std::filesystem::absolute(std::filesystem::path(name)).lexically_normal().string();
}

// Strips every byte of value 32 or less, which covers spaces and control characters, from both
// ends.
std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
    return s.substr(b, e - b);
}

// Scans reader r from the handle's EntryIndex; true on a hit.
bool ScanReader(THHFS_FindInfo& info, THHFSCustomReader& r, const std::string& container, THHFSFileData& Data) {
    // EntryIndex is advanced before the test, so the next call resumes just after a hit.
    while (info.EntryIndex < r.GetStreamCount()) {
        auto index = static_cast<std::int32_t>(info.EntryIndex);
        ++info.EntryIndex;
        if (HHFS_MatchesMaskList(std::string(r.Entries().FileNameOf(index)), info.Mask)) {
            Data.Entry = r.Entries().GetEntry(index);
            Data.ContainerFileName = container;
            return true;
        }
    }
    return false;
}

}  // namespace

// Reuses an active reader for the absolute name unless ForceNew is set; otherwise it opens a new
// THHFSFileReader at the offset HHFS_CheckFile finds. A file that is not a container, or any
// exception, gives nullptr.
THHFSCustomReader* HHFS_GetReader(const std::string& FileName, bool ForceNew, std::uint8_t NameMode) {
    try {
        std::string name = AbsoluteName(FileName);
        if (!ForceNew) {
            if (THHFSCustomReader* r = HHFS_FindActiveReader(name)) return r;
        }
        std::int64_t offset;
        if (!HHFS_CheckFile(name, offset)) return nullptr;
        return new THHFSFileReader(name, offset, nullptr, nullptr, {}, false, NameMode);
    } catch (...) {
        return nullptr;
    }
}

std::int32_t HHFS_ActiveReaderCount() { return HHFS_ActiveReaderList ? HHFS_ActiveReaderList->Count() : 0; }

THHFSCustomReader* HHFS_ActiveReader(std::int32_t Index) {
    if (!HHFS_ActiveReaderList) return nullptr;
    return dynamic_cast<THHFSCustomReader*>(HHFS_ActiveReaderList->GetReader(Index));
}

THHFSCustomReader* HHFS_FindActiveReader(const std::string& FileName) {
    if (!HHFS_ActiveReaderList) return nullptr;
    std::string name = AbsoluteName(FileName);
    for (std::int32_t i = 0; i < HHFS_ActiveReaderList->Count(); ++i) {
        auto* r = dynamic_cast<THHFSCustomReader*>(HHFS_ActiveReaderList->GetReader(i));
        if (r && r->FileName() == name) return r;
    }
    return nullptr;
}

// A handle is returned only when a first match was found and filled into Data; otherwise it is
// freed and nullptr is returned. Any handle returned must be passed to HHFS_FindClose.
THHFSFindHandle HHFS_FindFirst(const std::string& Mask, const std::string& ContainerFileName, THHFSFileData& Data) {
    THHFS_FindInfo* info = nullptr;
    try {
        info = new THHFS_FindInfo{HHFS_NormalizeMask(Mask), ContainerFileName, 0, 0};
        if (HHFS_FindNext(info, Data) == 0) return info;
    } catch (...) {
    }
    delete info;
    return nullptr;
}

// Returns 0 with Data filled for a hit, 2 when nothing more matches, and 1 for a null handle or an
// exception. With a container name, only that file's entries are scanned; otherwise the active
// readers are walked from ReaderIndex on.
std::int32_t HHFS_FindNext(THHFSFindHandle Handle, THHFSFileData& Data) {
    try {
        if (!Handle) return 1;
        THHFS_FindInfo& info = *Handle;
        if (!info.ContainerFileName.empty()) {
            THHFSCustomReader* r = HHFS_GetReader(info.ContainerFileName, false, 0);
            if (!r) return 2;
            return ScanReader(info, *r, info.ContainerFileName, Data) ? 0 : 2;
        }
        for (;;) {
            THHFSCustomReader* r = HHFS_ActiveReader(info.ReaderIndex);
            if (!r) {
                // Something else than a reader may be listed; step over it.
                if (info.ReaderIndex >= 0 && info.ReaderIndex < HHFS_ActiveReaderCount()) {
                    ++info.ReaderIndex;
                    info.EntryIndex = 0;
                    continue;
                }
                return 2;
            }
            if (ScanReader(info, *r, r->FileName(), Data)) return 0;
            info.EntryIndex = 0;
            ++info.ReaderIndex;
        }
    } catch (...) {
        return 1;
    }
}

void HHFS_FindClose(THHFSFindHandle Handle) { delete Handle; }

std::string HHFS_NormalizeMask(const std::string& Mask) {
    // A trailing "*.*" becomes "*", so "docs\*.*" also matches names without a dot; a bare "*.*"
    // is left to HHFS_MatchesMaskList.
    if (Mask.size() > 3 && Mask.compare(Mask.size() - 3, 3, "*.*") == 0) return Mask.substr(0, Mask.size() - 3) + "*";
    return Mask;
}

bool HHFS_MatchesMaskList(const std::string& Name, const std::string& Masks) {
    // Masks are split at ';', and each one is tried against the whole lowercased name and then
    // against its part after the last slash or backslash. For example, "sub/readme.txt" matches
    // "readme.*" through that last part.
    std::string list = Trim(Masks);
    std::string lowerName = plat::AsciiLowerCase(Name);
    std::string::size_type cut = lowerName.find_last_of("/\\");
    std::string lastPart = cut == std::string::npos ? lowerName : lowerName.substr(cut + 1);
    std::string::size_type from = 0;
    for (;;) {
        std::string::size_type semi = list.find(';', from);
        std::string mask = list.substr(from, semi == std::string::npos ? std::string::npos : semi - from);
        if (mask == "*.*") return true;
        std::string lowerMask = plat::AsciiLowerCase(mask);
        if (HHFS_MatchesMask(lowerName, lowerMask)) return true;
        if (HHFS_MatchesMask(lastPart, lowerMask)) return true;
        if (semi == std::string::npos) return false;
        from = semi + 1;
    }
}

bool HHFS_MatchesMask(const std::string& Name, const std::string& Mask) { return HHFS_MatchWildcard(Name, Mask) == 1; }

// Plain byte equality; callers fold case by lowering both sides first.
bool HHFS_MatchChar(char NameChar, char MaskChar) { return NameChar == MaskChar; }

// Returns 1 for a match, 0 for a mismatch, and 2 when a star found no suffix to match; 2 ends the
// search in every enclosing star as well. "?" takes any one character. With "*.txt" on "ab.txt",
// the suffixes "ab.txt" and "b.txt" fail and ".txt" matches.
std::int32_t HHFS_MatchWildcard(std::string_view name, std::string_view mask) {
    std::size_t n = 0, m = 0;
    while (m < mask.size()) {
        if (mask[m] == '*') {
            while (m < mask.size() && mask[m] == '*') ++m;
            if (m == mask.size()) return 1;
            for (std::size_t i = n; i < name.size(); ++i) {
                std::int32_t r = HHFS_MatchWildcard(name.substr(i), mask.substr(m));
                if (r != 0) return r;
            }
            return 2;
        }
        if (n >= name.size()) return 0;
        if (mask[m] != '?' && !HHFS_MatchChar(name[n], mask[m])) return 0;
        ++n;
        ++m;
    }
    return n == name.size() ? 1 : 0;
}

}  // namespace hhfs
