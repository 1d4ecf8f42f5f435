// The single-file container: shared types, messages, compression formats,
// the writer and the extra-info list. Plain C++ on the platform layer.
//
// Ownership: a writer or reader never owns the stream it is given
// (THHFSFileWriter and THHFSFileReader own the file they open). Lists own
// copies of what is added to them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exceptions.h"
#include "platform/filestream.h"
#include "platform/md5.h"
#include "platform/stream.h"
#include "platform/taggedvalue.h"

namespace hhfs {

using plat::SeekOrigin;
using plat::TStream;
using TGUID = std::array<std::uint8_t, 16>;
using TMD5Digest = plat::TMD5Digest;

// ---------------------------------------------------------------- messages

namespace hhfs_consts {
enum Id {
    hhfsreadonly,
    hhfsreadernoread,
    hhfssetsizeerr,
    hhfsnilstream,
    hhfsunknowncompressionformat,
    hhfsfileentrynotfound,
    hhfsnotvalid,
    hhfsentryinvalid,
    hhfsentrycorrupted,
    hhfsformatnotsupported,
    hhfsincomplete,
    hhfsmd5error,
    hhfsabortedbyuser,
    hhfsstreamparser,
    hhfswriteonly,
    hhfsnoseek,
    hhfswriteerrornostream,
    hhfswriteerrorclosed,
    hhfsentrytoolarge,
    hhfsentrydamaged,
    hhfsMessageCount
};
// The message text, as kept in the one table.
const std::string& Text(Id id);
}  // namespace hhfs_consts

// -------------------------------------------------------------- exceptions

class EHHFSException : public plat::Exception {
public:
    using plat::Exception::Exception;
};
class EHHFSNilSourceStream : public EHHFSException {
public:
    using EHHFSException::EHHFSException;
};
class EHHFSInvalidStreamOperation : public EHHFSException {
public:
    using EHHFSException::EHHFSException;
};
class EHHFSUserAbortedOperation : public EHHFSException {
public:
    using EHHFSException::EHHFSException;
};
class EHHFSDecompressionError : public EHHFSException {
public:
    using EHHFSException::EHHFSException;
};
// An entry too large to be read into memory whole (HHFS_ReadEntryBytes).
class EHHFSEntryTooLarge : public EHHFSException {
public:
    using EHHFSException::EHHFSException;
};

// Errors of the zlib stream layer, with zlib's own message text.
class EZLibError : public plat::Exception {
public:
    using plat::Exception::Exception;
};
class EZCompressionError : public EZLibError {
public:
    using EZLibError::EZLibError;
};
class EZDecompressionError : public EZLibError {
public:
    using EZLibError::EZLibError;
};

// ------------------------------------------------------------ result codes

// Results of AddFile/AddData and of extraction.
enum : std::int32_t {
    hhfsOK = 0,
    hhfsErrNoMemory = 11,
    hhfsErrMD5 = 13,
    hhfsErrNotFound = 15,
    hhfsErrOpen = 16,
    hhfsErrRead = 18,
    hhfsErrWrite = 19,
    hhfsErrAborted = 21,
};

// Size of every copy buffer of add and extract: 32768.
std::int32_t HHFS_BufferSize();

// ------------------------------------------------------------ entry record

struct HHFS_FileEntryRecord {
    std::string FileName;
    std::string StoredFileName;
    std::int64_t Size = 0;
    std::int32_t UserNumber1 = 0;
    std::int64_t DataStart = 0;
    std::int64_t DataEnd = 0;
    std::uint8_t CompressionFormat = 0;
    std::uint8_t CompressionLevel = 0;
    TMD5Digest DataMD5{};
    std::string UserText;
    std::int32_t UserNumber2 = 0;
};

// The entry list. Records are held packed (the fixed fields in one array,
// the texts in one byte run), close to the size they take in the table, and
// handed out as copies; the name index is built on the first lookup. Copies
// of a list share its records until one of them is changed. Reading from
// several threads at once is safe; changing it is for one owner alone.
class THHFS_FileEntrys {
public:
    THHFS_FileEntrys();
    THHFS_FileEntrys(const THHFS_FileEntrys& other);
    THHFS_FileEntrys& operator=(const THHFS_FileEntrys& other);
    ~THHFS_FileEntrys();

    std::int32_t AddEntry(const HHFS_FileEntryRecord& entry);
    std::int32_t Count() const;
    // A copy of the record; std::out_of_range for an index outside the list.
    HHFS_FileEntryRecord operator[](std::int32_t index) const;
    void Clear();
    // Room for count records, so that a list of known length grows once;
    // ShrinkToFit gives back what a list that is complete does not use.
    void Reserve(std::int32_t count);
    void ShrinkToFit();

    // The records in list order, each as a copy.
    class Iterator {
    public:
        Iterator(const THHFS_FileEntrys* list, std::int32_t index) : list_(list), index_(index) {}
        HHFS_FileEntryRecord operator*() const { return (*list_)[index_]; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }

