// The container parser: header, metadata, extra info and the entry table,
// checked in a fixed order so that a bad file reports its first fault.
#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <vector>

#include "container/hhfs.h"
#include "platform/format.h"
#include "platform/text.h"

namespace hhfs {

namespace {

template <typename T>
T ReadLE(TStream& s) {
    std::uint8_t b[sizeof(T)];
    s.ReadBuffer(b, sizeof(T));
    std::make_unsigned_t<T> u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) u |= static_cast<std::make_unsigned_t<T>>(b[i]) << (8 * i);
    return static_cast<T>(u);
}

bool SameAsciiBytes(const std::uint8_t* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (plat::AsciiLower(static_cast<char>(a[i])) != plat::AsciiLower(b[i])) return false;
    return true;
}

std::string Hex3(std::uint8_t id) {
    static const char* d = "0123456789ABCDEF";
    return {'0', d[id >> 4], d[id & 15]};
}

// Records are read one small tagged value at a time; a read-ahead buffer
// turns those into one read of the table stream per 64 KiB. Every byte the
// table stream gives goes into the digest, and no more than limit bytes are
// taken from it: a table is parsed as it inflates, never held whole.
class TTableReader : public TStream {
public:
    TTableReader(TStream& source, std::int64_t limit, const std::function<void()>& overLimit)
        : source_(source), buf_(65536), limit_(limit), overLimit_(overLimit) {}

    std::int32_t Read(void* buffer, std::int32_t count) override {
        auto* out = static_cast<std::uint8_t*>(buffer);
        std::int32_t done = 0;
        while (done < count) {
            if (at_ == len_ && !Fill()) break;
            std::int32_t n = std::min(count - done, len_ - at_);
            std::memcpy(out + done, buf_.data() + at_, static_cast<std::size_t>(n));
            at_ += n;
            done += n;
        }
        return done;
    }
    std::int32_t Write(const void*, std::int32_t) override {
        throw EHHFSInvalidStreamOperation(hhfs_consts::Text(hhfs_consts::hhfsreadonly));
    }
    std::int64_t Seek(std::int64_t, SeekOrigin) override {
        throw EHHFSInvalidStreamOperation(hhfs_consts::Text(hhfs_consts::hhfsreadonly));
    }

    // Digests what the records did not take, up to the end of the table.
    TMD5Digest Finish() {
        at_ = len_;
        while (Fill()) at_ = len_;
        return md5_.Final();
    }

private:
    bool Fill() {
        at_ = 0;
        len_ = 0;
        if (ended_) return false;
        std::int32_t n = source_.Read(buf_.data(), static_cast<std::int32_t>(buf_.size()));
        if (n <= 0) {
            ended_ = true;
            return false;
        }
        taken_ += n;
        if (taken_ > limit_) overLimit_();
        md5_.Update(buf_.data(), static_cast<std::size_t>(n));
        len_ = n;
        return true;
    }

    TStream& source_;
    std::vector<std::uint8_t> buf_;
    std::int32_t at_ = 0, len_ = 0;
    bool ended_ = false;
    std::int64_t taken_ = 0;
    std::int64_t limit_;
    std::function<void()> overLimit_;
    plat::TMD5 md5_;
};

// The fewest bytes a record can take: the marker, an empty name, six tagged
// integers of one byte each, the digest, an empty user text, one more integer.
constexpr std::int64_t kMinRecordBytes = 4 + 2 + 6 * 2 + 16 + 2 + 2;

// A compressed table may inflate to 64 times its stored bytes, and always
// to 16 MiB: tables of real names stay far below that ratio.
constexpr std::int64_t kTableInflateRatio = 64;
constexpr std::int64_t kTableInflateFloor = std::int64_t{16} << 20;

}  // namespace

void HHFS_StreamMD5(TStream& stream, TMD5Digest& digest) {
    plat::TMD5 md5;
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(HHFS_BufferSize()));
    for (;;) {
        std::int32_t n = stream.Read(buf.data(), HHFS_BufferSize());
        if (n > 0) md5.Update(buf.data(), static_cast<std::size_t>(n));
        if (n < HHFS_BufferSize()) break;
    }
    digest = md5.Final();
}

THHFSCustomStreamParser::THHFSCustomStreamParser(TStream* source, std::int64_t baseOffset, bool ownsStream,
                                                 THHFSCustomReader* owner)
    : OwnsStream(ownsStream), SourceStream(source), BaseOffset(baseOffset), Owner(owner) {}

THHFSCustomStreamParser::~THHFSCustomStreamParser() {
    Owner = nullptr;
    if (OwnsStream) delete SourceStream;
}

std::string THHFSCustomStreamParser::ContainerName() const {
    return Owner ? Owner->FileName : hhfs_consts::Text(hhfs_consts::hhfsstreamparser);
}

void THHFSCustomStreamParser::Fail(hhfs_consts::Id id) const {
    HHFS_RaiseErrorFmt(hhfs_consts::Text(id), {ContainerName()});
}

