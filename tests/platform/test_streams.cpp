/*
 * Tests for the platform layer: placeholder formatting, memory and file streams, share locks on
 * streams and raw descriptors, read-only windows into an opened file, MD5, date-time encoding and
 * paths longer than PATH_MAX. Each file test makes its own temporary folder with Dir. ErrorOf
 * turns a thrown exception into its message, so exact error texts, including the file name and
 * system reason, can be compared. The share-lock tests rely on locks being released when
 * descriptors or streams close, and some use a second thread to release a lock during a timed
 * wait.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/datetime.h"
#include "platform/exceptions.h"
#include "platform/filestream.h"
#include "platform/format.h"
#include "platform/md5.h"
#include "platform/stream.h"
#include "tests/support/testfiles.h"

using namespace plat;

namespace {

// mkdtemp fills in the XXXXXX part and creates the folder. The destructor removes the folder with
// everything in it, and operator/ joins a name onto it.
struct Dir {
    std::filesystem::path p;
    Dir() {
        std::string t = (std::filesystem::temp_directory_path() / "lorvane-plat-XXXXXX").string();
        p = mkdtemp(t.data());
    }
    ~Dir() { std::filesystem::remove_all(p); }
    std::string operator/(const std::string& n) const { return (p / n).string(); }
};

using testfiles::ReadFile;

using testfiles::WriteFile;

// Returns "no error" when nothing is thrown, so a missing exception shows up as a plain string
// mismatch.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

// "%s" in an argument is copied as is and not expanded again. "%%" in the pattern becomes "%". A
// placeholder with no argument becomes empty, and a lone trailing "%" is kept.
TEST(Format, PlaceholdersTakeArgumentsVerbatim) {
    EXPECT_EQ(Format("Unable to open file \"%s\"", {"/a/%s%%.txt"}), "Unable to open file \"/a/%s%%.txt\"");
    EXPECT_EQ(Format("%s and %s, 100%%", {"x", "y"}), "x and y, 100%");
    EXPECT_EQ(Format("%s-%s", {"only"}), "only-");
    EXPECT_EQ(Format("trailing %", {}), "trailing %");
}

// ReadBuffer asks for 4 bytes but only 3 exist, so it throws. Half writes only n/2 bytes (2 of 4),
// and WriteBuffer treats that short count as an error.
TEST(Streams, ReadBufferAndWriteBufferInsistOnTheWholeCount) {
    TMemoryStream m(std::vector<std::uint8_t>{1, 2, 3});
    std::uint8_t b[4];
    EXPECT_EQ(ErrorOf([&] { m.ReadBuffer(b, 4); }), "Stream read error");
    TReadOnlyMemoryStream ro(b, 4);
    EXPECT_EQ(ErrorOf([&] { ro.WriteBuffer(b, 1); }), "Stream write error");
    struct Half : TMemoryStream {
        std::int32_t Write(const void* p, std::int32_t n) override { return TMemoryStream::Write(p, n / 2); }
    } h;
    EXPECT_THROW(h.WriteBuffer(b, 4), EWriteError);
}

// Seeking to 4 and writing 2 bytes grows the stream to 6 and zero-fills the gap. Seek(-1, End)
// then lands at 5. Seek(-7, End) would reach -1, so it throws.
TEST(Streams, MemoryStreamSeeksSizesAndGrows) {
    TMemoryStream m;
    m.Seek(4, SeekOrigin::Beginning);
    m.WriteBuffer("ab", 2);
    EXPECT_EQ(m.Size(), 6);
    EXPECT_EQ(m.Position(), 6);
    EXPECT_EQ(m.Data()[0], 0);
    EXPECT_EQ(m.Seek(-1, SeekOrigin::End), 5);
    char c;
    m.ReadBuffer(&c, 1);
    EXPECT_EQ(c, 'b');
    EXPECT_THROW(m.Seek(-7, SeekOrigin::End), EStreamError);
    // Shrinking to 2 pulls the position back from 6 to 2.
    m.SetSize(2);
    EXPECT_EQ(m.Position(), 2);
    TMemoryStream copy;
    // A count of 0 copies the whole of m, both bytes, even though m's position is already at its
    // end.
    EXPECT_EQ(copy.CopyFrom(m, 0), 2);
    EXPECT_EQ(copy.Data(), m.Data());
}

TEST(FileStream, CreateWriteReopenRead) {
    Dir d;
    std::string f = d / "a.bin";
    {
        TFileStream w(f, FileMode::Create);
        w.WriteBuffer("hello world", 11);
        EXPECT_EQ(w.Size(), 11);
        // SetSize truncates the open file to 5 bytes.
        w.SetSize(5);
    }
    EXPECT_EQ(ReadFile(f), "hello");
    {
        // OpenWrite does not truncate, so seeking to the end appends and gives "hello!".
        TFileStream w(f, FileMode::OpenWrite);
        w.Seek(0, SeekOrigin::End);
        w.WriteBuffer("!", 1);
    }
    TFileStream r(f, FileMode::OpenRead);
    char b[16];
    // Read returns a short count of 6 out of 16 without throwing, unlike ReadBuffer.
    EXPECT_EQ(r.Read(b, 16), 6);
    EXPECT_EQ(std::string(b, 6), "hello!");
    // Writing through a read-only descriptor fails with the system's "Bad file descriptor", and
    // the message includes the file name.
    EXPECT_EQ(ErrorOf([&] { r.WriteBuffer("x", 1); }), "Stream write error in \"" + f + "\":\r\nBad file descriptor");
}

TEST(FileStream, OnlyRegularFilesOpenAndErrorsNameTheFile) {
    Dir d;
    std::string fifo = d / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Must neither hang nor open.
    EXPECT_EQ(ErrorOf([&] { TFileStream(fifo, FileMode::OpenRead); }), "Unable to open file \"" + fifo + "\"");
    EXPECT_EQ(ErrorOf([&] { TFileStream(d.p.string(), FileMode::OpenRead); }),
              "Unable to open file \"" + d.p.string() + "\"");
    std::string missing = d / "missing";
    EXPECT_THROW(TFileStream(missing, FileMode::OpenRead), EFOpenError);
    std::string nodir = d / "no/such/file";
    EXPECT_EQ(ErrorOf([&] { TFileStream(nodir, FileMode::Create); }), "Unable to create file \"" + nodir + "\"");
    EXPECT_TRUE(FileExists(d / "pipe") == false);
    EXPECT_TRUE(DirectoryExists(d.p.string()));
    EXPECT_FALSE(FileExists(d.p.string()));
}

TEST(FileStream, ShareModes) {
    Dir d;
    std::string f = d / "book.hhf";
    WriteFile(f, "precious");
    {
        TFileStream r1(f, FileMode::OpenRead);
        TFileStream r2(f, FileMode::OpenRead);  // two readers coexist
        // Writers are refused while readers hold the file. The refused Create must not truncate,
        // as the next check shows.
        EXPECT_THROW(TFileStream(f, FileMode::Create), EFCreateError);
        EXPECT_THROW(TFileStream(f, FileMode::OpenWrite), EFOpenError);
        EXPECT_EQ(ReadFile(f), "precious");  // the refused writer destroyed nothing
    }
    {
        TFileStream w(f, FileMode::OpenWrite);
        // A writer excludes readers too. Closing it releases the lock, so the reader at the end
        // opens.
        EXPECT_THROW(TFileStream(f, FileMode::OpenRead), EFOpenError);
    }
    TFileStream r(f, FileMode::OpenRead);  // released on close
}

TEST(FileStream, OneShareRuleForStreamsAndRawDescriptors) {
    Dir d;
    std::string f = d / "book.hhf";
    WriteFile(f, "precious");
    struct Case {
        FileMode held, asked;
        bool granted;
    } cases[] = {
        {FileMode::OpenRead, FileMode::OpenRead, true},   {FileMode::OpenRead, FileMode::OpenWrite, false},
        {FileMode::OpenRead, FileMode::Create, false},    {FileMode::OpenWrite, FileMode::OpenRead, false},
        {FileMode::OpenWrite, FileMode::OpenWrite, false}, {FileMode::Create, FileMode::OpenRead, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.held)) + " then " + std::to_string(static_cast<int>(c.asked)));
        int held = ::open(f.c_str(), O_RDONLY | O_CLOEXEC), asked = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_GE(asked, 0);
        // The held lock always succeeds on a fresh descriptor. Only read with read is granted;
        // every pairing that involves a writer is refused.
        ASSERT_TRUE(TakeShareLock(held, c.held));
        EXPECT_EQ(TakeShareLock(asked, c.asked), c.granted);
        // A stream of the asked mode meets the same answer from the held descriptor.
        bool opened = true;
        try {
            // Create is asked as OpenWrite here, so a granted stream cannot truncate the file. The
            // check below expects the content to be intact.
            TFileStream s(f, c.asked == FileMode::Create ? FileMode::OpenWrite : c.asked);
        } catch (const Exception&) {
            opened = false;
        }
        EXPECT_EQ(opened, c.granted);
        ::close(asked);
        ::close(held);
    }
    EXPECT_EQ(ReadFile(f), "precious");

    // Waiting: granted once the holder lets go within the wait, refused when it does not.
    int held = ::open(f.c_str(), O_RDONLY | O_CLOEXEC), asked = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE(TakeShareLock(held, FileMode::OpenRead));
    // 50 is shorter than the 100 ms before the holder closes, so this try fails. 5000 outlasts it
    // and succeeds.
    EXPECT_FALSE(TakeShareLock(asked, FileMode::OpenWrite, 50));
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::close(held);
    });
    EXPECT_TRUE(TakeShareLock(asked, FileMode::OpenWrite, 5000));
    release.join();
    ::close(asked);
}

// The expected strings are the standard digests of the empty input and of "abc". Feeding "a" then
// "bc" must give the same result as one call, and Init starts a fresh empty digest.
TEST(MD5, KnownDigests) {
    EXPECT_EQ(MD5ToHex(MD5Of("", 0)), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(MD5ToHex(MD5Of("abc", 3)), "900150983cd24fb0d6963f7d28e17f72");
    TMD5 m;
    m.Update("a", 1);
    m.Update("bc", 2);
    EXPECT_EQ(MD5ToHex(m.Final()), "900150983cd24fb0d6963f7d28e17f72");
    m.Init();
    EXPECT_EQ(MD5ToHex(m.Final()), "d41d8cd98f00b204e9800998ecf8427e");
}

// Days are counted from 1899-12-30 as day 0, and the time of day is a fraction. Noon adds 0.5, so
// 1970-01-01 12:00 is 25569.5, and 06:00 adds 0.25. Passing an empty function to SetClock brings
// back the system clock, which is checked only by a wide range.
TEST(DateTime, DayCountsAndInjectableClock) {
    EXPECT_EQ(EncodeDateTime(1899, 12, 30, 0, 0, 0, 0), 0.0);
    EXPECT_EQ(EncodeDateTime(1970, 1, 1, 12, 0, 0, 0), 25569.5);
    EXPECT_EQ(EncodeDateTime(2000, 3, 1, 6, 0, 0, 0), 36586.25);
    SetClock([] { return 12345.5; });
    EXPECT_EQ(Now(), 12345.5);
    SetClock({});
    double now = Now();
    EXPECT_GT(now, EncodeDateTime(2020, 1, 1, 0, 0, 0, 0));
    EXPECT_LT(now, EncodeDateTime(2200, 1, 1, 0, 0, 0, 0));
}

TEST(FileStream, WindowsReadTheirOwnStretchOfTheOpenedFile) {
    Dir d;
    std::string f = d / "book.hhf";
    WriteFile(f, "0123456789abcdefghij");
    std::unique_ptr<TStream> a, b;
    {
        TFileStream file(f, FileMode::OpenRead);
        // A window covers [start, end) of the file: a is bytes 5–14 and b is bytes 10–19. Each
        // window has its own position, separate from the stream's.
        a = file.OpenWindow(5, 15);
        b = file.OpenWindow(10, 20);
        file.Seek(3, SeekOrigin::Beginning);
        char c;
        file.ReadBuffer(&c, 1);
        EXPECT_EQ(c, '3');  // the windows did not move the stream, nor it them
    }
    // Replaced by rename and the stream gone: the windows still read the old file.
    WriteFile(d / "new", "XXXXXXXXXXXXXXXXXXXX");
    ASSERT_EQ(std::rename((d / "new").c_str(), f.c_str()), 0);
    char buf[16] = {};
    // The windows read the old bytes, not the Xs, after the rename and after the stream is gone.
    EXPECT_EQ(a->Read(buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "567");
    EXPECT_EQ(b->Read(buf, 16), 10);  // cut at the window's end
    EXPECT_EQ(std::string(buf, 10), "abcdefghij");
    // a has 10 bytes and 3 were already read, so only 7 remain.
    EXPECT_EQ(a->Read(buf, 16), 7);
    EXPECT_EQ(std::string(buf, 7), "89abcde");
    // Seeks are clamped to the window.
    EXPECT_EQ(a->Seek(-100, SeekOrigin::Current), 0);
    EXPECT_EQ(a->Seek(100, SeekOrigin::Beginning), 10);
    EXPECT_EQ(a->Seek(-2, SeekOrigin::End), 8);
    EXPECT_EQ(a->Read(buf, 16), 2);
    EXPECT_EQ(std::string(buf, 2), "de");
    EXPECT_EQ(a->Size(), 10);
    EXPECT_THROW(a->Write("x", 1), EWriteError);
    EXPECT_THROW(a->SetSize(0), EWriteError);
}

TEST(FileStream, AWindowKeepsTheReadersLock) {
    Dir d;
    std::string f = d / "book.hhf";
    WriteFile(f, "precious");
    std::unique_ptr<TStream> w;
    {
        TFileStream r(f, FileMode::OpenRead);
        w = r.OpenWindow(0, 8);
    }
    // The window still holds the reader's lock after its stream is destroyed. Resetting the window
    // frees it for a writer.
    EXPECT_THROW(TFileStream(f, FileMode::OpenWrite), EFOpenError);
    w.reset();
    EXPECT_NO_THROW(TFileStream(f, FileMode::OpenWrite));
    // An inverted or overflowing window is empty.
    TFileStream r(f, FileMode::OpenRead);
    char c;
    // An inverted or out-of-range window reads 0 bytes without throwing.
    EXPECT_EQ(r.OpenWindow(6, 2)->Read(&c, 1), 0);
    EXPECT_EQ(r.OpenWindow(-5, INT64_MAX)->Read(&c, 1), 0);
}

TEST(FileStream, PathsLongerThanTheSystemTakesOpenAFolderAtATime) {
    Dir d;
    // 20 folders of 250-character names: no one path may name the deepest.
    const std::string name(250, 'n');
    std::vector<int> fds{::open(d.p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    std::string deep = d.p.string();
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(::mkdirat(fds.back(), name.c_str(), 0755), 0);
        fds.push_back(::openat(fds.back(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        deep += "/" + name;
    }
    ASSERT_GT(deep.size(), static_cast<std::size_t>(PATH_MAX));
    const std::string file = deep + "/page.htm";
    {
        TFileStream out(file, FileMode::Create);
        out.WriteBuffer("deep", 4);
    }
    EXPECT_TRUE(FileExists(file));
    EXPECT_TRUE(DirectoryExists(deep));
    EXPECT_TRUE(DirectoryExists(deep + "/"));
    EXPECT_FALSE(FileExists(deep));
    EXPECT_FALSE(FileExists(deep + "/missing.htm"));
    {
        TFileStream in(file, FileMode::OpenRead);
        char buf[4];
        in.ReadBuffer(buf, 4);
        EXPECT_EQ(std::string(buf, 4), "deep");
    }
    EXPECT_EQ(ErrorOf([&] { TFileStream(deep + "/missing.htm", FileMode::OpenRead); }),
              "Unable to open file \"" + deep + "/missing.htm\"");

    ASSERT_EQ(::unlinkat(fds.back(), "page.htm", 0), 0);
    // Cleanup goes from the deepest folder outward. Each folder's descriptor is closed, then the
    // folder is removed through its parent's descriptor, since no full path can reach it.
    for (std::size_t i = fds.size() - 1; i > 0; --i) {
        ::close(fds[i]);
        ::unlinkat(fds[i - 1], name.c_str(), AT_REMOVEDIR);
    }
    ::close(fds[0]);
}
