// Large entries deflated in pieces: pieces made on several threads, in any
// order, join into the bytes AddFile writes; the stream is one zlib stream
// with its Adler-32; a file that changes or ends while its pieces are read
// still gives an entry of what was read.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "container/hhfs.h"
#include "container/src/formats.h"
#include "tests/support/rawcontainer.h"
#include "readertest.h"
#include "testutil.h"

using namespace hhfs;
using namespace testutil;

namespace {

// PieceCount rounds up and never goes below one, so an empty file is one piece: sizes P + 1 and 3P
// + 40000 give 2 and 4.
constexpr std::int64_t P = HHFS_PieceSize;

std::int64_t PieceCount(std::int64_t size) { return std::max<std::int64_t>(1, (size + P - 1) / P); }

// Every piece of file, each made on a thread of its own.
std::vector<THHFSPreparedPiece> Pieces(const std::string& file, std::uint8_t level, std::uint8_t strategy) {
    plat::TFileStream f(file, plat::FileMode::OpenRead);
    const std::int64_t size = f.Size();
    // Each thread writes only its own slot of the preallocated vector, while all threads share the
    // one open stream f. The piece whose index is last is marked last, and each length is min(P,
    // size - at), 0 for an empty file.
    std::vector<THHFSPreparedPiece> pieces(static_cast<std::size_t>(PieceCount(size)));
    std::vector<std::thread> threads;
    // Started last piece first, so they are not made in order.
    for (std::size_t k = pieces.size(); k-- > 0;)
        threads.emplace_back([&, k] {
            const std::int64_t at = static_cast<std::int64_t>(k) * P;
            HHFS_PreparePiece(f, at, std::min(P, size - at), k + 1 == pieces.size(), level, strategy, pieces[k]);
        });
    // Joining before the return is needed because every thread refers to f and pieces by
    // reference.
    for (auto& t : threads) t.join();
    return pieces;
}

// The container of files added by AddFile, or joined from their pieces.
Bytes Container(const std::vector<std::string>& files, std::uint8_t level, std::uint8_t strategy, bool pieces) {
    return ContainerOf(files, [&](THHFSCustomWriter& w, const std::string& file, const std::string& name) {
        // BeginPieces gets the same user number 7, text "text" and number 9 that AddFile gets, so
        // the two containers can match byte for byte.
        if (pieces) {
            w.BeginPieces(name, level, strategy, 7, "text", 9);
            for (const auto& p : Pieces(file, level, strategy)) w.AddPiece(p);
        } else {
            w.AddFile(file, name,
                      {.Entry = {.UserNumber1 = 7,
                                 .CompressionFormat = hhfsFormatZLib,
                                 .CompressionLevel = level,
                                 .CompressionStrategy = strategy,
                                 .UserText = "text",
                                 .UserNumber2 = 9},
                       .RaiseErrors = true});
        }
    });
}

// zlib's own stream of data, fed as an add feeds a compressor (32768 bytes
// at a time) into a 64 KiB output buffer: what one zlib stream per entry
// gave before entries were cut into pieces.
Bytes ZLibOwn(const Bytes& data, int level, int strategy) {
    // Window bits 15 with memLevel 8 give a zlib-wrapped stream with its header and Adler-32
    // trailer. run drains the 64 KiB buffer whenever it fills or the stream ends; with Z_FINISH it
    // loops until Z_STREAM_END, otherwise until the input is used up.
    z_stream zs{};
    EXPECT_EQ(deflateInit2(&zs, level, Z_DEFLATED, 15, 8, strategy), Z_OK);
    Bytes out, buf(65536);
    zs.next_out = buf.data();
    zs.avail_out = static_cast<uInt>(buf.size());
    auto run = [&](int flush) {
        int rc;
        do {
            rc = deflate(&zs, flush);
            if (zs.avail_out == 0 || rc == Z_STREAM_END) {
                out.insert(out.end(), buf.data(), buf.data() + (buf.size() - zs.avail_out));
                zs.next_out = buf.data();
                zs.avail_out = static_cast<uInt>(buf.size());
            }
        } while (flush == Z_FINISH ? rc != Z_STREAM_END : zs.avail_in > 0);
    };
    for (std::size_t at = 0; at < data.size(); at += 32768) {
        zs.next_in = const_cast<Bytef*>(data.data() + at);
        zs.avail_in = static_cast<uInt>(std::min<std::size_t>(32768, data.size() - at));
        run(Z_NO_FLUSH);
    }
    run(Z_FINISH);
    deflateEnd(&zs);
    return out;
}

// The one content entry's data of a container, checked by the raw parser
// (size and MD5) and by zlib (Adler-32, nothing after the stream).
Bytes OnlyEntry(const Bytes& container) {
    // ParseRaw checks each entry's size and MD5; RawEntryData inflates the entry and checks its
    // Adler-32 and that nothing follows the stream.
    RawContainer c = ParseRaw(container);
    EXPECT_EQ(c.entries.size(), 1u);
    if (c.entries.empty()) return {};
    return RawEntryData(container, c, c.entries[0]);
}

}  // namespace

