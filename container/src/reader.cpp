// The container reader: entry lookup, entry streams and extraction.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <optional>

#include "bounded.h"
#include "container/hhfs.h"
#include "formats.h"
#include "parser.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/savefile.h"
#include "registry.h"
#include "streams.h"
#include "tablecache.h"
#include "unknownformat.h"
#include "values.h"

namespace hhfs {

namespace {

// Raised alike for an unknown name, an index out of range and a nil entry.
[[noreturn]] void RaiseNotFound() { throw EHHFSException(hhfs_consts::Text(hhfs_consts::hhfsfileentrynotfound)); }

// The entry's data is not as long as its record says: whatever its digest,
// those are not the entry's bytes.
[[noreturn]] void RaiseDamaged(const THHFSCustomReader& reader, const HHFS_FileEntryRecord& entry) {
    // The message carries the entry's name, its declared size and the container's file name.
    HHFS_RaiseErrorFmt(hhfs_consts::Text(hhfs_consts::hhfsentrydamaged),
                       {entry.FileName, std::to_string(entry.Size), reader.FileName()});
}

[[noreturn]] void RaiseCreate(const std::string& name) {
    throw plat::EFCreateError(plat::Format(plat::SFCreateError, {name}));
}

// The destination of a file extraction: written beside the target through
// the save helper, so the target is untouched until Commit and an open book
// is never replaced. A missing folder is made first; a link at the target's
// name is replaced, not followed.
class TargetFile {
public:
    // The folder is the text before the last slash, or "/" when that slash comes first, so
    // "/a.txt" gives folder "/" and base "a.txt". A trailing slash leaves the base empty and
    // fails. Errors from create_directories are ignored: reopening the folder decides, and every
    // failure raises EFCreateError naming dest.
    explicit TargetFile(const std::string& dest) {
        std::string::size_type slash = dest.rfind('/');
        if (slash == std::string::npos) RaiseCreate(dest);  // no folder part: nowhere safe to put it
        const std::string folder = dest.substr(0, slash == 0 ? 1 : slash);
        const std::string base = dest.substr(slash + 1);
        if (base.empty()) RaiseCreate(dest);
        folder_ = plat::TOpenFolder(folder);
        if (folder_.Missing()) {
            std::error_code ec;
            std::filesystem::create_directories(folder, ec);
            folder_ = plat::TOpenFolder(folder);
        }
        if (!folder_.IsOpen()) RaiseCreate(dest);
        file_ = std::make_unique<plat::TSaveFile>(folder_.Descriptor(), base, dest, false);
    }

