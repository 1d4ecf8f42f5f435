/*
 * Reads a whole book into a BookModel and decodes its tree and image-list entries. LoadBook opens
 * the book for OpenFile and needs the image-list, tree and main-link entries, in that order. It
 * then reads the optional index, title, home page and about entries, decodes the images and counts
 * the tree nodes. That node count caps the main links, whose lines are counted before the list is
 * built. DecodeTreeEntry walks the tree through TreeEntryReader in pre-order, while
 * CountTreeEntryNodes walks it directly with plat::TTreeItemsReader and makes no captions.
 */
#include "openbook.h"

#include <fstream>
#include <iterator>

#include "book/entries.h"
#include "book/link.h"
#include "container/hhfs.h"
#include "platform/component.h"
#include "platform/filestream.h"
#include "platform/format.h"
#include "platform/text.h"
#include "viewer/core/messages.h"

namespace viewer {

namespace {

// An internal text entry in UTF-8. Its bytes are capped by the reader; its
// lines are counted before any is made, since each line held costs far
// more than its bytes.
std::string ReadText(BookReader& reader, const std::string& fileName, const char* entry,
                     std::size_t maxLines = bookfile::MaxListLines) {
    // Lines are counted before conversion, so a too-long entry throws before any Windows-1252 copy
    // is made.
    std::string bytes = reader.ReadEntry(entry);
    CheckLineCount(bytes, entry, maxLines, fileName);
    if (plat::IsValidUtf8(bytes)) return bytes;
    return plat::Cp1252ToUtf8(bytes);
}

std::vector<std::string> ReadTextList(BookReader& reader, const std::string& fileName, const char* entry) {
    return plat::SplitTextList(ReadText(reader, fileName, entry));
}

// A level is reserved for only while all reservations together stay
// within the nodes the bytes can hold.
void ReadLevel(TreeEntryReader& items, std::int32_t count, int depth, std::vector<TreeNodeData>& out,
               std::size_t& reservable) {
    // With 10 nodes reservable, a level of 4 reserves and leaves 6. A later level that claims 8 is
    // read without reserving, so a false child count cannot force a large reservation.
    const auto n = static_cast<std::size_t>(count);
    if (n <= reservable) {
        out.reserve(n);
        reservable -= n;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        TreeEntryReader::Node v = items.Next(depth);
        TreeNodeData& node = out.emplace_back();
        node.caption = TreeCaption(v.caption);
        node.imageIndex = v.imageIndex;
        node.selectedIndex = v.selectedIndex;
        node.expanded = v.expanded;
        // The recursion follows the stored child counts, so each node's children are read right
        // after it, in pre-order.
        ReadLevel(items, v.childCount, depth + 1, node.children, reservable);
    }
}

std::size_t CountLevel(plat::TTreeItemsReader& items, std::int32_t count, int depth) {
    std::size_t n = 0;
    // Counts each node and all its descendants: a top node with two leaves gives 3.
    for (std::int32_t i = 0; i < count; ++i) n += 1 + CountLevel(items, items.Next(depth).ChildCount, depth + 1);
    return n;
}

}  // namespace

TreeEntryReader::TreeEntryReader(std::string_view bytes) {
    const plat::TTreeViewResourceView tree = plat::ViewTreeViewResource(bytes);
    // A tree without items leaves items_ empty: TopLevelCount and MostNodesLeft then answer 0, and
    // Next throws.
    if (tree.HasItems) items_.emplace(tree.Items);
}

std::int32_t TreeEntryReader::TopLevelCount() const { return items_ ? items_->TopLevelCount() : 0; }

TreeEntryReader::Node TreeEntryReader::Next(int depth) {
    if (!items_) throw plat::EReadError(plat::SInvalidStreamFormat);
    const plat::TTreeNodeView v = items_->Next(depth);
    return {v.Caption, v.ImageIndex, v.SelectedIndex, v.Expanded, v.ChildCount};
}

std::size_t TreeEntryReader::MostNodesLeft() const { return items_ ? items_->MostNodesLeft() : 0; }

void TreeEntryReader::Finish() const {
    if (items_) items_->Finish();
}

QString TreeCaption(std::string_view stored) {
    // Valid UTF-8 is taken as it is; any other bytes are read as Windows-1252.
    if (plat::IsValidUtf8(stored)) return QString::fromUtf8(stored.data(), static_cast<qsizetype>(stored.size()));
    return QString::fromStdString(plat::Cp1252ToUtf8(stored));
}

std::size_t CountTreeEntryNodes(std::string_view bytes) {
    const plat::TTreeViewResourceView tree = plat::ViewTreeViewResource(bytes);
    if (!tree.HasItems) return 0;
    plat::TTreeItemsReader items(tree.Items);
    const std::size_t n = CountLevel(items, items.TopLevelCount(), 1);
    // Finish after counting refuses trailing bytes, so the count covers the whole entry.
    items.Finish();
    return n;
}

std::vector<TreeNodeData> DecodeTreeEntry(const std::string& bytes) {
    TreeEntryReader items(bytes);
    std::vector<TreeNodeData> out;
    // The bound is taken once before reading and shared by every level of the recursion.
    std::size_t reservable = items.MostNodesLeft();
    ReadLevel(items, items.TopLevelCount(), 1, out, reservable);
    items.Finish();
    return out;
}

std::vector<QImage> DecodeImageListEntry(const std::string& bytes) {
    plat::TReadOnlyMemoryStream stream(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    std::vector<QImage> out;
    for (const auto& image : plat::ReadImageListResource(stream)) {
        // Each image is copied pixel by pixel into a square ARGB32 QImage of side
        // plat::kImageSize.
        QImage img(plat::kImageSize, plat::kImageSize, QImage::Format_ARGB32);
        for (int y = 0; y < plat::kImageSize; ++y)
            for (int x = 0; x < plat::kImageSize; ++x) img.setPixel(x, y, image.At(x, y));
        out.push_back(img);
    }
    return out;
}

std::size_t CheckLineCount(std::string_view text, const char* entry, std::size_t maxLines,
                           const std::string& fileName) {
    const std::size_t lines = plat::CountTextLines(text);
    // Exactly maxLines lines pass; one more throws, naming the entry, the count, the limit and the
    // book.
    if (lines <= maxLines) return lines;
    throw hhfs::EHHFSEntryTooLarge(
        plat::Format(SEntryTooManyLines, {entry, std::to_string(lines), std::to_string(maxLines), fileName}));
}

std::string OpenStatusText(OpenStatus status, const std::string& fileName) {
    switch (status) {
    case OpenStatus::Ok: return {};
    case OpenStatus::NotValid: return NotValidBookText(TBookUse::OpenFile, fileName);
    case OpenStatus::MissingImageList: return "Error reading tree-image.";
    case OpenStatus::MissingTree: return "Error reading tree-data.";
    case OpenStatus::MissingMainLink: return "Error reading main-link.";
    }
    // Reached only for a value outside the enum.
    return {};
}

OpenStatus LoadBook(BookAccess& access, const std::string& fileName, BookModel& model) {
    // Reset first, so a refused or failed load leaves nothing of a previous book in model.
    model = BookModel{};
    auto reader = OpenBookFor(access, fileName, TBookUse::OpenFile);
    if (!reader) return OpenStatus::NotValid;

    // Each required entry is checked before it is read, and the first one missing decides the
    // status.
    if (!reader->EntryExists(bookfile::ImageListEntry)) return OpenStatus::MissingImageList;
    std::string imageBytes = reader->ReadEntry(bookfile::ImageListEntry);
    if (!reader->EntryExists(bookfile::TreeEntry)) return OpenStatus::MissingTree;
    model.treeBytes = reader->ReadEntry(bookfile::TreeEntry);
    if (!reader->EntryExists(bookfile::MainLinkEntry)) return OpenStatus::MissingMainLink;
    // Split once the tree tells how many links the book can use.
    std::string mainLinks = reader->ReadEntry(bookfile::MainLinkEntry);

    if (reader->EntryExists(bookfile::IndexEntry)) {
        model.hasIndex = true;
        model.indexItems = ReadTextList(*reader, fileName, bookfile::IndexEntry);
    }
    if (reader->EntryExists(bookfile::IndexLinksEntry))
        model.indexLinks = ReadTextList(*reader, fileName, bookfile::IndexLinksEntry);
    if (reader->EntryExists(bookfile::TitleEntry))
        model.caption = plat::NormalizeTextList(ReadText(*reader, fileName, bookfile::TitleEntry));
    if (reader->EntryExists(bookfile::HomepageEntry)) {
        std::string home = TrimLink(plat::NormalizeTextList(ReadText(*reader, fileName, bookfile::HomepageEntry)));
        // The home page is kept only when its entry exists; otherwise homePage stays empty.
        if (!home.empty() && reader->EntryExists(bookfile::BookLink(home).EntryName())) model.homePage = home;
    }
    if (reader->EntryExists(bookfile::AboutEntry))
        model.about = ReadTextList(*reader, fileName, bookfile::AboutEntry);

    model.treeImages = DecodeImageListEntry(imageBytes);
    // Counting also checks the tree bytes, and it must come before the main-link check that uses
    // the count.
    model.treeNodes = CountTreeEntryNodes(model.treeBytes);

    // One link per tree node: a longer list is more than the book can use.
    // The entry's text becomes the list the window keeps, "/" made "\" in
    // the whole text at once.
    const std::size_t lines = CheckLineCount(mainLinks, bookfile::MainLinkEntry, model.treeNodes, fileName);
    // The encoding is settled for the whole text before slashes are replaced and lines recorded,
    // so every span points into the final text.
    if (!plat::IsValidUtf8(mainLinks)) mainLinks = plat::Cp1252ToUtf8(mainLinks);
    bookfile::UseBackslashes(mainLinks);
    // lines, from CheckLineCount, sizes the reservation for the spans.
    model.mainLinks = TLinkList::FromTextList(std::move(mainLinks), lines);

    model.fileName = fileName;
    // fileName is set last, so it is filled only for an Ok result.
    return OpenStatus::Ok;
}

}  // namespace viewer
