/*
 * Unit tests of TPageHistory, which keeps one list of visited pages newest first plus the Back and
 * Forward states, working on a TTabHistory passed in with its own entries, NavIndex, LastIndex and
 * Navigating flag. MakeHistory records a page; Back and Forward return the link to load and move
 * NavIndex; UpdateBackForwardBtn recomputes the buttons for a tab; ResetTab empties a tab and
 * Clear empties the list. The buttons follow whichever tab was used last, so every call names its
 * tab. Step tables replay actions and check all five results after each one.
 */
#include <gtest/gtest.h>

#include "viewer/core/history.h"

using viewer::TPageHistory;
using viewer::TTabHistory;

namespace {

// One replayed action and the state expected after it; lists are compared joined by commas, so A,B
// means two entries.
struct Step {
    const char* action;    // "open X", "back", "forward"
    const char* loaded;    // what Back/Forward hand to the loader ("" none)
    const char* tab;       // tab history after the step, joined by ","
    const char* list;      // History list after the step, joined by ","
    bool back;
    bool forward;
};

// Open steps leave loaded empty, since MakeHistory hands nothing to the loader; only Back and
// Forward fill it.
void RunSteps(TPageHistory& h, TTabHistory& tab, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        SCOPED_TRACE(s.action);
        QString action = QString::fromUtf8(s.action);
        QString loaded;
        if (action.startsWith("open ")) h.MakeHistory(tab, action.mid(5));
        else if (action == "back") loaded = h.Back(tab);
        else if (action == "forward") loaded = h.Forward(tab);
        else FAIL() << "bad step";
        EXPECT_EQ(loaded, QString::fromUtf8(s.loaded));
        EXPECT_EQ(tab.History.join(','), QString::fromUtf8(s.tab));
        EXPECT_EQ(h.Items().join(','), QString::fromUtf8(s.list));
        EXPECT_EQ(h.BackEnabled(), s.back);
        EXPECT_EQ(h.ForwardEnabled(), s.forward);
    }
}

}  // namespace

// Back twice from C leaves NavIndex at A; opening D then inserts it after A, giving A,D,B,C
// instead of dropping B and C, and Forward walks D, B, C until it returns nothing at the end.
TEST(History, BackTwiceThenNewPageInsertsAfterPosition) {
    TPageHistory h;
    TTabHistory tab;
    EXPECT_FALSE(h.BackEnabled());
    EXPECT_FALSE(h.ForwardEnabled());
    RunSteps(h, tab,
        {
            {"open A", "", "A", "A", false, false},
            {"open B", "", "A,B", "B,A", true, false},
            {"open C", "", "A,B,C", "C,B,A", true, false},
            {"back", "B", "A,B,C", "C,B,A", true, true},
            {"back", "A", "A,B,C", "C,B,A", false, true},
            {"open D", "", "A,D,B,C", "D,C,B,A", true, false},
            {"back", "A", "A,D,B,C", "D,C,B,A", false, true},
            {"forward", "D", "A,D,B,C", "D,C,B,A", true, true},
            {"forward", "B", "A,D,B,C", "D,C,B,A", true, true},
            {"forward", "C", "A,D,B,C", "D,C,B,A", true, false},
            {"forward", "", "A,D,B,C", "D,C,B,A", true, false},
        });
    // NavIndex ends on C, the last entry, and Navigating stays set after the walk.
    EXPECT_EQ(tab.NavIndex, 3);
    EXPECT_TRUE(tab.Navigating);
}

// Opening A again appends to the tab but the list keeps B first.
TEST(History, RevisitKeepsListPlaceButAppendsToTab) {
    TPageHistory h;
    TTabHistory tab;
    RunSteps(h, tab,
        {
            {"open A", "", "A", "A", false, false},
            {"open B", "", "A,B", "B,A", true, false},
            {"open A", "", "A,B,A", "B,A", true, false},
            // Letter case: one History item, two tab entries.
            {"open b", "", "A,B,A,b", "B,A", true, false},
        });
}

// With no entry before the current one, Back returns nothing and leaves Navigating false.
TEST(History, BackAtTheStartOnlyDisables) {
    TPageHistory h;
    TTabHistory tab;
    EXPECT_EQ(h.Back(tab), QString());
    EXPECT_FALSE(tab.Navigating);
    h.MakeHistory(tab, "A");
    EXPECT_EQ(h.Back(tab), QString());
    EXPECT_FALSE(h.BackEnabled());
    EXPECT_FALSE(tab.Navigating);
    EXPECT_EQ(h.Forward(tab), QString());
    EXPECT_FALSE(h.ForwardEnabled());
}

// The list shows forward slashes while the tab keeps the path as given; ItemLink maps row 0 back
// to backslashes and returns empty past the end.
TEST(History, SeparatorsPerList) {
    TPageHistory h;
    TTabHistory tab;
    h.MakeHistory(tab, "guide\\sub\\page.htm");
    EXPECT_EQ(h.Items(), QStringList{"guide/sub/page.htm"});
    EXPECT_EQ(tab.History, QStringList{"guide\\sub\\page.htm"});
    EXPECT_EQ(h.ItemLink(0), "guide\\sub\\page.htm");
    EXPECT_EQ(h.ItemLink(1), QString());
}

// first stands at B with entries both ways, but recording X in second recomputes the buttons for
// second alone.
TEST(History, TabChangeTakesOverPosition) {
    TPageHistory h;
    TTabHistory first, second, empty;
    for (const char* p : {"A", "B", "C"}) h.MakeHistory(first, p);
    h.Back(first);  // first at B
    h.MakeHistory(second, "X");
    EXPECT_TRUE(h.BackEnabled() == false && h.ForwardEnabled() == false);

    // Switching to first brings its state back and returns its current entry B.
    const QString current = h.UpdateBackForwardBtn(first);
    EXPECT_TRUE(h.BackEnabled());
    EXPECT_TRUE(h.ForwardEnabled());
    EXPECT_EQ(current, "B");

    // An empty tab keeps the buttons; an enabled Back there only disables.
    h.UpdateBackForwardBtn(empty);
    EXPECT_TRUE(h.BackEnabled());
    EXPECT_TRUE(h.ForwardEnabled());
    EXPECT_EQ(h.Back(empty), QString());
    EXPECT_FALSE(h.BackEnabled());
    EXPECT_EQ(h.Forward(empty), QString());
    EXPECT_FALSE(h.ForwardEnabled());
    EXPECT_TRUE(empty.History.isEmpty());
}

// ResetTab empties the tab and zeroes its indices but only disables the buttons, keeping the list.
TEST(History, ResetTabAndClear) {
    TPageHistory h;
    TTabHistory tab;
    h.MakeHistory(tab, "A");
    h.MakeHistory(tab, "B");
    h.Back(tab);
    h.ResetTab(tab);
    EXPECT_TRUE(tab.History.isEmpty());
    EXPECT_FALSE(tab.Navigating);
    EXPECT_EQ(tab.NavIndex, 0);
    EXPECT_EQ(tab.LastIndex, 0);
    EXPECT_FALSE(h.BackEnabled());
    EXPECT_FALSE(h.ForwardEnabled());
    EXPECT_EQ(h.Items(), (QStringList{"B", "A"}));  // the History list keeps its items
    // After a reset, recording appends again.
    h.MakeHistory(tab, "C");
    h.MakeHistory(tab, "D");
    EXPECT_EQ(tab.History, (QStringList{"C", "D"}));
    h.Clear();
    EXPECT_TRUE(h.Items().isEmpty());
}
