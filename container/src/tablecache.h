// The parsed entry tables a THHFSTableCache keeps, and what each is known by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "container/hhfs.h"

namespace hhfs {

// The opened file a reader reads, as the system tells it.
struct THHFSFileIdentity {
    std::uint64_t Device = 0, Inode = 0;
    std::int64_t Size = 0, ModifiedSeconds = 0, ModifiedNanoseconds = 0;
    bool operator==(const THHFSFileIdentity&) const = default;
};

// The identity of the file open on fd; all zero when the system gives none.
THHFSFileIdentity HHFS_FileIdentity(int fd);

// What a parsed entry table is known by: the file it was read from and what
// the header says of the table, and how its names were read.
struct THHFSTableKey {
    THHFSFileIdentity File;
    std::int64_t BaseOffset = 0, TableStart = 0, TableEnd = 0;
    std::int32_t EntryCount = 0;
    std::uint8_t TableFormat = 0;
    TMD5Digest TableMD5{};
    bool UniqueNames = false;
    std::uint8_t NameMode = 0;
    bool operator==(const THHFSTableKey&) const = default;
};

// A table is handed out only for a key equal in every field. Holds the last
// capacity tables, the last used first.
class THHFSTableStore {
public:
    explicit THHFSTableStore(std::size_t capacity) : capacity_(capacity) {}
    bool Find(const THHFSTableKey& key, THHFS_FileEntrys& entries, std::int64_t& totalSize);
    void Store(const THHFSTableKey& key, const THHFS_FileEntrys& entries, std::int64_t totalSize);
    void Clear();

private:
    struct Item {
        THHFSTableKey Key;
        THHFS_FileEntrys Entries;
        std::int64_t TotalSize = 0;
    };
    std::mutex mutex_;
    std::size_t capacity_;
    std::deque<Item> items_;
};

}  // namespace hhfs
