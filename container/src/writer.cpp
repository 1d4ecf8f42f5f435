// The container writer: header, metadata, entries, entry table, header patch.
#include <cstring>
#include <exception>
#include <stdexcept>

#include "container/hhfs.h"
#include "formats.h"
#include "layout.h"
#include "platform/bytes.h"
#include "platform/datetime.h"
#include "platform/format.h"
#include "platform/text.h"
#include "streams.h"
#include "unknownformat.h"
#include "values.h"
#include "zstream.h"

namespace hhfs {

namespace {

// The writer's target with its position and end kept here, so that the
// writer's questions (one lseek each on a file, several per entry) cost
// nothing. After a failed transfer the position is not known any more and
// is asked of the target again.
class TTrackedTarget final : public TStream {
public:
    // The target is not owned; position and end start unknown and are first read by the first
    // write or seek that needs them.
    explicit TTrackedTarget(TStream* target) : t_(target) {}

    std::int32_t Read(void*, std::int32_t) override {
        throw EHHFSInvalidStreamOperation(hhfs_consts::Text(hhfs_consts::hhfswriteonly));
    }

    // Position and end are filled in before writing, so a short write still moves the cached
    // position by exactly the bytes the target took. The end moves only when a write runs past it,
    // so rewriting earlier bytes leaves it alone.
    std::int32_t Write(const void* buffer, std::int32_t count) override {
        Know();
        std::int32_t done;
        try {
            done = t_->Write(buffer, count);
        } catch (...) {
            known_ = false;
            throw;
        }
        if (done > 0) pos_ += done;
        if (pos_ > end_) end_ = pos_;
        return done;
    }

    // The absolute position is worked out here, and every real seek is made from the beginning.
    // Example: with pos_ 500 and end_ 900, Seek(-100, End) wants 800 and issues Seek(800,
    // Beginning), while Seek(0, Current) wants 500, equals pos_ and touches no target at all.
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
        Know();
        const std::int64_t base = origin == SeekOrigin::Beginning ? 0 : origin == SeekOrigin::Current ? pos_ : end_;
        std::int64_t want;
        // A sum that overflows or lands before 0 is left to the target to answer or refuse, and
        // the cache is dropped because the target's position is no longer known here.
        if (__builtin_add_overflow(base, offset, &want) || want < 0) {
            known_ = false;
            return t_->Seek(offset, origin);  // the target's own answer to a seek we cannot take
        }
        if (want == pos_) return pos_;
        try {
            pos_ = t_->Seek(want, SeekOrigin::Beginning);
        } catch (...) {
            known_ = false;
            throw;
        }
        return pos_;
    }

    // Resizing can cut the end below the cached position, so both are read again on next use.
    void SetSize(std::int64_t newSize) override {
        known_ = false;
        t_->SetSize(newSize);
    }

private:
    // Asks the target only after the cache was dropped: at construction, after a failed transfer,
    // a seek it could not work out, or a resize.
    void Know() {
        if (known_) return;
        pos_ = t_->Position();
        end_ = t_->Size();
        known_ = true;
    }

    TStream* t_;
    std::int64_t pos_ = 0;
    std::int64_t end_ = 0;
    bool known_ = false;
};

// The locator is built in a local buffer, marker and base offset little-endian at the layout's
// offsets, and written with one WriteBuffer so it goes out whole or raises.
void WriteMarkerAndOffset(TStream& s, std::int64_t baseOffset) {
    std::uint8_t loc[locator::kSize];
    plat::PutLE<std::uint32_t>(loc + locator::Marker.At, HHFS_Marker);
    plat::PutLE<std::int64_t>(loc + locator::BaseOffset.At, baseOffset);
    s.WriteBuffer(loc, sizeof loc);
}

}  // namespace

// Counts the exceptions already in flight, so the destructor can tell whether it runs during
// unwinding that began after construction.
THHFSCustomWriter::THHFSCustomWriter(TStream* target, bool Append, std::uint8_t LocatorMode,
                                     const THHFSFileHeader& Header, const THHFSFileExtraInfoList* ExtraInfo)
    : THHFSCustomSource(target, 0),
      out_(std::make_unique<TTrackedTarget>(SourceStream())),
      header_(Header),
      uncaught_(std::uncaught_exceptions()) {
    Start(Append, LocatorMode, ExtraInfo);
}

