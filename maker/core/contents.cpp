#include "maker/core/contents.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "maker/core/gifconvert.h"
#include "maker/core/sourcewalk.h"
#include "platform/text.h"

namespace maker {

namespace {

// A file of the walk, in the order the build packs them; Level and Index
// name its page node, when it has one.
struct TWalkedFile {
    std::string Link;
    std::vector<TScanNode>* Level = nullptr;
    std::size_t Index = 0;
};

// A folder's own files come before its sub-folders' files, as the build
// lists them, so the same file is first to a name in the tree and the book.
void Scan(TWalkFolder& folder, const std::string& linkPrefix, bool includeFiles, std::vector<TScanNode>& nodes,
          std::vector<TWalkedFile>& files) {
    std::vector<std::pair<std::size_t, const std::string*>> subs;  // folder nodes, with their names on disk
    for (const TSourceEntry& entry : folder.Entries()) {
        // GIFs are packed under their PNG's name, which no other file loses to.
        if (!entry.IsDirectory && !IsGifPath(entry.Name)) files.push_back({linkPrefix + NameText(entry.Name)});
        if (entry.Name.empty() || entry.Name[0] == '.') continue;
        // The tree's links become text-list lines: a name holding a line
        // break gets no node (the build still packs the file).
        if (entry.Name.find_first_of("\r\n") != std::string::npos) continue;
        std::string caption = NameText(entry.Name);
        std::string link = linkPrefix + caption;
        if (entry.IsDirectory) {
            subs.emplace_back(nodes.size(), &entry.Name);
            nodes.push_back({caption, link, true, {}});
        } else if (includeFiles && IsPageName(caption)) {
            if (!IsGifPath(entry.Name)) {
                files.back().Level = &nodes;
                files.back().Index = nodes.size();
            }
            nodes.push_back({caption, link, false, {}});
        }
    }
    // This level is complete: its nodes stay where they are while their
    // children are added.
    for (const auto& [index, name] : subs)
        if (std::unique_ptr<TWalkFolder> sub = folder.Enter(*name))
            Scan(*sub, nodes[index].Link + "\\", includeFiles, nodes[index].Children, files);
}

using TNodePlaces = std::set<std::pair<const std::vector<TScanNode>*, std::size_t>>;

void RemoveNodes(std::vector<TScanNode>& level, const TNodePlaces& gone) {
    // Children first, while every level is still where it was recorded.
    for (TScanNode& node : level) RemoveNodes(node.Children, gone);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < level.size(); ++i) {
        if (gone.count({&level, i})) continue;
        if (kept != i) level[kept] = std::move(level[i]);
        ++kept;
    }
    level.erase(level.begin() + static_cast<std::ptrdiff_t>(kept), level.end());
}

// A page whose entry name an earlier file holds would open that file: it
// gets no node, as the build leaves it out.
void RemoveHeldNames(std::vector<TScanNode>& nodes, const std::vector<TWalkedFile>& files) {
    TEntryNames names;
    TNodePlaces gone;
    for (const TWalkedFile& f : files)
        if (!names.Take(f.Link) && f.Level && f.Index < f.Level->size()) gone.insert({f.Level, f.Index});
    if (!gone.empty()) RemoveNodes(nodes, gone);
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
    std::vector<TWalkedFile> files;
    try {
        Scan(top, "", includeFiles, nodes, files);
    } catch (...) {
        RemoveHeldNames(nodes, files);
        throw;
    }
    RemoveHeldNames(nodes, files);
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
