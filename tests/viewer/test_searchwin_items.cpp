// Search In Items and Clear Search over the tree and the side-panel lists.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTreeWidget>
#include <map>
#include <set>

#include "formprobe.h"
#include "test_searchwin_support.h"
#include "viewer/core/colors.h"

namespace viewer::testing {
namespace {

// Exercises Search In Items and Clear Search on the four side-panel lists and on a hand-built
// book. The book's tree holds Chapter one, a folder Part with Sub CHAPTER under it, and Other.
// SetUp writes the entries directly and makes the window active. SearchIn focuses a target, queues
// one answer for the input prompt and triggers MenuItem58, and ClearIn focuses a target and
// triggers MenuItem59. Background reads the colour painted under a list row. Marked returns the
// pre-order positions of tree items whose two user roles both hold 2.
class ItemsWin : public BookWindowTest {
protected:
    void SetUp() override {
        BookWindowTest::SetUp();
        FakeFile b;
        // Four links, one per tree node; part is the folder and has no user-data entry.
        b.Add("###INTERNAL\\mainlink", "one.htm\r\npart\r\npart/sub.htm\r\nother.htm\r\n");
        b.Add("###INTERNAL\\imagelist", ImageListEntryBytes(ThreeIcons()));
        b.Add("###INTERNAL\\tree", TreeEntryBytes({{"Chapter one", 1, {}},
                                                   {"Part", 0, {{"Sub CHAPTER", 1, {}}}, false},
                                                   {"Other", 1, {}}}));
        b.Add("###INTERNAL\\title", "Items\r\n");
        b.Add("user-data\\one.htm", Html("One", "<p>one</p>"));
        b.Add("user-data\\part\\sub.htm", Html("Sub", "<p>sub</p>"));
        b.Add("user-data\\other.htm", Html("Other", "<p>other</p>"));
        StartOnBook(b);
        QApplication::setActiveWindow(form.get());
    }
    void SearchIn(QWidget* target, const char* text) {
        target->setFocus();
        // The command picks what to search by the focused widget, so a focus miss would exercise
        // the wrong control.
        ASSERT_EQ(QApplication::focusWidget(), target);
        prompts.inputs = {QString::fromUtf8(text)};
        form->MenuItem58()->trigger();
    }
    void ClearIn(QWidget* target) {
        target->setFocus();
        form->MenuItem59()->trigger();
    }
    QColor Background(QListWidget* list, int row) {
        // Pending paints and layout are flushed so that the grab and the item rectangle agree.
        QCoreApplication::processEvents();
        list->doItemsLayout();
        QImage shot = list->viewport()->grab().toImage();
        QRect r = list->visualItemRect(list->item(row));
        // The sample is one pixel in from the row's corner, inside its filled background.
        return QColor(shot.pixel(r.left() + 1, r.top() + 1));
    }
    std::vector<int> Marked() const {
        std::vector<int> out;
        int k = 0;
        // Pre-order count over all items, collapsed ones included: Chapter one 0, Part 1, Sub
        // CHAPTER 2, Other 3.
        for (QTreeWidgetItemIterator it(form->TreeView1()); *it; ++it, ++k)
            if ((*it)->data(0, Qt::UserRole).toInt() == 2 && (*it)->data(0, Qt::UserRole + 1).toInt() == 2) out.push_back(k);
        return out;
    }
};

TEST_F(ItemsWin, TreeHitsAreMarkedSelectedAndOpened) {
    ASSERT_FALSE(form->TreeItemAt(1)->isExpanded());
    // Matching ignores case, so chapter finds both Chapter one and Sub CHAPTER.
    SearchIn(form->TreeView1(), "chapter");
    // The search's own Clear Search rebuilt the tree first.
    QTreeWidgetItem* part = form->TreeItemAt(1);
    EXPECT_EQ(prompts.Texts("input"), QStringList{"Enter Keyword|"});
    EXPECT_EQ(prompts.shown.front().caption, "Enter keyword to search");
    // Positions 0 and 2 are the two hits; the folder between them is not marked.
    EXPECT_EQ(Marked(), (std::vector<int>{0, 2}));
    EXPECT_TRUE(form->TreeItemAt(0)->isSelected());
    EXPECT_TRUE(form->TreeItemAt(2)->isSelected());
    EXPECT_FALSE(form->TreeItemAt(3)->isSelected());
    // The folder holding a hit is expanded.
    EXPECT_TRUE(part->isExpanded());
    // The current item ends on the last hit.
    EXPECT_EQ(form->TreeView1()->currentItem(), form->TreeItemAt(2));
    // Hits show image 2 of the book's image list.
    EXPECT_EQ(form->TreeItemAt(2)->icon(0).pixmap(16, 16).toImage().pixel(8, 8),
              QImage(form->TreeImages()[2]).pixel(8, 8));

    // Clear Search brings the stored tree back.
    ClearIn(form->TreeView1());
    EXPECT_TRUE(Marked().empty());
    EXPECT_FALSE(form->TreeItemAt(1)->isExpanded());
    EXPECT_EQ(form->TreeItemAt(2)->text(0), "Sub CHAPTER");
    // The image role is back to the node's stored 1.
    EXPECT_EQ(form->TreeItemAt(2)->data(0, Qt::UserRole).toInt(), 1);
}

TEST_F(ItemsWin, EveryNodeSharesTheBooksIconForItsImage) {
    // Image index -> the icons its nodes carry.
    auto icons = [&] {
        // cacheKey identifies a QIcon's shared data, so one key per index means every node with
        // that image carries the same icon.
        std::map<int, std::set<qint64>> keys;
        for (QTreeWidgetItemIterator it(form->TreeView1()); *it; ++it)
            keys[(*it)->data(0, Qt::UserRole).toInt()].insert((*it)->icon(0).cacheKey());
        return keys;
    };
    const std::map<int, std::set<qint64>> opened = icons();
    // Only indexes 0 and 1 occur: Part uses 0 and the pages use 1.
    ASSERT_EQ(opened.size(), 2u);
    for (const auto& [index, keys] : opened) EXPECT_EQ(keys.size(), 1u) << "image " << index;
    EXPECT_NE(opened.at(0), opened.at(1));

    // The marks and the tree that Clear Search rebuilds take the same icons.
    SearchIn(form->TreeView1(), "chapter");
    std::map<int, std::set<qint64>> marked = icons();
    ASSERT_EQ(marked.count(2), 1u);
    EXPECT_EQ(marked.at(2).size(), 1u);
    // The unmarked node keeps the icon it opened with.
    EXPECT_EQ(marked.at(1), opened.at(1));
    ClearIn(form->TreeView1());
    EXPECT_EQ(icons(), opened);

    // The roles read and change as on any tree item, and the view hears of it.
    QTreeWidgetItem* item = form->TreeItemAt(0);
    EXPECT_EQ(item->data(0, Qt::UserRole), QVariant(1));
    EXPECT_EQ(item->data(0, Qt::DisplayRole), QVariant("Chapter one"));
    QSignalSpy changed(form->TreeView1()->model(), &QAbstractItemModel::dataChanged);
    item->setText(0, QStringLiteral("Chapter one"));  // the caption it has: no change, no signal
    item->setIcon(0, form->TreeIcons()[2]);
    item->setData(0, Qt::UserRole + 1, 2);
    item->setData(0, Qt::UserRole + 1, 2);  // no change, no signal
    // Two signals, one for the icon and one for the first change of the second user role;
    // repeating an equal value sends none.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(item->icon(0).cacheKey(), form->TreeIcons()[2].cacheKey());
    EXPECT_EQ(item->data(0, Qt::UserRole + 1).toInt(), 2);
    item->setIcon(0, QIcon());
    EXPECT_TRUE(item->icon(0).isNull());
    // Setting a null icon still stores a value in the decoration role.
    EXPECT_TRUE(item->data(0, Qt::DecorationRole).isValid());
    EXPECT_FALSE(form->TreeItemAt(1)->data(0, Qt::DecorationRole).isNull());

    // A value of another type is kept as it was given, until one of the
    // role's own type replaces it; each is a change the view hears of.
    changed.clear();
    // A string in the image role comes back unchanged rather than converted.
    item->setData(0, Qt::UserRole, QStringLiteral("seven"));
    EXPECT_EQ(item->data(0, Qt::UserRole), QVariant(QStringLiteral("seven")));
    item->setData(0, Qt::UserRole, 1);
    EXPECT_EQ(item->data(0, Qt::UserRole), QVariant(1));
    item->setData(0, Qt::DisplayRole, 42);
    // The display and edit roles read the same value.
    EXPECT_EQ(item->data(0, Qt::EditRole), QVariant(42));
    item->setText(0, QStringLiteral("Chapter one"));
    EXPECT_EQ(item->text(0), "Chapter one");
    // Four changes: the string, the integer, the number 42, and the caption restored over it.
    EXPECT_EQ(changed.count(), 4);
    item->setText(0, QStringLiteral("Renamed"));
    EXPECT_EQ(item->data(0, Qt::EditRole), QVariant(QStringLiteral("Renamed")));
    // Renaming one item leaves the captions of the other items alone.
    EXPECT_EQ(form->TreeItemAt(2)->text(0), "Sub CHAPTER");
    EXPECT_EQ(changed.count(), 5);
    EXPECT_EQ(item->data(1, Qt::DisplayRole), QVariant());
}

TEST_F(ItemsWin, NoMatchAndCancel) {
    SearchIn(form->TreeView1(), "chapter");
    // No answer is queued, so the next input prompt comes back cancelled.
    prompts.Clear();
    // Cancel changes nothing: the marks stay.
    form->TreeView1()->setFocus();
    form->MenuItem58()->trigger();
    EXPECT_EQ(Marked(), (std::vector<int>{0, 2}));
    // No match: the earlier marks are gone, and the user is told.
    SearchIn(form->TreeView1(), "zebra");
    EXPECT_EQ(prompts.Texts("message"), QStringList{"No match found."});
    EXPECT_TRUE(Marked().empty());
}

TEST_F(ItemsWin, ListHighlightingPaintsTheFourColourStates) {
    QListWidget* list = form->ListBox1();
    list->clear();
    list->addItems({"Introduction", "Intro", "Outro"});
    // The palette's base colour is what an unhighlighted row shows.
    const QColor window = list->palette().color(QPalette::Active, QPalette::Base);
    // intro matches Introduction and Intro but not Outro.
    SearchIn(list, "intro");
    EXPECT_TRUE(TForm1Probe::ListHighlight(*form, 1).On);
    EXPECT_EQ(TForm1Probe::ListHighlight(*form, 1).Text, "intro");
    // The first match becomes the current row.
    EXPECT_EQ(list->currentRow(), 0);
    // The current matching row is blue, other matches are yellow, and the rest keep the base
    // colour.
    EXPECT_EQ(Background(list, 0), ColorFromValue(clBlueValue));
    EXPECT_EQ(Background(list, 0), QColor(0, 0, 255));
    EXPECT_EQ(Background(list, 1), QColor(255, 255, 0));
    EXPECT_EQ(Background(list, 2), window);
    list->setCurrentRow(2);
    // A current row that does not match is painted green; matches elsewhere stay yellow.
    EXPECT_EQ(Background(list, 2), QColor(0, 128, 0));
    EXPECT_EQ(Background(list, 0), QColor(255, 255, 0));

    // A second search clears the first.
    SearchIn(list, "out");
    // Outro is the only match and becomes current; the rows matched by intro lose their yellow.
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_EQ(Background(list, 2), QColor(0, 0, 255));
    EXPECT_EQ(Background(list, 0), window);
    EXPECT_EQ(Background(list, 1), window);

    // Clear Search: default painting again.
    ClearIn(list);
    EXPECT_FALSE(TForm1Probe::ListHighlight(*form, 1).On);
    // Only checked as not blue, since row 2 is still current.
    EXPECT_NE(Background(list, 2), QColor(0, 0, 255));
    EXPECT_EQ(Background(list, 0), window);
}

TEST_F(ItemsWin, EachListHasItsOwnHighlightAndClosingTheBookEndsIt) {
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        QListWidget* list = form->ItemList(n);
        list->clear();
        list->addItems({"alpha", "beta"});
        // ET matches beta in either case, so row 1 becomes the current, blue row.
        SearchIn(list, "ET");
        EXPECT_TRUE(TForm1Probe::ListHighlight(*form, n).On);
        EXPECT_EQ(list->currentRow(), 1);
        EXPECT_EQ(Background(list, 1), QColor(0, 0, 255));
    }
    prompts.Clear();
    SearchIn(form->ListBox2(), "gamma");
    EXPECT_EQ(prompts.Texts("message"), QStringList{"No match found."});
    // A miss switches off only the searched list's highlight; list 3 keeps its own.
    EXPECT_FALSE(TForm1Probe::ListHighlight(*form, 2).On);
    EXPECT_TRUE(TForm1Probe::ListHighlight(*form, 3).On);
    // MenuItem5 closes the book and switches every list's highlight off.
    form->MenuItem5()->trigger();
    for (int n = 1; n <= 4; ++n) {
        EXPECT_FALSE(TForm1Probe::ListHighlight(*form, n).On);
        QListWidget* list = form->ItemList(n);
        list->addItems({"alpha", "beta"});
        list->setCurrentRow(1);
        // With the highlight off, a current row gets neither the match blue nor the non-match
        // green.
        EXPECT_NE(Background(list, 1), QColor(0, 0, 255));
        EXPECT_NE(Background(list, 1), QColor(0, 128, 0));
    }
}

TEST_F(ItemsWin, AnotherControlGetsNoSearch) {
    // The keyword is still asked for once, but an edit control gets no search and no message.
    SearchIn(form->LabeledEdit2(), "chapter");
    EXPECT_EQ(prompts.Texts("input").size(), 1);
    EXPECT_TRUE(Marked().empty());
    EXPECT_TRUE(prompts.Texts("message").isEmpty());
}

}  // namespace
}  // namespace viewer::testing