std::string THHFSCustomStreamParser::NormalizeName(const std::string& name, std::uint8_t mode) {
    if (mode < 1 || mode > 3) return name;
    const char sep = mode == 3 ? '/' : '\\';
    const char other = mode == 3 ? '\\' : '/';
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        if (c == other) c = sep;
        if (c == '\0') continue;
        if (mode != 3 && std::strchr(":*?\"<>|", c)) continue;
        if (c == sep && !out.empty() && out.back() == sep) continue;
        out.push_back(c);
    }
    return out;
}

std::string THHFSCustomStreamParser::MakeUniqueName(const std::string& name, const THHFS_FileEntrys& entries) {
    std::string base = (name.empty() || name[0] == ' ') ? std::string("Unnamed File") : name;
    if (!entries.EntryExists(base)) return base;
    // Names are never removed from the list, so every number up to the last
    // one given for this base is taken: go on from there instead of from 1.
    std::int64_t& n = lastSuffix_[plat::AsciiLowerCase(base)];
    std::string candidate;
    do {
        ++n;
        candidate = base + "." + std::to_string(n);
    } while (entries.EntryExists(candidate));
    return candidate;
}

void THHFSCustomStreamParser::ReadRecord(TStream& table, HHFS_FileEntryRecord& e, THHFS_FileEntrys* Entries,
                                         bool UniqueNames, std::uint8_t NameMode, std::int64_t fileSize) {
    std::uint8_t marker[4];
    table.ReadBuffer(marker, 4);
    if (!SameAsciiBytes(marker, "HHFS", 4)) Fail(hhfs_consts::hhfsentryinvalid);
    e.StoredFileName = HHFS_ReadString(table);
    std::string name = NormalizeName(e.StoredFileName, NameMode);
    if (UniqueNames && Entries) name = MakeUniqueName(name, *Entries);
    e.FileName = name;
    e.Size = HHFS_ReadInt64(table);
    e.UserNumber1 = HHFS_ReadInteger(table);
    e.DataStart = HHFS_ReadInt64(table);
    e.DataEnd = HHFS_ReadInt64(table);
    e.CompressionFormat = static_cast<std::uint8_t>(HHFS_ReadInteger(table));
    e.CompressionLevel = static_cast<std::uint8_t>(HHFS_ReadInteger(table));
    table.ReadBuffer(e.DataMD5.data(), 16);
    e.UserText = HHFS_ReadString(table);
    e.UserNumber2 = HHFS_ReadInteger(table);

    // The data must lie inside the file, and a stored entry is exactly its bytes.
    std::int64_t absEnd;
    bool bad = e.Size < 0 || e.DataStart < 0 || e.DataEnd < e.DataStart ||
               __builtin_add_overflow(BaseOffset, e.DataEnd, &absEnd) || absEnd > fileSize ||
               (e.CompressionFormat == 0 && e.Size != e.DataEnd - e.DataStart);
    if (bad) Fail(hhfs_consts::hhfsentryinvalid);
}

