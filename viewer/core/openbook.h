// Opening a book: everything the window shows of it, read into one model
// before the window changes.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "viewer/core/linklist.h"
#include "viewer/core/pageload.h"

namespace viewer {

struct TreeNodeData {
    QString caption;
    int imageIndex = -1;
    int selectedIndex = -1;
    bool expanded = false;
    std::vector<TreeNodeData> children;
};

struct BookModel {
    std::string fileName;
    std::string treeBytes;  // the tree entry, checked whole; the window reads its nodes from it
    std::size_t treeNodes = 0;
    std::vector<QImage> treeImages;
    TLinkList mainLinks;
    bool hasIndex = false;
    std::vector<std::string> indexItems;
    std::vector<std::string> indexLinks;
    std::optional<std::string> caption;  // the title's lines, each followed by CR LF
    std::string homePage;                // empty when none or its page is missing
    std::vector<std::string> about;
};

enum class OpenStatus { Ok, NotValid, MissingImageList, MissingTree, MissingMainLink };

// The message for a refused book ("" for Ok).
std::string OpenStatusText(OpenStatus status, const std::string& fileName);

inline constexpr const char* SEntryTooManyLines =
    "The entry \"%s\" of this HHFS file has too many lines to be read (%s lines, at most %s):\r\n\"%s\"";
// Raises hhfs::EHHFSEntryTooLarge (SEntryTooManyLines) when the text entry
// holds more than maxLines lines; answers how many it holds.
std::size_t CheckLineCount(std::string_view text, const char* entry, std::size_t maxLines, const std::string& fileName);

// Reads the whole book into model. A damaged entry or component raises the
// reader's or the platform's exception; model is then of no use. A text
// entry of more lines than the book can use is refused (CheckLineCount):
// more tree links than the tree has nodes, and above bookfile::MaxListLines
// for every other.
OpenStatus LoadBook(BookAccess& access, const std::string& fileName, BookModel& model);

// The tree entry's nodes, read straight from its bytes in pre-order: each
// node, then its childCount children with all of theirs. The bytes must
// outlive the reader. Anything malformed raises plat::EReadError.
class TreeEntryReader {
public:
    struct Node {
        std::string_view caption;  // as stored, within the bytes: TreeCaption makes the text shown
        int imageIndex = -1;
        int selectedIndex = -1;
        bool expanded = false;
        std::int32_t childCount = 0;
    };
    explicit TreeEntryReader(std::string_view bytes);
    std::int32_t TopLevelCount() const;
    // depth is the node's level, 1 at the top.
    Node Next(int depth);
    // The most nodes the bytes left can still hold: a bound for reserving.
    std::size_t MostNodesLeft() const;
    // Refuses bytes after the last node.
    void Finish() const;

private:
    std::optional<plat::TTreeItemsReader> items_;  // none for a tree without nodes
};

// A caption as the window shows it: UTF-8 as it is, anything else read as
// Windows-1252.
QString TreeCaption(std::string_view stored);

// How many nodes the tree entry holds, each read and checked as
// TreeEntryReader reads it, without making their captions.
std::size_t CountTreeEntryNodes(std::string_view bytes);

// Node data and images of the two component entries.
std::vector<TreeNodeData> DecodeTreeEntry(const std::string& bytes);
std::vector<QImage> DecodeImageListEntry(const std::string& bytes);

}  // namespace viewer