// Same as the other constructor, except that the source part takes ownership of target; out_ still
// wraps it through SourceStream().
THHFSCustomWriter::THHFSCustomWriter(std::unique_ptr<TStream> target, bool Append, std::uint8_t LocatorMode,
                                     const THHFSFileHeader& Header, const THHFSFileExtraInfoList* ExtraInfo)
    : THHFSCustomSource(std::move(target), 0),
      out_(std::make_unique<TTrackedTarget>(SourceStream())),
      header_(Header),
      uncaught_(std::uncaught_exceptions()) {
    Start(Append, LocatorMode, ExtraInfo);
}

// Runs once from each constructor, before any entry: it fixes the base offset that every later
// offset of the container is relative to, then writes the fixed header and the metadata.
void THHFSCustomWriter::Start(bool Append, std::uint8_t LocatorMode, const THHFSFileExtraInfoList* ExtraInfo) {
    TStream& t = *out_;
    // Without Append the container starts where the target stands, so its
    // offsets stay right even on a target that is not at 0.
    SetBaseOffset(Append ? t.Seek(0, SeekOrigin::End) : t.Position());
    // A locator is kept only for a container appended behind existing bytes; a new or empty target
    // gets mode 0, so Close writes none.
    locatorMode_ = (Append && BaseOffset() > 0) ? LocatorMode : 0;
    if (locatorMode_ == 1 && BaseOffset() < locator::kMinBaseForFixed) locatorMode_ = 2;  // it would land inside our own header
    SetFormatID(header_.FormatID());

    header_.Open(plat::Now());
    header_.WriteFixed(t);
    // The metadata is gathered in memory so it reaches the target in one write, straight after the
    // fixed header.
    plat::TMemoryStream meta;
    header_.WriteMetadata(meta);
    if (ExtraInfo) {
        ExtraInfo->WriteToStream(meta);
    } else {
        // Without an extra-info list a single zero integer takes its place, so the metadata ends
        // with that field either way.
        HHFS_WriteInteger(meta, 0);
    }
    t.WriteBuffer(meta.Data().data(), static_cast<std::int64_t>(meta.Data().size()));
}

THHFSCustomWriter::~THHFSCustomWriter() {
    // The container is completed only on normal destruction: a writer already closed, abandoned,
    // or destroyed by an exception raised after its construction is left as it stands.
    if (!closed_ && !abandoned_ && std::uncaught_exceptions() <= uncaught_) {
        try {
            Close();
        } catch (...) {
            // A destructor cannot report; the container stays incomplete.
        }
    }
    // A compressor still held, after Abandon or a failed Close, is released here in the body,
    // before any member of the writer is destroyed, so out_ still exists while it goes.
    compressor_.reset();
}

void THHFSCustomWriter::BeginStream(const std::string& Name, std::int32_t UserNumber1,
                                    std::uint8_t CompressionFormat, std::uint8_t CompressionLevel,
                                    std::uint8_t CompressionStrategy, const std::string& UserText,
                                    std::int32_t UserNumber2) {
    // Starting an entry first ends and lists the one still open.
    EndStream();
    if (closed_) throw EHHFSException(hhfs_consts::Text(hhfs_consts::hhfswriteerrorclosed));
    std::unique_ptr<HHFS_FileEntryRecord> e =
        NewRecord(Name, UserNumber1, CompressionFormat, CompressionLevel, UserText, UserNumber2);
    const HHFS_CompressionFormatItem* fmt = HHFS_FindCompressionFormat(CompressionFormat);
    // An unregistered format number falls back to 0, bytes stored straight to the target; a
    // registered format without a compressor raises instead.
    if (!fmt) e->CompressionFormat = 0;
    if (e->CompressionFormat != 0) {
        if (!fmt->CompressorClass) RaiseUnknownFormat(e->CompressionFormat);
        // The compressor writes into out_, so its output follows DataStart; if creating it throws,
        // the new record is simply dropped and nothing is listed.
        compressor_ = fmt->CompressorClass(out_.get(), CompressionLevel, CompressionStrategy);
    }
    // Digest and byte count cover the uncompressed bytes given to Write, not what lands in the
    // container.
    entryMD5_.Init();
    entryBytesWritten_ = 0;
    currentEntry_ = std::move(e);
}