TEST(Pieces, JoinedOnManyThreadsTheyStoreTheBytesAddFileWrites) {
    TempDir d;
    std::vector<std::string> files;
    // Sizes sit at the piece boundaries: empty, one byte, one under, at and over P, two pieces
    // exactly, and three full pieces plus a part.
    for (std::int64_t size : {std::int64_t{0}, std::int64_t{1}, P - 1, P, P + 1, 2 * P, 3 * P + 40000}) {
        files.push_back(d.Path("f" + std::to_string(size)));
        WriteFile(files.back(), Pattern(static_cast<std::size_t>(size), static_cast<std::uint32_t>(size)));
    }
    struct Case {
        std::uint8_t level, strategy;
    };
    // Level None is included, so joining pieces must also match AddFile for data stored without
    // compression.
    for (Case c : {Case{hhfsLevelBest, 0}, Case{hhfsLevelFastest, 0}, Case{hhfsLevelDefault, hhfsStrategyFiltered},
                   Case{hhfsLevelBest, hhfsStrategyRLE}, Case{hhfsLevelBest, hhfsStrategyHuffmanOnly},
                   Case{hhfsLevelNone, 0}}) {
        SCOPED_TRACE(testing::Message() << "level " << int(c.level) << " strategy " << int(c.strategy));
        const Bytes byAdd = Container(files, c.level, c.strategy, false);
        const Bytes byPieces = Container(files, c.level, c.strategy, true);
        EXPECT_EQ(byPieces.size(), byAdd.size());
        EXPECT_TRUE(byPieces == byAdd);
        // The raw parse lists one entry more than there are files; the files' data are compared
        // from the second entry on.
        RawContainer raw = ParseRaw(byPieces);
        ASSERT_EQ(raw.entries.size(), files.size() + 1);
        for (std::size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(RawEntryData(byPieces, raw, raw.entries[i + 1]), ReadBytes(files[i])) << files[i];
    }
}

// For data of exactly P bytes, a single piece, the compressor's output equals zlib's own stream
// for every level and strategy. HHFS_ZLibLevels and HHFS_ZLibStrategies map the container's codes
// to zlib's values.
TEST(Pieces, AnEntryOfOnePieceIsZLibsOwnStreamAndALargerOneItsPieces) {
    const Bytes small = Pattern(static_cast<std::size_t>(P), 3);
    for (std::uint8_t level = 0; level <= hhfsLevelNone; ++level) {
        for (std::uint8_t strategy = 0; strategy <= hhfsStrategyFixed; ++strategy) {
            plat::TMemoryStream t;
            {
                THHFSZLibCompressor c(&t, level, strategy);
                for (std::size_t at = 0; at < small.size(); at += 32768)
                    c.WriteBuffer(small.data() + at, 32768);
            }
            EXPECT_TRUE(t.Data() == ZLibOwn(small, HHFS_ZLibLevels[level], HHFS_ZLibStrategies[strategy]))
                << "level " << int(level) << " strategy " << int(strategy);
        }
    }

    // Three pieces: each piece but the last flushed to a byte boundary, so
    // the first one alone inflates to its own bytes and stops there.
    const Bytes data = Pattern(static_cast<std::size_t>(2 * P + 10), 4);
    // Data of 2P + 10 bytes make three pieces. The compressor's output inflates back to the data
    // but differs from zlib's single stream for the same level.
    plat::TMemoryStream t;
    {
        THHFSZLibCompressor c(&t, hhfsLevelBest, 0);
        c.WriteBuffer(data.data(), static_cast<std::int64_t>(data.size()));
    }
    EXPECT_EQ(Inflate(t.Data()), data);
    EXPECT_NE(t.Data(), ZLibOwn(data, 9, 0));
    TempDir d;
    WriteFile(d.Path("f"), data);
    const std::vector<THHFSPreparedPiece> pieces = Pieces(d.Path("f"), hhfsLevelBest, 0);
    ASSERT_EQ(pieces.size(), 3u);
    Bytes joined;
    for (const auto& p : pieces) joined.insert(joined.end(), p.Packed.begin(), p.Packed.end());
    // The joined pieces are the compressor's output without its last 4 bytes, the Adler-32
    // trailer, which is added only when the entry is finished.
    ASSERT_EQ(joined.size() + 4, t.Data().size());
    EXPECT_TRUE(std::equal(joined.begin(), joined.end(), t.Data().begin()));
    // Inflating the first piece alone with Z_SYNC_FLUSH uses up all its input and yields exactly P
    // bytes, the first P of the data. The piece therefore needs nothing from the next one.
    z_stream zs{};
    ASSERT_EQ(inflateInit(&zs), Z_OK);
    Bytes out(static_cast<std::size_t>(2 * P));
    zs.next_in = const_cast<Bytef*>(pieces[0].Packed.data());
    zs.avail_in = static_cast<uInt>(pieces[0].Packed.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&zs, Z_SYNC_FLUSH), Z_OK);
    EXPECT_EQ(zs.avail_in, 0u);
    EXPECT_EQ(zs.total_out, static_cast<uLong>(P));
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + P, out.begin()));
    inflateEnd(&zs);
}