    private:
        const THHFS_FileEntrys* list_;
        std::int32_t index_;
    };
    struct Range {
        const THHFS_FileEntrys* list;
        Iterator begin() const { return {list, 0}; }
        Iterator end() const { return {list, list->Count()}; }
    };
    Range Items() const { return {this}; }

    // Lookups by FileName with ASCII letters folded; the first in list order
    // wins. A name that is not UTF-8 is looked up as Windows-1252, the form
    // the writer stores it in.
    bool EntryExists(const std::string& name) const { return IndexOfEntry(name) >= 0; }
    // The pointer stays valid until the list is cleared or destroyed.
    const HHFS_FileEntryRecord* FindEntry(const std::string& name) const;
    // Index of FindEntry's record, or -1.
    std::int32_t IndexOfEntry(const std::string& name) const;
    // A copy of the record; plat::EListError for an index outside the list.
    HHFS_FileEntryRecord GetEntry(std::int32_t index) const;
    // The record's FileName without a copy of the record; index as GetEntry.
    std::string_view FileNameOf(std::int32_t index) const;

    // Bytes held for the records and the index, for the benchmarks.
    std::size_t MemoryUsed() const;

private:
    struct Storage;
    struct Handed;
    void Detach();

    std::shared_ptr<Storage> s_;
    std::unique_ptr<Handed> handed_;  // the records FindEntry gave out
};

// --------------------------------------------------------------- sources

class THHFSCustomSource;

using THHFSProgressEvent =
    std::function<void(THHFSCustomSource* Sender, bool& Abort, std::int64_t Processed, std::int64_t Total,
                       std::int64_t ChunkSize, const std::string& DiskFileName, const std::string& StreamName)>;
using THHFSEntryEvent = std::function<void(THHFSCustomSource* Sender, const HHFS_FileEntryRecord& Entry,
                                           std::int32_t Index, std::int32_t Count)>;
using THHFSFormatIDCheck = void (*)(THHFSCustomSource* Sender, const TGUID& ID, bool& Accept);

// What writer and reader share: the container's place in its stream.
class THHFSCustomSource : public TStream {
public:
    // A nil stream raises EHHFSNilSourceStream.
    THHFSCustomSource(TStream* sourceStream, std::int64_t offset);
    // The same on a stream it owns, which outlives every derived part.
    THHFSCustomSource(std::unique_ptr<TStream> sourceStream, std::int64_t offset);

    // Empty for a container on a plain stream.
    const std::string& FileName() const { return fileName_; }
    // A writer's: the one in its header. A reader's: the one it was told to
    // expect (all zero when none was), not the header's.
    const TGUID& FormatID() const { return formatID_; }
    std::int64_t BaseOffset() const { return baseOffset_; }
    TStream* SourceStream() const { return sourceStream_; }
    // A writer's table; a reader leaves both at zero.
    std::uint8_t TableFormat() const { return tableFormat_; }
    const TMD5Digest& TableMD5() const { return tableMD5_; }

protected:
    void SetFileName(const std::string& name) { fileName_ = name; }
    void SetFormatID(const TGUID& id) { formatID_ = id; }
    void SetBaseOffset(std::int64_t offset) { baseOffset_ = offset; }
    // A writer derived from THHFSCustomWriter may choose its table's format before Close.
    void SetTableFormat(std::uint8_t format) { tableFormat_ = format; }
    void SetTableMD5(const TMD5Digest& digest) { tableMD5_ = digest; }

private:
    std::string fileName_;
    TGUID formatID_{};
    std::int64_t baseOffset_ = 0;
    std::unique_ptr<TStream> ownedSource_;
    TStream* sourceStream_ = nullptr;
    std::uint8_t tableFormat_ = 0;
    TMD5Digest tableMD5_{};
};

// ------------------------------------------------------ compression formats

// Format IDs: 0 stores an entry's bytes as they are; 1, zlib, is registered
// by HHFS_Initialize.
inline constexpr std::uint8_t hhfsFormatStored = 0;
inline constexpr std::uint8_t hhfsFormatZLib = 1;

// Level indexes; for zlib: level 1, its default, 9, and 0.
inline constexpr std::uint8_t hhfsLevelFastest = 0;
inline constexpr std::uint8_t hhfsLevelDefault = 1;
inline constexpr std::uint8_t hhfsLevelBest = 2;
inline constexpr std::uint8_t hhfsLevelNone = 3;  // stored deflate blocks

// Strategy indexes; for zlib: default, filtered, Huffman only, RLE, fixed.
inline constexpr std::uint8_t hhfsStrategyDefault = 0;
inline constexpr std::uint8_t hhfsStrategyFiltered = 1;
inline constexpr std::uint8_t hhfsStrategyHuffmanOnly = 2;
inline constexpr std::uint8_t hhfsStrategyRLE = 3;
inline constexpr std::uint8_t hhfsStrategyFixed = 4;

// ------------------------------------------------------------- extra info

enum THHFSExtraInfoKind : std::uint8_t { eikText = 0, eikInteger = 1, eikDate = 2, eikBoolean = 3, eikBinary = 4 };

struct THHFSFileExtraInfoField {
    std::string Name;
    std::uint8_t Kind = eikText;
    // Kinds 0 and 4: the bytes (ValueSize is their count).
    std::vector<std::uint8_t> ValueBuffer;
    std::int64_t IntValue = 0;
    double DateValue = 0;
    std::uint8_t BoolValue = 0;
    std::int32_t ValueSize() const { return static_cast<std::int32_t>(ValueBuffer.size()); }
};

class THHFSFileExtraInfoList {
public:
    // Adds the field or replaces the one of the same name (ASCII case folded).
    // A kind outside 0..4 raises EHHFSException: no reader could parse it back.
    std::int32_t SetField(const THHFSFileExtraInfoField& field);
    const THHFSFileExtraInfoField& GetField(std::int32_t index) const;
    std::int32_t IndexOfField(const std::string& name) const;
    std::int32_t Count() const { return static_cast<std::int32_t>(fields_.size()); }
    void Clear() { fields_.clear(); }
    void WriteToStream(TStream& stream) const;
    // Replaces the contents; fields read before a failure stay.
    void ReadFromStream(TStream& stream);

private:
    std::vector<THHFSFileExtraInfoField> fields_;
};

// ----------------------------------------------------------------- header

// The container's header: the fixed fields at its start and the texts and
// numbers that open the metadata block (the extra-info list follows them and
// is its own). Encoded and decoded here alone. A writer is given one with
// the format ID and the metadata and fills in the rest as it opens and
// closes the container; the parser decodes one from a file.
class THHFSFileHeader {
public:
    // The first thing found wrong by Decode and DecodeOpening, in field order.
    enum class Fault : std::uint8_t {
        None,
        Short,          // the bytes end before the field that was reached
        NotValid,       // signature or marker
        FormatRefused,  // AcceptFormat said no
        Incomplete,     // the complete flag is 0
    };
    // Asked of every format ID read; nil takes every one.
    using AcceptFormatID = std::function<bool(const TGUID&)>;

