// The entry list: packed records and an open-addressing name index.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "container/hhfs.h"
#include "platform/format.h"
#include "platform/text.h"

namespace hhfs {

namespace {

// One record's fixed fields. The texts lie in one text block from Offset
// on: FileName, then StoredFileName unless it is the same, then UserText.
struct Packed {
    std::int64_t Size;
    std::int64_t DataStart;
    std::int64_t DataEnd;
    // Block indexes Storage::blocks, and Offset is the byte position of this record's texts within
    // that block.
    std::uint32_t Block;
    std::uint32_t Offset;
    std::uint32_t NameLength;
    std::uint32_t StoredLength;
    std::uint32_t UserTextLength;
    std::int32_t UserNumber1;
    std::int32_t UserNumber2;
    std::uint8_t CompressionFormat;
    std::uint8_t CompressionLevel;
    // Set to 1 when StoredFileName equals FileName; StoredLength is then 0 and the name bytes
    // stand for both.
    std::uint8_t StoredIsName;
    std::uint8_t DataMD5[16];
};

// Lengths are kept in 32 bits, so a text of more than 4294967295 bytes is refused with
// std::length_error.
std::uint32_t Length(const std::string& s) {
    if (s.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("entry text too long");
    return static_cast<std::uint32_t>(s.size());
}

// FNV-1a over the ASCII-folded bytes.
std::uint64_t FoldedHash(std::string_view s) {
    // Each byte is folded before it is mixed in, so names that SameFolded calls equal get the same
    // hash and "README" and "readme" probe the same slots.
    std::uint64_t h = 14695981039346656037ull;
    for (char c : s) {
        h ^= static_cast<std::uint8_t>(plat::AsciiLower(c));
        h *= 1099511628211ull;
    }
    return h;
}

bool SameFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (plat::AsciiLower(a[i]) != plat::AsciiLower(b[i])) return false;
    return true;
}

// True when no byte has its high bit set, and an empty name counts as ASCII. It lets IndexOfEntry
// skip the UTF-8 check for plain names.
bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

// Copies of a THHFS_FileEntrys share one Storage through a shared_ptr. Every change goes through
// Detach first, so a writer gets its own copy while the others keep the old one.
struct THHFS_FileEntrys::Storage {
    // The records' texts, in blocks that never move once made: a list of
    // hundreds of thousands of names grows without copying those it holds.
    // Blocks double from 4 KiB to 1 MiB; a text longer gets one of its own.
    struct TextBlock {
        std::unique_ptr<char[]> data;
        std::size_t size = 0;
        std::size_t capacity = 0;
    };
    static constexpr std::size_t kFirstBlock = 4096;
    static constexpr std::size_t kLargestBlock = std::size_t{1} << 20;

    std::vector<Packed> items;
    std::vector<TextBlock> blocks;

    // Slots hold index + 1 in the low half and the hash's high half above
    // it; 0 is an empty slot. Built on the first lookup, kept up by AddEntry.
    mutable std::vector<std::uint64_t> slots;
    mutable std::atomic<bool> indexed{false};
    mutable std::mutex indexMutex;

    Storage() = default;
    // A copy holds each block at its used size.
    Storage(const Storage& o) : items(o.items) {
        blocks.reserve(o.blocks.size());
        for (const TextBlock& b : o.blocks) {
            TextBlock& c = blocks.emplace_back();
            c.data = std::make_unique_for_overwrite<char[]>(b.size);
            if (b.size) std::memcpy(c.data.get(), b.data.get(), b.size);
            c.size = c.capacity = b.size;
        }
    }

    const char* TextOf(const Packed& p) const { return blocks[p.Block].data.get() + p.Offset; }
    std::string_view Name(const Packed& p) const { return {TextOf(p), p.NameLength}; }

