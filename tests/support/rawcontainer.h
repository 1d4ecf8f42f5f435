// A small container parser of the tests' own, independent of the library's
// reading code, so that a fault in the writer cannot hide behind the reader.
// The container tests and the maker's build tests read what was written
// with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testutil {

using Bytes = std::vector<std::uint8_t>;

struct RawEntry {
    std::string name;
    std::int64_t size = 0;
    std::int32_t user1 = 0;
    std::int64_t start = 0, end = 0;
    int format = 0, level = 0;
    Bytes md5;
    std::string userText;
    std::int32_t user2 = 0;
};

struct RawField {
    std::string name;
    std::int64_t kind = 0;
    Bytes bytes;          // text or binary
    std::int64_t value = 0;  // integer or boolean
    double date = 0;
};

struct RawContainer {
    std::int64_t base = 0;
    int complete = 0;
    std::int32_t count = 0;
    std::int64_t tableStart = 0, tableEnd = 0;
    int tableFormat = 0;
    Bytes tableMD5, formatID;
    double created = 0;
    std::int64_t metaOffset = 0;
    std::vector<std::string> texts;  // HeaderText1..6
    std::int32_t number1 = 0, number2 = 0;
    std::vector<RawField> extra;
    std::int64_t metaEnd = 0;        // relative
    std::vector<RawEntry> entries;
};

// Throws std::runtime_error on anything malformed, including a table MD5 mismatch.
RawContainer ParseRaw(const Bytes& file, std::int64_t base = 0);
// The entry's uncompressed bytes; checks size and MD5.
Bytes RawEntryData(const Bytes& file, const RawContainer& c, const RawEntry& e);
Bytes Inflate(const Bytes& z);

}  // namespace testutil