    TStream& Stream() { return file_->Stream(); }
    void Commit() { file_->Commit(); }

private:
    plat::TOpenFolder folder_;
    std::unique_ptr<plat::TSaveFile> file_;  // goes before the folder it was made in
};

}  // namespace

// The identity comes from the open descriptor, so a cached table is tied to that file's device,
// inode, size and modification time.
struct THHFSCustomReader::TableUse {
    THHFSTableStore* Store;
    THHFSFileIdentity Identity;  // of the file as opened
};

THHFSCustomReader::THHFSCustomReader(TStream* source, std::int64_t offset, const TGUID* formatID,
                                     THHFSFormatIDCheck formatIDCheck, const THHFSEntryEvent& onEntry,
                                     bool uniqueNames, std::uint8_t nameMode)
    : THHFSCustomSource(source, offset) {
    Construct(offset, formatID, formatIDCheck, onEntry, uniqueNames, nameMode, nullptr);
}

// The file name is set before parsing, so parse errors name it. tables lives only through
// Construct, which is enough because the parser holding a pointer to its identity is local to
// ReadHeader.
THHFSCustomReader::THHFSCustomReader(const std::string& fileName, std::unique_ptr<plat::TFileStream> file,
                                     std::int64_t offset, const TGUID* formatID, THHFSFormatIDCheck formatIDCheck,
                                     const THHFSEntryEvent& onEntry, bool uniqueNames, std::uint8_t nameMode,
                                     THHFSTableCache* cache)
    : THHFSCustomSource(std::move(file), offset) {
    SetFileName(fileName);
    std::optional<TableUse> tables;
    if (cache)
        tables = TableUse{cache->tables_.get(),
                          HHFS_FileIdentity(static_cast<plat::TFileStream*>(SourceStream())->Descriptor())};
    Construct(offset, formatID, formatIDCheck, onEntry, uniqueNames, nameMode, tables ? &*tables : nullptr);
}

// The reader is listed before anything can fail. Any exception unlists it before rethrowing,
// because a constructor that throws never reaches the destructor that would otherwise do it. A
// missing format ID becomes the zero GUID.
void THHFSCustomReader::Construct(std::int64_t offset, const TGUID* formatID, THHFSFormatIDCheck formatIDCheck,
                                  const THHFSEntryEvent& onEntry, bool uniqueNames, std::uint8_t nameMode,
                                  const TableUse* tables) {
    if (HHFS_ActiveReaderList) HHFS_ActiveReaderList->AddReader(this);
    try {
        SetBaseOffset(offset);
        // A negative offset is not sought; the parser then refuses it as not valid.
        if (offset >= 0) SourceStream()->Seek(offset, SeekOrigin::Beginning);
        formatIDCheck_ = formatIDCheck ? formatIDCheck : HHFS_DefaultFormatIDCheckProc;
        onEntry_ = onEntry;
        uniqueNames_ = uniqueNames;
        nameMode_ = nameMode;
        totalSize_ = 0;
        SetFormatID(formatID ? *formatID : TGUID{});
        ReadHeader(tables);
    } catch (...) {
        if (HHFS_ActiveReaderList) HHFS_ActiveReaderList->RemoveReader(this);
        throw;
    }
}

THHFSCustomReader::~THHFSCustomReader() {
    if (HHFS_ActiveReaderList) HHFS_ActiveReaderList->RemoveReader(this);
}

// The parser is given the stream without owning it and appends to extraInfo_ and entries_. If
// Parse raises, header_ and totalSize_ keep their earlier values while the lists keep what was
// read.
void THHFSCustomReader::ReadHeader(const TableUse* tables) {
    THHFSParseOptions options;
    options.ContainerName = FileName();
    // The ID this reader expects passes unasked; any other is the check's to judge.
    options.AcceptFormat = [this](const TGUID& id) {
        bool accept = true;
        if (id != FormatID() && formatIDCheck_) formatIDCheck_(this, id, accept);
        return accept;
    };
    if (onEntry_) {
        // Set only when there is an event; the parser uses the table cache only when OnEntry is
        // empty.
        options.OnEntry = [this](const HHFS_FileEntryRecord& entry, std::int32_t index, std::int32_t count) {
            onEntry_(this, entry, index, count);
        };
    }
    if (tables) {
        options.Cache = tables->Store;
        options.Identity = &tables->Identity;
    }
    THHFSCustomStreamParser p(SourceStream(), BaseOffset(), false, std::move(options));
    p.Parse(&extraInfo_, &entries_, uniqueNames_, nameMode_);
    header_ = p.Header();
    totalSize_ = p.TotalSize();
}

// The reader is not a data stream itself: Read and Write raise, and Seek reports 0.
std::int32_t THHFSCustomReader::Read(void*, std::int32_t) {
    throw EHHFSInvalidStreamOperation(hhfs_consts::Text(hhfs_consts::hhfsreadernoread));
}

std::int32_t THHFSCustomReader::Write(const void*, std::int32_t) {
    throw EHHFSInvalidStreamOperation(hhfs_consts::Text(hhfs_consts::hhfsreadonly));
}

std::int64_t THHFSCustomReader::Seek(std::int64_t, SeekOrigin) { return 0; }

std::unique_ptr<TStream> THHFSCustomReader::OpenStream(const std::string& Name, std::int64_t& Size) {
    std::int32_t i = entries_.IndexOfEntry(Name);
    if (i < 0) RaiseNotFound();
    return OpenStreamByIndex(i, Size);
}

// The record is copied, so the stream opened does not depend on where the list keeps it.
std::unique_ptr<TStream> THHFSCustomReader::OpenStreamByIndex(std::int32_t Index, std::int64_t& Size) {
    if (Index < 0 || Index >= entries_.Count()) RaiseNotFound();
    HHFS_FileEntryRecord e = entries_.GetEntry(Index);
    return OpenEntryStream(&e, Size);
}

// A compressed entry is cut to its declared Size here. A stored one is already limited to
// DataStart..DataEnd, whose length the parser checked equals Size.
std::unique_ptr<TStream> THHFSCustomReader::OpenEntryStream(const HHFS_FileEntryRecord* Entry, std::int64_t& Size,
                                                            bool OutlivesReader) {
    std::unique_ptr<TStream> s = OpenRawEntryStream(Entry, Size, OutlivesReader);
    if (Entry->CompressionFormat != 0) s = std::make_unique<TBoundedStream>(std::move(s), Entry->Size);
    return s;
}

// Size is set before anything is opened. With base 200, DataStart 83 and DataEnd 183, the entry
// reads bytes 283 to 383 of the source. A decompressor takes ownership of the window along with
// the declared size.
std::unique_ptr<TStream> THHFSCustomReader::OpenRawEntryStream(const HHFS_FileEntryRecord* Entry, std::int64_t& Size,
                                                               bool OutlivesReader) {
    if (!Entry) RaiseNotFound();
    Size = Entry->Size;
    // The parser checked both ends against the file, so these sums cannot wrap.
    std::int64_t start = BaseOffset() + Entry->DataStart;
    std::int64_t end = BaseOffset() + Entry->DataEnd;
    // CreateDataStream sets kind; left at 0, the stream is wrapped below in a window that owns it,
    // while a reader that sets 1 has already cut the window itself.
    std::uint8_t kind = 0;
    std::unique_ptr<TStream> s =
        OutlivesReader ? CreateDataStream(kind, start, end) : CreateScopedDataStream(kind, start, end);
    if (kind == 0) s = std::make_unique<TSelectiveStream>(s.release(), start, end, true);
    if (Entry->CompressionFormat != 0) {
        const HHFS_CompressionFormatItem* fmt = HHFS_FindCompressionFormat(Entry->CompressionFormat);
        if (!fmt || !fmt->DecompressorClass) RaiseUnknownFormat(Entry->CompressionFormat);
        s = fmt->DecompressorClass(std::move(s), Entry->Size);
    }
    return s;
}

std::int32_t THHFSCustomReader::ExtractFile(const std::string& StreamName, const std::string& DestFileName,
                                            bool VerifyOnly, const THHFSProgressEvent& OnProgress, bool RaiseErrors) {
    return ExtractByName(StreamName, DestFileName, nullptr, true, VerifyOnly, OnProgress, RaiseErrors);
}

// An unknown name gives index -1, which ExtractEntry reports as not found.
std::int32_t THHFSCustomReader::ExtractByName(const std::string& Name, const std::string& DestFileName,
                                              TStream* DestStream, bool ToFile, bool VerifyOnly,
                                              const THHFSProgressEvent& OnProgress, bool RaiseErrors) {
    return ExtractEntry(entries_.IndexOfEntry(Name), DestFileName, DestStream, ToFile, VerifyOnly, OnProgress,
                        RaiseErrors);
}

// Steps run as index, destination, source, target, buffer, copy, then abort, length and digest
// checks, and Commit last. A file target is therefore committed only when the bytes are complete
// and match, and every failure before that returns its code or, with RaiseErrors, rethrows the
// original exception.
std::int32_t THHFSCustomReader::ExtractEntry(std::int32_t Index, const std::string& DestFileName,
                                             TStream* DestStream, bool ToFile, bool VerifyOnly,
                                             const THHFSProgressEvent& OnProgress, bool RaiseErrors) {
    // Called inside a catch handler: raise what is being handled, or give the code.
    auto fail = [RaiseErrors](std::int32_t code) -> std::int32_t {
        if (RaiseErrors) throw;
        return code;
    };
    if (Index < 0 || Index >= entries_.Count()) {
        if (RaiseErrors) RaiseNotFound();
        return hhfsErrNotFound;
    }
    // A destination is needed unless only verifying: a file name for ToFile, a stream otherwise.
    if (!VerifyOnly && (ToFile ? DestFileName.empty() : DestStream == nullptr)) {
        if (RaiseErrors) throw plat::EFOpenError(plat::Format(plat::SFOpenError, {DestFileName}));
        return hhfsErrOpen;
    }
    const HHFS_FileEntryRecord entry = entries_.GetEntry(Index);
    plat::TMD5 md5;
    std::int64_t size = 0;
    std::unique_ptr<TStream> source;
    try {
        // Unbounded, so that data running past the declared size is seen
        // and refused; gone before this returns.
        source = OpenRawEntryStream(&entry, size, false);
    } catch (...) {
        // Any failure to open, an unregistered compression format included, is reported with the
        // not-found code.
        return fail(hhfsErrNotFound);
    }
    std::unique_ptr<TargetFile> target;
    if (!VerifyOnly && ToFile) {
        try {
            target = std::make_unique<TargetFile>(DestFileName);
        } catch (...) {
            return fail(hhfsErrOpen);
        }
    }
    // Without an output, as when verifying, the bytes are only digested.
    TStream* out = VerifyOnly ? nullptr : ToFile ? &target->Stream() : DestStream;

    const std::int32_t chunk = HHFS_BufferSize();
    std::unique_ptr<std::uint8_t[]> buffer;
    try {
        buffer.reset(new std::uint8_t[static_cast<std::size_t>(chunk)]);
    } catch (const std::bad_alloc&) {
        return fail(hhfsErrNoMemory);
    }

    std::int64_t processed = 0;
    bool abort = false;
    bool overrun = false;
    std::int32_t n = 0;
    // A read that fills the whole chunk is taken to mean more may follow. With size 100 and a
    // chunk of 64, reads give 64 then 36 and stop, and processed equals size. If the data holds
    // 130 bytes, two full reads bring processed to 128, which is over 100, and the loop stops.
    do {
        try {
            n = source->Read(buffer.get(), chunk);
        } catch (...) {
            return fail(hhfsErrRead);
        }
        processed += n;
        if (n > 0) {
            if (out) {
                try {
                    out->WriteBuffer(buffer.get(), n);
                } catch (...) {
                    return fail(hhfsErrWrite);
                }
            }
            md5.Update(buffer.get(), static_cast<std::size_t>(n));
        }
        // Called after every read, including a final one of 0 bytes; setting abort takes effect
        // once this round ends.
        if (OnProgress) OnProgress(this, abort, processed, size, n, DestFileName, entry.FileName);
        // More bytes than the entry declares cannot match it: stop rather
        // than inflate without end.
        if (processed > size) overrun = true;
    } while (n == chunk && !abort && !overrun);
    buffer.reset();

    // Abort is reported before any size or digest check, and nothing is committed.
    if (abort) {
        if (RaiseErrors) throw EHHFSUserAbortedOperation(hhfs_consts::Text(hhfs_consts::hhfsabortedbyuser));
        return hhfsErrAborted;
    }
    // Length is judged before the digest: an entry declaring 100 bytes that yields 90 is reported
    // damaged, with the MD5 code.
    if (overrun || processed != size) {
        if (RaiseErrors) RaiseDamaged(*this, entry);
        return hhfsErrMD5;
    }
    if (md5.Final() != entry.DataMD5) {
        if (RaiseErrors) HHFS_RaiseErrorFmt(hhfs_consts::Text(hhfs_consts::hhfsmd5error), {FileName(), entry.FileName});
        return hhfsErrMD5;
    }
    // A failed Commit is reported with the open code.
    if (target) {
        try {
            target->Commit();
        } catch (...) {
            return fail(hhfsErrOpen);
        }
    }
    return hhfsOK;
}

namespace {

// Collects an entry's bytes in a string.
class StringSink : public TStream {
public:
    // Holds a reference only, so the string must outlive the sink.
    explicit StringSink(std::string& out) : out_(out) {}
    std::int32_t Read(void*, std::int32_t) override {
        throw EHHFSInvalidStreamOperation(hhfs_consts::Text(hhfs_consts::hhfswriteonly));
    }
    std::int32_t Write(const void* buffer, std::int32_t count) override {
        if (count > 0) out_.append(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
        return count;
    }
    // Reports the collected length whatever position is asked for.
    std::int64_t Seek(std::int64_t, SeekOrigin) override { return static_cast<std::int64_t>(out_.size()); }

private:
    std::string& out_;
};

}  // namespace

// Only the declared size is judged: with limit 10, Size 10 passes and Size 11 raises
// EHHFSEntryTooLarge.
void HHFS_CheckEntrySize(const THHFSCustomReader& reader, const HHFS_FileEntryRecord& entry, std::int64_t limit) {
    if (entry.Size <= limit) return;
    throw EHHFSEntryTooLarge(plat::Format(hhfs_consts::Text(hhfs_consts::hhfsentrytoolarge),
                                          {entry.FileName, std::to_string(entry.Size), std::to_string(limit),
                                           reader.FileName()}));
}

// The extraction raises on any failure, the digest check included, so bytes are returned only for
// an intact entry.
std::string HHFS_ReadEntryBytes(THHFSCustomReader& reader, const std::string& name, std::int64_t limit) {
    std::int32_t index = reader.Entries().IndexOfEntry(name);
    if (index < 0) RaiseNotFound();
    HHFS_CheckEntrySize(reader, reader.Entries().GetEntry(index), limit);
    std::string bytes;
    // The declared size is only a claim: room grows with what really arrives.
    bytes.reserve(static_cast<std::size_t>(std::min<std::int64_t>(reader.Entries().GetEntry(index).Size, 1 << 24)));
    StringSink sink(bytes);
    reader.ExtractEntry(index, std::string(), &sink, false, false, {}, true);
    return bytes;
}

// Pieces reach the callback as they arrive, and no digest is compared; only the length is judged.
// The callback may therefore already hold pieces of an entry that is then raised as damaged.
void HHFS_ScanEntryUnchecked(THHFSCustomReader& reader, std::int32_t index, std::int64_t limit,
                             const std::function<void(char*, std::size_t)>& piece) {
    if (index < 0 || index >= reader.Entries().Count()) RaiseNotFound();
    const HHFS_FileEntryRecord entry = reader.Entries().GetEntry(index);
    HHFS_CheckEntrySize(reader, entry, limit);
    std::int64_t size = 0;
    // Unbounded, so that data running past the declared size is seen.
    std::unique_ptr<TStream> stream = reader.OpenRawEntryStream(&entry, size, false);
    constexpr std::int64_t kPiece = 64 * 1024;
    // The extra byte lets a short entry read one byte past its end: size 10 gives room 11, and a
    // read of 11 bytes exceeds left and raises. Size 0 gives room 1, so any byte at all is damage.
    const std::int64_t room = std::min(size + 1, kPiece);
    const auto buffer = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(room));
    std::int64_t got = 0;
    for (;;) {
        const std::int64_t left = size - got;
        // One byte past the declared end tells a longer entry from an exact one.
        const std::int32_t n = stream->Read(buffer.get(), static_cast<std::int32_t>(left >= room ? room : left + 1));
        if (n <= 0) break;
        if (n > left) RaiseDamaged(reader, entry);
        got += n;
        piece(buffer.get(), static_cast<std::size_t>(n));
    }
    // Fewer bytes than declared are damage too.
    if (got != size) RaiseDamaged(reader, entry);
}

// If fstat fails, every field keeps its default. A change in size or modification time yields a
// different identity, so a cached table no longer matches.
THHFSFileIdentity HHFS_FileIdentity(int fd) {
    THHFSFileIdentity identity;
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        identity.Device = static_cast<std::uint64_t>(st.st_dev);
        identity.Inode = static_cast<std::uint64_t>(st.st_ino);
        identity.Size = static_cast<std::int64_t>(st.st_size);
        identity.ModifiedSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
        identity.ModifiedNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    }
    return identity;
}