std::unique_ptr<HHFS_FileEntryRecord> THHFSCustomWriter::NewRecord(const std::string& Name, std::int32_t UserNumber1,
                                                                   std::uint8_t CompressionFormat,
                                                                   std::uint8_t CompressionLevel,
                                                                   const std::string& UserText,
                                                                   std::int32_t UserNumber2) {
    auto e = std::make_unique<HHFS_FileEntryRecord>();
    // The table holds the name's UTF-8 form (HHFS_WriteString converts text
    // that is not UTF-8 from Windows-1252), so the listed name is that form
    // too: it is the name the reader gives back and the lookups use.
    e->FileName = plat::ToUtf8(Name);
    e->StoredFileName = Name;
    e->UserNumber1 = UserNumber1;
    e->CompressionLevel = CompressionLevel;
    e->CompressionFormat = CompressionFormat;
    e->UserText = UserText;
    e->UserNumber2 = UserNumber2;
    // Seeking to the end both measures DataStart and puts the target there, since a dropped entry
    // can leave it short of the end. Example: base 1000 and end 1500 give DataStart 500.
    e->DataStart = out_->Seek(0, SeekOrigin::End) - BaseOffset();
    return e;
}

// The bytes are copied exactly as given; digest and size are taken from Entry unchecked, where
// EndStream would record the uncompressed digest and byte count.
void THHFSCustomWriter::AddPrepared(const THHFSPreparedEntry& Entry) {
    EndStream();
    if (closed_) throw EHHFSException(hhfs_consts::Text(hhfs_consts::hhfswriteerrorclosed));
    // Format 0 is accepted without lookup; any other must be registered, but unlike BeginStream no
    // compressor is needed because nothing is compressed here.
    if (Entry.CompressionFormat != 0 && !HHFS_FindCompressionFormat(Entry.CompressionFormat))
        RaiseUnknownFormat(Entry.CompressionFormat);
    std::unique_ptr<HHFS_FileEntryRecord> e = NewRecord(Entry.StreamName, Entry.UserNumber1, Entry.CompressionFormat,
                                                        Entry.CompressionLevel, Entry.UserText, Entry.UserNumber2);
    out_->WriteBuffer(Entry.Data.data(), static_cast<std::int64_t>(Entry.Data.size()));
    e->DataEnd = e->DataStart + static_cast<std::int64_t>(Entry.Data.size());
    e->DataMD5 = Entry.DataMD5;
    e->Size = Entry.Size;
    // If the copy above throws, e is never listed and its bytes so far stay behind as dead space.
    entries_.AddEntry(*e);
}

// Opens a zlib entry that takes prepared pieces through AddPiece instead of bytes through Write.
void THHFSCustomWriter::BeginPieces(const std::string& Name, std::uint8_t CompressionLevel,
                                    std::uint8_t CompressionStrategy, std::int32_t UserNumber1,
                                    const std::string& UserText, std::int32_t UserNumber2) {
    EndStream();
    if (closed_) throw EHHFSException(hhfs_consts::Text(hhfs_consts::hhfswriteerrorclosed));
    if (!HHFS_FindCompressionFormat(hhfsFormatZLib)) RaiseUnknownFormat(hhfsFormatZLib);
    // The same range check as the zlib compressor, needed because the two numbers index the level
    // and strategy tables directly.
    if (CompressionLevel > hhfsLevelNone || CompressionStrategy > hhfsStrategyFixed)
        throw EZCompressionError(zError(Z_STREAM_ERROR));
    std::unique_ptr<HHFS_FileEntryRecord> e =
        NewRecord(Name, UserNumber1, hhfsFormatZLib, CompressionLevel, UserText, UserNumber2);
    // Memory level 8 is the one HHFS_PreparePiece deflates with.
    pieces_ = std::make_unique<TZPieceJoin>(HHFS_ZLibLevels[CompressionLevel], 8,
                                            HHFS_ZLibStrategies[CompressionStrategy]);
    entryMD5_.Init();
    entryBytesWritten_ = 0;
    currentEntry_ = std::move(e);
}