    // What a writer is given; the rest of the header is the writer's to fill.
    THHFSFileHeader& SetFormatID(const TGUID& ID) { return Set(formatID_, ID); }
    THHFSFileHeader& SetHeaderText1(const std::string& Text) { return Set(texts_[0], Text); }
    THHFSFileHeader& SetHeaderText2(const std::string& Text) { return Set(texts_[1], Text); }
    THHFSFileHeader& SetHeaderText3(const std::string& Text) { return Set(texts_[2], Text); }
    THHFSFileHeader& SetHeaderText4(const std::string& Text) { return Set(texts_[3], Text); }
    THHFSFileHeader& SetHeaderText5(const std::string& Text) { return Set(texts_[4], Text); }
    THHFSFileHeader& SetHeaderText6(const std::string& Text) { return Set(texts_[5], Text); }
    THHFSFileHeader& SetHeaderNumber1(std::int32_t Value) { return Set(number1_, Value); }
    THHFSFileHeader& SetHeaderNumber2(std::int32_t Value) { return Set(number2_, Value); }

    const TGUID& FormatID() const { return formatID_; }
    bool Complete() const { return complete_ != 0; }
    std::int32_t EntryCount() const { return entryCount_; }
    std::int64_t TableStart() const { return tableStart_; }
    std::int64_t TableEnd() const { return tableEnd_; }
    std::uint8_t TableFormat() const { return tableFormat_; }
    const TMD5Digest& TableMD5() const { return tableMD5_; }
    double CreationTime() const { return creationTime_; }
    std::int64_t MetadataOffset() const { return metadataOffset_; }
    const std::string& HeaderText1() const { return texts_[0]; }
    const std::string& HeaderText2() const { return texts_[1]; }
    const std::string& HeaderText3() const { return texts_[2]; }
    const std::string& HeaderText4() const { return texts_[3]; }
    const std::string& HeaderText5() const { return texts_[4]; }
    const std::string& HeaderText6() const { return texts_[5]; }
    std::int32_t HeaderNumber1() const { return number1_; }
    std::int32_t HeaderNumber2() const { return number2_; }

    // Writing. Open: the state a container is created in (incomplete, no
    // entries, no table, the metadata right after the fixed fields). Close:
    // the state once its table stands.
    void Open(double CreationTime);
    void Close(std::int32_t EntryCount, std::int64_t TableStart, std::int64_t TableEnd, std::uint8_t TableFormat,
               const TMD5Digest& TableMD5);
    // The fixed fields as one write.
    void WriteFixed(TStream& Stream) const;
    // Over the header written at BaseOffset: the fields Close sets, one
    // write each in field order, then the complete flag by itself.
    void WritePatch(TStream& Stream, std::int64_t BaseOffset) const;
    // The eight metadata values, in their order.
    void WriteMetadata(TStream& Stream) const;