THHFSTableCache::THHFSTableCache(std::size_t capacity) : tables_(std::make_unique<THHFSTableStore>(capacity)) {}

THHFSTableCache::~THHFSTableCache() = default;

void THHFSTableCache::Clear() { tables_->Clear(); }

// This is a linear search under the lock. A hit copies the entries and total out and moves the
// item to the front, so the back always holds the item least recently found or stored.
bool THHFSTableStore::Find(const THHFSTableKey& key, THHFS_FileEntrys& entries, std::int64_t& totalSize) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (!(it->Key == key)) continue;
        entries = it->Entries;
        totalSize = it->TotalSize;
        if (it != items_.begin()) {
            Item item = std::move(*it);
            items_.erase(it);
            items_.push_front(std::move(item));
        }
        return true;
    }
    return false;
}

// With capacity 0 nothing is kept. A same-key item is dropped first, so keys never repeat. For
// capacity 2: storing A then B gives [B, A], finding A gives [A, B], and storing C gives [C, A]
// with B evicted.
void THHFSTableStore::Store(const THHFSTableKey& key, const THHFS_FileEntrys& entries, std::int64_t totalSize) {
    if (capacity_ == 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (it->Key == key) {
            items_.erase(it);
            break;
        }
    }
    items_.push_front({key, entries, totalSize});
    while (items_.size() > capacity_) items_.pop_back();
}

