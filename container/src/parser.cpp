// The container parser: header, metadata, extra info and the entry table,
// checked in a fixed order so that a bad file reports its first fault.
#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include "formats.h"
#include "layout.h"
#include "parser.h"
#include "platform/bytes.h"
#include "platform/format.h"
#include "platform/text.h"
#include "streams.h"
#include "unknownformat.h"
#include "values.h"

namespace hhfs {

namespace {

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

THHFSCustomStreamParser::THHFSCustomStreamParser(TStream* source, std::int64_t baseOffset, bool ownsStream,
                                                 THHFSParseOptions options)
    : source_(source), baseOffset_(baseOffset), ownsStream_(ownsStream), options_(std::move(options)) {}

THHFSCustomStreamParser::~THHFSCustomStreamParser() {
    if (ownsStream_) delete source_;
}

std::string THHFSCustomStreamParser::ContainerName() const {
    return options_.ContainerName ? *options_.ContainerName : hhfs_consts::Text(hhfs_consts::hhfsstreamparser);
}

void THHFSCustomStreamParser::Fail(hhfs_consts::Id id) const {
    HHFS_RaiseErrorFmt(hhfs_consts::Text(id), {ContainerName()});
}

namespace {

void NormalizeInto(const std::string& name, std::uint8_t mode, std::string& out) {
    if (mode < 1 || mode > 3) {
        out = name;
        return;
    }
    const char sep = mode == 3 ? '/' : '\\';
    const char other = mode == 3 ? '\\' : '/';
    out.clear();
    out.reserve(name.size());
    for (char c : name) {
        if (c == other) c = sep;
        if (c == '\0') continue;
        if (mode != 3 && std::strchr(":*?\"<>|", c)) continue;
        if (c == sep && !out.empty() && out.back() == sep) continue;
        out.push_back(c);
    }
}

}  // namespace

std::string THHFSCustomStreamParser::NormalizeName(const std::string& name, std::uint8_t mode) {
    std::string out;
    NormalizeInto(name, mode, out);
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
    std::uint8_t marker[kRecordMarkerSize];
    table.ReadBuffer(marker, sizeof marker);
    if (!SameAsciiFolded(marker, kRecordMarker, sizeof marker)) Fail(hhfs_consts::hhfsentryinvalid);
    // Into the record's own buffers: they are reused from one record to the next.
    HHFS_ReadStringInto(table, e.StoredFileName);
    NormalizeInto(e.StoredFileName, NameMode, e.FileName);
    if (UniqueNames && Entries) e.FileName = MakeUniqueName(e.FileName, *Entries);
    e.Size = HHFS_ReadInt64(table);
    e.UserNumber1 = HHFS_ReadInteger(table);
    e.DataStart = HHFS_ReadInt64(table);
    e.DataEnd = HHFS_ReadInt64(table);
    e.CompressionFormat = static_cast<std::uint8_t>(HHFS_ReadInteger(table));
    e.CompressionLevel = static_cast<std::uint8_t>(HHFS_ReadInteger(table));
    table.ReadBuffer(e.DataMD5.data(), 16);
    HHFS_ReadStringInto(table, e.UserText);
    e.UserNumber2 = HHFS_ReadInteger(table);

    // The data must lie inside the file, and a stored entry is exactly its bytes.
    std::int64_t absEnd;
    bool bad = e.Size < 0 || e.DataStart < 0 || e.DataEnd < e.DataStart ||
               __builtin_add_overflow(baseOffset_, e.DataEnd, &absEnd) || absEnd > fileSize ||
               (e.CompressionFormat == 0 && e.Size != e.DataEnd - e.DataStart);
    if (bad) Fail(hhfs_consts::hhfsentryinvalid);
}

void THHFSCustomStreamParser::ReadFixedHeader(TStream& s) {
    // Read whole, then taken field by field, each checked as it is reached:
    // a header cut short fails at the first field it lacks.
    std::uint8_t bytes[header::kSize];
    const std::int32_t got = s.Read(bytes, sizeof bytes);
    switch (header_.Decode(bytes, got > 0 ? static_cast<std::size_t>(got) : 0, options_.AcceptFormat)) {
    case THHFSFileHeader::Fault::None:
        return;
    case THHFSFileHeader::Fault::Short:
        throw plat::EReadError(plat::SReadError);
    case THHFSFileHeader::Fault::NotValid:
        Fail(hhfs_consts::hhfsnotvalid);
    case THHFSFileHeader::Fault::FormatRefused:
        Fail(hhfs_consts::hhfsformatnotsupported);
    case THHFSFileHeader::Fault::Incomplete:
        Fail(hhfs_consts::hhfsincomplete);
    }
}

void THHFSCustomStreamParser::Parse(THHFSFileExtraInfoList* ExtraInfo, THHFS_FileEntrys* Entries, bool UniqueNames,
                                    std::uint8_t NameMode) {
    TStream& s = *source_;
    if (baseOffset_ < 0) Fail(hhfs_consts::hhfsnotvalid);
    const std::int64_t fileSize = s.Size();
    s.Seek(baseOffset_, SeekOrigin::Beginning);
    ReadFixedHeader(s);

    // Metadata that cannot be reached reads as a file that ends early.
    std::int64_t metaAt;
    if (!header_.MetadataAt(baseOffset_, metaAt)) throw plat::EReadError(plat::SReadError);
    s.Seek(metaAt, SeekOrigin::Beginning);
    {
        // Buffered like the table: a long extra-info list is many small values.
        TTableReader m(s, INT64_MAX, [] {});
        header_.ReadMetadata(m);
        if (ExtraInfo) ExtraInfo->ReadFromStream(m);
    }

    std::int64_t tableAt, tableEndAt;
    if (!header_.TableAt(baseOffset_, tableAt, tableEndAt)) Fail(hhfs_consts::hhfsincomplete);
    if (s.Seek(tableAt, SeekOrigin::Beginning) != tableAt) Fail(hhfs_consts::hhfsincomplete);

    const std::int32_t entryCount = header_.EntryCount();
    const std::uint8_t tableFormat = header_.TableFormat();
    // A table parsed before from this very file is taken as it was; only
    // the header and the metadata above were read again.
    THHFSTableKey key;
    THHFSTableStore* cache =
        options_.Cache && options_.Identity && Entries && Entries->Count() == 0 && !options_.OnEntry
            ? options_.Cache
            : nullptr;
    if (cache) {
        key.File = *options_.Identity;
        key.BaseOffset = baseOffset_;
        key.TableStart = header_.TableStart();
        key.TableEnd = header_.TableEnd();
        key.EntryCount = entryCount;
        key.TableFormat = tableFormat;
        key.TableMD5 = header_.TableMD5();
        key.UniqueNames = UniqueNames;
        key.NameMode = NameMode;
        if (cache->Find(key, *Entries, totalSize_)) return;
    }

    const std::int64_t stored = header_.TableEnd() - header_.TableStart();
    // Memory is sized by the table bytes the file really holds, never by
    // an end the header puts past the file.
    const std::int64_t held = std::clamp<std::int64_t>(fileSize - tableAt, 0, stored);
    std::int64_t limit = held;
    std::unique_ptr<TStream> table = std::make_unique<TSelectiveStream>(source_, tableAt, tableEndAt, false);
    if (tableFormat != 0) {
        const HHFS_CompressionFormatItem* fmt = HHFS_FindCompressionFormat(tableFormat);
        if (!fmt || !fmt->DecompressorClass) {
            table.reset();
            RaiseUnknownFormat(tableFormat);
        }
        limit = held > (INT64_MAX / kTableInflateRatio) ? INT64_MAX : held * kTableInflateRatio;
        limit = std::max(limit, kTableInflateFloor);
        // Records that cannot fit in what the table may inflate to: refused
        // before anything is inflated.
        if (entryCount > 0 && entryCount > limit / kMinRecordBytes) Fail(hhfs_consts::hhfsentryinvalid);
        table = fmt->DecompressorClass(std::move(table), stored);
    }

    const bool wanted = Entries || options_.OnEntry;
    // Without a list of the caller's, the event's records are gathered here
    // and handed out only once the whole table proved intact.
    THHFS_FileEntrys gathered;
    THHFS_FileEntrys* list = Entries ? Entries : &gathered;
    const std::int32_t first = list->Count();
    TTableReader records(*table, limit, [this] { Fail(hhfs_consts::hhfsentryinvalid); });
    if (wanted && entryCount > 0) list->Reserve(first + std::min<std::int64_t>(entryCount, limit / kMinRecordBytes));

    // One pass reads the records and digests the table; a record's fault
    // counts only when the digest holds, so a damaged table still reports
    // the digest first.
    std::exception_ptr recordFault;
    if (wanted) {
        try {
            HHFS_FileEntryRecord e;  // AddEntry copies; its buffers serve every record
            for (std::int32_t i = 1; i <= entryCount; ++i) {
                ReadRecord(records, e, Entries, UniqueNames, NameMode, fileSize);
                if (__builtin_add_overflow(totalSize_, e.Size, &totalSize_)) Fail(hhfs_consts::hhfsentryinvalid);
                list->AddEntry(e);
            }
        } catch (const EZLibError&) {
            throw;  // the table's data is damaged: that is the fault, wherever it shows
        } catch (...) {
            recordFault = std::current_exception();
        }
    }
    TMD5Digest digest = records.Finish();
    if (digest != header_.TableMD5()) Fail(hhfs_consts::hhfsentrycorrupted);
    if (recordFault) std::rethrow_exception(recordFault);
    list->ShrinkToFit();
    if (cache) cache->Store(key, *Entries, totalSize_);

    if (options_.OnEntry) {
        for (std::int32_t i = first; i < list->Count(); ++i) options_.OnEntry(list->GetEntry(i), i - first + 1, entryCount);
    }
}

}  // namespace hhfs