    // Reading. DecodeOpening takes the fields up to the complete flag from
    // Count bytes, each checked as it is reached; Decode all the fixed
    // fields. Neither raises.
    Fault DecodeOpening(const std::uint8_t* Bytes, std::size_t Count, const AcceptFormatID& AcceptFormat);
    Fault Decode(const std::uint8_t* Bytes, std::size_t Count, const AcceptFormatID& AcceptFormat);
    // The tagged-value reading errors of HHFS_ReadString and HHFS_ReadInteger.
    void ReadMetadata(TStream& Stream);
    // Where the metadata and the table lie in a stream whose container
    // starts at BaseOffset; false when a sum wraps or the table is no range.
    bool MetadataAt(std::int64_t BaseOffset, std::int64_t& At) const;
    bool TableAt(std::int64_t BaseOffset, std::int64_t& At, std::int64_t& End) const;

private:
    template <typename T>
    THHFSFileHeader& Set(T& field, const T& value) {
        field = value;
        return *this;
    }
    void Encode(std::uint8_t* bytes) const;

    TGUID formatID_{};
    std::uint8_t complete_ = 0;
    std::int32_t entryCount_ = 0;
    std::int64_t tableStart_ = 0, tableEnd_ = 0;
    std::uint8_t tableFormat_ = 0;
    TMD5Digest tableMD5_{};
    double creationTime_ = 0;
    std::int64_t metadataOffset_ = 0;
    std::array<std::string, 6> texts_;
    std::int32_t number1_ = 0, number2_ = 0;
};

// ----------------------------------------------------------------- writer

// How an added entry is stored, and what its record carries besides its
// bytes. The defaults store it as it is, with zeros and no text.
struct THHFSEntryOptions {
    std::int32_t UserNumber1 = 0;
    std::uint8_t CompressionFormat = hhfsFormatStored;
    std::uint8_t CompressionLevel = hhfsLevelFastest;
    std::uint8_t CompressionStrategy = hhfsStrategyDefault;
    std::string UserText{};
    std::int32_t UserNumber2 = 0;
};

// AddFile's and AddData's: the entry's options, a progress handler (none by
// default) and whether a failure raises (by default it gives its code).
struct THHFSAddOptions {
    THHFSProgressEvent OnProgress{};
    THHFSEntryOptions Entry{};
    bool RaiseErrors = false;
};

// One entry's bytes as they will be stored, made away from any writer (a
// writer is used by one thread; these can be made on any number of others)
// and added to a writer, in the order wanted, by AddPrepared.
struct THHFSPreparedEntry {
    std::string StreamName;
    std::vector<std::uint8_t> Data;  // compressed unless CompressionFormat is 0
    std::int64_t Size = 0;           // uncompressed
    TMD5Digest DataMD5{};            // of the uncompressed bytes
    std::uint8_t CompressionFormat = 0;  // 0 when the format asked for is not registered
    std::uint8_t CompressionLevel = 0;
    std::int32_t UserNumber1 = 0;
    std::string UserText;
    std::int32_t UserNumber2 = 0;
};

// Reads the disk file FileName and compresses it into Entry exactly as
// AddFile writes it (the same chunks through the same compressor), so that
// AddPrepared stores the bytes AddFile would. Touches no writer and no shared
// state but the format registry, which must not change meanwhile. Raises
// what AddFile with RaiseErrors raises (EFOpenError naming the file when it
// is missing or cannot be opened, EReadError, EZCompressionError, and
// hhfsunknowncompressionformat for a format that cannot compress). A file
// of more than MaxSize bytes (MaxSize >= 0) is not taken: false, and Entry
// holds nothing; the caller adds it with AddFile instead.
bool HHFS_PrepareFile(const std::string& FileName, const std::string& StreamName, const THHFSEntryOptions& Options,
                      std::int64_t MaxSize, THHFSPreparedEntry& Entry);

// Compressed entries are deflated in pieces of this many bytes, each primed
// with the 32 KiB before it and flushed to a byte boundary, so that the
// pieces of a large entry can be deflated on several threads and joined into
// one zlib stream. Its bytes depend on the entry's content alone: AddFile,
// HHFS_PrepareFile and joined pieces store the same.
inline constexpr std::int64_t HHFS_PieceSize = 131072;

// One piece of a zlib entry, made away from any writer by HHFS_PreparePiece
// and stored, in order, by AddPiece.
struct THHFSPreparedPiece {
    std::int64_t Offset = 0;           // of the piece in the entry's bytes
    std::vector<std::uint8_t> Input;   // the Primer bytes before Offset, then the piece's own
    std::size_t Primer = 0;            // at most 32 KiB
    std::vector<std::uint8_t> Packed;  // the piece deflated, primed with them
    std::uint32_t Adler = 1;           // Adler-32 of the piece's own bytes
    bool Last = false;                 // the entry ends with this piece
};

// Reads Length bytes at Offset of File (a multiple of HHFS_PieceSize, and
// at most that many) and the 32 KiB before them, and deflates them as that
// piece of a format 1 entry with the level and strategy indexes given. Last:
// the entry's last piece; a file that ends early makes the piece it ends in
// the last, holding what was read. Reads are positional, so any number of
// threads may prepare pieces of one File at once. Raises EReadError, and
// EZCompressionError for parameters outside the tables.
void HHFS_PreparePiece(const plat::TFileStream& File, std::int64_t Offset, std::int64_t Length, bool Last,
                       std::uint8_t CompressionLevel, std::uint8_t CompressionStrategy, THHFSPreparedPiece& Piece);

class THHFSCompressor;
class TZPieceJoin;

// A write-only stream that builds one container.
//
// The writer keeps its target's position and end itself instead of asking
// the target (an lseek each time on a file): while the writer lives it must
// be the target's only user.
// Failure states: a failed Write or add leaves the writer usable; the entry
// it broke is dropped (its bytes stay as dead space) and never listed. A
// registered format without a compressor is refused by BeginStream (and as
// the table format by Close) with hhfsunknowncompressionformat. A failed Close leaves the writer closed and the
// container incomplete. Destroying the writer while an exception is in
// flight, or after Abandon, leaves the container incomplete; destroying it
// otherwise completes it as Close would (errors are then swallowed).
class THHFSCustomWriter : public THHFSCustomSource {
public:
    // Header gives the format ID and the metadata values; the writer keeps
    // no reference to it or to ExtraInfo.
    THHFSCustomWriter(TStream* target, bool Append = false, std::uint8_t LocatorMode = 0,
                      const THHFSFileHeader& Header = {}, const THHFSFileExtraInfoList* ExtraInfo = nullptr);
    ~THHFSCustomWriter() override;

