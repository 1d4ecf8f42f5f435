/*
 * Builds the fake book's tree and image-list entries as component streams inside a resource
 * envelope, all little-endian. It also provides helpers that read painted pixels and anchor or
 * link positions from an HtmlPanel, and the sample book. WindowTest points TEMP at a fresh mkdtemp
 * folder in SetUp, and AddBook and Start run against that folder. TearDown destroys the form
 * before restoring TEMP and deleting the folder.
 */
#include "test_window_support.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <cstdio>
#include <cstdlib>

#include "container/hhfs.h"
#include "platform/files.h"
#include "platform/text.h"

namespace viewer::testing {

namespace {

// All multi-byte writers put the low byte first. For example, U16(s, 0x1030) appends 0x30 and then
// 0x10.
void U8(std::string& s, int v) { s.push_back(static_cast<char>(v & 0xFF)); }
void U16(std::string& s, int v) {
    U8(s, v);
    U8(s, v >> 8);
}
void U32(std::string& s, std::int64_t v) {
    for (int i = 0; i < 4; ++i) U8(s, static_cast<int>(v >> (8 * i)));
}
// One length byte, then the bytes of the text.
void ShortString(std::string& s, const std::string& text) {
    U8(s, static_cast<int>(text.size()));
    s += text;
}

// Writes the nodes depth-first: each node's fixed fields, its child count, its expanded flag and
// its caption, then its children at once. The child count written here must match the number of
// nodes that follow, or a reader loses its place. The image index is written twice.
void Nodes(std::string& s, const std::vector<FakeNode>& nodes) {
    for (const auto& n : nodes) {
        U32(s, n.image);
        U32(s, n.image);
        U32(s, -1);
        U32(s, -1);
        U32(s, 0);
        U32(s, static_cast<std::int64_t>(n.children.size()));
        U32(s, 0);
        U8(s, n.expanded ? 1 : 0);
        U32(s, static_cast<std::int64_t>(n.caption.size()));
        s += n.caption;
        Nodes(s, n.children);
    }
}

// Writes the fixed header bytes, the null-terminated class name, and the 32-bit stream size,
// followed by the stream itself.
std::string Envelope(const std::string& className, const std::string& stream) {
    std::string s;
    U8(s, 0xFF);
    U16(s, 10);
    s += className;
    U8(s, 0);
    U16(s, 0x1030);
    U32(s, static_cast<std::int64_t>(stream.size()));
    return s + stream;
}

// The property name, a type byte, a 32-bit length, and the raw data.
std::string ByteBlock(const std::string& property, const std::string& data) {
    std::string s;
    ShortString(s, property);
    U8(s, 0x0A);
    U32(s, static_cast<std::int64_t>(data.size()));
    return s + data;
}


}  // namespace

// A component named TreeView1 with two properties set to fixed values. The node data goes under
// Items.Data only when there are nodes, and the two zero bytes close the component.
std::string TreeEntryBytes(const std::vector<FakeNode>& nodes) {
    std::string data;
    U32(data, -7);
    U16(data, 1);
    U32(data, static_cast<std::int64_t>(nodes.size()));
    Nodes(data, nodes);
    std::string stream = "TPF0";
    ShortString(stream, "TTreeView");
    ShortString(stream, "TreeView1");
    ShortString(stream, "Left");
    U8(stream, 0x02);
    U8(stream, 2);
    ShortString(stream, "Align");
    U8(stream, 0x07);
    ShortString(stream, "alClient");
    if (!nodes.empty()) stream += ByteBlock("Items.Data", data);
    U8(stream, 0);
    U8(stream, 0);
    return Envelope("TTreeView", stream);
}

// The pixel block starts with "Li", the image count and a 16 x 16 size. Each image is converted to
// ARGB32 and scaled to 16 x 16, then written row by row as B, G, R, A bytes. An empty list writes
// no Bitmap property.
std::string ImageListEntryBytes(const std::vector<QImage>& images) {
    std::string data = "Li";
    U32(data, static_cast<std::int64_t>(images.size()));
    U32(data, 16);
    U32(data, 16);
    for (const auto& img : images) {
        QImage i = img.convertToFormat(QImage::Format_ARGB32).scaled(16, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                QRgb p = i.pixel(x, y);
                U8(data, qBlue(p));
                U8(data, qGreen(p));
                U8(data, qRed(p));
                U8(data, qAlpha(p));
            }
    }
    std::string stream = "TPF0";
    ShortString(stream, "TImageList");
    ShortString(stream, "");
    if (!images.empty()) stream += ByteBlock("Bitmap", data);
    U8(stream, 0);
    U8(stream, 0);
    return Envelope("TImageList", stream);
}

std::vector<QImage> ThreeIcons() {
    std::vector<QImage> out;
    for (QColor c : {QColor(200, 160, 0), QColor(0, 0, 200), QColor(200, 0, 0)}) {
        QImage i(16, 16, QImage::Format_ARGB32);
        i.fill(c);
        out.push_back(i);
    }
    return out;
}

// Encodes the image as PNG into memory through a QBuffer.
std::string PngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

std::string SolidPng(int w, int h, QColor color) {
    QImage i(w, h, QImage::Format_RGB32);
    i.fill(color);
    return PngBytes(i);
}

// Walks every fragment of the document and returns the cursor-rectangle top of the first one that
// carries the anchor name.
int AnchorTop(HtmlPanel* panel, const QString& name) {
    QTextDocument* doc = panel->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorNames().contains(name)) {
                QTextCursor c(doc);
                c.setPosition(it.fragment().position());
                return panel->cursorRect(c).top();
            }
    return -1;
}

