// The parser the reader reads its container with.
#pragma once

#include <string>
#include <unordered_map>

#include "container/hhfs.h"

namespace hhfs {

// Reads one container from a stream: header, metadata, extra info, entry table.
// Used once per Parse. Every failure raises (EHHFSException with a message of
// the table naming the container, EHHFSDecompressionError for an unregistered
// table format, plat::EReadError for a stream that ends early or a wrong tag).
class THHFSCustomStreamParser {
public:
    THHFSCustomStreamParser(TStream* SourceStream, std::int64_t BaseOffset, bool OwnsStream,
                            THHFSCustomReader* Owner);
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

    bool OwnsStream = false;
    TStream* SourceStream = nullptr;
    std::int32_t HeaderNumber1 = 0;
    std::string HeaderText3;
    std::int64_t TotalSize = 0;
    TGUID FormatID{};
    std::string HeaderText2, HeaderText1;
    std::uint8_t TableFormat = 0;
    double CreationTime = 0;
    std::string HeaderText4;
    std::int32_t HeaderNumber2 = 0;
    std::int64_t BaseOffset = 0;
    std::string HeaderText5, HeaderText6;
    THHFSCustomReader* Owner = nullptr;
    std::int64_t TableStart = 0;
    std::int64_t MetadataOffset = 0;
    std::int32_t EntryCount = 0;
    std::int64_t TableEnd = 0;
    TMD5Digest TableMD5{};

private:
    std::string ContainerName() const;
    [[noreturn]] void Fail(hhfs_consts::Id id) const;
    std::string MakeUniqueName(const std::string& name, const THHFS_FileEntrys& entries);
    void ReadRecord(TStream& table, HHFS_FileEntryRecord& e, THHFS_FileEntrys* Entries, bool UniqueNames,
                    std::uint8_t NameMode, std::int64_t fileSize);

    std::unordered_map<std::string, std::int64_t> lastSuffix_;  // folded base -> last number given
};

}  // namespace hhfs