    void BeginStream(const std::string& Name, std::int32_t UserNumber1 = 0, std::uint8_t CompressionFormat = 0,
                     std::uint8_t CompressionLevel = 0, std::uint8_t CompressionStrategy = 0,
                     const std::string& UserText = {}, std::int32_t UserNumber2 = 0);
    void EndStream();
    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void Close();
    // Gives the container up: nothing more is written, it stays incomplete.
    void Abandon();

    // Result codes hhfsOK .. hhfsErrAborted; with Options.RaiseErrors the
    // failure is raised instead.
    std::int32_t AddFile(const std::string& FileName, const std::string& StreamName,
                         const THHFSAddOptions& Options = {});
    std::int32_t AddData(const std::string& FileName, const std::string& StreamName, TStream* SourceStream,
                         bool FromFile, const THHFSAddOptions& Options = {});

    // Ends the open entry, then stores Entry's bytes as one entry and lists
    // it at once. After Close: hhfswriteerrorclosed. A format that is not
    // registered (other than 0): hhfsunknowncompressionformat. A failed write
    // lists nothing; its bytes stay as dead space and the writer goes on.
    void AddPrepared(const THHFSPreparedEntry& Entry);

    // Ends the open entry, then opens a format 1 entry whose bytes come from
    // AddPiece; level and strategy as BeginStream takes them. The piece
    // marked last ends and lists it; so do the next entry, EndStream and
    // Close, which end it where the pieces stopped. Write refuses such an
    // entry. After Close: hhfswriteerrorclosed; zlib not registered:
    // hhfsunknowncompressionformat; indexes outside the tables:
    // EZCompressionError.
    void BeginPieces(const std::string& Name, std::uint8_t CompressionLevel, std::uint8_t CompressionStrategy,
                     std::int32_t UserNumber1 = 0, const std::string& UserText = {}, std::int32_t UserNumber2 = 0);
    // Stores the next piece of that entry. No such entry open:
    // hhfswriteerrornostream (hhfswriteerrorclosed after Close). A failed
    // write drops the entry, unlisted, and the writer goes on.
    void AddPiece(const THHFSPreparedPiece& Piece);

    const THHFS_FileEntrys& Entries() const { return entries_; }
    bool Closed() const { return closed_; }
    std::uint8_t LocatorMode() const { return locatorMode_; }
    // The name messages give for a container on a stream that has one.
    using THHFSCustomSource::SetFileName;

protected:
    // On a target the writer owns.
    THHFSCustomWriter(std::unique_ptr<TStream> target, bool Append, std::uint8_t LocatorMode,
                      const THHFSFileHeader& Header, const THHFSFileExtraInfoList* ExtraInfo);

private:
    void Start(bool Append, std::uint8_t LocatorMode, const THHFSFileExtraInfoList* ExtraInfo);
    void DiscardStream();
    std::unique_ptr<HHFS_FileEntryRecord> NewRecord(const std::string& Name, std::int32_t UserNumber1,
                                                    std::uint8_t CompressionFormat, std::uint8_t CompressionLevel,
                                                    const std::string& UserText, std::int32_t UserNumber2);

