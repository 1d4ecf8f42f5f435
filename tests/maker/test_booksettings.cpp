// The book's settings value: the homepage choice and what Clear All and a
// tree from another folder keep.
#include <gtest/gtest.h>

#include "maker/core/booksettings.h"
#include "maker/core/icons.h"

namespace maker {
namespace {

// Pick appends a link even when it was already picked, and chooses it, so three picks leave index
// 2 chosen. Choose takes any index in range; -1 or an index outside 0 to size − 1, such as 3 or
// −2, leaves nothing chosen and Link null. Choose never changes the picked list.
TEST(HomepageChoice, PicksStayInOrderAndOneOrNoneIsChosen) {
    THomepageChoice choice;
    EXPECT_EQ(choice.Link(), nullptr);
    EXPECT_EQ(choice.Chosen(), -1);
    choice.Pick("a.htm");
    choice.Pick("b\\c.htm");
    choice.Pick("a.htm");  // twice, as picked
    EXPECT_EQ(choice.Picked(), (QStringList{"a.htm", "b\\c.htm", "a.htm"}));
    ASSERT_NE(choice.Link(), nullptr);
    EXPECT_EQ(choice.Chosen(), 2);

    const struct {
        int choose;
        int chosen;
        const char* link;
    } cases[] = {{1, 1, "b\\c.htm"}, {0, 0, "a.htm"}, {-1, -1, nullptr}, {3, -1, nullptr}, {-2, -1, nullptr}};
    for (const auto& c : cases) {
        choice.Choose(c.choose);
        EXPECT_EQ(choice.Chosen(), c.chosen) << c.choose;
        if (c.link) {
            ASSERT_NE(choice.Link(), nullptr) << c.choose;
            EXPECT_EQ(*choice.Link(), c.link) << c.choose;
        } else {
            EXPECT_EQ(choice.Link(), nullptr) << c.choose;
        }
    }
    EXPECT_EQ(choice.Picked().size(), 3);
    choice.Choose(1);
    // Clear empties the picked links as well as the choice.
    choice.Clear();
    EXPECT_TRUE(choice.Picked().isEmpty());
    EXPECT_EQ(choice.Link(), nullptr);
}

// A settings value with every field set and the icon images already made.
TBookSettings Filled() {
    TBookSettings s;
    s.Title = "Title";
    s.Homepage.Pick("index.htm");
    s.IndexOn = true;
    s.IndexKeywords = {"k"};
    s.IndexLinks = {"index.htm"};
    s.AboutText = {"about"};
    s.Icons = TBookIcons::BuiltIn();
    s.Icons.Set();
    return s;
}

TEST(BookSettings, ClearKeepsOnlyTheIconsAndDroppingTheFolderKeepsTitleAndAbout) {
    TBookSettings cleared = Filled();
    cleared.Clear();
    EXPECT_TRUE(cleared.Title.isEmpty());
    EXPECT_TRUE(cleared.Homepage.Picked().isEmpty());
    EXPECT_EQ(cleared.Homepage.Link(), nullptr);
    EXPECT_FALSE(cleared.IndexOn);
    EXPECT_TRUE(cleared.IndexKeywords.isEmpty());
    EXPECT_TRUE(cleared.IndexLinks.isEmpty());
    EXPECT_TRUE(cleared.AboutText.isEmpty());
    // The icons come through Clear unchanged, with the same images as a freshly filled value.
    EXPECT_EQ(cleared.Icons.TreeImages, Filled().Icons.TreeImages);
    EXPECT_FALSE(cleared.Icons.FolderPicture.isNull());

    TBookSettings dropped = Filled();
    dropped.DropFolderLinks();
    EXPECT_EQ(dropped.Title, "Title");
    EXPECT_EQ(dropped.AboutText, QStringList{"about"});
    EXPECT_TRUE(dropped.Homepage.Picked().isEmpty());
    EXPECT_FALSE(dropped.IndexOn);
    EXPECT_TRUE(dropped.IndexKeywords.isEmpty());
    EXPECT_EQ(dropped.Icons.TreeImages.size(), 3u);
}

// Set makes three images in this order: folder, page and reload marker, each picture fitted by
// FitIcon. TreeImageData is empty until Set runs.
TEST(BookIcons, SetMakesFolderPageAndMarkerImages) {
    TBookIcons icons;  // no pictures: the images are fully transparent
    EXPECT_TRUE(icons.TreeImageData().empty());
    icons.Set();
    ASSERT_EQ(icons.TreeImages.size(), 3u);
    EXPECT_EQ(icons.TreeImageData()[0], plat::TImage16{});
    icons = TBookIcons::BuiltIn();
    icons.Set();
    ASSERT_EQ(icons.TreeImages.size(), 3u);
    EXPECT_EQ(icons.TreeImages[0], FitIcon(BuiltInFolderPicture()));
    EXPECT_EQ(icons.TreeImages[1], FitIcon(BuiltInPagePicture()));
    EXPECT_EQ(icons.TreeImages[2], FitIcon(BuiltInReloadGlyph()));
    EXPECT_EQ(icons.TreeImageData()[2], ToImage16(FitIcon(BuiltInReloadGlyph())));
}

}  // namespace
}  // namespace maker
