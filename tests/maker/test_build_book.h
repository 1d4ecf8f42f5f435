// The build tests' view of a book, read by the tests' own container parser
// (independent of the library's reading code), plus file helpers for the
// build and conversion tests.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/rawcontainer.h"

namespace buildtest {

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path);
}

inline void WriteScript(const std::string& path, const std::string& body) {
    WriteAll(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
}

struct BookEntry : testutil::RawEntry {
    std::string data;  // uncompressed, checked against size and MD5
};

struct Book {
    int complete = 0;
    std::vector<BookEntry> entries;
    const BookEntry* Find(const std::string& name) const {
        for (const auto& e : entries)
            if (e.name == name) return &e;
        return nullptr;
    }
};

// Reads a complete book written at offset 0, every entry with it, through
// the tests' own container parser. The maker stores its table as it is.
inline Book ReadBook(const std::string& path) {
    const std::string file = ReadAll(path);
    const testutil::Bytes bytes(file.begin(), file.end());
    const testutil::RawContainer c = testutil::ParseRaw(bytes);
    if (c.tableFormat != 0) throw std::runtime_error("book: compressed table");
    Book book;
    book.complete = c.complete;
    for (const testutil::RawEntry& raw : c.entries) {
        try {
            const testutil::Bytes data = testutil::RawEntryData(bytes, c, raw);
            book.entries.push_back({raw, std::string(data.begin(), data.end())});
        } catch (const std::runtime_error& x) {
            throw std::runtime_error("book: entry " + raw.name + ": " + x.what());
        }
    }
    return book;
}

// A fresh folder for one test, removed with everything in it.
class TempDir {
public:
    TempDir() : path_(plat::CreateNumberedFolder(plat::SystemTempFolder(), "lorvane_buildtest")) {}
    ~TempDir() { plat::RemoveTree(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }  // with a trailing "/"
    std::string operator/(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

// Every name in a folder, hidden ones included, sorted.
inline std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace buildtest