TEST(Pieces, AFileThatChangesOrEndsWhileItIsReadGivesAnEntryOfWhatWasRead) {
    TempDir d;
    const std::string file = d.Path("f");
    const Bytes data = Pattern(static_cast<std::size_t>(3 * P + 500), 5);
    struct Case {
        const char* what;
        // Prepares the pieces, changing the file on the way; what they read.
        std::function<std::vector<THHFSPreparedPiece>(Bytes& read)> make;
    };
    // piece k starts at k * P, and its length comes from the original data size, not from the file
    // as it is now.
    auto piece = [&](const plat::TFileStream& f, std::int64_t k, bool last) {
        THHFSPreparedPiece p;
        HHFS_PreparePiece(f, k * P, std::min(P, static_cast<std::int64_t>(data.size()) - k * P), last,
                          hhfsLevelBest, 0, p);
        return p;
    };
    // A piece's Input begins with Primer bytes read from before its own start; own keeps only the
    // bytes the piece itself covers.
    auto own = [](const THHFSPreparedPiece& p) { return Bytes(p.Input.begin() + static_cast<long>(p.Primer), p.Input.end()); };
    for (const Case& c : {
             Case{"rewritten under a later piece's primer",
                  [&](Bytes& read) {
                      // Pieces 0 and 1 are read first; then the bytes from 2P - 100 to 2P + 100
                      // change, which lies in piece 2's primer and its start. read is what the
                      // pieces saw, so it differs from data.
                      WriteFile(file, data);
                      plat::TFileStream f(file, plat::FileMode::OpenRead);
                      std::vector<THHFSPreparedPiece> ps{piece(f, 0, false), piece(f, 1, false)};
                      Bytes changed = data;
                      for (std::int64_t i = 2 * P - 100; i < 2 * P + 100; ++i) changed[static_cast<std::size_t>(i)] = '#';
                      WriteFile(file, changed);
                      ps.push_back(piece(f, 2, false));
                      ps.push_back(piece(f, 3, true));
                      for (const auto& p : ps) {
                          Bytes b = own(p);
                          read.insert(read.end(), b.begin(), b.end());
                      }
                      EXPECT_FALSE(std::equal(read.begin(), read.end(), data.begin()));
                      return ps;
                  }},
             Case{"cut short inside its second piece",
                  [&](Bytes& read) {
                      // After the first piece, the file is cut to P + 77 bytes; the second piece,
                      // though not asked to be last, comes back marked Last, holding the 77 bytes
                      // that are left.
                      WriteFile(file, data);
                      plat::TFileStream f(file, plat::FileMode::OpenRead);
                      std::vector<THHFSPreparedPiece> ps{piece(f, 0, false)};
                      WriteFile(file, Bytes(data.begin(), data.begin() + P + 77));
                      ps.push_back(piece(f, 1, false));
                      EXPECT_TRUE(ps.back().Last);
                      read.assign(data.begin(), data.begin() + P + 77);
                      return ps;
                  }},
             Case{"pieces that stop before the last",
                  [&](Bytes& read) {
                      // Neither piece is marked last; Close still finishes the entry with the 2P
                      // bytes they read.
                      WriteFile(file, data);
                      plat::TFileStream f(file, plat::FileMode::OpenRead);
                      read.assign(data.begin(), data.begin() + 2 * P);
                      return std::vector<THHFSPreparedPiece>{piece(f, 0, false), piece(f, 1, false)};
                  }},
         }) {
        SCOPED_TRACE(c.what);
        Bytes read;
        const std::vector<THHFSPreparedPiece> pieces = c.make(read);
        plat::TMemoryStream t;
        {
            THHFSCustomWriter w(&t);
            w.BeginPieces("user-data\\f", hhfsLevelBest, 0);
            for (const auto& p : pieces) w.AddPiece(p);
            w.Close();
        }
        // The entry holds exactly what the pieces read, and the reader extracts it without error.
        EXPECT_EQ(OnlyEntry(t.Data()), read);
        MemReader r(MemOf(t.Data()));
        EXPECT_EQ(r.ExtractEntry(0, "", nullptr, true, true), hhfsOK);
    }
}

