// The parser the reader reads its container with.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "container/hhfs.h"
#include "tablecache.h"

namespace hhfs {

// What the parser needs of the reader it parses for, handed over so that it
// never reaches back into the reader.
struct THHFSParseOptions {
    // The name errors give; without one, the text of hhfsstreamparser.
    std::optional<std::string> ContainerName;
    // Asked of the header's format ID; nil takes every one.
    THHFSFileHeader::AcceptFormatID AcceptFormat;
    // Called per record, once the whole table proved intact.
    std::function<void(const HHFS_FileEntryRecord& Entry, std::int32_t Index, std::int32_t Count)> OnEntry;
    // Where a table of the same file may be taken from and is kept, and the
    // file's identity; both or neither.
    THHFSTableStore* Cache = nullptr;
    const THHFSFileIdentity* Identity = nullptr;
};

// Reads one container from a stream: header, metadata, extra info, entry table.
// Used once per Parse. Every failure raises (EHHFSException with a message of
// the table naming the container, EHHFSDecompressionError for an unregistered
// table format, plat::EReadError for a stream that ends early or a wrong tag).
class THHFSCustomStreamParser {
public:
    THHFSCustomStreamParser(TStream* SourceStream, std::int64_t BaseOffset, bool OwnsStream,
                            THHFSParseOptions Options = {});
    ~THHFSCustomStreamParser();
    THHFSCustomStreamParser(const THHFSCustomStreamParser&) = delete;
    THHFSCustomStreamParser& operator=(const THHFSCustomStreamParser&) = delete;

    // Appends to the lists given (either may be nil). After a failure they
    // keep what was read before it.
    void Parse(THHFSFileExtraInfoList* ExtraInfo, THHFS_FileEntrys* Entries, bool UniqueNames,
               std::uint8_t NameMode);

    // NameMode 1 and 2: "\" separators, no 0 : * ? " < > |, no doubled "\".
    // NameMode 3: "/" separators, no 0, no doubled "/". Others: unchanged.
    static std::string NormalizeName(const std::string& name, std::uint8_t NameMode);

    // What Parse read of the header, and the sum of the entries' sizes.
    const THHFSFileHeader& Header() const { return header_; }
    std::int64_t TotalSize() const { return totalSize_; }

private:
    std::string ContainerName() const;
    [[noreturn]] void Fail(hhfs_consts::Id id) const;
    void ReadFixedHeader(TStream& s);
    std::string MakeUniqueName(const std::string& name, const THHFS_FileEntrys& entries);
    void ReadRecord(TStream& table, HHFS_FileEntryRecord& e, THHFS_FileEntrys* Entries, bool UniqueNames,
                    std::uint8_t NameMode, std::int64_t fileSize);

    TStream* source_;
    std::int64_t baseOffset_;
    bool ownsStream_;
    THHFSParseOptions options_;
    THHFSFileHeader header_;
    std::int64_t totalSize_ = 0;
    std::unordered_map<std::string, std::int64_t> lastSuffix_;  // folded base -> last number given
};

}  // namespace hhfs
