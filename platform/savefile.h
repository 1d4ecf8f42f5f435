// The one way the programs write a file for the user: a new temporary file
// beside the target, written unbuffered so that every failed write is seen,
// flushed, given the mode of the file it replaces and renamed over it. Until
// Commit the earlier file stays exactly as it was.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "exceptions.h"
#include "files.h"
#include "filestream.h"

namespace plat {

// A symbolic link of another user stands at a name we would write or read.
class ENotOurFile : public EFCreateError {
public:
    using EFCreateError::EFCreateError;
};

// Follows symbolic links at path while each belongs to the user running us,
// as the kernel does for links in sticky folders, and answers in target the
// name reached. False when a link of someone else (target is then that
// link) or more than 40 links stand in the way.
bool FollowOwnLinks(const std::string& path, std::string& target);

// The mode a new file gets: 0666 less the umask.
mode_t NewFileMode();

enum class TReadOwn { Read, Missing, NotOurs };
// Reads the whole file at path through links of ours only; NotOurs for a
// link of someone else, Missing when no regular file is there. Raises
// EFOpenError when it exists but cannot be read.
TReadOwn ReadOwnFile(const std::string& path, std::string& bytes);

class TSaveFile {
public:
    // path is followed through links of ours (FollowOwnLinks). Raises
    // ENotOurFile for a link of someone else, EFCreateError (with path) when
    // the folder cannot be opened, the name is a folder or device, or no
    // temporary file can be made. durable: Commit flushes file and folder.
    // The temporary files that killed saves of this name left are removed
    // (RemoveStaleTemps); those of live writers are counted (OthersLive).
    explicit TSaveFile(const std::string& path, bool durable = true);
    // name is one component inside folderFd, which the caller keeps open
    // until this is gone; a link at name is never followed (the rename
    // replaces the link itself). displayPath names the file in messages.
    // Stale temporary files are the caller's to remove, once per folder.
    // A new file is made unnamed where the file system allows, and linked in
    // by Commit: a few system calls fewer for each of many files, and a run
    // that is killed leaves nothing of it (TempPath and TempName are then
    // empty). Else, and to replace a file, a temporary file as above.
    TSaveFile(int folderFd, const std::string& name, const std::string& displayPath, bool durable);
    // Removes the temporary file unless Commit succeeded.
    ~TSaveFile();
    TSaveFile(const TSaveFile&) = delete;
    TSaveFile& operator=(const TSaveFile&) = delete;

    // Unbuffered: each Write reaches the file or raises EWriteError, which
    // names the target (not the temporary file) and the system's reason.
    TFileStream& Stream() { return *file_; }

    // Replaces the target. A target that a reader or writer holds open is
    // not replaced (its lock is asked for, up to lockWaitMs); it stays locked
    // only for the rename. Raises EWriteError when the data cannot be
    // flushed, EFCreateError when the target cannot be replaced; the
    // temporary file is then removed by the destructor.
    void Commit(int lockWaitMs = 0);

    // The file replaced or created (after links of ours), as a path.
    const std::string& Target() const { return display_; }
    const std::string& TempPath() const { return tempPath_; }
    int FolderFd() const { return folderFd_; }
    const std::string& Name() const { return name_; }
    const std::string& TempName() const { return temp_; }
    // Other live writers of this name when it was made (path form only): a
    // save of the same file running in another process or thread.
    int OthersLive() const { return othersLive_; }

private:
    void Prepare(bool mayBeUnnamed);
    void NameTemp();
    void Committed();

    TOpenFolder ownFolder_;  // opened here for the path form
    int folderFd_ = -1;
    std::string name_;
    std::string display_;
    std::string temp_;
    std::string tempPath_;
    std::unique_ptr<TFileStream> file_;
    bool replacing_ = false;  // the target existed when the temporary file was made
    bool unnamed_ = false;    // file_ has no name yet
    bool durable_ = true;
    bool committed_ = false;
    int othersLive_ = 0;
};

// Writes bytes to path through a TSaveFile and commits it.
void SaveFile(const std::string& path, std::string_view bytes, bool durable = true);

// Our temporary files in folderFd whose writer is gone (their lock is free)
// are removed: those made for name, or all of ours when name is empty;
// except is skipped. Answers how many of ours a live writer still holds.
int RemoveStaleTemps(int folderFd, const std::string& name, const std::string& except = {});

}  // namespace plat