// Grabs the viewport as it paints now and counts the pixels that match exactly in RGB. Blended
// edge pixels are not counted.
int CountPixels(HtmlPanel* panel, QColor color) {
    QImage shot = panel->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) == color.rgb()) ++n;
    return n;
}

// The tree has four nodes: Introduction, Chapter with its child One, and Notes. All of them use
// image 1 except Chapter, which uses image 0 and starts expanded.
FakeFile SampleBook() {
    FakeFile f;
    f.Add("###INTERNAL\\mainlink", "intro.htm\r\nchapter\r\nchapter/one.htm\r\nnotes.txt\r\n");
    f.Add("###INTERNAL\\imagelist", ImageListEntryBytes(ThreeIcons()));
    f.Add("###INTERNAL\\tree",
          TreeEntryBytes({{"Introduction", 1, {}},
                          {"Chapter", 0, {{"One", 1, {}}}, true},
                          {"Notes", 1, {}}}));
    f.Add("###INTERNAL\\title", "My Book\r\n");
    f.Add("###INTERNAL\\homepage", "intro.htm\r\n");
    f.Add("user-data\\intro.htm",
          "<html><head><title>Introduction to the book</title></head><body><p>Hello "
          "<a href=\"chapter/one.htm\">one</a></p></body></html>");
    f.Add("user-data\\chapter\\one.htm",
          "<html><head><title>One</title></head><body><a href=\"../intro.htm\">back</a></body></html>");
    f.Add("user-data\\notes.txt", "a<b & c\r\nsecond line\r\n");
    return f;
}

// Saves TEMP, or notes that it was unset, so TearDown can restore the exact earlier state before
// pointing TEMP at the new folder.
void WindowTest::SetUp() {
    char tmpl[] = "/tmp/lorvane-viewer-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    tempRoot = tmpl;
    const char* t = std::getenv("TEMP");
    hadTemp = t != nullptr;
    if (t) oldTemp = t;
    ::setenv("TEMP", tempRoot.c_str(), 1);
}

// The form is destroyed first, so its own temporary folder is removed while TEMP still points at
// tempRoot. Only then is the whole tree deleted.
void WindowTest::TearDown() {
    form.reset();
    if (hadTemp) ::setenv("TEMP", oldTemp.c_str(), 1);
    else ::unsetenv("TEMP");
    plat::RemoveTree(tempRoot);
}

// Waits until the window is exposed before FormCreate, so start-up runs on a shown, laid-out
// window.
void WindowTest::Start(const QString& argument) {
    form = std::make_unique<TForm1>(access, prompts);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->FormCreate(argument);
}

// An empty file is created on disk under tempRoot. The fake access serves the contents from files
// under the same path.
void WindowTest::AddBook(const std::string& name, FakeFile file) {
    std::string path = BookPath(name);
    // The window tests only whether the file exists on disk; the bytes come from the fake.
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    access.files[path] = std::move(file);
}

// Positioning one character inside the fragment's start makes the cursor rectangle fall on the
// link text. If no fragment has the href, the test fails and a default point is returned.
QPoint WindowTest::LinkPosition(HtmlPanel* panel, const QString& href) {
    QTextDocument* doc = panel->document();
    for (QTextBlock b = doc->begin(); b != doc->end(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorHref() == href) {
                QTextCursor c(doc);
                c.setPosition(it.fragment().position() + 1);
                return panel->cursorRect(c).center();
            }
    ADD_FAILURE() << "no link " << href.toStdString();
    return {};
}

void WindowTest::ClickLink(HtmlPanel* panel, const QString& href) {
    QPoint pos = LinkPosition(panel, href);
    QTest::mouseClick(panel->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
}

// The caption of the page tab at index.
QString WindowTest::TabText(int index) const { return form->PageControlHtml()->tabText(index); }

}  // namespace viewer::testing