    std::unique_ptr<TStream> out_;  // the target, seen through the kept position
    THHFS_FileEntrys entries_;
    bool closed_ = false;
    bool abandoned_ = false;
    std::unique_ptr<HHFS_FileEntryRecord> currentEntry_;
    plat::TMD5 entryMD5_;
    std::int64_t entryBytesWritten_ = 0;
    std::unique_ptr<THHFSCompressor> compressor_;
    std::unique_ptr<TZPieceJoin> pieces_;  // the open entry's, when it comes in pieces
    std::uint8_t locatorMode_ = 0;
    THHFSFileHeader header_;
    int uncaught_ = 0;
};

// The writer on a disk file. With Append on an existing file the container
// goes after its data; otherwise the file is created or replaced. The file
// stays locked against other writers and readers while the writer lives.
class THHFSFileWriter : public THHFSCustomWriter {
public:
    explicit THHFSFileWriter(const std::string& FileName, bool Append = false, std::uint8_t LocatorMode = 0,
                             const THHFSFileHeader& Header = {}, const THHFSFileExtraInfoList* ExtraInfo = nullptr);
    ~THHFSFileWriter() override;
    // Flushes the file to the disk (after Close, before renaming it into place).
    void Flush();

private:
    plat::TFileStream* file_;  // owned by the base, which completes the container before freeing it
};

// ----------------------------------------------------------------- reader

class THHFSCustomReader;
class THHFSTableStore;

// Parsed entry tables kept for the next reader of the same file, so that a
// program that opens a fresh reader for every action parses a big table
// once. A table is handed out only for a file provably the same (device,
// inode, size and modification time) with the same table in its header.
// Holds the last capacity tables; safe to share between threads.
class THHFSTableCache {
public:
    explicit THHFSTableCache(std::size_t capacity = 2);
    ~THHFSTableCache();
    THHFSTableCache(const THHFSTableCache&) = delete;
    THHFSTableCache& operator=(const THHFSTableCache&) = delete;
    void Clear();

private:
    friend class THHFSCustomReader;
    std::unique_ptr<THHFSTableStore> tables_;
};

// One container, read on construction. Not a readable stream itself: entries
// are read through OpenStream. A failing constructor leaves no reader
// registered. The reader is immutable once constructed.
class THHFSCustomReader : public THHFSCustomSource {
public:
    // Nil stream: EHHFSNilSourceStream; a bad container: the parser's errors.
    THHFSCustomReader(TStream* SourceStream, std::int64_t Offset, const TGUID* FormatID = nullptr,
                      THHFSFormatIDCheck FormatIDCheck = nullptr, const THHFSEntryEvent& OnEntry = {},
                      bool UniqueNames = false, std::uint8_t NameMode = 0);
    ~THHFSCustomReader() override;

    // Read raises hhfsreadernoread, Write hhfsreadonly.
    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;

    // A new stream the caller owns, from which one entry's stored bytes are
    // read. Kind 0: it shows the whole source and the caller puts the window
    // [Start, End) over it; otherwise it shows exactly the stored bytes.
    virtual std::unique_ptr<TStream> CreateDataStream(std::uint8_t& Kind, std::int64_t Start, std::int64_t End) = 0;
    // The same, for a stream that is freed before the reader: it may share
    // what the reader holds instead of taking a handle of its own.
    virtual std::unique_ptr<TStream> CreateScopedDataStream(std::uint8_t& Kind, std::int64_t Start, std::int64_t End) {
        return CreateDataStream(Kind, Start, End);
    }

    std::int32_t GetStreamCount() const { return entries_.Count(); }
    // The entry's uncompressed bytes from position 0, as a stream that owns its
    // whole chain and outlives the reader. Raise hhfsfileentrynotfound for a
    // missing entry, EHHFSDecompressionError for an unregistered format.
    std::unique_ptr<TStream> OpenStream(const std::string& Name, std::int64_t& Size);
    std::unique_ptr<TStream> OpenStreamByIndex(std::int32_t Index, std::int64_t& Size);
    // A compressed entry's stream delivers at most its declared Size.
    // Without OutlivesReader the stream must be freed before the reader.
    std::unique_ptr<TStream> OpenEntryStream(const HHFS_FileEntryRecord* Entry, std::int64_t& Size,
                                             bool OutlivesReader = true);

