// The book as the one contract between the two programs: written by the
// maker's build from the files its staging code leaves, read back by the
// viewer's own loading code, every entry the viewer reads compared with
// what the maker meant.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <QLocale>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "book/entries.h"
#include "maker/core/build.h"
#include "maker/core/contents.h"
#include "maker/core/icons.h"
#include "maker/core/keywordindex.h"
#include "platform/component.h"
#include "platform/savefile.h"
#include "test_build_book.h"
#include "test_viewer_book.h"

namespace {

using buildtest::TempDir;
using buildtest::WriteAll;

// Both trees are flattened in pre-order, so the k-th entry of the maker's tree matches the k-th
// entry of the viewer's.
void PreOrder(const std::vector<maker::TScanNode>& nodes, std::vector<const maker::TScanNode*>& out) {
    for (const maker::TScanNode& n : nodes) {
        out.push_back(&n);
        PreOrder(n.Children, out);
    }
}
void PreOrder(const std::vector<viewer::TreeNodeData>& nodes, std::vector<const viewer::TreeNodeData*>& out) {
    for (const viewer::TreeNodeData& n : nodes) {
        out.push_back(&n);
        PreOrder(n.children, out);
    }
}

// Each node uses its image index for both the normal and the selected icon. A node with children
// is stored expanded.
plat::TTreeNodeData NodeData(const maker::TScanNode& n) {
    plat::TTreeNodeData d;
    d.Caption = n.Caption;
    d.ImageIndex = d.SelectedIndex = n.ImageIndex();
    d.Expanded = !n.Children.empty();
    for (const maker::TScanNode& c : n.Children) d.Children.push_back(NodeData(c));
    return d;
}

// The tree's icons in image-list order, as the maker's window holds them.
std::vector<plat::TImage16> MakerIcons() {
    // The slots are placed by the bookfile indexes, so the order matches those indexes and not the
    // order of the lines.
    std::vector<plat::TImage16> icons(3);
    icons[bookfile::FolderImageIndex] = maker::ToImage16(maker::FitIcon(maker::BuiltInFolderPicture()));
    icons[bookfile::PageImageIndex] = maker::ToImage16(maker::FitIcon(maker::BuiltInPagePicture()));
    icons[bookfile::MarkImageIndex] = maker::ToImage16(maker::FitIcon(maker::BuiltInReloadGlyph()));
    return icons;
}

struct Choices {
    const char* Name;
    bool Index = false;
    const char* Homepage = nullptr;  // a link, or none
    std::string Title;
    std::vector<std::string> About;
};

}  // namespace