// AddPiece fails with no open entry, after a plain stream or after the last piece. A level past
// hhfsLevelNone is refused and WriteBuffer is refused inside a pieces entry. A piece whose write
// fails drops its entry and leaves none open, and nothing may begin after Close.
TEST(Pieces, TheWriterTakesPiecesOnlyForAnEntryBegunForThem) {
    TempDir d;
    WriteFile(d.Path("f"), Pattern(static_cast<std::size_t>(P + 5)));
    const std::vector<THHFSPreparedPiece> pieces = Pieces(d.Path("f"), hhfsLevelBest, 0);
    const std::string noStream = "HHFS: " + hhfs_consts::Text(hhfs_consts::hhfswriteerrornostream);
    auto t = std::make_shared<Budget>();
    {
        THHFSCustomWriter w(t.get());
        EXPECT_EQ(Outcome([&] { w.AddPiece(pieces[0]); }), noStream);
        w.BeginStream("plain", 0, hhfsFormatZLib, hhfsLevelBest);
        EXPECT_EQ(Outcome([&] { w.AddPiece(pieces[0]); }), noStream);
        EXPECT_THROW(w.BeginPieces("x", hhfsLevelNone + 1, 0), EZCompressionError);
        w.BeginPieces("user-data\\f", hhfsLevelBest, 0);
        EXPECT_THROW(w.WriteBuffer("abc", 3), std::logic_error);
        w.AddPiece(pieces[0]);
        w.AddPiece(pieces[1]);  // the last: the entry is listed, no entry is open
        EXPECT_EQ(Outcome([&] { w.AddPiece(pieces[1]); }), noStream);
        // A write that fails drops its entry; the writer goes on.
        w.BeginPieces("user-data\\broken", hhfsLevelBest, 0);
        // left limits how many more bytes the Budget stream takes: 100 is too few for the first
        // piece, so its write throws. It is then raised back so the writer can go on.
        t->left = 100;
        EXPECT_THROW(w.AddPiece(pieces[0]), plat::EWriteError);
        t->left = std::int64_t{1} << 40;
        EXPECT_EQ(Outcome([&] { w.AddPiece(pieces[1]); }), noStream);
        w.Close();
        EXPECT_EQ(Outcome([&] { w.BeginPieces("late", hhfsLevelBest, 0); }),
                  "HHFS: " + hhfs_consts::Text(hhfs_consts::hhfswriteerrorclosed));
    }
    // Only "plain" and "user-data\f" are listed: the broken entry was dropped, and the pieces join
    // back into the original P + 5 bytes.
    MemReader r(MemOf(t->Data()));
    ASSERT_EQ(r.GetStreamCount(), 2);
    EXPECT_EQ(r.Entries()[0].FileName, "plain");
    EXPECT_EQ(r.Entries()[1].FileName, "user-data\\f");
    EXPECT_EQ(r.ExtractEntry(1, "", nullptr, true, true), hhfsOK);
    std::int64_t size;
    EXPECT_EQ(ReadAll(*r.OpenStream("user-data\\f", size)), Pattern(static_cast<std::size_t>(P + 5)));
}