    // Result codes hhfsOK .. hhfsErrAborted; with RaiseErrors the failure is
    // raised instead. A file destination is written to a temporary file in
    // its folder and renamed over it only after the MD5 check passed; on any
    // failure an existing destination stays as it was.
    std::int32_t ExtractFile(const std::string& StreamName, const std::string& DestFileName, bool VerifyOnly = false,
                             const THHFSProgressEvent& OnProgress = {}, bool RaiseErrors = false);
    std::int32_t ExtractByName(const std::string& Name, const std::string& DestFileName, TStream* DestStream,
                               bool ToFile, bool VerifyOnly = false, const THHFSProgressEvent& OnProgress = {},
                               bool RaiseErrors = false);
    std::int32_t ExtractEntry(std::int32_t Index, const std::string& DestFileName, TStream* DestStream, bool ToFile,
                              bool VerifyOnly = false, const THHFSProgressEvent& OnProgress = {},
                              bool RaiseErrors = false);

    // What the constructor read; none of it changes afterwards.
    const THHFS_FileEntrys& Entries() const { return entries_; }
    const THHFSFileExtraInfoList& ExtraInfo() const { return extraInfo_; }
    std::int32_t HeaderNumber1() const { return header_.HeaderNumber1(); }
    std::int32_t HeaderNumber2() const { return header_.HeaderNumber2(); }
    const std::string& HeaderText1() const { return header_.HeaderText1(); }
    const std::string& HeaderText2() const { return header_.HeaderText2(); }
    const std::string& HeaderText3() const { return header_.HeaderText3(); }
    const std::string& HeaderText4() const { return header_.HeaderText4(); }
    const std::string& HeaderText5() const { return header_.HeaderText5(); }
    const std::string& HeaderText6() const { return header_.HeaderText6(); }
    // As the header announces it; GetStreamCount is what the table held.
    std::int32_t EntryCount() const { return header_.EntryCount(); }
    std::int64_t TotalSize() const { return totalSize_; }
    std::int64_t TableStart() const { return header_.TableStart(); }
    std::int64_t TableEnd() const { return header_.TableEnd(); }
    std::int64_t MetadataOffset() const { return header_.MetadataOffset(); }
    double CreationTime() const { return header_.CreationTime(); }
    // The constructor's options; FormatIDCheck is never nil.
    THHFSFormatIDCheck FormatIDCheck() const { return formatIDCheck_; }
    const THHFSEntryEvent& OnEntry() const { return onEntry_; }
    bool UniqueNames() const { return uniqueNames_; }
    std::uint8_t NameMode() const { return nameMode_; }

protected:
    // On a disk file the reader owns, named before the parse names it. Cache
    // is used only while the constructor parses.
    THHFSCustomReader(const std::string& fileName, std::unique_ptr<plat::TFileStream> File, std::int64_t Offset,
                      const TGUID* FormatID, THHFSFormatIDCheck FormatIDCheck, const THHFSEntryEvent& OnEntry,
                      bool UniqueNames, std::uint8_t NameMode, THHFSTableCache* Cache = nullptr);

private:
    friend void HHFS_ScanEntryUnchecked(THHFSCustomReader&, std::int32_t, std::int64_t,
                                        const std::function<void(char*, std::size_t)>&);
    // The entry's whole chain without the size cap; extraction checks the size itself.
    std::unique_ptr<TStream> OpenRawEntryStream(const HHFS_FileEntryRecord* Entry, std::int64_t& Size,
                                                bool OutlivesReader);
    struct TableUse;  // a cache and the file's identity, while the constructor parses
    void Construct(std::int64_t Offset, const TGUID* FormatID_, THHFSFormatIDCheck FormatIDCheck_,
                   const THHFSEntryEvent& OnEntry_, bool UniqueNames_, std::uint8_t NameMode_,
                   const TableUse* Tables);
    void ReadHeader(const TableUse* Tables);

    THHFSFileHeader header_;
    THHFS_FileEntrys entries_;
    THHFSFileExtraInfoList extraInfo_;
    std::int64_t totalSize_ = 0;
    THHFSFormatIDCheck formatIDCheck_ = nullptr;
    THHFSEntryEvent onEntry_;
    bool uniqueNames_ = false;
    std::uint8_t nameMode_ = 0;
};

// How long a reader waits for a writer that holds its file. The maker holds
// the earlier book while it renames a rebuilt one over it, and waits as long
// for the book's readers to let go.
inline constexpr int HHFS_LockWaitMs = 2000;
// The wait in force, HHFS_LockWaitMs unless set: a test of a file held past
// the wait sets a short one rather than wait out the whole of it.
int HHFS_LockWait();
void HHFS_SetLockWait(int ms);

// The reader on a disk file, opened for reading (others may read, not write).
// Cannot open it: plat::EFOpenError (plat::EFileLocked when a writer still
// holds it after HHFS_LockWait()); not a complete container: the parser's
// errors. In both cases no reader is registered and the file is closed.
class THHFSFileReader : public THHFSCustomReader {
public:
    explicit THHFSFileReader(const std::string& FileName, std::int64_t Offset = 0, const TGUID* FormatID = nullptr,
                             THHFSFormatIDCheck FormatIDCheck = nullptr, const THHFSEntryEvent& OnEntry = {},
                             bool UniqueNames = false, std::uint8_t NameMode = 0);
    // Takes the entry table from cache when the file is provably the one it
    // was parsed from, and leaves its own table there otherwise.
    THHFSFileReader(const std::string& FileName, std::int64_t Offset, THHFSTableCache& Cache);
    ~THHFSFileReader() override;