void THHFSCustomWriter::AddPiece(const THHFSPreparedPiece& Piece) {
    if (closed_) throw EHHFSException(hhfs_consts::Text(hhfs_consts::hhfswriteerrorclosed));
    if (!currentEntry_ || !pieces_) throw EHHFSException(hhfs_consts::Text(hhfs_consts::hhfswriteerrornostream));
    try {
        // Pieces are appended at the end, behind anything a failed entry left.
        out_->Seek(0, SeekOrigin::End);
        pieces_->Add(Piece, *out_);
    } catch (...) {
        DiscardStream();
        throw;
    }
    // The primer is context from earlier data, so only the bytes after it count. Example: 40000
    // input bytes with a primer of 32768 add 7232 to the size and the digest.
    const std::size_t own = Piece.Input.size() - Piece.Primer;
    entryMD5_.Update(Piece.Input.data() + Piece.Primer, own);
    entryBytesWritten_ += static_cast<std::int64_t>(own);
    // A last piece has already written the trailer inside Add, so the entry is listed now; the
    // Finish inside EndStream then does nothing.
    if (pieces_->Ended()) EndStream();
}

void THHFSCustomWriter::EndStream() {
    if (!currentEntry_) return;
    // Whatever happens below, this entry is over; a failure leaves it unlisted.
    std::unique_ptr<HHFS_FileEntryRecord> e = std::move(currentEntry_);
    // Everything open is moved out first, so even a throw below leaves the writer with no open
    // entry.
    std::unique_ptr<THHFSCompressor> c = std::move(compressor_);
    std::unique_ptr<TZPieceJoin> pieces = std::move(pieces_);
    out_->Seek(0, SeekOrigin::End);
    if (c) c->Finish();
    // The compressor is released before DataEnd is measured, so anything its release writes still
    // falls inside the entry.
    c.reset();
    if (pieces) pieces->Finish(*out_);
    // DataEnd is where the target stands after the tail, relative to the base like DataStart.
    e->DataEnd = out_->Position() - BaseOffset();
    e->DataMD5 = entryMD5_.Final();
    e->Size = entryBytesWritten_;
    entries_.AddEntry(*e);
}

void THHFSCustomWriter::DiscardStream() {
    currentEntry_.reset();
    pieces_.reset();
    // The compressor's tail is dead space now; a failure writing it does not matter.
    compressor_.reset();
}

// The writer is a write-only stream whose entry data is only appended, so reads and seeks are
// refused.
std::int32_t THHFSCustomWriter::Read(void*, std::int32_t) {
    throw EHHFSInvalidStreamOperation(hhfs_consts::Text(hhfs_consts::hhfswriteonly));
}

std::int64_t THHFSCustomWriter::Seek(std::int64_t, SeekOrigin) {
    throw EHHFSInvalidStreamOperation(hhfs_consts::Text(hhfs_consts::hhfsnoseek));
}

std::int32_t THHFSCustomWriter::Write(const void* buffer, std::int32_t count) {
    if (closed_) throw EHHFSException(hhfs_consts::Text(hhfs_consts::hhfswriteerrorclosed));
    if (!currentEntry_) throw EHHFSException(hhfs_consts::Text(hhfs_consts::hhfswriteerrornostream));
    // An entry opened by BeginPieces takes only AddPiece.
    if (pieces_) throw std::logic_error("THHFSCustomWriter::Write: the open entry takes pieces");
    // Zero or negative counts leave size and digest untouched.
    if (count <= 0) return 0;
    std::int32_t n;
    try {
        if (compressor_) {
            n = compressor_->Write(buffer, count);
        } else {
            out_->WriteBuffer(buffer, count);
            n = count;
        }
    } catch (...) {
        // As a failed add does: the entry is dropped, its bytes so far stay
        // behind as dead space, and the writer goes on with the next entry.
        DiscardStream();
        throw;
    }
    entryBytesWritten_ += n;
    entryMD5_.Update(buffer, static_cast<std::size_t>(count));
    return n;
}

// Marks the writer closed so that neither Close nor the destructor completes the container; the
// open entry is dropped and the header is never patched.
void THHFSCustomWriter::Abandon() {
    abandoned_ = true;
    closed_ = true;
    DiscardStream();
}