void THHFSCustomStreamParser::Parse(THHFSFileExtraInfoList* ExtraInfo, THHFS_FileEntrys* Entries, bool UniqueNames,
                                    std::uint8_t NameMode) {
    TStream& s = *SourceStream;
    if (BaseOffset < 0) Fail(hhfs_consts::hhfsnotvalid);
    const std::int64_t fileSize = s.Size();
    s.Seek(BaseOffset, SeekOrigin::Beginning);

    std::uint8_t sig[5];
    s.ReadBuffer(sig, 5);
    if (!SameAsciiBytes(sig, ".HHFS", 5)) Fail(hhfs_consts::hhfsnotvalid);
    if (ReadLE<std::uint32_t>(s) != HHFS_Marker) Fail(hhfs_consts::hhfsnotvalid);

    s.ReadBuffer(FormatID.data(), 16);
    if (Owner && FormatID != Owner->FormatID) {
        bool accept = true;
        if (Owner->FormatIDCheck) Owner->FormatIDCheck(Owner, FormatID, accept);
        if (!accept) Fail(hhfs_consts::hhfsformatnotsupported);
    }

    std::uint8_t complete;
    s.ReadBuffer(&complete, 1);
    if (complete == 0) Fail(hhfs_consts::hhfsincomplete);

    EntryCount = ReadLE<std::int32_t>(s);
    (void)ReadLE<std::int32_t>(s);  // HeaderReserved
    TableStart = ReadLE<std::int64_t>(s);
    TableEnd = ReadLE<std::int64_t>(s);
    s.ReadBuffer(&TableFormat, 1);
    s.ReadBuffer(TableMD5.data(), 16);
    std::uint8_t created[8];
    s.ReadBuffer(created, 8);
    std::memcpy(&CreationTime, created, 8);
    MetadataOffset = ReadLE<std::int64_t>(s);

    // Metadata that cannot be reached reads as a file that ends early.
    std::int64_t metaAt;
    if (MetadataOffset < 0 || __builtin_add_overflow(BaseOffset, MetadataOffset, &metaAt))
        throw plat::EReadError(plat::SReadError);
    s.Seek(metaAt, SeekOrigin::Beginning);
    {
        // Buffered like the table: a long extra-info list is many small values.
        TTableReader m(s, INT64_MAX, [] {});
        HeaderText1 = HHFS_ReadString(m);
        HeaderText2 = HHFS_ReadString(m);
        HeaderText3 = HHFS_ReadString(m);
        HeaderNumber1 = HHFS_ReadInteger(m);
        HeaderText4 = HHFS_ReadString(m);
        HeaderNumber2 = HHFS_ReadInteger(m);
        HeaderText5 = HHFS_ReadString(m);
        HeaderText6 = HHFS_ReadString(m);
        if (ExtraInfo) ExtraInfo->ReadFromStream(m);
    }

    std::int64_t tableAt, tableEndAt;
    if (TableStart < 0 || TableEnd < TableStart || __builtin_add_overflow(BaseOffset, TableStart, &tableAt) ||
        __builtin_add_overflow(BaseOffset, TableEnd, &tableEndAt))
        Fail(hhfs_consts::hhfsincomplete);
    if (s.Seek(tableAt, SeekOrigin::Beginning) != tableAt) Fail(hhfs_consts::hhfsincomplete);

    // A table parsed before from this very file is taken as it was; only
    // the header and the metadata above were read again.
    THHFSTableKey key;
    THHFSTableCache* cache = Owner && Owner->TableCache && Owner->SourceIdentity && Entries && Entries->Count() == 0 &&
                                     !Owner->OnEntry
                                 ? Owner->TableCache
                                 : nullptr;
    if (cache) {
        key.File = *Owner->SourceIdentity;
        key.BaseOffset = BaseOffset;
        key.TableStart = TableStart;
        key.TableEnd = TableEnd;
        key.EntryCount = EntryCount;
        key.TableFormat = TableFormat;
        key.TableMD5 = TableMD5;
        key.UniqueNames = UniqueNames;
        key.NameMode = NameMode;
        if (cache->Find(key, *Entries, TotalSize)) return;
    }

    const std::int64_t stored = TableEnd - TableStart;
    // Memory is sized by the table bytes the file really holds, never by
    // an end the header puts past the file.
    const std::int64_t held = std::clamp<std::int64_t>(fileSize - tableAt, 0, stored);
    std::int64_t limit = held;
    std::unique_ptr<TStream> table = std::make_unique<TSelectiveStream>(SourceStream, tableAt, tableEndAt, false);
    if (TableFormat != 0) {
        const HHFS_CompressionFormatItem* fmt = HHFS_FindCompressionFormat(TableFormat);
        if (!fmt || !fmt->DecompressorClass) {
            table.reset();
            throw EHHFSDecompressionError(
                plat::Format(hhfs_consts::Text(hhfs_consts::hhfsunknowncompressionformat), {Hex3(TableFormat)}));
        }
        limit = held > (INT64_MAX / kTableInflateRatio) ? INT64_MAX : held * kTableInflateRatio;
        limit = std::max(limit, kTableInflateFloor);
        // Records that cannot fit in what the table may inflate to: refused
        // before anything is inflated.
        if (EntryCount > 0 && EntryCount > limit / kMinRecordBytes) Fail(hhfs_consts::hhfsentryinvalid);
        table = fmt->DecompressorClass(std::move(table), stored);
    }

    const bool wanted = Entries || (Owner && Owner->OnEntry);
    // Without a list of the caller's, the event's records are gathered here
    // and handed out only once the whole table proved intact.
    THHFS_FileEntrys gathered;
    THHFS_FileEntrys* list = Entries ? Entries : &gathered;
    const std::int32_t first = list->Count();
    TTableReader records(*table, limit, [this] { Fail(hhfs_consts::hhfsentryinvalid); });
    if (wanted && EntryCount > 0) list->Reserve(first + std::min<std::int64_t>(EntryCount, limit / kMinRecordBytes));

    // One pass reads the records and digests the table; a record's fault
    // counts only when the digest holds, so a damaged table still reports
    // the digest first.
    std::exception_ptr recordFault;
    if (wanted) {
        try {
            for (std::int32_t i = 1; i <= EntryCount; ++i) {
                HHFS_FileEntryRecord e;
                ReadRecord(records, e, Entries, UniqueNames, NameMode, fileSize);
                if (__builtin_add_overflow(TotalSize, e.Size, &TotalSize)) Fail(hhfs_consts::hhfsentryinvalid);
                list->AddEntry(e);
            }
        } catch (const EZLibError&) {
            throw;  // the table's data is damaged: that is the fault, wherever it shows
        } catch (...) {
            recordFault = std::current_exception();
        }
    }
    TMD5Digest digest = records.Finish();
    if (digest != TableMD5) Fail(hhfs_consts::hhfsentrycorrupted);
    if (recordFault) std::rethrow_exception(recordFault);
    list->ShrinkToFit();
    if (cache) cache->Store(key, *Entries, TotalSize);

    if (Owner && Owner->OnEntry) {
        for (std::int32_t i = first; i < list->Count(); ++i)
            Owner->OnEntry(Owner, list->GetEntry(i), i - first + 1, EntryCount);
    }
}

}  // namespace hhfs
