// Container detection: a complete header at the stream's position, at 0, or
// where a locator points. Looks at the header up to its complete flag and at
// the locator, nothing else.

#include <atomic>

#include "container/hhfs.h"
#include "layout.h"
#include "platform/bytes.h"

namespace hhfs {

namespace {

// Plain reads: a short read is a mismatch, never an error.
bool ReadExactly(TStream& s, void* buffer, std::int32_t count) { return s.Read(buffer, count) == count; }

bool HeaderAt(TStream& s, std::int64_t at, TGUID& formatID) {
    if (at < 0 || s.Seek(at, SeekOrigin::Beginning) != at) return false;
    std::uint8_t h[header::Complete.End()];
    if (!ReadExactly(s, h, sizeof h)) return false;
    THHFSFileHeader found;
    const THHFSFileHeader::Fault fault = found.DecodeOpening(h, sizeof h, {});
    if (fault == THHFSFileHeader::Fault::NotValid) return false;
    formatID = found.FormatID();
    return fault == THHFSFileHeader::Fault::None;
}

std::int64_t LocatorAt(TStream& s, std::int64_t at) {
    if (at < 0 || s.Seek(at, SeekOrigin::Beginning) != at) return -1;
    std::uint8_t loc[locator::kSize];
    if (!ReadExactly(s, loc, sizeof loc) || plat::GetLE<std::uint32_t>(loc + locator::Marker.At) != HHFS_Marker)
        return -1;
    return plat::GetLE<std::int64_t>(loc + locator::BaseOffset.At);
}

// A locator counts only when a complete header stands where it points. A
// container that starts 41 bytes into a file has its own marker where a
// fixed locator would be, which reads like one there; it must still be
// found through the locator at the end of the file.
bool HeaderByLocatorAt(TStream& s, std::int64_t at, std::int64_t& offset, TGUID& formatID) {
    try {
        std::int64_t l = LocatorAt(s, at);
        if (l > 0 && HeaderAt(s, l, formatID)) {
            offset = l;
            return true;
        }
    } catch (...) {
    }
    formatID = TGUID{};
    return false;
}

bool LocatorSearch(TStream& s, std::int64_t from, std::int64_t& offset, TGUID& formatID) {
    std::int64_t at;
    if (!__builtin_add_overflow(from, locator::kFixedAt, &at) && HeaderByLocatorAt(s, at, offset, formatID))
        return true;
    std::int64_t size = -1;
    try {
        size = s.Seek(0, SeekOrigin::End);
    } catch (...) {
        return false;
    }
    constexpr auto kLocatorSize = static_cast<std::int64_t>(locator::kSize);
    return size >= kLocatorSize && HeaderByLocatorAt(s, size - kLocatorSize, offset, formatID);
}

}  // namespace

bool HHFS_CheckStream(TStream* Stream, std::int64_t& Offset, TGUID& FormatID) {
    if (!Stream) throw EHHFSNilSourceStream(hhfs_consts::Text(hhfs_consts::hhfsnilstream));
    Offset = -1;
    FormatID = TGUID{};
    auto clear = [&] {
        Offset = -1;
        FormatID = TGUID{};
        return false;
    };
    std::int64_t p = 0;
    try {
        p = Stream->Position();
    } catch (...) {
        return clear();
    }
    for (std::int64_t at : {p, std::int64_t{0}}) {
        try {
            if (HeaderAt(*Stream, at, FormatID)) {
                Offset = at;
                return true;
            }
        } catch (...) {
        }
        clear();
    }
    if (LocatorSearch(*Stream, p, Offset, FormatID)) return true;
    if (p != 0 && LocatorSearch(*Stream, 0, Offset, FormatID)) return true;
    return clear();
}

namespace {

std::atomic<int> lockWait{HHFS_LockWaitMs};

bool CheckFile(const std::string& FileName, std::int64_t& Offset, TGUID& FormatID, bool raiseLocked) {
    Offset = -1;
    FormatID = TGUID{};
    try {
        if (!plat::FileExists(FileName)) return false;
        plat::TFileStream f(FileName, plat::FileMode::OpenRead, HHFS_LockWait());
        if (HHFS_CheckStream(&f, Offset, FormatID)) return true;
    } catch (const plat::EFileLocked&) {
        if (raiseLocked) throw;
    } catch (...) {
    }
    Offset = -1;
    FormatID = TGUID{};
    return false;
}

}  // namespace

bool HHFS_CheckFileEx(const std::string& FileName, std::int64_t& Offset, TGUID& FormatID) {
    return CheckFile(FileName, Offset, FormatID, false);
}

bool HHFS_CheckFileOrLocked(const std::string& FileName, std::int64_t& Offset) {
    TGUID id;
    return CheckFile(FileName, Offset, id, true);
}

bool HHFS_CheckFile(const std::string& FileName, std::int64_t& Offset) {
    TGUID id;
    return HHFS_CheckFileEx(FileName, Offset, id);
}

int HHFS_LockWait() { return lockWait.load(std::memory_order_relaxed); }
void HHFS_SetLockWait(int ms) { lockWait.store(ms, std::memory_order_relaxed); }

}  // namespace hhfs