    // Room for n bytes of one record's texts, where p then points.
    char* Room(std::size_t n, Packed& p) {
        // A new block is opened when there is none yet or the last one lacks n free bytes; the
        // rest of that last block stays unused.
        if (blocks.empty() || blocks.back().capacity - blocks.back().size < n) {
            if (blocks.size() == std::numeric_limits<std::uint32_t>::max()) throw std::length_error("too many entries");
            const std::size_t last = blocks.empty() ? 0 : blocks.back().capacity;
            // Doubles the last capacity within 4 KiB to 1 MiB: the first block is 4096 bytes, then
            // 8192, and so on until each is 1 MiB.
            const std::size_t grown = std::clamp(last * 2, kFirstBlock, kLargestBlock);
            TextBlock& b = blocks.emplace_back();
            // A record's texts never straddle blocks. With n of 3 MiB the block is exactly 3 MiB,
            // and the next block is again capped at 1 MiB.
            b.capacity = std::max(grown, n);
            b.data = std::make_unique_for_overwrite<char[]>(b.capacity);
        }
        TextBlock& b = blocks.back();
        p.Block = static_cast<std::uint32_t>(blocks.size() - 1);
        p.Offset = static_cast<std::uint32_t>(b.size);
        char* at = b.data.get() + b.size;
        b.size += n;
        return at;
    }

    std::uint64_t HashOf(std::size_t index) const { return FoldedHash(Name(items[index])); }

    void Insert(std::int32_t index) const { InsertHashed(index, HashOf(static_cast<std::size_t>(index))); }

    // Linear probing over a power-of-two table. The mask picks the start slot from the hash's low
    // bits, and the high 32 bits act as a tag that rules out most names before a string compare.
    // The loop ends because at most half the slots are ever filled.
    void InsertHashed(std::int32_t index, std::uint64_t h) const {
        std::uint64_t tag = h & 0xFFFFFFFF00000000ull;
        std::size_t mask = slots.size() - 1;
        for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
            std::uint64_t slot = slots[i];
            if (slot == 0) {
                slots[i] = tag | static_cast<std::uint32_t>(index + 1);
                return;
            }
            // Equal names keep the first in list order.
            if ((slot & 0xFFFFFFFF00000000ull) == tag &&
                SameFolded(Name(items[static_cast<std::uint32_t>(slot) - 1]), Name(items[static_cast<std::size_t>(index)])))
                return;
        }
    }

    // The size is the smallest power of two that is at least 16 and at least twice forCount;
    // forCount 100 gives 256 slots.
    void Rebuild(std::size_t forCount) const {
        std::size_t size = 16;
        while (size < forCount * 2) size *= 2;
        slots.assign(size, 0);
        // The slots of a large list lie far apart in memory: each is asked
        // for a few names ahead of its insert, so that the waits overlap.
        constexpr std::size_t kAhead = 16;
        const std::size_t mask = size - 1;
        const std::size_t n = items.size();
        std::uint64_t ahead[kAhead];
        // ahead is a ring: ahead[i % 16] holds the hash of entry i until it is used, then the hash
        // of entry i + 16.
        for (std::size_t k = 0; k < kAhead && k < n; ++k) {
            ahead[k] = HashOf(k);
            __builtin_prefetch(&slots[static_cast<std::size_t>(ahead[k]) & mask], 1);
        }
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t h = ahead[i % kAhead];
            if (i + kAhead < n) {
                ahead[i % kAhead] = HashOf(i + kAhead);
                __builtin_prefetch(&slots[static_cast<std::size_t>(ahead[i % kAhead]) & mask], 1);
            }
            InsertHashed(static_cast<std::int32_t>(i), h);
        }
    }

    // Double-checked: the acquire load pairs with the release store below, so a thread that sees
    // true also sees the filled slots. Only the first lookup pays for Rebuild.
    void EnsureIndex() const {
        if (indexed.load(std::memory_order_acquire)) return;
        std::lock_guard<std::mutex> lock(indexMutex);
        if (indexed.load(std::memory_order_relaxed)) return;
        Rebuild(items.size());
        indexed.store(true, std::memory_order_release);
    }

