#include "files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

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
    std::sort(out.begin(), out.end(), [](const TFolderEntry& a, const TFolderEntry& b) {
        std::string la = AsciiLowerCase(a.Name), lb = AsciiLowerCase(b.Name);
        if (la != lb) return la < lb;
        return a.Name < b.Name;
    });
    return out;
}

bool EntryNameToPath(const std::string& folder, const std::string& entryName, std::string& path) {
    if (entryName.empty() || folder.empty()) return false;
    if (entryName.find(':') != std::string::npos || entryName.find('\0') != std::string::npos) return false;
    char first = entryName.front(), last = entryName.back();
    if (first == '/' || first == '\\' || last == '/' || last == '\\') return false;
    std::string rel;
    std::size_t start = 0;
    while (start <= entryName.size()) {
        std::size_t end = entryName.find_first_of("/\\", start);
        if (end == std::string::npos) end = entryName.size();
        std::string seg = entryName.substr(start, end - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        if (!rel.empty()) rel += '/';
        rel += seg;
        start = end + 1;
    }
    std::error_code ec;
    fs::path base = fs::weakly_canonical(fs::path(folder), ec);
    if (ec) return false;
    fs::path target = fs::weakly_canonical(base / rel, ec);
    if (ec) return false;
    // Inside means below base, segment by segment.
    auto b = base.begin(), t = target.begin();
    for (; b != base.end(); ++b, ++t) {
        if (b->empty() && std::next(b) == base.end()) break;  // trailing separator
        if (t == target.end() || *b != *t) return false;
    }
    if (t == target.end()) return false;  // the folder itself
    path = (base / rel).string();
    return true;
}

}  // namespace plat