TEST(BookContract, WhatTheMakerWritesTheViewerReads) {
    TempDir src;
    ::mkdir((src / "guide").c_str(), 0755);
    ::mkdir((src / "guide/deep").c_str(), 0755);
    WriteAll(src / "index.html", "<p>start</p>");
    WriteAll(src / "notes.txt", "plain notes");
    WriteAll(src / "guide/intro.htm", "<p>intro</p>");
    WriteAll(src / "guide/deep/page two.html", "<p>deep</p>");
    WriteAll(src / "guide/logo.png", "not a page");

    std::vector<maker::TScanNode> scan;
    maker::ScanFolder(src.path(), true, scan);
    maker::SortScanNodes(scan, true);
    std::vector<const maker::TScanNode*> nodes;
    PreOrder(scan, nodes);
    std::vector<std::string> links;
    std::vector<maker::TIndexNode> indexNodes;
    for (const maker::TScanNode* n : nodes) {
        links.push_back(n->Link);
        // The index rows come from the same pre-order list used for the links.
        indexNodes.push_back({QString::fromStdString(n->Caption), QString::fromStdString(n->Link), n->IsFolder});
    }
    const std::vector<maker::TIndexRow> rows =
        maker::IndexRowsFromTree(indexNodes, QString::fromStdString(src.path()), QLocale(QLocale::English));
    QStringList keywords, indexLinks;
    for (const maker::TIndexRow& r : rows) {
        keywords << r.Keyword;
        indexLinks << r.Link;
    }
    // Five files are written, but four rows are expected, matching the four page links checked
    // below.
    ASSERT_EQ(rows.size(), 4u);
    const std::vector<plat::TImage16> icons = MakerIcons();
    // The icons are distinct, so a swapped image would show up in the pixel check.
    ASSERT_NE(icons[0], icons[1]);
    ASSERT_NE(icons[1], icons[2]);

    // One build fills every option, with a backslash link as homepage. The other leaves every
    // optional setting empty.
    for (const Choices& c :
         {Choices{"everything", true, "guide\\intro.htm", "My Book", {"first line", "", "third line"}},
          Choices{"nothing optional", false, nullptr, "", {}}}) {
        SCOPED_TRACE(c.Name);
        TempDir out;
        maker::BuildJob job;
        job.SourceFolder = src.path();
        maker::ListFilesRecursive(job.Files, src.path(), "*");
        job.BookPath = out / "book.hhf";
        // The trailing slash lets "gif" be appended to make a subfolder path.
        job.WorkFolder = out / "work/";
        ::mkdir(job.WorkFolder.c_str(), 0700);
        ::mkdir((job.WorkFolder + "gif").c_str(), 0700);
        maker::TBookSettings& settings = job.Settings;
        settings.Title = QString::fromStdString(c.Title);
        if (c.Index) {
            settings.IndexOn = true;
            settings.IndexKeywords = keywords;
            settings.IndexLinks = indexLinks;
        }
        if (c.Homepage) settings.Homepage.Pick(c.Homepage);
        for (const std::string& line : c.About) settings.AboutText << QString::fromStdString(line);

        // Staged as Make and the index editor stage them.
        maker::StageTextFiles(job.WorkFolder, links, settings);
        if (c.Index) maker::StageIndex(QString::fromStdString(job.WorkFolder), keywords, indexLinks);
        std::vector<plat::TTreeNodeData> top;
        for (const maker::TScanNode& n : scan) top.push_back(NodeData(n));
        maker::StageTreeFiles(job.WorkFolder, {0, 0, 200, 300}, top, icons);

        const maker::BuildResult r = maker::WriteBook(job, {});
        ASSERT_TRUE(r.Ok) << r.ErrorMessage;

        // The book is read back only through the viewer's own loading code.
        const maker::test::TViewedBook book = maker::test::OpenWithViewer(job.BookPath);
        ASSERT_EQ(book.Status, viewer::OpenStatus::Ok);
        EXPECT_EQ(book.DeadLinks, std::vector<std::string>{});
        const viewer::BookModel& m = book.Model;

        QStringList wantLinks;
        for (const std::string& link : links) wantLinks << QString::fromStdString(link);
        EXPECT_EQ(m.mainLinks, wantLinks);
        const std::vector<viewer::TreeNodeData> tree = viewer::DecodeTreeEntry(m.treeBytes);
        EXPECT_EQ(m.treeNodes, nodes.size());
        std::vector<const viewer::TreeNodeData*> shown;
        PreOrder(tree, shown);
        ASSERT_EQ(shown.size(), nodes.size());
        for (std::size_t k = 0; k < nodes.size(); ++k) {
            SCOPED_TRACE(nodes[k]->Link);
            EXPECT_EQ(shown[k]->caption.toStdString(), nodes[k]->Caption);
            // The viewer gets the folder or page index from the node kind.
            EXPECT_EQ(shown[k]->imageIndex, nodes[k]->IsFolder ? bookfile::FolderImageIndex : bookfile::PageImageIndex);
            EXPECT_EQ(shown[k]->selectedIndex, shown[k]->imageIndex);
            EXPECT_EQ(shown[k]->children.size(), nodes[k]->Children.size());
        }
        ASSERT_EQ(m.treeImages.size(), icons.size());
        // Each decoded tree image must match the maker's icon pixel for pixel over kImageSize
        // squared.
        for (std::size_t i = 0; i < icons.size(); ++i)
            for (int y = 0; y < plat::kImageSize; ++y)
                for (int x = 0; x < plat::kImageSize; ++x)
                    ASSERT_EQ(m.treeImages[i].pixel(x, y), icons[i].At(x, y))
                        << "image " << i << " at " << x << ", " << y;

        for (const std::string& link : book.PageLinks) {
            // Links use backslashes, so they are turned into slashes to find the source file on
            // disk.
            std::string disk = link;
            for (char& ch : disk)
                if (ch == '\\') ch = '/';
            EXPECT_EQ(maker::test::LoadPage(job.BookPath, link), buildtest::ReadAll(src / disk)) << link;
        }
        EXPECT_EQ(book.PageLinks.size(), 4u);

        EXPECT_EQ(m.hasIndex, c.Index);
        std::vector<std::string> wantKeywords, wantIndexLinks;
        if (c.Index)
            for (const maker::TIndexRow& row : rows) {
                wantKeywords.push_back(row.Keyword.toStdString());
                wantIndexLinks.push_back(row.Link.toStdString());
            }
        EXPECT_EQ(m.indexItems, wantKeywords);
        EXPECT_EQ(m.indexLinks, wantIndexLinks);
        // A missing homepage reads back as an empty string.
        EXPECT_EQ(m.homePage, std::string(c.Homepage ? c.Homepage : ""));
        // A title is stored with "\r\n" appended. An empty title reads back as no caption at all.
        EXPECT_EQ(m.caption, c.Title.empty() ? std::nullopt : std::optional<std::string>(c.Title + "\r\n"));
        EXPECT_EQ(m.about, c.About);
    }
}