    // Probes from the hash's slot. A tag and folded-name match gives the first-added entry of that
    // name; an empty slot gives -1.
    std::int32_t Find(std::string_view name) const {
        EnsureIndex();
        std::uint64_t h = FoldedHash(name);
        std::uint64_t tag = h & 0xFFFFFFFF00000000ull;
        std::size_t mask = slots.size() - 1;
        for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
            std::uint64_t slot = slots[i];
            if (slot == 0) return -1;
            std::uint32_t at = static_cast<std::uint32_t>(slot) - 1;
            if ((slot & 0xFFFFFFFF00000000ull) == tag && SameFolded(Name(items[at]), name))
                return static_cast<std::int32_t>(at);
        }
    }
};

// Holds the records handed out by FindEntry, one per index. The map keeps each pointer fixed while
// this Handed lives, and the mutex guards concurrent const lookups.
struct THHFS_FileEntrys::Handed {
    std::mutex mutex;
    std::unordered_map<std::int32_t, std::unique_ptr<HHFS_FileEntryRecord>> records;
};

THHFS_FileEntrys::THHFS_FileEntrys() : s_(std::make_shared<Storage>()), handed_(std::make_unique<Handed>()) {}

// Shares the other list's storage without copying it, but starts its own Handed.
THHFS_FileEntrys::THHFS_FileEntrys(const THHFS_FileEntrys& other)
    : s_(other.s_), handed_(std::make_unique<Handed>()) {}

THHFS_FileEntrys& THHFS_FileEntrys::operator=(const THHFS_FileEntrys& other) {
    if (this != &other) {
        s_ = other.s_;
        handed_ = std::make_unique<Handed>();
    }
    return *this;
}

THHFS_FileEntrys::~THHFS_FileEntrys() = default;

// Copy-on-write: a use count above 1 means another list shares this storage, so it gets a private
// copy before any change.
void THHFS_FileEntrys::Detach() {
    if (s_.use_count() > 1) s_ = std::make_shared<Storage>(*s_);
}

std::int32_t THHFS_FileEntrys::AddEntry(const HHFS_FileEntryRecord& e) {
    if (Count() == std::numeric_limits<std::int32_t>::max()) throw std::length_error("too many entries");
    Detach();
    Storage& s = *s_;
    Packed p{};
    p.Size = e.Size;
    p.DataStart = e.DataStart;
    p.DataEnd = e.DataEnd;
    p.NameLength = Length(e.FileName);
    p.StoredIsName = e.StoredFileName == e.FileName;
    p.StoredLength = p.StoredIsName ? 0 : Length(e.StoredFileName);
    p.UserTextLength = Length(e.UserText);
    p.UserNumber1 = e.UserNumber1;
    p.UserNumber2 = e.UserNumber2;
    p.CompressionFormat = e.CompressionFormat;
    p.CompressionLevel = e.CompressionLevel;
    std::memcpy(p.DataMD5, e.DataMD5.data(), 16);
    // All three texts go into one reserved run, FileName first, so TextOf and the lengths alone
    // recover them.
    char* t = s.Room(std::size_t{p.NameLength} + p.StoredLength + p.UserTextLength, p);
    t = std::copy(e.FileName.begin(), e.FileName.end(), t);
    if (!p.StoredIsName) t = std::copy(e.StoredFileName.begin(), e.StoredFileName.end(), t);
    std::copy(e.UserText.begin(), e.UserText.end(), t);
    s.items.push_back(p);
    std::int32_t index = Count() - 1;
    // An index not yet built is left for the first lookup. A built index is rebuilt once it is
    // past half full: at 9 entries with 16 slots, 18 > 16, so Rebuild(18) makes 64 slots.
    if (s.indexed.load(std::memory_order_relaxed)) {
        if (s.items.size() * 2 > s.slots.size()) {
            s.Rebuild(s.items.size() * 2);
        } else {
            s.Insert(index);
        }
    }
    return index;
}

