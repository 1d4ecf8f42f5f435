/*
 * Opens a book with the viewer's loading code and checks every link the viewer would follow. The
 * decoded tree is flattened parent-first and paired position by position with the model's
 * mainLinks; folder nodes are skipped, page links are recorded, and links that no entry answers go
 * into DeadLinks, together with any count mismatch between nodes and links or keywords and index
 * links. LoadPage resolves one link the same way and returns the entry it finds.
 */
#include "test_viewer_book.h"

#include <stdexcept>

#include "book/entries.h"
#include "viewer/core/bookaccess.h"
#include "viewer/core/links.h"

namespace maker::test {

namespace {

// Parent before its children, depth-first, so the k-th pointer pairs with the k-th main link.
void PreOrder(const std::vector<viewer::TreeNodeData>& nodes, std::vector<const viewer::TreeNodeData*>& out) {
    for (const viewer::TreeNodeData& n : nodes) {
        out.push_back(&n);
        PreOrder(n.children, out);
    }
}

// True when any candidate spelling of the link names an entry in the book.
bool Holds(viewer::BookReader& reader, const std::string& link) {
    return viewer::FindPageLink(reader, viewer::PageLinkCandidates(link)).exists;
}

}  // namespace

TViewedBook OpenWithViewer(const std::string& bookPath) {
    TViewedBook book;
    viewer::HhfsBookAccess access;
    book.Status = viewer::LoadBook(access, bookPath, book.Model);
    // A book the viewer cannot load is returned with just its status and empty lists.
    if (book.Status != viewer::OpenStatus::Ok) return book;
    std::int64_t offset = 0;
    // CheckFile fills the offset that Open needs; a book LoadBook accepted but CheckFile refuses
    // throws.
    if (!access.CheckFile(bookPath, offset)) throw std::runtime_error("not a complete book: " + bookPath);
    auto reader = access.Open(bookPath, offset);

    const viewer::BookModel& m = book.Model;
    const std::vector<viewer::TreeNodeData> tree = viewer::DecodeTreeEntry(m.treeBytes);
    std::vector<const viewer::TreeNodeData*> nodes;
    PreOrder(tree, nodes);
    if (nodes.size() != static_cast<std::size_t>(m.mainLinks.size()))
        book.DeadLinks.push_back("tree of " + std::to_string(nodes.size()) + " nodes, " +
                                 std::to_string(m.mainLinks.size()) + " links");
    // Stops at the shorter list, so a count mismatch, already reported above, never reads past
    // either end.
    for (std::size_t k = 0; k < nodes.size() && k < static_cast<std::size_t>(m.mainLinks.size()); ++k) {
        if (nodes[k]->imageIndex == bookfile::FolderImageIndex) continue;  // a folder: no entry of its own
        const std::string link = m.mainLinks[static_cast<qsizetype>(k)].toStdString();
        book.PageLinks.push_back(link);
        if (!Holds(*reader, link)) book.DeadLinks.push_back("tree: " + link);
    }
    if (m.indexItems.size() != m.indexLinks.size())
        book.DeadLinks.push_back("index of " + std::to_string(m.indexItems.size()) + " keywords, " +
                                 std::to_string(m.indexLinks.size()) + " links");
    for (const std::string& link : m.indexLinks)
        if (!Holds(*reader, link)) book.DeadLinks.push_back("index: " + link);
    // A homepage entry the loader did not carry into the model counts as dead, reported with the
    // entry's contents.
    if (reader->EntryExists(bookfile::HomepageEntry) && m.homePage.empty())
        book.DeadLinks.push_back("homepage: " + reader->ReadEntry(bookfile::HomepageEntry));
    return book;
}

std::string LoadPage(const std::string& bookPath, const std::string& link) {
    viewer::HhfsBookAccess access;
    std::int64_t offset = 0;
    if (!access.CheckFile(bookPath, offset)) throw std::runtime_error("not a complete book: " + bookPath);
    auto reader = access.Open(bookPath, offset);
    viewer::FoundLink found = viewer::FindPageLink(*reader, viewer::PageLinkCandidates(link));
    if (!found.exists) throw std::runtime_error("no page " + link);
    // The entry name comes from the link that was found, not the spelling asked for.
    return reader->ReadEntry(bookfile::BookLink(found.link).EntryName());
}

}  // namespace maker::test
