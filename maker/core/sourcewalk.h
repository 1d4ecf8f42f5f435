// The one walk of a source folder that the contents tree and the packing
// list both take, and the one conversion of on-disk names into book text.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/files.h"

namespace maker {

// An on-disk name as captions, links and entry names hold it: UTF-8 as it
// is, anything else read as Windows-1252, as the book reader reads names.
std::string NameText(std::string_view diskName);
// NameText of each "/"-separated name of a path.
std::string PathText(std::string_view diskPath);

// The entry names of one book. A reader finds an entry ignoring ASCII case,
// the first match winning, so a name is taken by the first file that gives
// it and any later one would be unreachable.
class TEntryNames {
public:
    // Takes link's name for link; false when an earlier link holds it.
    bool Take(const std::string& link);
    // The link that holds link's name, or none.
    const std::string* Holder(const std::string& link) const;

private:
    std::unordered_map<std::string, std::string> held_;  // upper-cased name: the link that took it
};

// An entry of a walked folder, its Name as on disk.
using TSourceEntry = plat::TFolderEntry;

// One open folder of the walk. Sub-folders are opened relative to their
// parent's descriptor, so no path length limits the walk; symbolic links
// count as what they point to, so a folder reached through a link is walked
// under that name too. A sub-folder is not entered when it is one of the
// folders on the way down to it (a loop back up), one of the excluded
// folders, or deeper than a book's tree can hold. What cannot be read, is
// neither a regular file nor a folder (a pipe, a device, a socket, a link
// that leads nowhere), or lies too deep, is recorded in LeftOut(); loops and
// excluded folders are not.
class TWalkFolder {
public:
    // The top folder of a walk; Opened() is false when it cannot be opened.
    explicit TWalkFolder(const std::string& path, const std::vector<std::string>& excludedFolders = {});
    ~TWalkFolder();
    TWalkFolder(const TWalkFolder&) = delete;
    TWalkFolder& operator=(const TWalkFolder&) = delete;

    bool Opened() const { return folder_.IsOpen(); }
    // The full path with a trailing "/"; it may be longer than the system
    // takes in one go, the platform's file calls open it all the same.
    const std::string& Path() const { return path_; }
    // Regular files and folders, hidden ones included, sorted by name with
    // case folded, then by exact name.
    const std::vector<TSourceEntry>& Entries() const { return entries_; }
    // The sub-folder name of this folder, opened and listed, or none.
    std::unique_ptr<TWalkFolder> Enter(const std::string& name);
    // "/"-separated paths below the top folder, as on disk, in walk order.
    const std::vector<std::string>& LeftOut() const;

private:
    struct Shared;
    TWalkFolder(plat::TOpenFolder folder, std::string path, std::string relative, int depth, TWalkFolder* parent,
                std::shared_ptr<Shared> shared);
    void ReadEntries();
    bool OnTheWayDown(const plat::TFileId& id) const;

    plat::TOpenFolder folder_;
    std::string path_;
    std::string relative_;  // below the top folder, with a trailing "/" (empty for the top)
    int depth_ = 1;         // the tree level of this folder's entries
    TWalkFolder* parent_ = nullptr;
    std::shared_ptr<Shared> shared_;
    std::vector<TSourceEntry> entries_;
};

}  // namespace maker
