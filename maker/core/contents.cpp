#include "maker/core/contents.h"

#include <algorithm>
#include <memory>

#include "maker/core/sourcewalk.h"
#include "platform/text.h"

namespace maker {

namespace {

void Scan(TWalkFolder& folder, const std::string& linkPrefix, bool includeFiles, std::vector<TScanNode>& nodes) {
    for (const TSourceEntry& entry : folder.Entries()) {
        if (entry.Name.empty() || entry.Name[0] == '.') continue;
        // The tree's links become text-list lines: a name holding a line
        // break gets no node (the build still packs the file).
        if (entry.Name.find_first_of("\r\n") != std::string::npos) continue;
        std::string caption = NameText(entry.Name);
        std::string link = linkPrefix + caption;
        if (entry.IsDirectory) {
            nodes.push_back({caption, link, true, {}});
            if (std::unique_ptr<TWalkFolder> sub = folder.Enter(entry.Name))
                Scan(*sub, link + "\\", includeFiles, nodes.back().Children);
        } else if (includeFiles && IsPageName(caption)) {
            nodes.push_back({caption, link, false, {}});
        }
    }
}

int KeyCompare(char key1, char key2) { return key1 < key2 ? -1 : key1 > key2 ? 1 : 0; }

}  // namespace

bool IsPageName(const std::string& name) {
    const std::string upper = plat::AsciiUpperCase(name);
    return upper.find(".HTM") != std::string::npos || upper.find(".TXT") != std::string::npos;
}

void ScanFolder(const std::string& folder, bool includeFiles, std::vector<TScanNode>& nodes,
                const std::vector<std::string>& excludedFolders) {
    TWalkFolder top(folder, excludedFolders);
    Scan(top, "", includeFiles, nodes);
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