void THHFSCustomWriter::Close() {
    if (closed_) return;
    closed_ = true;  // even a failure below must not let a later call complete this container
    EndStream();
    TStream& t = *out_;
    // The end, not the position: a dropped entry may have left the target
    // short of its end, and the table must follow every byte written.
    std::int64_t tableStart = t.Seek(0, SeekOrigin::End) - BaseOffset();
    // The table format follows the entries' rule: an unregistered number falls back to stored, a
    // registered one without a compressor raises.
    const HHFS_CompressionFormatItem* fmt = HHFS_FindCompressionFormat(TableFormat());
    if (!fmt) SetTableFormat(0);
    if (fmt && !fmt->CompressorClass) RaiseUnknownFormat(TableFormat());

    // The records are built in memory first so the table goes out in one write, with its digest
    // taken by the table stream as the bytes pass through.
    plat::TMemoryStream records;
    for (const auto& e : entries_.Items()) HHFS_WriteEntryRecord(records, e);
    const auto& bytes = records.Data();
    auto writeTable = [&](THHFSDigestStream& table) {
        table.InitMD5();
        table.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        SetTableMD5(table.FinalMD5());
    };
    if (TableFormat() == 0) {
        THHFSCopyStream table(&t);
        writeTable(table);
    } else {
        THHFSGenericCompressionStream table(fmt->CompressorClass(&t, hhfsLevelBest, hhfsStrategyDefault));
        writeTable(table);
        table.Finish();
    }
    // Measured after Finish, so a compressed table's tail is included.
    std::int64_t tableEnd = t.Seek(0, SeekOrigin::End) - BaseOffset();

    // Only now are the entry count and table position known, so the header written at the start is
    // patched in place at the base offset.
    header_.Close(entries_.Count(), tableStart, tableEnd, TableFormat(), TableMD5());
    header_.WritePatch(t, BaseOffset());

    // Mode 1 puts the locator at a fixed absolute offset of the target, which Start allows only
    // when the base is at least kMinBaseForFixed; mode 2 appends it behind the table.
    if (locatorMode_ == 1) {
        t.Seek(locator::kFixedAt, SeekOrigin::Beginning);
        WriteMarkerAndOffset(t, BaseOffset());
    } else if (locatorMode_ == 2) {
        t.Seek(0, SeekOrigin::End);
        WriteMarkerAndOffset(t, BaseOffset());
    }
}

namespace {

// With Append an existing file is opened for writing; a missing file, or no Append, creates it,
// and a new file starts at offset 0 so Start writes no locator.
std::unique_ptr<plat::TFileStream> OpenForWriting(const std::string& fileName, bool append) {
    if (append && plat::FileExists(fileName))
        return std::make_unique<plat::TFileStream>(fileName, plat::FileMode::OpenWrite);
    return std::make_unique<plat::TFileStream>(fileName, plat::FileMode::Create);
}

}  // namespace

THHFSFileWriter::THHFSFileWriter(const std::string& FileName_, bool Append, std::uint8_t LocatorMode,
                                 const THHFSFileHeader& Header, const THHFSFileExtraInfoList* ExtraInfo)
    : THHFSCustomWriter(OpenForWriting(FileName_, Append), Append, LocatorMode, Header, ExtraInfo),
      file_(static_cast<plat::TFileStream*>(SourceStream())) {
    SetFileName(FileName_);
}

// The base destructor completes (or abandons) the container while the file,
// which the source part below it owns, is still open.
THHFSFileWriter::~THHFSFileWriter() = default;

// Flushes the file only: an open entry is not ended and the header is not patched.
void THHFSFileWriter::Flush() { file_->Flush(); }

// Seeks pass straight to target_ and reads are refused; each write also feeds the digest.
THHFSDigestStream::THHFSDigestStream(TStream* target) : target_(target) {
    if (!target) throw EHHFSNilSourceStream(hhfs_consts::Text(hhfs_consts::hhfsnilstream));
}

std::int32_t THHFSDigestStream::Read(void*, std::int32_t) {
    throw EHHFSInvalidStreamOperation(hhfs_consts::Text(hhfs_consts::hhfswriteonly));
}

std::int32_t THHFSDigestStream::Write(const void* buffer, std::int32_t count) {
    std::int32_t n = target_->Write(buffer, count);
    // The digest is updated after the target write returns, so a write that throws adds nothing to
    // it.
    if (count > 0) md5_.Update(buffer, static_cast<std::size_t>(count));
    return n;
}

std::int64_t THHFSDigestStream::Seek(std::int64_t offset, SeekOrigin origin) { return target_->Seek(offset, origin); }

}  // namespace hhfs