void THHFSTableStore::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.clear();
}

namespace {

// Opened read-only, waiting for a lock as long as HHFS_LockWait says.
std::unique_ptr<plat::TFileStream> OpenForReading(const std::string& fileName) {
    return std::make_unique<plat::TFileStream>(fileName, plat::FileMode::OpenRead, HHFS_LockWait());
}

}  // namespace

// The cast holds because the base was handed the TFileStream from OpenForReading; file_ is a typed
// view, and the base keeps ownership.
THHFSFileReader::THHFSFileReader(const std::string& fileName, std::int64_t offset, const TGUID* formatID,
                                 THHFSFormatIDCheck formatIDCheck, const THHFSEntryEvent& onEntry, bool uniqueNames,
                                 std::uint8_t nameMode)
    : THHFSCustomReader(fileName, OpenForReading(fileName), offset, formatID, formatIDCheck, onEntry, uniqueNames,
                        nameMode),
      file_(static_cast<plat::TFileStream*>(SourceStream())) {}

// There is no format ID, event or unique naming, and NameMode 0 leaves names unchanged. Without an
// event, the parser is free to take the table from the cache.
THHFSFileReader::THHFSFileReader(const std::string& fileName, std::int64_t offset, THHFSTableCache& cache)
    : THHFSCustomReader(fileName, OpenForReading(fileName), offset, nullptr, nullptr, {}, false, 0, &cache),
      file_(static_cast<plat::TFileStream*>(SourceStream())) {}

THHFSFileReader::~THHFSFileReader() = default;

// Setting kind 1 keeps OpenRawEntryStream from wrapping the file's own window a second time.
std::unique_ptr<TStream> THHFSFileReader::CreateDataStream(std::uint8_t& Kind, std::int64_t Start, std::int64_t End) {
    Kind = 1;
    return file_->OpenWindow(Start, End);
}

}  // namespace hhfs
