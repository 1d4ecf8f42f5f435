#include "files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <unordered_map>

#include "exceptions.h"
#include "format.h"
#include "text.h"

namespace fs = std::filesystem;

namespace plat {

std::string SystemTempFolder() {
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
    for (unsigned n = 0; n < 100000; ++n) {
        std::string path = base + "/" + prefix + std::to_string(n);
        if (::mkdir(path.c_str(), 0700) == 0) return path + "/";
        if (errno != EEXIST) throw EFCreateError(Format(SFCreateError, {path}));
    }
    throw EFCreateError(Format(SFCreateError, {base + "/" + prefix}));
}

void RemoveTree(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);  // remove_all does not follow symbolic links
}

void EmptyFolder(const std::string& path) {
    std::error_code ec;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ec2;
        fs::remove_all(it->path(), ec2);
    }
}

bool ListingOrderLess(const std::string& a, const std::string& b) {
    std::string la = AsciiLowerCase(a), lb = AsciiLowerCase(b);
    if (la != lb) return la < lb;
    return a < b;
}

std::vector<TFolderEntry> ListFolder(const std::string& path) {
    std::vector<TFolderEntry> out;
    std::error_code ec;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::error_code ec2;
        fs::file_status st = fs::status(it->path(), ec2);
        if (ec2) continue;
        if (fs::is_directory(st)) out.push_back({name, true});
        else if (fs::is_regular_file(st)) out.push_back({name, false});
    }
    std::sort(out.begin(), out.end(),
              [](const TFolderEntry& a, const TFolderEntry& b) { return ListingOrderLess(a.Name, b.Name); });
    return out;
}

namespace {

// True when t lies below base (or is base itself, when that is allowed),
// segment by segment.
bool Below(const fs::path& base, const fs::path& t, bool allowSame) {
    auto b = base.begin(), i = t.begin();
    for (; b != base.end(); ++b, ++i) {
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
        f.resolved = rel.empty() ? base : fs::weakly_canonical(base / rel, ec);
        if (!ec) {
            f.inside = Below(base, f.resolved, true);
            f.exists = fs::exists(f.resolved, ec) && !ec;
        }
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
    while (start <= entryName.size()) {
        std::size_t end = entryName.find_first_of("/\\", start);
        if (end == std::string::npos) end = entryName.size();
        std::string_view seg(entryName.data() + start, end - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        if (!rel.empty()) rel += '/';
        leaf = rel.size();
        rel += seg;
        start = end + 1;
    }
    const State::Folder& folder = state_->Resolved(leaf == 0 ? std::string() : rel.substr(0, leaf - 1));
    if (!folder.inside) return false;
    if (folder.exists) {
        // Only a symbolic link in the last place can still lead elsewhere.
        fs::path file = folder.resolved / std::string_view(rel).substr(leaf);
        struct stat st {};
        if (::lstat(file.c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode)) {
                std::error_code ec;
                fs::path target = fs::weakly_canonical(file, ec);
                if (ec || !Below(state_->base, target, false)) return false;
            }
        } else if (errno != ENOENT && errno != ENOTDIR) {
            return false;
        }
    }
    path = (state_->base / rel).string();
    return true;
}

bool EntryNameToPath(const std::string& folder, const std::string& entryName, std::string& path) {
    return TEntryPaths(folder).Resolve(entryName, path);
}

}  // namespace plat
