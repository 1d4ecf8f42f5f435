#include "maker/core/contents.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "platform/component.h"
#include "platform/files.h"
#include "platform/text.h"

namespace maker {

namespace {

struct FolderId {
    dev_t Device;
    ino_t Inode;
    bool operator==(const FolderId&) const = default;
};

void Scan(const std::string& folder, const std::string& linkPrefix, bool includeFiles, int depth,
          std::vector<FolderId>& path, std::vector<TScanNode>& nodes) {
    for (const plat::TFolderEntry& entry : plat::ListFolder(folder)) {
        if (entry.Name.empty() || entry.Name[0] == '.') continue;
        // The tree's links become text-list lines: a name holding a line
        // break gets no node (the build still packs the file).
        if (entry.Name.find_first_of("\r\n") != std::string::npos) continue;
        std::string full = folder + entry.Name;
        std::string link = linkPrefix + entry.Name;
        if (entry.IsDirectory) {
            nodes.push_back({entry.Name, link, true, {}});
            struct stat st {};
            if (depth >= plat::kMaxTreeDepth || ::stat(full.c_str(), &st) != 0) continue;
            FolderId id{st.st_dev, st.st_ino};
            if (std::find(path.begin(), path.end(), id) != path.end()) continue;
            path.push_back(id);
            Scan(full + "/", link + "\\", includeFiles, depth + 1, path, nodes.back().Children);
            path.pop_back();
        } else if (includeFiles && IsPageName(entry.Name)) {
            nodes.push_back({entry.Name, link, false, {}});
        }
    }
}

int KeyCompare(char key1, char key2) { return key1 < key2 ? -1 : key1 > key2 ? 1 : 0; }

}  // namespace

bool IsPageName(const std::string& name) {
    std::string upper = name;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper.find(".HTM") != std::string::npos || upper.find(".TXT") != std::string::npos;
}

void ScanFolder(const std::string& folder, bool includeFiles, std::vector<TScanNode>& nodes) {
    std::string dir = folder;
    if (dir.empty() || dir.back() != '/') dir += '/';
    std::vector<FolderId> path;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) path.push_back({st.st_dev, st.st_ino});
    Scan(dir, "", includeFiles, 1, path, nodes);
}

int RevCustomSortProc(const TScanNode& node1, const TScanNode& node2) {
    char k1 = node1.Children.empty() ? 'A' : 'B';
    char k2 = node2.Children.empty() ? 'A' : 'B';
    return -KeyCompare(k1, k2);
}

int VerCustomSortProc(const TScanNode& node1, const TScanNode& node2) {
    char k1 = node1.Children.empty() ? 'B' : 'A';
    char k2 = node2.Children.empty() ? 'B' : 'A';
    return -KeyCompare(k1, k2);
}

void SortScanNodes(std::vector<TScanNode>& nodes, bool dirFirst) {
    auto compare = dirFirst ? RevCustomSortProc : VerCustomSortProc;
    std::stable_sort(nodes.begin(), nodes.end(),
                     [compare](const TScanNode& a, const TScanNode& b) { return compare(a, b) < 0; });
    for (TScanNode& node : nodes) SortScanNodes(node.Children, dirFirst);
}

std::string RemoveFileExtension(const std::string& caption) {
    std::size_t dot = caption.rfind('.');
    if (dot == std::string::npos) return caption;
    if (caption.find_first_of("\\/:", dot + 1) != std::string::npos) return caption;
    return caption.substr(0, dot);
}

std::string FolderOwnName(const std::string& folder) {
    std::string s = folder;
    while (!s.empty() && s.back() == '/') s.pop_back();
    std::size_t slash = s.rfind('/');
    return slash == std::string::npos ? s : s.substr(slash + 1);
}

}  // namespace maker