    // Kind 1: for every call a read-only window [Start, End) on the file the
    // reader opened, with its own position, holding the reader's descriptor
    // while it lives (no reopening by name, so a file renamed over the book
    // is never read by mistake).
    std::unique_ptr<TStream> CreateDataStream(std::uint8_t& Kind, std::int64_t Start, std::int64_t End) override;
    plat::TFileStream& FileStream() { return *file_; }

private:
    plat::TFileStream* file_;  // owned by the base
};

// What the programs read into memory whole is capped: the book's internal
// entries are kilobytes to a few megabytes, a page or a searched entry may
// be larger. Beyond its cap an entry is refused, never read.
inline constexpr std::int64_t HHFS_InternalEntryLimit = std::int64_t{64} << 20;
inline constexpr std::int64_t HHFS_PageEntryLimit = std::int64_t{256} << 20;

// Raises EHHFSEntryTooLarge (hhfsentrytoolarge, naming the entry and the
// container) when the entry's size is above limit.
void HHFS_CheckEntrySize(const THHFSCustomReader& reader, const HHFS_FileEntryRecord& entry, std::int64_t limit);
// The entry's bytes, whole and checked against its MD5 as extraction checks
// them. A missing entry raises hhfsfileentrynotfound; one above limit is
// refused before anything of it is read.
std::string HHFS_ReadEntryBytes(THHFSCustomReader& reader, const std::string& name, std::int64_t limit);
// The entry's bytes without the MD5 check, by index, handed to piece in
// order some KiB at a time (the full-text search scans every page so). One
// above limit is refused before anything of it is read; data that inflates
// to more or fewer bytes than the entry declares is refused as damaged
// (hhfsentrydamaged), as extraction refuses it, after the pieces before it.
// Several threads may scan one reader at once.
void HHFS_ScanEntryUnchecked(THHFSCustomReader& reader, std::int32_t index, std::int64_t limit,
                             const std::function<void(char*, std::size_t)>& piece);

// ------------------------------------------------------------- detection

// True when the file holds a complete container header at 0 or where a
// locator points; Offset is then its start. Never raise; regular files only.
// A file a writer holds is waited for up to HHFS_LockWait(), then false.
bool HHFS_CheckFile(const std::string& FileName, std::int64_t& Offset);
bool HHFS_CheckFileEx(const std::string& FileName, std::int64_t& Offset, TGUID& FormatID);
// HHFS_CheckFile, except that a file a writer still holds after the wait
// raises plat::EFileLocked: a container being replaced is not an invalid one.
bool HHFS_CheckFileOrLocked(const std::string& FileName, std::int64_t& Offset);
// Probes the stream's position, then 0, then the locators. A nil stream
// raises EHHFSNilSourceStream; nothing else is raised.
bool HHFS_CheckStream(TStream* Stream, std::int64_t& Offset, TGUID& FormatID);

// ------------------------------------------------- reader cache, find API

// The registered reader for the file (names made absolute, then compared
// exactly), or a new one when there is none or ForceNew. Nil on any failure.
// The reader stays registered until it is freed or HHFS_Finalize.
THHFSCustomReader* HHFS_GetReader(const std::string& FileName, bool ForceNew = false, std::uint8_t NameMode = 0);
std::int32_t HHFS_ActiveReaderCount();
THHFSCustomReader* HHFS_ActiveReader(std::int32_t Index);
THHFSCustomReader* HHFS_FindActiveReader(const std::string& FileName);

struct THHFS_FindInfo {
    std::string Mask;
    std::string ContainerFileName;
    std::int64_t EntryIndex = 0;
    std::int32_t ReaderIndex = 0;
};

struct THHFSFileData {
    HHFS_FileEntryRecord Entry;
    std::string ContainerFileName;
};

using THHFSFindHandle = THHFS_FindInfo*;

// An empty ContainerFileName searches every registered reader, in list order.
// Nil when nothing matches or on any failure.
THHFSFindHandle HHFS_FindFirst(const std::string& Mask, const std::string& ContainerFileName, THHFSFileData& Data);
// 0 found, 2 no further match, 1 an error occurred.
std::int32_t HHFS_FindNext(THHFSFindHandle Handle, THHFSFileData& Data);
void HHFS_FindClose(THHFSFindHandle Handle);

// ------------------------------------------------------ start-up, shut-down

// Sets the default format-ID check, creates the registry and the reader list
// and registers format 1 "ZLib (Deflate)". Programs call it first in main.
void HHFS_Initialize();
// Frees every reader still alive (newest first), then the registry.
void HHFS_Finalize();

}  // namespace hhfs
