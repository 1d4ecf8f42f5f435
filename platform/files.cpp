/*
 * Wraps POSIX and std::filesystem calls for folder work: temporary folders, tree removal, folder
 * listings in a fixed order, file identity by device and inode, and turning book entry names into
 * paths kept under a base folder. TOpenFolder holds a directory descriptor and opens sub-folders
 * relative to it with openat. Its List goes through ListFolderAt, which ListFolder also uses
 * before dropping hidden names and sorting. TEntryPaths caches, per sub-folder, whether its
 * canonical path stays below the base. Resolve then checks a name's segments as text and looks at
 * only the last component on disk.
 */
#include "files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "eintr.h"
#include "exceptions.h"
#include "filestream.h"
#include "format.h"
#include "text.h"

namespace fs = std::filesystem;

namespace plat {

std::string SystemTempFolder() {
    // Empty variables are skipped, so an empty TEMP falls through to TMP.
    for (const char* var : {"TEMP", "TMP", "TMPDIR"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            std::string s = v;
            while (s.size() > 1 && s.back() == '/') s.pop_back();
            return s;
        }
    }
    return "/tmp";
}

std::string CreateNumberedFolder(const std::string& base, const std::string& prefix) {
    // Numbers are tried from 0 upward. A failure with EEXIST moves on to the next number, and any
    // other failure, such as a missing base, throws at once naming that path. With prefix "run"
    // and run0 and run1 taken, the answer is base/run2/.
    for (unsigned n = 0; n < 100000; ++n) {
        std::string path = base + "/" + prefix + std::to_string(n);
        if (::mkdir(path.c_str(), 0700) == 0) return path + "/";
        if (errno != EEXIST) throw EFCreateError(Format(SFCreateError, {path}));
    }
    throw EFCreateError(Format(SFCreateError, {base + "/" + prefix}));
}

void RemoveTree(const std::string& path) {
    // Errors go into ec and are not reported, so a tree that is missing or only partly removable
    // passes silently.
    std::error_code ec;
    fs::remove_all(path, ec);  // remove_all does not follow symbolic links
}

void EmptyFolder(const std::string& path, const std::string& keep) {
    std::error_code ec;
    // Iteration stops quietly at the first error, including a folder that cannot be opened. keep
    // is matched against top-level names only.
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        if (!keep.empty() && it->path().filename() == keep) continue;
        std::error_code ec2;
        // Each entry is removed on its own; one that fails stays and the loop goes on.
        fs::remove_all(it->path(), ec2);
    }
}

bool ListingOrderLess(const std::string& a, const std::string& b) {
    // Folded names decide first, so "b" and "B" sort together ahead of "c". The exact comparison
    // breaks ties, putting "B" before "b", so names that differ only in case still get a strict
    // order.
    std::string la = AsciiLowerCase(a), lb = AsciiLowerCase(b);
    if (la != lb) return la < lb;
    return a < b;
}

std::vector<TFolderEntry> ListFolder(const std::string& path) {
    std::vector<TFolderEntry> all;
    // No failure is reported: a folder that cannot be opened gives an empty result, and a partial
    // listing is returned as far as it was read.
    TOpenFolder folder(path);
    if (folder.IsOpen()) folder.List(all);
    std::vector<TFolderEntry> out;
    out.reserve(all.size());
    for (TFolderEntry& e : all)
        if (e.Name[0] != '.') out.push_back(std::move(e));
    SortListing(out);
    return out;
}

void SortListing(std::vector<TFolderEntry>& entries) {
    std::sort(entries.begin(), entries.end(),
              [](const TFolderEntry& a, const TFolderEntry& b) { return ListingOrderLess(a.Name, b.Name); });
}

