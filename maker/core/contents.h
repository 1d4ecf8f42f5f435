// The contents tree as the folder scan builds it, before it becomes tree
// items, and the text rules of tree editing.
#pragma once

#include <string>
#include <vector>

#include "book/entries.h"

namespace maker {

struct TScanNode {
    std::string Caption;  // the entry's own name
    std::string Link;     // NodeLink: the path below the source folder, "\"-separated
    bool IsFolder = false;
    std::vector<TScanNode> Children;

    int ImageIndex() const { return IsFolder ? bookfile::FolderImageIndex : bookfile::PageImageIndex; }
};

// A page is a file whose upper-cased name contains ".HTM" or ".TXT" anywhere.
bool IsPageName(const std::string& name);

// Appends the folders and pages below folder to nodes, recursively, in
// listing order, walking as TWalkFolder walks: a folder it does not enter (a
// link back up, an excluded folder, one too deep) is shown without children.
// Captions and links hold the names as NameText gives them; links are formed
// against folder, so they never start with "\". On an exception the nodes
// added so far stay in nodes.
void ScanFolder(const std::string& folder, bool includeFiles, std::vector<TScanNode>& nodes,
                const std::vector<std::string>& excludedFolders = {});

// The two sort orders; negative, zero or positive. Rev puts nodes with
// children first (DirFirst), Ver puts them last (FileFirst). Captions are
// never compared.
int RevCustomSortProc(const TScanNode& node1, const TScanNode& node2);
int VerCustomSortProc(const TScanNode& node1, const TScanNode& node2);
// Stable sort of every level with one of the two comparisons.
void SortScanNodes(std::vector<TScanNode>& nodes, bool dirFirst);

// The caption without its extension: the part from the last "." on, unless a
// "\", "/" or ":" follows that ".". Only that suffix goes: "a.htm.old.htm"
// gives "a.htm.old".
std::string RemoveFileExtension(const std::string& caption);

// The last part of a folder path, ignoring trailing separators; empty for "/".
std::string FolderOwnName(const std::string& folder);

}  // namespace maker
