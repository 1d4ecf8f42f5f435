// Folders: the temporary folder, listings, removal, and the one way an entry
// name from a book becomes a path on disk.
#pragma once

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
// Removes everything inside a folder; the folder stays.
void EmptyFolder(const std::string& path);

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
