/*
 * Drives a container reader over fuzz input, and repairs the header's table digest. ReadContainer
 * first runs detection from a position taken from the first byte. It then parses from offset 0,
 * and again from a positive offset that detection reported. ReadAt opens up to 64 entries, reads
 * each one, seeks back and reads again, and runs a verify-only extraction, a mask match and a name
 * lookup. The container's own exceptions are caught; any other exception escapes as a finding.
 * RepairTableMD5 recomputes the digest of the table, stored or zlib-compressed, and leaves the
 * size unchanged.
 */
#include "harness.h"

#include <zlib.h>

#include <cstring>
#include <memory>
#include <vector>

#include "container/hhfs.h"
#include "container/src/layout.h"
#include "container/src/masks.h"
#include "platform/bytes.h"

namespace fuzz {

namespace {

// Every data stream this reader asks for is the whole input in memory with kind 0, whatever
// offsets are passed.
class MemoryReader : public hhfs::THHFSCustomReader {
public:
    MemoryReader(plat::TStream* s, const std::uint8_t* data, std::size_t size, std::int64_t offset, bool unique,
                 std::uint8_t mode)
        : THHFSCustomReader(s, offset, nullptr, nullptr, {}, unique, mode), data_(data), size_(size) {}
    std::unique_ptr<hhfs::TStream> CreateDataStream(std::uint8_t& Kind, std::int64_t, std::int64_t) override {
        Kind = 0;
        return std::make_unique<plat::TReadOnlyMemoryStream>(data_, static_cast<std::int64_t>(size_));
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

void ReadAt(const std::uint8_t* data, std::size_t size, std::int64_t offset) {
    plat::TReadOnlyMemoryStream s(data, static_cast<std::int64_t>(size));
    try {
        // The unique flag and mode vary with the input size, so that inputs reach different reader
        // settings: size 7 gives unique true and mode 2.
        MemoryReader r(&s, data, size, offset, (size & 1) != 0, static_cast<std::uint8_t>(size % 5));
        std::vector<std::uint8_t> buf(32768);
        std::int32_t count = r.GetStreamCount();
        // At most 64 entries per input, so that a claimed huge count cannot stall a run.
        for (std::int32_t i = 0; i < count && i < 64; ++i) {
            try {
                std::int64_t entrySize = 0;
                auto st = r.OpenStreamByIndex(i, entrySize);
                std::int64_t total = 0;
                // Reading stops at the first Read of 0 or less, or once at least 1 MiB has been
                // read.
                for (std::int32_t n; total < (1 << 20) && (n = st->Read(buf.data(), 32768)) > 0;) total += n;
                // The seek back and the short read exercise repositioning a stream that was
                // already read through.
                st->Seek(0, plat::SeekOrigin::Beginning);
                (void)st->Read(buf.data(), 16);
            } catch (const plat::Exception&) {
            }
            (void)r.ExtractEntry(i, "", nullptr, true, true);
            (void)hhfs::HHFS_MatchesMaskList(r.Entries()[i].FileName, "*.htm;a?*b*;");
            (void)r.Entries().FindEntry(r.Entries()[i].StoredFileName);
        }
    } catch (const plat::Exception&) {
    }
}

}  // namespace

void ReadContainer(const std::uint8_t* data, std::size_t size) {
    // The static local runs HHFS_Initialize once, on the first call in the process.
    static const bool ready = [] {
        hhfs::HHFS_Initialize();
        return true;
    }();
    (void)ready;
    // Stays -1 unless detection sets it; only a positive value leads to a second parse.
    std::int64_t offset = -1;
    hhfs::TGUID id;
    {
        plat::TReadOnlyMemoryStream s(data, static_cast<std::int64_t>(size));
        // For example, data[0] 10 with size 8 starts detection at position 2; inputs of 3 bytes or
        // fewer start at 0.
        if (size > 3) s.Seek(static_cast<std::int64_t>(data[0] % size), plat::SeekOrigin::Beginning);
        (void)hhfs::HHFS_CheckStream(&s, offset, id);
    }
    ReadAt(data, size, 0);
    // Offset 0 was already parsed above, so it is not parsed twice.
    if (offset > 0) ReadAt(data, size, offset);
}

std::size_t RepairTableMD5(std::uint8_t* data, std::size_t size) {
    namespace header = hhfs::header;
    if (size < header::kSize) return size;
    std::int64_t ts = plat::GetLE<std::int64_t>(data + header::TableStart.At);
    std::int64_t te = plat::GetLE<std::int64_t>(data + header::TableEnd.At);
    // A table that is reversed, negative or past the input is left alone: start 40 with end 30
    // returns untouched bytes.
    if (ts < 0 || te < ts || te > static_cast<std::int64_t>(size)) return size;
    const std::uint8_t* table = data + ts;
    std::size_t n = static_cast<std::size_t>(te - ts);
    hhfs::TMD5Digest d{};
    if (data[header::TableFormat.At] == hhfs::hhfsFormatStored) {
        d = plat::MD5Of(table, n);
    } else if (data[header::TableFormat.At] == hhfs::hhfsFormatZLib) {
        // A table that inflates past 1 MiB makes uncompress2 fail, and the digest stays as it was.
        std::vector<std::uint8_t> out(1 << 20);
        uLongf outLen = static_cast<uLongf>(out.size());
        uLong inLen = static_cast<uLong>(n);
        if (uncompress2(out.data(), &outLen, table, &inLen) != Z_OK) return size;
        d = plat::MD5Of(out.data(), outLen);
    } else {
        // An unknown table format gets no digest.
        return size;
    }
    std::memcpy(data + header::TableMD5.At, d.data(), header::TableMD5.Size);
    return size;
}

}  // namespace fuzz
