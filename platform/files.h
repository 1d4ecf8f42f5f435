// Folders: the temporary folder, listings, removal, and the one way an entry
// name from a book becomes a path on disk.
#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

// TEMP, then TMP, then TMPDIR, then /tmp; without a trailing "/".
std::string SystemTempFolder();

// Creates <base>/<prefix>N for the smallest free N >= 0, mode 0700, with an
// atomic mkdir (no check-then-create race), and answers its path with a
// trailing "/". Raises EFCreateError when it cannot be created.
std::string CreateNumberedFolder(const std::string& base, const std::string& prefix);

// Removes a folder and everything in it; symbolic links are removed, never followed.
void RemoveTree(const std::string& path);
// Removes everything inside a folder except an entry named keep; the folder stays.
void EmptyFolder(const std::string& path, const std::string& keep = {});

struct TFolderEntry {
    std::string Name;
    bool IsDirectory = false;
};

// The order of a folder listing: by name with case folded, then by exact name.
bool ListingOrderLess(const std::string& a, const std::string& b);

// The folder's regular files and sub-folders, sorted by name with case folded,
// then by exact name. Hidden entries (a name starting with ".") and FIFOs,
// devices and sockets are left out; symbolic links count as what they point to.
std::vector<TFolderEntry> ListFolder(const std::string& path);

// A file's identity: the same file under any name or link compares equal.
struct TFileId {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    auto operator<=>(const TFileId&) const = default;
};

// The identity of what path names, following symbolic links; paths of any
// length. False when nothing is there or it cannot be looked at.
bool FileIdOf(const std::string& path, TFileId& id);

// A folder held open by its descriptor. Names in it are opened relative to
// it, so a walk down its sub-folders is limited by no path length.
class TOpenFolder {
public:
    TOpenFolder() = default;
    // Follows symbolic links; paths of any length. IsOpen() tells whether it
    // could be opened.
    explicit TOpenFolder(const std::string& path);
    ~TOpenFolder();
    TOpenFolder(TOpenFolder&& other) noexcept;
    TOpenFolder& operator=(TOpenFolder&& other) noexcept;
    TOpenFolder(const TOpenFolder&) = delete;
    TOpenFolder& operator=(const TOpenFolder&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // Not open because nothing of that name was there (it may have been
    // removed since it was listed), rather than because it could not be read.
    bool Missing() const { return !IsOpen() && missing_; }
    const TFileId& Id() const { return id_; }
    // For calls that work inside the folder; it stays owned by this.
    int Descriptor() const { return fd_; }

    // The sub-folder name, through a symbolic link standing there.
    TOpenFolder Sub(const std::string& name) const;
    // The sub-folder name, never through a symbolic link, made when missing
    // (made says so). Not open for a link, a file, or a folder that could not
    // be made.
    TOpenFolder MakeSub(const std::string& name, bool& made) const;
    // path, followed as given, made with its missing parents when not there.
    static TOpenFolder Make(const std::string& path, bool& made);

    // Appends the regular files and folders in it, hidden ones included, in
    // the order the system gives them; a symbolic link counts as what it
    // points to. Every other name goes to leftOut: FIFOs, devices, sockets,
    // links that lead nowhere or to one of these, and names whose kind could
    // not be told. False when the folder could not be read to its end (what
    // was read is kept). A listing moves the descriptor's read position: one
    // thread at a time per folder.
    bool List(std::vector<TFolderEntry>& entries, std::vector<std::string>* leftOut = nullptr) const;

private:
    // Takes fd (closed here when it cannot be told apart from others).
    void Adopt(int fd);

    int fd_ = -1;
    bool missing_ = false;
    TFileId id_;
};

// TOpenFolder::List for a descriptor the caller keeps.
bool ListFolderAt(int folderFd, std::vector<TFolderEntry>& entries, std::vector<std::string>* leftOut = nullptr);

// Sorts into the order of a folder listing (ListingOrderLess).
void SortListing(std::vector<TFolderEntry>& entries);

// The shell's file-name pattern test: "*", "?" and "[...]" against name.
bool MatchesMask(const std::string& mask, const std::string& name);

// The absolute path with every link and "." or ".." resolved; empty when
// path cannot be resolved.
std::string RealPath(const std::string& path);

// folder with one "/" at its end; an empty folder stays empty.
std::string WithSlash(std::string folder);

// Removes the file (or link) at path; false when none was removed.
bool DeleteFile(const std::string& path);

// Makes the one folder path (its parent must exist), private to the user
// unless mode says otherwise. False when it cannot, or something of that
// name is there already.
bool CreateFolder(const std::string& path, unsigned mode = 0700);

// A regular file the user running us may execute.
bool IsExecutableFile(const std::string& path);

// Turns a "\"-separated entry name into a path inside folder. Refuses (answers
// false) an empty name, a name ending in a separator, "." and ".." segments,
// a leading "/" or "\", any ":" or NUL, and anything whose resolved path would
// leave folder (through a symbolic link, say).
bool EntryNameToPath(const std::string& folder, const std::string& entryName, std::string& path);

// EntryNameToPath for many names below one folder: the folder and each of its
// sub-folders are resolved once, so a whole book costs a look-up per folder
// rather than a walk per name. Answers what EntryNameToPath answers as long as
// nothing on disk changes while it is used.
class TEntryPaths {
public:
    explicit TEntryPaths(const std::string& folder);
    ~TEntryPaths();
    TEntryPaths(const TEntryPaths&) = delete;
    TEntryPaths& operator=(const TEntryPaths&) = delete;

    bool Resolve(const std::string& entryName, std::string& path);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace plat
