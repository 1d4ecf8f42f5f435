// Runs only in a real X window (ctest's viewer_xwindow starts it under Xvfb):
// the sample book opened at its home page, and a screenshot of the window.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>
#include <filesystem>

#include "container/hhfs.h"
#include "platform/component.h"
#include "platform/files.h"
#include "platform/stream.h"
#include "platform/text.h"
#include "test_window_support.h"
#include "viewer/core/bookaccess.h"
#include "tests/support/testfiles.h"

namespace viewer::testing {
namespace {

namespace fs = std::filesystem;

// The folder as a contents tree: sub-folders and files by name, one link per node.
void Scan(const fs::path& root, const fs::path& folder, std::vector<plat::TTreeNodeData>& nodes,
          std::vector<std::string>& links) {
    // The entries are read all at once so they can be sorted: folders before files, and by file
    // name within each group, so the tree and the links come out in the same order on every run.
    std::vector<fs::directory_entry> entries(fs::directory_iterator(folder), {});
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        if (a.is_directory() != b.is_directory()) return a.is_directory();
        return a.path().filename() < b.path().filename();
    });
    for (const auto& e : entries) {
        plat::TTreeNodeData n;
        n.Caption = e.path().stem().string();
        // Image 0 for a folder and 1 for a file, indexes into the three icons WriteSampleBook
        // stores.
        n.ImageIndex = n.SelectedIndex = e.is_directory() ? 0 : 1;
        // Relative to the root with backslashes, so "chapter/page.html" becomes
        // "chapter\page.html". Each link is pushed before the node's children are scanned, so
        // links holds one entry per node in depth-first order.
        std::string link = fs::relative(e.path(), root).string();
        std::replace(link.begin(), link.end(), '/', '\\');
        links.push_back(link);
        if (e.is_directory()) Scan(root, e.path(), n.Children, links);
        n.Expanded = true;
        nodes.push_back(std::move(n));
    }
}

// A book of the sample folder, written with the container writer.
void WriteSampleBook(const std::string& path) {
    fs::path root = fs::path(LORVANE_SOURCE_DIR) / "examples" / "sample-book";
    std::vector<plat::TTreeNodeData> nodes;
    std::vector<std::string> links;
    Scan(root, root, nodes, links);

    hhfs::THHFSFileWriter writer(path);
    // Every stream is bracketed by BeginStream and EndStream. The internal streams are stored
    // uncompressed and the user files compressed.
    auto add = [&](const std::string& name, const std::string& bytes, bool compress) {
        writer.BeginStream(name, 0, compress ? 1 : 0, compress ? 2 : 0);
        if (!bytes.empty()) writer.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        writer.EndStream();
    };
    add("###INTERNAL\\mainlink", plat::JoinTextList(links), false);
    plat::TMemoryStream images;
    std::vector<plat::TImage16> icons(3);
    // Each icon is a single opaque grey: 0xFF404040, 0xFF808080 and 0xFFC0C0C0 for i = 0, 1 and 2.
    for (int i = 0; i < 3; ++i)
        for (auto& p : icons[static_cast<std::size_t>(i)].Pixels) p = 0xFF000000u | (0x404040u * static_cast<unsigned>(i + 1));
    plat::WriteImageListResource(images, icons);
    add("###INTERNAL\\imagelist", images.ToString(), false);
    plat::TMemoryStream tree;
    plat::WriteTreeViewResource(tree, {2, 2, 175, 219}, nodes);
    add("###INTERNAL\\tree", tree.ToString(), false);
    // Both end in CRLF, and the caption check below expects the CRLF still there.
    add("###INTERNAL\\homepage", "index.html\r\n", false);
    add("###INTERNAL\\title", "Sample Book\r\n", false);
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        std::string rel = fs::relative(e.path(), root).string();
        std::replace(rel.begin(), rel.end(), '/', '\\');
        std::string bytes = testfiles::ReadFile(e.path().string());
        // A GIF is stored as PNG bytes, and its name loses its last four characters for ".png":
        // "logo.gif" becomes "logo.png".
        if (e.path().extension() == ".gif") {
            QImage gif;
            ASSERT_TRUE(gif.loadFromData(QByteArray::fromStdString(bytes), "GIF"));
            bytes = PngBytes(gif);
            rel = rel.substr(0, rel.size() - 4) + ".png";
        }
        add("user-data\\" + rel, bytes, true);
    }
    writer.Close();
}

class XWindow : public WindowTest {};

TEST_F(XWindow, TheSampleBookOpensAtItsHomePage) {
    // Under any other Qt platform there is no X window to grab, so the test skips.
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display; run by the viewer_xwindow test";
    std::string book = BookPath("sample.hhf");
    WriteSampleBook(book);
    HhfsBookAccess real;
    form = std::make_unique<TForm1>(real, prompts);
    form->show();
    // The window is exposed before the book is opened; then 300 ms of event processing lets the
    // page load and paint before anything is checked.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->FormCreate(QString::fromStdString(book));
    QTest::qWait(300);

    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(form->Caption(), "Sample Book\r\n");
    EXPECT_EQ(form->PageControlHtml()->tabText(0), "Sample Boo");
    EXPECT_GT(form->TreeView1()->topLevelItemCount(), 2);

    // The shot is of the window as the X server drew it, saved in the working directory and read
    // back, so the check sees the pixels that viewer-window.png keeps.
    QPixmap shot = form->screen()->grabWindow(form->winId());
    ASSERT_FALSE(shot.isNull());
    QString png = QDir::currentPath() + "/viewer-window.png";
    ASSERT_TRUE(shot.save(png, "PNG"));
    QImage image(png);
    ASSERT_FALSE(image.isNull());
    // The page area, as placed in the window, is not blank.
    HtmlPanel* panel = form->HtmlPanel1();
    // The viewport's top-left, mapped into the form, places the page in the shot; clipping to the
    // image keeps every pixel() call inside it.
    QRect area(panel->viewport()->mapTo(form.get(), QPoint(0, 0)), panel->viewport()->size());
    area = area.intersected(image.rect());
    ASSERT_FALSE(area.isEmpty());
    QSet<QRgb> colours;
    // Every second pixel each way is sampled; more than 16 distinct colours means something was
    // painted, while a blank area gives one or a few.
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 16) << "blank page area";
}

}  // namespace
}  // namespace viewer::testing
