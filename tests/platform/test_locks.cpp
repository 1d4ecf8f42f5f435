// Share-mode locks we let go of are free at once, also while a started child
// still holds duplicates of our descriptors (as one does from fork to exec).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/exceptions.h"
#include "platform/filestream.h"
#include "platform/savefile.h"
#include "tests/support/testfiles.h"

namespace fs = std::filesystem;
using namespace plat;
using testfiles::ReadFile;
using testfiles::WriteFile;

namespace {

// Base folder for each test's files, made through the shared test support under this name.
struct Dir : testfiles::TempDir {
    Dir() : TempDir("lorvane-locks") {}
};

// A child holding a duplicate of every descriptor open when it was made,
// close-on-exec ones too, until it is destroyed.
class DuplicateHolder {
public:
    // The pipe is close-on-exec, but the child never execs, so it keeps both ends and every other
    // descriptor the parent had at the fork.
    DuplicateHolder() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only calls that are safe after fork in a threaded program.
            ::close(fds[1]);
            char c;
            // Blocks until the parent closes its write end, which ends the read; a read
            // interrupted by a signal is retried.
            while (::read(fds[0], &c, 1) < 0 && errno == EINTR) {
            }
            ::_exit(0);
        }
        ::close(fds[0]);
        // The read end is already closed above in both outcomes, so a failed fork only has the
        // write end left to close.
        if (pid_ < 0) {
            ::close(fds[1]);
            throw std::runtime_error("no fork");
        }
        release_ = fds[1];
    }
    // Closing the write end lets the child's read end and the child exit; waitpid then reaps it,
    // retrying on EINTR, so its duplicates are gone once the destructor returns.
    ~DuplicateHolder() {
        ::close(release_);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    DuplicateHolder(const DuplicateHolder&) = delete;
    DuplicateHolder& operator=(const DuplicateHolder&) = delete;

private:
    pid_t pid_ = -1;
    int release_ = -1;
};

using Holder = std::unique_ptr<DuplicateHolder>;

// False only when the open throws EFOpenError, which these tests read as the file being held by a
// conflicting lock; any other exception propagates.
bool Opens(const std::string& path, FileMode mode) {
    try {
        TFileStream s(path, mode);
        return true;
    } catch (const EFOpenError&) {
        return false;
    }
}

}  // namespace

// Without the holder's duplicate a plain close would free the lock too: this
// shows the holder keeps what a started child keeps.
TEST(Locks, AChildsDuplicateKeepsALockThatIsOnlyClosed) {
    Dir d;
    const std::string f = d / "copy.gif";
    WriteFile(f, "GIF89a");
    int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(TakeShareLock(fd, FileMode::Create));
    {
        // Made after the lock is taken, so the child's duplicate shares the locked descriptor.
        DuplicateHolder holder;
        ::close(fd);
        EXPECT_FALSE(Opens(f, FileMode::OpenRead));
    }
    EXPECT_TRUE(Opens(f, FileMode::OpenRead));

    // The same setup again, but ReleaseAndClose lets go of the lock itself, so the lock is free
    // while the holder still has its duplicate.
    fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(TakeShareLock(fd, FileMode::Create));
    DuplicateHolder holder;
    ReleaseAndClose(fd);
    EXPECT_TRUE(Opens(f, FileMode::OpenRead));
}

// Each case holds a lock, makes the holder while it is held and then lets go; asked is a mode that
// the held lock would refuse, so opening with it succeeds only if letting go really freed the
// lock.
TEST(Locks, WhatLetGoOfALockFreesItWhileAChildHoldsDuplicates) {
    struct Case {
        const char* what;
        FileMode asked;  // by someone else once the lock was let go of
        // Takes the lock on f, starts the holder, lets go.
        std::function<void(const std::string& f, Holder& holder)> letGo;
    };
    const Case cases[] = {
        {"a stream that created the file", FileMode::OpenRead,
         [](const std::string& f, Holder& holder) {
             TFileStream s(f, FileMode::Create);
             s.WriteBuffer("GIF89a", 6);
             // The holder is made while s is still open, so its duplicate comes from the locked
             // descriptor; s's destructor is what lets go.
             holder = std::make_unique<DuplicateHolder>();
         }},
        {"a writer", FileMode::OpenRead,
         [](const std::string& f, Holder& holder) {
             TFileStream s(f, FileMode::OpenWrite);
             holder = std::make_unique<DuplicateHolder>();
         }},
        {"a reader", FileMode::OpenWrite,
         [](const std::string& f, Holder& holder) {
             TFileStream s(f, FileMode::OpenRead);
             holder = std::make_unique<DuplicateHolder>();
         }},
        {"a reader's windows, after the reader", FileMode::OpenWrite,
         [](const std::string& f, Holder& holder) {
             // The windows outlive their stream: after s is destroyed and a is reset, b alone
             // still keeps the read lock, and it lets go when the lambda returns.
             std::unique_ptr<TStream> a, b;
             {
                 TFileStream s(f, FileMode::OpenRead);
                 a = s.OpenWindow(0, 3);
                 b = s.OpenWindow(3, 6);
             }
             holder = std::make_unique<DuplicateHolder>();
             a.reset();
             EXPECT_FALSE(Opens(f, FileMode::OpenWrite)) << "one window still reads it";
         }},
        {"a stream given a locked descriptor", FileMode::OpenRead,
         [](const std::string& f, Holder& holder) {
             // The test never closes fd itself; the case passes only if the stream's end also lets
             // go of the lock the test took.
             int fd = ::open(f.c_str(), O_RDWR | O_CLOEXEC);
             ASSERT_TRUE(TakeShareLock(fd, FileMode::Create));
             TFileStream s(fd, f);
             holder = std::make_unique<DuplicateHolder>();
         }},
        {"a save that replaced the file", FileMode::OpenWrite,
         [](const std::string& f, Holder& holder) {
             // The holder is made before Commit, so it duplicates the save's open descriptors;
             // after Commit the new file must be writable by another opener.
             TSaveFile save(f, false);
             save.Stream().WriteBuffer("saved", 5);
             holder = std::make_unique<DuplicateHolder>();
             save.Commit();
         }},
        {"a save of a new file", FileMode::OpenWrite,
         [](const std::string& f, Holder& holder) {
             // Removed first, so the save creates the file rather than replacing one.
             fs::remove(f);
             TSaveFile save(f, false);
             save.Stream().WriteBuffer("saved", 5);
             holder = std::make_unique<DuplicateHolder>();
             save.Commit();
         }},
        {"a save through its folder that replaced the file", FileMode::OpenWrite,
         [](const std::string& f, Holder& holder) {
             // The save works through an open descriptor of the parent folder and the bare file
             // name; the full path is passed as well.
             TOpenFolder folder(fs::path(f).parent_path().string());
             TSaveFile save(folder.Descriptor(), fs::path(f).filename().string(), f, false);
             save.Stream().WriteBuffer("saved", 5);
             holder = std::make_unique<DuplicateHolder>();
             save.Commit();
         }},
    };
    // A fresh folder for each case, so every case starts from an unlocked six-byte file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dir d;
        const std::string f = d / "copy.gif";
        WriteFile(f, "GIF89a");
        Holder holder;
        c.letGo(f, holder);
        // An ASSERT failing inside letGo only returns from the lambda, so this catches a case that
        // stopped before making its holder.
        ASSERT_NE(holder, nullptr);
        // Checked once while the holder still has its duplicates and once after it is gone.
        EXPECT_TRUE(Opens(f, c.asked));
        holder.reset();
        EXPECT_TRUE(Opens(f, c.asked));
    }
}
