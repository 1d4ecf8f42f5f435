#include "maker/core/sourcewalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/component.h"
#include "platform/files.h"
#include "platform/filestream.h"
#include "platform/text.h"

namespace maker {

struct TWalkFolder::Shared {
    std::vector<std::pair<dev_t, ino_t>> excluded;
    std::vector<std::string> leftOut;
};

std::string NameText(std::string_view diskName) { return plat::ToUtf8(diskName); }

std::string PathText(std::string_view diskPath) {
    std::string out;
    out.reserve(diskPath.size());
    std::size_t start = 0;
    while (true) {
        std::size_t slash = diskPath.find('/', start);
        out += NameText(diskPath.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos) break;
        out += '/';
        start = slash + 1;
    }
    return out;
}

TWalkFolder::TWalkFolder(const std::string& path, const std::vector<std::string>& excludedFolders)
    : shared_(std::make_shared<Shared>()) {
    path_ = path;
    if (path_.empty() || path_.back() != '/') path_ += '/';
    for (const std::string& ex : excludedFolders) {
        struct stat st {};
        if (plat::StatPath(ex, st)) shared_->excluded.emplace_back(st.st_dev, st.st_ino);
    }
    fd_ = plat::OpenPath(path_, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (fd_ >= 0 && ::fstat(fd_, &st) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (fd_ < 0) return;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    if (std::find(shared_->excluded.begin(), shared_->excluded.end(), std::make_pair(device_, inode_)) !=
        shared_->excluded.end()) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    ReadEntries();
}

TWalkFolder::TWalkFolder(int fd, std::string path, std::string relative, int depth, TWalkFolder* parent,
                         std::shared_ptr<Shared> shared)
    : fd_(fd), path_(std::move(path)), relative_(std::move(relative)), depth_(depth), parent_(parent),
      shared_(std::move(shared)) {}

TWalkFolder::~TWalkFolder() {
    if (fd_ >= 0) ::close(fd_);
}

const std::vector<std::string>& TWalkFolder::LeftOut() const { return shared_->leftOut; }

bool TWalkFolder::OnTheWayDown(dev_t device, ino_t inode) const {
    for (const TWalkFolder* f = this; f; f = f->parent_)
        if (f->device_ == device && f->inode_ == inode) return true;
    return false;
}

void TWalkFolder::ReadEntries() {
    int listing = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0) ::close(listing);
        shared_->leftOut.push_back(relative_);
        return;
    }
    bool unread = false;
    while (true) {
        errno = 0;
        dirent* e = ::readdir(dir);
        if (!e) {
            unread = errno != 0;
            break;
        }
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (e->d_type == DT_DIR || e->d_type == DT_REG) {
            entries_.push_back({std::move(name), e->d_type == DT_DIR});
            continue;
        }
        if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) continue;  // FIFOs, devices, sockets
        struct stat st {};
        if (::fstatat(fd_, name.c_str(), &st, 0) != 0) {
            // A dangling link or a link loop names nothing to pack.
            if (errno != ENOENT && errno != ELOOP) shared_->leftOut.push_back(relative_ + name);
            continue;
        }
        if (S_ISDIR(st.st_mode)) entries_.push_back({std::move(name), true});
        else if (S_ISREG(st.st_mode)) entries_.push_back({std::move(name), false});
    }
    ::closedir(dir);
    if (unread) shared_->leftOut.push_back(relative_);
    std::sort(entries_.begin(), entries_.end(),
              [](const TSourceEntry& a, const TSourceEntry& b) { return plat::ListingOrderLess(a.Name, b.Name); });
}

std::unique_ptr<TWalkFolder> TWalkFolder::Enter(const std::string& name) {
    if (fd_ < 0) return nullptr;
    const std::string relative = relative_ + name + "/";
    if (depth_ >= plat::kMaxTreeDepth) {
        shared_->leftOut.push_back(relative);
        return nullptr;
    }
    int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int err = errno;
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) != 0) {
        err = errno;
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        if (err != ENOENT) shared_->leftOut.push_back(relative);  // gone since it was listed: nothing lost
        return nullptr;
    }
    const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
    if (OnTheWayDown(id.first, id.second) ||
        std::find(shared_->excluded.begin(), shared_->excluded.end(), id) != shared_->excluded.end()) {
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<TWalkFolder> sub(new TWalkFolder(fd, path_ + name + "/", relative, depth_ + 1, this, shared_));
    sub->device_ = id.first;
    sub->inode_ = id.second;
    sub->ReadEntries();
    return sub;
}

}  // namespace maker
