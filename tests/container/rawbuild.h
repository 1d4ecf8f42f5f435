// A small container builder of the tests' own, independent of the library's
// writer, for malformed containers: every field can be set by hand.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testutil.h"

namespace testutil {

struct RawRecord {
    std::string marker = "HHFS";
    std::string name;
    Bytes data;              // the stored bytes come from this (deflated when zlib)
    bool zlib = false;
    std::optional<std::int64_t> size, start, end;  // default: what data gives
    std::optional<Bytes> md5;                     // default: MD5 of data
    int format = -1;         // default: 1 for zlib, else 0
    int level = 0;
    std::string userText;
    std::int32_t user1 = 0, user2 = 0;
};

struct RawBuilder {
    Bytes prefix;                       // data before the container
    std::string signature = ".HHFS";
    std::uint32_t marker = 0x06B10903;
    Bytes formatID = Bytes(16, 0);
    std::uint8_t complete = 1;
    std::optional<std::int32_t> count;  // default: number of records
    std::optional<std::int64_t> tableStart, tableEnd, metaOffset;
    bool zlibTable = false;
    std::optional<int> tableFormat;     // default: 1 when zlibTable, else 0
    std::optional<Bytes> tableMD5;
    std::optional<Bytes> metadata;      // default: nine empty items
    std::vector<std::string> texts = {"", "", "", "", "", ""};
    std::int32_t number1 = 0, number2 = 0;
    std::vector<RawRecord> records;
    Bytes tableTail;                    // raw bytes appended to the table
    int locator = 0;                    // 1: at 46 of the file, 2: at the end
    std::optional<std::int64_t> locatorValue;

    RawRecord& Add(const std::string& name, const Bytes& data, bool zlib = false) {
        RawRecord r;
        r.name = name;
        r.data = data;
        r.zlib = zlib;
        records.push_back(r);
        return records.back();
    }
    Bytes Build() const;
};

Bytes Deflate(const Bytes& data);
Bytes Md5Bytes(const Bytes& data);
Bytes StrBytes(const std::string& s);

}  // namespace testutil
