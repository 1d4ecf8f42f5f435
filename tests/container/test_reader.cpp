/*
 * Tests for the HHFS readers, covering both THHFSFileReader on disk and MemReader over memory.
 * Books come either from the real writer (WriteBook) or from RawBuilder, which lets a test break
 * single fields such as a digest, a declared size or a format. The checks fall into four groups. A
 * failed open must leave no registered reader and no open descriptor, and a live reader must keep
 * its book from being opened for writing until it and every stream it opened are gone. Extraction
 * must report the expected status code, or raise the matching message, and never leave a
 * half-written or stray file behind. Progress calls and declared-versus-inflated sizes are checked
 * for stored and deflated entries alike.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "container/src/registry.h"
#include "rawbuild.h"
#include "readertest.h"
#include "tests/umask.h"

using namespace hhfs;
using namespace testutil;

namespace {

// The count includes "." and ".." and the descriptor opendir itself holds, but only the difference
// between two counts is used, so those constants cancel. If /proc/self/fd cannot be opened, both
// counts are 0 and the comparison passes.
int OpenDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

// Sorted so that listings compare equal whatever order the directory returns entries in.
std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A book by the real writer: a stored and a deflated page, and a duplicate name.
std::string WriteBook(const TempDir& dir, const std::string& name = "book.hhf") {
    // The second stream is written with BeginStream's extra arguments, 0, 1, 1, which make it the
    // deflated page. The third name differs from the first only in case, so lookups can be shown
    // to return the first match.
    std::string path = dir.Path(name);
    THHFSFileWriter w(path);
    w.BeginStream("user-data\\Index.htm");
    Bytes a = Pattern(200000, 1);
    w.WriteBuffer(a.data(), static_cast<std::int64_t>(a.size()));
    w.BeginStream("user-data\\big.bin", 0, 1, 1);
    Bytes b = Pattern(300000, 2);
    w.WriteBuffer(b.data(), static_cast<std::int64_t>(b.size()));
    w.BeginStream("USER-DATA\\index.htm");
    w.WriteBuffer("second", 6);
    w.Close();
    return path;
}

}  // namespace

TEST(Reader, FailingConstructorLeavesNoReaderAndNoHandle) {
    TempDir dir;
    // Each case copies this valid builder and breaks one field, so every failure has a single
    // cause.
    RawBuilder good = RawBuilder();
    good.Add("a", StrBytes("x"));
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        std::string expectedPrefix;
    };
    const Case cases[] = {
        {"missing", [](const std::string&) {}, "Open: Unable to open file"},
        {"shorter than a signature", [](const std::string& p) { WriteFile(p, StrBytes("abc")); },
         "Read: Stream read error"},
        {"bad signature", [](const std::string& p) { WriteFile(p, Bytes(200, 'z')); },
         "HHFS: This file is not a HHFS file:\r\n\""},
        {"incomplete",
         [&](const std::string& p) { RawBuilder b = good; b.complete = 0; WriteFile(p, b.Build()); },
         "HHFS: This HHFS file is incomplete:\r\n\""},
        {"corrupted table",
         [&](const std::string& p) { RawBuilder b = good; b.tableMD5 = Bytes(16, 9); WriteFile(p, b.Build()); },
         "HHFS: The entry table of this HHFS file is corrupted (MD5 Error):\r\n\""},
        {"unknown table format",
         [&](const std::string& p) { RawBuilder b = good; b.tableFormat = 66; WriteFile(p, b.Build()); },
         "Decompression: Read error: Unknown compression format (ID : 042)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir.Path(std::string(c.what) + ".hhf");
        c.make(path);
        // Descriptors are counted after the file is made and before the constructor runs, so any
        // handle a failed constructor leaks changes the second count.
        int fds = OpenDescriptors();
        std::string got = Outcome([&] { THHFSFileReader r(path); });
        EXPECT_EQ(got.substr(0, c.expectedPrefix.size()), c.expectedPrefix) << got;
        // Messages from the HHFS layer must quote the book's path; the Open and Read failures from
        // the stream layer are not checked for it.
        if (c.expectedPrefix.rfind("HHFS", 0) == 0) {
            EXPECT_NE(got.find(path), std::string::npos);  // names the file
        }
        EXPECT_EQ(HHFS_ActiveReaderCount(), 0);
        EXPECT_EQ(OpenDescriptors(), fds);
        // No file exists in the missing case; for every other case, the book must be openable for
        // writing again, which shows that the failed reader holds nothing.
        if (plat::FileExists(path)) {
            EXPECT_NO_THROW(plat::TFileStream(path, plat::FileMode::OpenWrite));
        }
    }
}

TEST(Reader, RegistersAndReadsBack) {
    TempDir dir;
    std::string path = WriteBook(dir);
    {
        THHFSFileReader r(path);
        EXPECT_EQ(HHFS_ActiveReaderCount(), 1);
        EXPECT_EQ(HHFS_ActiveReader(0), &r);
        EXPECT_EQ(r.FileName(), path);
        EXPECT_EQ(r.GetStreamCount(), 3);
        // The total is the sum of the three declared sizes, the duplicate-name entry included.
        EXPECT_EQ(r.TotalSize(), 200000 + 300000 + 6);
        // First match wins, ASCII case folded, for every lookup.
        std::int64_t size = -1;
        // This name matches both the first and the third entry when case is ignored; the
        // 200000-byte size shows that the first one is returned.
        auto s = r.OpenStream("user-data\\index.HTM", size);
        EXPECT_EQ(size, 200000);
        EXPECT_EQ(s->Size(), 200000);
        EXPECT_EQ(ReadAll(*s), Pattern(200000, 1));
        EXPECT_TRUE(r.Entries().EntryExists("USER-DATA\\INDEX.HTM"));
        EXPECT_EQ(r.Entries().IndexOfEntry("USER-DATA\\INDEX.HTM"), 0);
        // A trailing space breaks the match: names are compared without trimming.
        EXPECT_FALSE(r.Entries().EntryExists("user-data\\Index.htm "));
        // The out folder does not exist yet; ExtractFile returns 0 and creates it.
        std::string out = dir.Path("out/first.htm");
        EXPECT_EQ(r.ExtractFile("user-data\\INDEX.htm", out), 0);
        EXPECT_EQ(ReadBytes(out), Pattern(200000, 1));

        auto z = r.OpenStreamByIndex(1, size);
        EXPECT_EQ(size, 300000);
        EXPECT_EQ(ReadAll(*z), Pattern(300000, 2));
        // With three entries, valid indexes are 0 to 2; both 3 and -1 raise EHHFSException.
        EXPECT_THROW(r.OpenStreamByIndex(3, size), EHHFSException);
        EXPECT_THROW(r.OpenStreamByIndex(-1, size), EHHFSException);
        EXPECT_EQ(Outcome([&] { r.OpenStream("nope", size); }),
                  "HHFS: Requested stream can't be opened because it does not exist.");
        // GetEntry on the entry list reports a bad index as a list error, not as an HHFS
        // exception.
        EXPECT_THROW(r.Entries().GetEntry(3), plat::EListError);
        char b;
        EXPECT_EQ(Outcome([&] { r.Read(&b, 1); }),
                  "HHFS: THHFSCustomReader.Read error: Can't read directly from this stream. Instead use the "
                  "OpenStream method to get the data.");
        EXPECT_EQ(Outcome([&] { r.Write(&b, 1); }),
                  "HHFS: Invalid stream operation. Cannot write to a read-only stream.");
        // The book is held against writers while the reader lives.
        EXPECT_THROW(plat::TFileStream(path, plat::FileMode::OpenWrite), plat::EFOpenError);
    }
    // Destroying the reader removes it from the active list and releases the book for writers.
    EXPECT_EQ(HHFS_ActiveReaderCount(), 0);
    EXPECT_NO_THROW(plat::TFileStream(path, plat::FileMode::OpenWrite));
}

TEST(Reader, StreamsOutliveTheReaderAndReadInterleaved) {
    TempDir dir;
    std::string path = WriteBook(dir);
    // These streams are used after the reader that opened them is destroyed.
    std::unique_ptr<TStream> a, b;
    {
        THHFSFileReader r(path);
        std::int64_t size;
        a = r.OpenStreamByIndex(0, size);
        b = r.OpenStreamByIndex(1, size);
    }
    // The reader is unregistered even while its streams are still alive.
    EXPECT_EQ(HHFS_ActiveReaderCount(), 0);
    Bytes ga, gb;
    std::uint8_t buf[7000];
    // Reads from the two streams alternate with different chunk sizes, so each stream keeps its
    // own position. The loop ends only when both return 0, which means a stream that is already at
    // its end must keep returning 0.
    for (;;) {
        std::int32_t na = a->Read(buf, 5000);
        ga.insert(ga.end(), buf, buf + na);
        std::int32_t nb = b->Read(buf, 7000);
        gb.insert(gb.end(), buf, buf + nb);
        if (na == 0 && nb == 0) break;
    }
    EXPECT_EQ(ga, Pattern(200000, 1));
    EXPECT_EQ(gb, Pattern(300000, 2));
    // Still a reader on the file, so still no writer.
    EXPECT_THROW(plat::TFileStream(path, plat::FileMode::OpenWrite), plat::EFOpenError);
    a.reset();
    b.reset();
    EXPECT_NO_THROW(plat::TFileStream(path, plat::FileMode::OpenWrite));
}

TEST(Reader, ABookRenamedOverUnderTheReaderIsNotReadAtItsOffsets) {
    TempDir dir;
    std::string path = WriteBook(dir);
    THHFSFileReader r(path);
    // Another file of the same length takes the book's name.
    std::string other = dir.Path("other");
    // The replacement has the same length as the book, so a size check alone would not notice the
    // swap.
    WriteFile(other, Bytes(ReadBytes(path).size(), 'X'));
    ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
    std::int64_t size;
    std::unique_ptr<TStream> s = r.OpenStreamByIndex(0, size);
    Bytes got(static_cast<std::size_t>(size));
    s->ReadBuffer(got.data(), size);
    // The expected bytes are the original book's, so reads go through what the reader opened, not
    // through the path that now names other data.
    EXPECT_EQ(got, Pattern(200000, 1));
    std::string out = dir.Path("big.bin");
    EXPECT_EQ(r.ExtractFile("user-data\\big.bin", out), 0);
    EXPECT_EQ(ReadBytes(out), Pattern(300000, 2));
}

TEST(Reader, ExtractionCodes) {
    TempDir dir;
    RawBuilder b;
    b.Add("good", Pattern(70000, 3));
    // A zeroed digest makes this stored entry fail its MD5 check.
    b.Add("badmd5", Pattern(40000, 4)).md5 = Bytes(16, 0);
    b.Add("zgood", Pattern(50000, 5), true);
    {
        RawRecord& r = b.Add("zbroken", Pattern(50000, 6), true);
        r.data = Pattern(50000, 6);
    }
    // No decompressor is registered for format 7, so extracting this entry reports an unknown
    // compression format.
    b.Add("fmt7", StrBytes("seven")).format = 7;
    {
        // Declares 10 bytes, inflates to far more.
        RawRecord& r = b.Add("bomb", Bytes(10, 0), true);
        // The record holds 1 MiB of zeros but declares 10 bytes, and its digest is that of 10
        // zeros.
        r.data = Bytes(1 << 20, 0);
        r.size = 10;
        r.md5 = Md5Bytes(Bytes(10, 0));
    }
    Bytes file = b.Build();
    // Damage the middle of zbroken's deflated bytes (the fourth record's data).
    {
        plat::TMemoryStream m(file);
        // A reader over the built bytes gives entry 3's data range. The byte at the midpoint of
        // DataStart and DataEnd is flipped with 0x55, so the inflater fails on this entry.
        MemReader probe(MemOf(file));
        const auto& e = probe.Entries()[3];
        file[static_cast<std::size_t>((e.DataStart + e.DataEnd) / 2)] ^= 0x55;
    }
    std::string book = dir.Path("book.hhf");
    WriteFile(book, file);
    std::string outDir = dir.Path("out");
    std::filesystem::create_directory(outDir);
    // existing.bin, the adir folder and the afile file make up the folder's fixed contents. Every
    // failed case is checked against them afterwards, so a failure may neither change an existing
    // file nor leave a temporary one behind.
    std::string existing = outDir + "/existing.bin";
    Bytes before = StrBytes("earlier contents");
    WriteFile(existing, before);
    std::filesystem::create_directory(outDir + "/adir");
    WriteFile(outDir + "/afile", StrBytes("f"));

    struct Case {
        const char* name;
        std::string dest;
        bool verifyOnly;
        bool abortFirst;
        std::int32_t code;
        std::string raised;  // outcome prefix with RaiseErrors
    };
    const std::string md5Msg = "HHFS: MD5 Error in HHFS file:\r\n\"" + book + "\",\r\nin stream \r\n\"badmd5\".";
    // Codes used below: 15 for a missing stream or unknown format, 16 when the target cannot be
    // created, 13 for a digest or size mismatch, 18 for a zlib failure, 21 for a user abort and 0
    // for success.
    const Case cases[] = {
        {"missing", existing, false, false, 15, "HHFS: Requested stream can't be opened because it does not exist."},
        {"good", "", false, false, 16, "Open: Unable to open file \"\""},
        {"good", "bare-name.bin", false, false, 16, "Create: Unable to create file \"bare-name.bin\""},
        {"good", outDir + "/adir", false, false, 16, "Create: Unable to create file"},
        {"good", outDir + "/afile/below", false, false, 16, "Create: Unable to create file"},
        {"badmd5", existing, false, false, 13, md5Msg},
        {"badmd5", "", true, false, 13, md5Msg},
        {"bomb", existing, false, false, 13, "HHFS: The entry \"bomb\" of this HHFS file is damaged"},
        {"zbroken", existing, false, false, 18, "ZLib: "},
        {"zbroken", outDir + "/fresh.bin", false, false, 18, "ZLib: "},
        {"badmd5", outDir + "/fresh.bin", false, false, 13, md5Msg},
        {"good", outDir + "/fresh.bin", false, true, 21, "Aborted: Operation aborted by user."},
        {"good", existing, false, true, 21, "Aborted: Operation aborted by user."},
        {"fmt7", existing, false, false, 15, "Decompression: Read error: Unknown compression format (ID : 007)"},
        {"good", "", true, false, 0, "OK"},
        {"zgood", "", true, false, 0, "OK"},
    };
    THHFSFileReader r(book);
    for (const Case& c : cases) {
        // Each case runs twice: without raising, which checks the returned code, and with
        // RaiseErrors, which checks the message prefix.
        for (bool raise : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + " -> " + c.dest + (raise ? " raising" : ""));
            THHFSProgressEvent progress;
            // The progress handler sets abort on its first call, so extraction stops before it
            // completes.
            if (c.abortFirst) progress = [](THHFSCustomSource*, bool& abort, auto...) { abort = true; };
            std::int32_t code = -1;
            std::string got = Outcome([&] { code = r.ExtractFile(c.name, c.dest, c.verifyOnly, progress, raise); });
            if (raise) {
                EXPECT_EQ(got.substr(0, c.raised.size()), c.raised) << got;
            } else {
                EXPECT_EQ(got, "OK");
                EXPECT_EQ(code, c.code);
            }
            EXPECT_EQ(ReadBytes(existing), before);
            EXPECT_EQ(Listing(outDir), (std::vector<std::string>{"adir", "afile", "existing.bin"}));
        }
    }
    // Success replaces the existing file and leaves nothing else behind.
    EXPECT_EQ(r.ExtractFile("zgood", existing), 0);
    EXPECT_EQ(ReadBytes(existing), Pattern(50000, 5));
    EXPECT_EQ(Listing(outDir), (std::vector<std::string>{"adir", "afile", "existing.bin"}));
    // A target name of the longest length a name may have.
    std::string longName = outDir + "/" + std::string(250, 'n') + ".bin";
    EXPECT_EQ(r.ExtractFile("good", longName, false, {}, true), 0);
    EXPECT_EQ(ReadBytes(longName), Pattern(70000, 3));
    std::filesystem::remove(longName);
    // A folder chain that does not exist yet is created.
    EXPECT_EQ(r.ExtractFile("good", outDir + "/new/deeper/g.bin", false, {}, true), 0);
    EXPECT_EQ(ReadBytes(outDir + "/new/deeper/g.bin"), Pattern(70000, 3));
}

TEST(Reader, ExtractToAStreamAndOntoTheOpenBook) {
    TempDir dir;
    std::string path = WriteBook(dir);
    Bytes book = ReadBytes(path);
    THHFSFileReader r(path);
    // Extracting over the book that is open fails with code 16, or with a Create error when
    // raising. Afterwards the book is byte-for-byte unchanged and no other file is left in its
    // folder.
    EXPECT_EQ(r.ExtractFile("user-data\\big.bin", path), 16);
    EXPECT_EQ(Outcome([&] { r.ExtractFile("user-data\\big.bin", path, false, {}, true); }),
              "Create: Unable to create file \"" + path + "\"");
    EXPECT_EQ(ReadBytes(path), book);
    EXPECT_EQ(Listing(dir.Dir().string()), std::vector<std::string>{"book.hhf"});

    plat::TMemoryStream dest;
    dest.WriteBuffer("head", 4);
    // The entry is written after the 4 bytes already in dest, so extraction starts at the stream's
    // current position and does not rewind it.
    EXPECT_EQ(r.ExtractByName("user-data\\big.bin", "", &dest, false), 0);
    Bytes expected = StrBytes("head");
    Bytes big = Pattern(300000, 2);
    expected.insert(expected.end(), big.begin(), big.end());
    EXPECT_EQ(dest.Data(), expected);
    // With neither a file name nor a destination stream, the result is code 16.
    EXPECT_EQ(r.ExtractByName("user-data\\big.bin", "", nullptr, false), 16);

    plat::TReadOnlyMemoryStream ro("x", 1);
    // A read-only destination gives code 19, and the raised form is a Write error.
    EXPECT_EQ(r.ExtractByName("user-data\\big.bin", "", &ro, false), 19);
    EXPECT_EQ(Outcome([&] { r.ExtractByName("user-data\\big.bin", "", &ro, false, false, {}, true); }).substr(0, 6),
              "Write:");
}

TEST(Reader, ExtractionReplacesAFileKeepingItsModeAndALinkItself) {
    TempDir dir;
    // With umask 022, a newly created file is expected to get mode 0644.
    UmaskScope umask(022);
    const std::string book = WriteBook(dir);
    THHFSFileReader r(book);
    namespace fs = std::filesystem;
    const fs::path out = dir.Dir() / "out";
    fs::create_directory(out);
    auto mode = [](const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
        return st.st_mode;
    };
    const Bytes big = Pattern(300000, 2);

    // A file the user made private stays private.
    WriteFile((out / "private.bin").string(), StrBytes("old"));
    fs::permissions(out / "private.bin", fs::perms(0640));
    // A file replaced in place keeps its 0640 mode instead of taking the default.
    EXPECT_EQ(r.ExtractFile("user-data\\big.bin", (out / "private.bin").string(), false, {}, true), 0);
    EXPECT_EQ(ReadBytes((out / "private.bin").string()), big);
    EXPECT_EQ(mode(out / "private.bin") & 07777, 0640u);

    // A new file takes the usual mode.
    EXPECT_EQ(r.ExtractFile("user-data\\big.bin", (out / "new.bin").string(), false, {}, true), 0);
    EXPECT_EQ(mode(out / "new.bin") & 07777, 0644u);

    // A link at the name is replaced; what it pointed to is not written.
    WriteFile((out / "victim").string(), StrBytes("keep me"));
    fs::create_symlink(out / "victim", out / "link.bin");
    // The target is a symlink. Extraction must leave a regular file at that name holding the
    // entry, and the file the link pointed to must be unchanged.
    EXPECT_EQ(r.ExtractFile("user-data\\big.bin", (out / "link.bin").string(), false, {}, true), 0);
    EXPECT_TRUE(S_ISREG(mode(out / "link.bin")));
    EXPECT_EQ(ReadBytes((out / "link.bin").string()), big);
    EXPECT_EQ(ReadBytes((out / "victim").string()), StrBytes("keep me"));

    EXPECT_EQ(Listing(out.string()), (std::vector<std::string>{"link.bin", "new.bin", "private.bin", "victim"}));
}

TEST(Reader, ProgressCalls) {
    TempDir dir;
    RawBuilder b;
    // Sizes 0, 32769 and 65536, plus a deflated 65536, cover an empty entry, a one-byte final
    // chunk and a size that is an exact multiple of 32768.
    for (int n : {0, 32769, 65536}) b.Add("e" + std::to_string(n), Pattern(static_cast<std::size_t>(n), 1));
    b.Add("z65536", Pattern(65536, 2), true);
    std::string book = dir.Path("p.hhf");
    WriteFile(book, b.Build());
    THHFSFileReader r(book);
    struct Case {
        std::string name;
        std::vector<std::pair<std::int64_t, std::int64_t>> calls;  // (Processed, ChunkSize)
    };
    // Each call reports the running total and the chunk just handled. An entry of 65536 bytes gets
    // a final call with chunk 0 after its two full chunks, while 32769 ends on its one-byte chunk
    // with no such call. An empty entry gets a single (0, 0) call, and the deflated entry matches
    // the stored one.
    const Case cases[] = {
        {"e0", {{0, 0}}},
        {"e32769", {{32768, 32768}, {32769, 1}}},
        {"e65536", {{32768, 32768}, {65536, 32768}, {65536, 0}}},
        {"z65536", {{32768, 32768}, {65536, 32768}, {65536, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::int64_t, std::int64_t>> seen;
        std::string dest = dir.Path(c.name + ".out");
        auto progress = [&](THHFSCustomSource* sender, bool&, std::int64_t processed, std::int64_t total,
                            std::int64_t chunk, const std::string& disk, const std::string& stream) {
            EXPECT_EQ(sender, &r);
            // The total passed to progress is the entry's declared size.
            EXPECT_EQ(total, r.Entries().FindEntry(c.name)->Size);
            EXPECT_EQ(disk, dest);
            EXPECT_EQ(stream, c.name);
            seen.emplace_back(processed, chunk);
        };
        EXPECT_EQ(r.ExtractFile(c.name, dest, false, progress), 0);
        EXPECT_EQ(seen, c.calls);
        EXPECT_EQ(ReadBytes(dest).size(), static_cast<std::size_t>(r.Entries().FindEntry(c.name)->Size));
    }
}

TEST(Reader, FreedAfterTheListIsGone) {
    TempDir dir;
    std::string path = WriteBook(dir);
    auto* r = new THHFSFileReader(path);
    // The global list is taken away while the reader is deleted, so destruction must handle a null
    // list pointer.
    THHFS_ActiveReaders* list = HHFS_ActiveReaderList;
    ASSERT_EQ(list->Count(), 1);
    HHFS_ActiveReaderList = nullptr;
    delete r;  // must not touch a list that is not there
    HHFS_ActiveReaderList = list;
    // With the list restored, it still holds the deleted reader's cell, because the destructor
    // could not reach the list to remove it.
    EXPECT_EQ(list->Count(), 1);
    list->RemoveReader(list->GetReader(0));  // the stale cell; its reader is gone
    EXPECT_EQ(list->Count(), 0);
}

// Reads stop at the declared size instead of inflating the whole payload. Size is 10, ReadAll
// returns 10 zeros, and a seek to 100 is clamped to 10. Full extraction still reports hhfsErrMD5.
TEST(Reader, CompressedEntryStopsAtItsDeclaredSize) {
    // 8 MiB of zeros deflate to a few KiB; the record claims 10 bytes.
    RawBuilder b;
    b.Add("bomb", Bytes(8u << 20, 0), true).size = 10;
    auto mem = MemOf(b.Build());
    MemReader r(mem);
    std::int64_t size = 0;
    auto s = r.OpenStream("bomb", size);
    EXPECT_EQ(size, 10);
    EXPECT_EQ(s->Size(), 10);
    EXPECT_EQ(ReadAll(*s), Bytes(10, 0));
    EXPECT_EQ(s->Seek(100, SeekOrigin::Beginning), 10);
    EXPECT_EQ(r.ExtractEntry(0, {}, nullptr, false, true, {}, false), hhfsErrMD5);
}

// Cases pair an inflated length with a different declared one, on both sides of 0, 1000, 32768 and
// 65536, and include a declared size of 2^62. Equal pairs serve as controls. The error code, the
// raised message and both whole-entry readers must all agree that only the equal pairs are intact.
TEST(Reader, DataOfAnotherSizeThanDeclaredIsDamagedWhateverItsDigest) {
    // Each entry's MD5 is that of the bytes it really inflates to.
    struct Case {
        std::int64_t inflated, declared;
    };
    const Case cases[] = {
        {3, std::int64_t{1} << 62}, {999, 1000}, {1000, 999}, {0, 1},         {1, 0},
        {32767, 32768},             {32768, 32769}, {65537, 65536}, {0, 0}, {65536, 65536},
    };
    RawBuilder b;
    for (const Case& c : cases)
        b.Add(std::to_string(c.inflated) + "/" + std::to_string(c.declared), Pattern(static_cast<std::size_t>(c.inflated), 7), true)
            .size = c.declared;
    MemReader r(MemOf(b.Build()));
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(cases)); ++i) {
        const Case& c = cases[i];
        const std::string name = r.Entries()[i].FileName;
        SCOPED_TRACE(name);
        const bool same = c.inflated == c.declared;
        // The message quotes the declared size and ends with an empty quoted name for this reader.
        const std::string damaged = "HHFS: The entry \"" + name + "\" of this HHFS file is damaged (its data is not the " +
                                    std::to_string(c.declared) + " bytes it declares):\r\n\"\"";
        // Extraction, verifying only and to a stream.
        EXPECT_EQ(r.ExtractEntry(i, {}, nullptr, false, true, {}, false), same ? hhfsOK : hhfsErrMD5);
        plat::TMemoryStream out;
        EXPECT_EQ(Outcome([&] { r.ExtractEntry(i, {}, &out, false, false, {}, true); }), same ? "OK" : damaged);
        // Reading a whole entry, checked (pages, images, lists) and unchecked (search).
        const Bytes expected = Pattern(static_cast<std::size_t>(c.inflated), 7);
        std::string checked, unchecked;
        EXPECT_EQ(Outcome([&] { checked = HHFS_ReadEntryBytes(r, name, INT64_MAX); }), same ? "OK" : damaged);
        EXPECT_EQ(Outcome([&] {
                      HHFS_ScanEntryUnchecked(r, i, INT64_MAX, [&](char* p, std::size_t n) { unchecked.append(p, n); });
                  }),
                  same ? "OK" : damaged);
        // Only intact entries are compared against the content, and the unchecked scan must yield
        // the same bytes as the checked read.
        if (same) {
            EXPECT_EQ(checked, std::string(expected.begin(), expected.end()));
            EXPECT_EQ(unchecked, checked);
        }
    }
}

// When the inflated data is shorter than declared, the stream's size is its real length, 1000, not
// the declared 5000.
TEST(Reader, CompressedEntryShorterThanDeclaredSizesToItsData) {
    RawBuilder b;
    b.Add("short", Pattern(1000, 3), true).size = 5000;
    auto mem = MemOf(b.Build());
    MemReader r(mem);
    std::int64_t size = 0;
    auto s = r.OpenStream("short", size);
    EXPECT_EQ(s->Size(), 1000);
    EXPECT_EQ(ReadAll(*s), Pattern(1000, 3));
}
