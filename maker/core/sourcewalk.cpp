/*
 * Walks a source folder one open folder at a time. The top TWalkFolder opens and lists its path,
 * and Enter opens each sub-folder relative to its parent and lists it. All folders of one walk
 * share a single Shared record holding the excluded folders' ids and the left-out paths, so
 * LeftOut on any of them reports the whole walk. Each child keeps a raw pointer to its parent for
 * loop checks, so a parent must outlive the folders entered from it.
 */
#include "maker/core/sourcewalk.h"

#include <algorithm>
#include <utility>

#include "platform/component.h"
#include "platform/files.h"
#include "platform/text.h"

namespace maker {

struct TWalkFolder::Shared {
    std::vector<plat::TFileId> excluded;
    std::vector<std::string> leftOut;
};

std::string NameText(std::string_view diskName) { return plat::ToUtf8(diskName); }

std::string PathText(std::string_view diskPath) {
    std::string out;
    out.reserve(diskPath.size());
    std::size_t start = 0;
    while (true) {
        std::size_t slash = diskPath.find('/', start);
        // Each part between slashes is converted on its own and the slashes are kept; substr with
        // npos takes the rest of the path.
        out += NameText(diskPath.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos) break;
        out += '/';
        start = slash + 1;
    }
    return out;
}

// The key is the upper-cased link, so "Page.htm" and "PAGE.HTM" clash. try_emplace keeps the first
// link and returns false for any later one.
bool TEntryNames::Take(const std::string& link) { return held_.try_emplace(plat::AsciiUpperCase(link), link).second; }

const std::string* TEntryNames::Holder(const std::string& link) const {
    auto it = held_.find(plat::AsciiUpperCase(link));
    return it == held_.end() ? nullptr : &it->second;
}

TWalkFolder::TWalkFolder(const std::string& path, const std::vector<std::string>& excludedFolders)
    : shared_(std::make_shared<Shared>()) {
    path_ = path;
    // The trailing slash lets children's paths be built as path_ + name + "/".
    if (path_.empty() || path_.back() != '/') path_ += '/';
    for (const std::string& ex : excludedFolders) {
        plat::TFileId id;
        // An excluded folder whose id cannot be read is silently ignored.
        if (plat::FileIdOf(ex, id)) shared_->excluded.push_back(id);
    }
    folder_ = plat::TOpenFolder(path_);
    if (!folder_.IsOpen()) return;
    if (std::find(shared_->excluded.begin(), shared_->excluded.end(), folder_.Id()) != shared_->excluded.end()) {
        // When the top folder is itself excluded it is closed, so Opened() reports false and
        // nothing is listed.
        folder_ = plat::TOpenFolder();
        return;
    }
    ReadEntries();
}

TWalkFolder::TWalkFolder(plat::TOpenFolder folder, std::string path, std::string relative, int depth,
                         TWalkFolder* parent, std::shared_ptr<Shared> shared)
    : folder_(std::move(folder)), path_(std::move(path)), relative_(std::move(relative)), depth_(depth),
      parent_(parent), shared_(std::move(shared)) {}

TWalkFolder::~TWalkFolder() = default;

const std::vector<std::string>& TWalkFolder::LeftOut() const { return shared_->leftOut; }

bool TWalkFolder::OnTheWayDown(const plat::TFileId& id) const {
    // Follows the parent chain from this folder upward, comparing ids.
    for (const TWalkFolder* f = this; f; f = f->parent_)
        if (f->folder_.Id() == id) return true;
    return false;
}

void TWalkFolder::ReadEntries() {
    std::vector<std::string> leftOut;
    const bool whole = folder_.List(entries_, &leftOut);
    // Left-out names are put into listing order before being recorded under this folder's relative
    // path.
    std::sort(leftOut.begin(), leftOut.end(), plat::ListingOrderLess);
    for (const std::string& name : leftOut) shared_->leftOut.push_back(relative_ + name);
    // An incomplete listing records the folder itself as left out.
    if (!whole) shared_->leftOut.push_back(relative_);
    plat::SortListing(entries_);
}

std::unique_ptr<TWalkFolder> TWalkFolder::Enter(const std::string& name) {
    if (!folder_.IsOpen()) return nullptr;
    const std::string relative = relative_ + name + "/";
    // The depth is checked before opening, so a sub-folder beyond the limit is recorded but never
    // opened.
    if (depth_ >= plat::kMaxTreeDepth) {
        shared_->leftOut.push_back(relative);
        return nullptr;
    }
    plat::TOpenFolder sub = folder_.Sub(name);
    if (!sub.IsOpen()) {
        if (!sub.Missing()) shared_->leftOut.push_back(relative);  // gone since it was listed: nothing lost
        return nullptr;
    }
    // Loops back up and excluded folders are dropped without being recorded.
    if (OnTheWayDown(sub.Id()) ||
        std::find(shared_->excluded.begin(), shared_->excluded.end(), sub.Id()) != shared_->excluded.end())
        return nullptr;
    std::unique_ptr<TWalkFolder> walk(
        new TWalkFolder(std::move(sub), path_ + name + "/", relative, depth_ + 1, this, shared_));
    walk->ReadEntries();
    return walk;
}

}  // namespace maker