std::int32_t THHFS_FileEntrys::Count() const { return static_cast<std::int32_t>(s_->items.size()); }

HHFS_FileEntryRecord THHFS_FileEntrys::operator[](std::int32_t index) const {
    if (index < 0 || index >= Count()) throw std::out_of_range("entry index");
    const Storage& s = *s_;
    const Packed& p = s.items[static_cast<std::size_t>(index)];
    HHFS_FileEntryRecord e;
    const char* t = s.TextOf(p);
    e.FileName.assign(t, p.NameLength);
    t += p.NameLength;
    if (p.StoredIsName) {
        e.StoredFileName = e.FileName;
    } else {
        e.StoredFileName.assign(t, p.StoredLength);
        t += p.StoredLength;
    }
    e.UserText.assign(t, p.UserTextLength);
    e.Size = p.Size;
    e.DataStart = p.DataStart;
    e.DataEnd = p.DataEnd;
    e.UserNumber1 = p.UserNumber1;
    e.UserNumber2 = p.UserNumber2;
    e.CompressionFormat = p.CompressionFormat;
    e.CompressionLevel = p.CompressionLevel;
    std::memcpy(e.DataMD5.data(), p.DataMD5, 16);
    return e;
}

// Other lists sharing the old storage keep it; the pointers handed out by FindEntry here are
// released.
void THHFS_FileEntrys::Clear() {
    s_ = std::make_shared<Storage>();
    handed_ = std::make_unique<Handed>();
}

void THHFS_FileEntrys::Reserve(std::int32_t count) {
    if (count <= 0) return;
    Detach();
    s_->items.reserve(static_cast<std::size_t>(count));
}

void THHFS_FileEntrys::ShrinkToFit() {
    Detach();
    s_->items.shrink_to_fit();
    s_->blocks.shrink_to_fit();
}

std::int32_t THHFS_FileEntrys::IndexOfEntry(const std::string& name) const {
    if (Count() == 0) return -1;
    // A name that is neither ASCII nor valid UTF-8 is converted from code page 1252 to UTF-8
    // before the lookup.
    if (IsAscii(name) || plat::IsValidUtf8(name)) return s_->Find(name);
    return s_->Find(plat::Cp1252ToUtf8(name));
}

const HHFS_FileEntryRecord* THHFS_FileEntrys::FindEntry(const std::string& name) const {
    std::int32_t i = IndexOfEntry(name);
    if (i < 0) return nullptr;
    std::lock_guard<std::mutex> lock(handed_->mutex);
    // The first call for an index makes and keeps a record; later calls return the same pointer
    // until Clear, assignment or destruction.
    auto& slot = handed_->records[i];
    if (!slot) slot = std::make_unique<HHFS_FileEntryRecord>((*this)[i]);
    return slot.get();
}

HHFS_FileEntryRecord THHFS_FileEntrys::GetEntry(std::int32_t index) const {
    if (index < 0 || index >= Count())
        throw plat::EListError(plat::Format("List index out of bounds (%s)", {std::to_string(index)}));
    return (*this)[index];
}

std::string_view THHFS_FileEntrys::FileNameOf(std::int32_t index) const {
    if (index < 0 || index >= Count())
        throw plat::EListError(plat::Format("List index out of bounds (%s)", {std::to_string(index)}));
    // Returns a view into the text block, not a copy. Blocks never move, so the view holds while
    // this Storage lives.
    return s_->Name(s_->items[static_cast<std::size_t>(index)]);
}

// Counts reserved capacity rather than used bytes, for a storage that other lists may share.
// Records held by FindEntry are not counted.
std::size_t THHFS_FileEntrys::MemoryUsed() const {
    const Storage& s = *s_;
    std::size_t text = 0;
    for (const auto& b : s.blocks) text += b.capacity;
    return s.items.capacity() * sizeof(Packed) + s.blocks.capacity() * sizeof(Storage::TextBlock) + text +
           s.slots.capacity() * sizeof(std::uint64_t);
}

}  // namespace hhfs