namespace {

TFileId IdOf(const struct stat& st) {
    // Device and inode together identify a file; inode numbers repeat across file systems.
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

bool FileIdOf(const std::string& path, TFileId& id) {
    struct stat st {};
    // StatPath follows links, so a link and its target give the same id.
    if (path.empty() || !StatPath(path, st)) return false;
    id = IdOf(st);
    return true;
}

TOpenFolder::TOpenFolder(const std::string& path) {
    if (path.empty()) return;
    int fd = OpenPath(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // errno is read straight after OpenPath, before Adopt can make other calls.
    missing_ = fd < 0 && errno == ENOENT;
    Adopt(fd);
}

void TOpenFolder::Adopt(int fd) {
    struct stat st {};
    if (fd < 0) return;
    // A descriptor whose fstat fails is closed rather than kept, so an open folder always has a
    // valid id_.
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
    id_ = IdOf(st);
}

TOpenFolder::~TOpenFolder() {
    if (fd_ >= 0) ::close(fd_);
}

TOpenFolder::TOpenFolder(TOpenFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), missing_(other.missing_), id_(other.id_) {}

TOpenFolder& TOpenFolder::operator=(TOpenFolder&& other) noexcept {
    if (this != &other) {
        // The self-move check keeps the descriptor from being closed and then taken back.
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        missing_ = other.missing_;
        id_ = other.id_;
    }
    return *this;
}

TOpenFolder TOpenFolder::Sub(const std::string& name) const {
    TOpenFolder sub;
    // Names with "/" are refused, so openat only ever goes one level down from this folder.
    if (fd_ < 0 || name.empty() || name.find('/') != std::string::npos) return sub;
    const int fd = NoEintr([&] { return ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    sub.missing_ = fd < 0 && errno == ENOENT;
    sub.Adopt(fd);
    return sub;
}

TOpenFolder TOpenFolder::MakeSub(const std::string& name, bool& made) const {
    made = false;
    TOpenFolder sub;
    if (fd_ < 0 || name.empty() || name.find('/') != std::string::npos) return sub;
    // O_NOFOLLOW makes openat fail when a link stands at name, so the result is never reached
    // through a link.
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(fd_, name.c_str(), flags);
    // Only a missing name leads to mkdirat. On EEXIST, when the folder appeared meanwhile, the
    // second open still runs and made stays false. That open is O_NOFOLLOW too, so a link placed
    // in between is refused.
    if (fd < 0 && errno == ENOENT) {
        if (::mkdirat(fd_, name.c_str(), 0777) == 0) made = true;
        else if (errno != EEXIST) return sub;
        fd = ::openat(fd_, name.c_str(), flags);
    }
    sub.Adopt(fd);
    return sub;
}

TOpenFolder TOpenFolder::Make(const std::string& path, bool& made) {
    made = false;
    TOpenFolder folder(path);
    // Only a Missing folder is created; one that exists but cannot be opened comes back unopened.
    // Errors from create_directories are ignored, and the reopen decides the result.
    if (folder.Missing()) {
        std::error_code ec;
        made = std::filesystem::create_directories(path, ec);
        folder = TOpenFolder(path);
    }
    return folder;
}

bool TOpenFolder::List(std::vector<TFolderEntry>& entries, std::vector<std::string>* leftOut) const {
    return ListFolderAt(fd_, entries, leftOut);
}

bool ListFolderAt(int folderFd, std::vector<TFolderEntry>& entries, std::vector<std::string>* leftOut) {
    // The listing gets a descriptor of its own: closing it closes that one.
    int listing = folderFd >= 0 ? ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0) : -1;
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0) ::close(listing);
        return false;
    }
    ::rewinddir(dir);  // the duplicate shares its position with folderFd
    bool whole = true;
    while (true) {
        // errno is cleared because readdir answers null both at the end and on error; only a
        // nonzero errno marks the listing as incomplete.
        errno = 0;
        dirent* e = ::readdir(dir);
        if (!e) {
            whole = errno == 0;
            break;
        }
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        // d_type answers without a stat call for the common kinds.
        if (e->d_type == DT_DIR || e->d_type == DT_REG) {
            entries.push_back({std::move(name), e->d_type == DT_DIR});
            continue;
        }
        // FIFOs, devices and sockets are never opened: reading one could block
        // or never end. A link counts as what it leads to.
        struct stat st {};
        // DT_UNKNOWN comes from file systems that leave d_type unset. fstatat with flags 0 follows
        // links, so a dangling link fails and goes to leftOut.
        const bool known = (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) &&
                           ::fstatat(folderFd, name.c_str(), &st, 0) == 0;
        if (known && S_ISDIR(st.st_mode)) entries.push_back({std::move(name), true});
        else if (known && S_ISREG(st.st_mode)) entries.push_back({std::move(name), false});
        else if (leftOut) leftOut->push_back(std::move(name));
    }
    ::closedir(dir);
    return whole;
}

bool MatchesMask(const std::string& mask, const std::string& name) {
    // Flags 0: "*" also matches "/" and a leading dot.
    return ::fnmatch(mask.c_str(), name.c_str(), 0) == 0;
}

std::string RealPath(const std::string& path) {
    // With a null buffer realpath allocates the answer, which is freed after the copy.
    char* real = path.empty() ? nullptr : ::realpath(path.c_str(), nullptr);
    if (!real) return {};
    std::string out = real;
    std::free(real);
    return out;
}

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

bool DeleteFile(const std::string& path) { return !path.empty() && ::unlink(path.c_str()) == 0; }

bool CreateFolder(const std::string& path, unsigned mode) {
    return !path.empty() && ::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

// access checks X_OK for the real user, not the effective one.
bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

namespace {

// True when t lies below base (or is base itself, when that is allowed),
// segment by segment.
bool Below(const fs::path& base, const fs::path& t, bool allowSame) {
    // Both paths are walked segment by segment. For base "/a/b" and t "/a/b/c", every base segment
    // matches and i is left on "c", giving true. With t "/a/b", the answer is true only when
    // allowSame.
    auto b = base.begin(), i = t.begin();
    for (; b != base.end(); ++b, ++i) {
        // A trailing separator shows up as a final empty segment, so "/a/b/" matches as "/a/b"
        // does.
        if (b->empty() && std::next(b) == base.end()) break;  // trailing separator
        if (i == t.end() || *b != *i) return false;
    }
    return allowSame || i != t.end();
}

}  // namespace

struct TEntryPaths::State {
    bool ok = false;
    fs::path base;
    struct Folder {
        bool inside = false;  // resolves to base or below it
        bool exists = false;  // so a file in it may exist too
        fs::path resolved;
    };
    std::unordered_map<std::string, Folder> folders;  // by "/"-separated path below base

    const Folder& Resolved(const std::string& rel) {
        auto it = folders.find(rel);
        if (it != folders.end()) return it->second;
        Folder f;
        std::error_code ec;
        // weakly_canonical resolves links in the existing prefix, so a sub-folder reached through
        // a link leading outside base resolves outside and is marked not inside.
        f.resolved = rel.empty() ? base : fs::weakly_canonical(base / rel, ec);
        if (!ec) {
            f.inside = Below(base, f.resolved, true);
            f.exists = fs::exists(f.resolved, ec) && !ec;
        }
        // Refusals are cached too: every later name under such a sub-folder is refused without
        // another look at the disk.
        return folders.emplace(rel, std::move(f)).first->second;
    }
};

TEntryPaths::TEntryPaths(const std::string& folder) : state_(std::make_unique<State>()) {
    if (folder.empty()) return;
    std::error_code ec;
    state_->base = fs::weakly_canonical(fs::path(folder), ec);
    state_->ok = !ec;
}

TEntryPaths::~TEntryPaths() = default;

bool TEntryPaths::Resolve(const std::string& entryName, std::string& path) {
    if (!state_->ok || entryName.empty()) return false;
    if (entryName.find(':') != std::string::npos || entryName.find('\0') != std::string::npos) return false;
    char first = entryName.front(), last = entryName.back();
    if (first == '/' || first == '\\' || last == '/' || last == '\\') return false;
    std::string rel;
    rel.reserve(entryName.size());
    std::size_t start = 0, leaf = 0;
    // Either separator splits, and leaf ends as the offset in rel of the last segment. For
    // "a\b\c.txt", rel becomes "a/b/c.txt", leaf is 4 and the parent key is "a/b". The loop ends
    // when start passes size after the last segment.
    while (start <= entryName.size()) {
        std::size_t end = entryName.find_first_of("/\\", start);
        if (end == std::string::npos) end = entryName.size();
        std::string_view seg(entryName.data() + start, end - start);
        // Doubled separators give empty segments; these, ".", and ".." are refused before any disk
        // access.
        if (seg.empty() || seg == "." || seg == "..") return false;
        if (!rel.empty()) rel += '/';
        leaf = rel.size();
        rel += seg;
        start = end + 1;
    }
    // A single-segment name has leaf 0 and uses the base itself, under the empty key.
    const State::Folder& folder = state_->Resolved(leaf == 0 ? std::string() : rel.substr(0, leaf - 1));
    if (!folder.inside) return false;
    if (folder.exists) {
        // Only a symbolic link in the last place can still lead elsewhere.
        fs::path file = folder.resolved / std::string_view(rel).substr(leaf);
        struct stat st {};
        // lstat does not follow, so a link at the leaf shows up as a link. A missing leaf (ENOENT
        // or ENOTDIR) is accepted and the path is still returned.
        if (::lstat(file.c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode)) {
                std::error_code ec;
                fs::path target = fs::weakly_canonical(file, ec);
                // A link passes only when its target lies strictly below base; a link to base
                // itself is refused.
                if (ec || !Below(state_->base, target, false)) return false;
            }
        } else if (errno != ENOENT && errno != ENOTDIR) {
            return false;
        }
    }
    // The answer joins the canonical base with rel as written, not with the resolved sub-folder.
    path = (state_->base / rel).string();
    return true;
}

bool EntryNameToPath(const std::string& folder, const std::string& entryName, std::string& path) {
    // A fresh TEntryPaths per call, so nothing is cached between calls.
    return TEntryPaths(folder).Resolve(entryName, path);
}

}  // namespace plat
