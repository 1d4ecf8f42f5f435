// A book for the navigation tests: pages in tree order with folders between
// them, one page reachable only through a link, and a small keyword index.
#pragma once

#include <QListWidget>
#include <QTest>
#include <QTreeWidget>

#include "test_window_support.h"

// Readable failures for Qt strings.
static inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
static inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{' << l.join(QStringLiteral(", ")).toStdString() << '}';
}

namespace viewer::testing {

inline std::string NavPage(const std::string& title, const std::string& body = std::string()) {
    return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
}

// Enough paragraphs to scroll an anchor after them into view.
inline std::string Filler(const std::string& tag) {
    std::string s;
    for (int i = 0; i < 150; ++i) s += "<p>" + tag + " filler " + std::to_string(i) + "</p>";
    return s;
}

// Tree order: A (a.htm), Folder (folder), B (folder\b.htm), C (c.htm),
// D (d.htm), Empty (empty). x.htm is in the book but not in the tree.
inline FakeFile NavBook(bool homePage = true) {
    FakeFile f;
    f.Add("###INTERNAL\\mainlink", "a.htm\r\nfolder\r\nfolder/b.htm\r\nc.htm\r\nd.htm\r\nempty\r\n");
    f.Add("###INTERNAL\\imagelist", ImageListEntryBytes(ThreeIcons()));
    f.Add("###INTERNAL\\tree", TreeEntryBytes({{"A", 1, {}},
                                               {"Folder", 0, {{"B", 1, {}}}, true},
                                               {"C", 1, {}},
                                               {"D", 1, {}},
                                               {"Empty", 0, {}}}));
    f.Add("###INTERNAL\\title", "Nav\r\n");
    if (homePage) f.Add("###INTERNAL\\homepage", "a.htm\r\n");
    f.Add("###INTERNAL\\index", "Apple\r\naBout\r\nABc\r\nManual\r\nReadme\r\n");
    f.Add("###INTERNAL\\indexlinks", "a.htm\r\nc.htm\r\nd.htm\r\nmanual.pdf\r\nreadme.TXT\r\n");
    f.Add("user-data\\a.htm", NavPage("Page A", "<a href=\"x.htm\">x</a>"));
    f.Add("user-data\\folder\\b.htm", NavPage("Page B"));
    f.Add("user-data\\c.htm", NavPage("Page C"));
    f.Add("user-data\\d.htm", NavPage("Page D"));
    f.Add("user-data\\x.htm", NavPage("Page X"));
    f.Add("user-data\\manual.pdf", "%PDF");
    // Entries named like the folder nodes: handing a folder to the loader
    // would offer them for saving.
    f.Add("user-data\\folder", "not a page");
    f.Add("user-data\\empty", "not a page");
    f.Add("user-data\\readme.TXT", "read me");
    return f;
}

// Absolute indexes of NavBook's nodes.
enum NavNode { NodeA = 0, NodeFolder = 1, NodeB = 2, NodeC = 3, NodeD = 4, NodeEmpty = 5 };

class NavTest : public WindowTest {
protected:
    void StartNav(bool homePage = true) {
        AddBook("nav.hhf", NavBook(homePage));
        Start(QString::fromStdString(BookPath("nav.hhf")));
        ASSERT_EQ(form->BookFileName(), BookPath("nav.hhf"));
        prompts.Clear();
    }
    // Selects the node and presses the key in the tree, as the user would.
    void KeyOnNode(int node, Qt::Key key = Qt::Key_Return) {
        QTreeWidgetItem* item = form->TreeItemAt(node);
        ASSERT_NE(item, nullptr);
        form->TreeView1()->setFocus();
        form->TreeView1()->setCurrentItem(item);
        QTest::keyClick(form->TreeView1(), key);
    }
    void DoubleClickNode(int node) {
        QTreeWidgetItem* item = form->TreeItemAt(node);
        ASSERT_NE(item, nullptr);
        form->TreeView1()->setCurrentItem(item);
        QRect r = form->TreeView1()->visualItemRect(item);
        // The first press makes the item the pressed one, as a real double-click does.
        QTest::mouseClick(form->TreeView1()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QTest::mouseDClick(form->TreeView1()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }
    void DoubleClickRow(QListWidget* list, int row) {
        QRect r = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }
    std::string Shown() const { return form->ActivePanel()->CurrentFile(); }
    QStringList HistoryItems() const {
        QStringList out;
        for (int i = 0; i < form->ListBox4()->count(); ++i) out << form->ListBox4()->item(i)->text();
        return out;
    }
};

}  // namespace viewer::testing
