/*
 * Tests for colour value conversion, case-folded caption matching, tree and list caption search,
 * and the painting of a list item in its four states. The colour value packs red in the low byte
 * and blue in the high byte. A list search returns the first matching row and keeps a highlight
 * that the next search replaces or clears. Each paint case draws into a magenta image, so any
 * pixel left magenta was not painted.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "viewer/core/colors.h"
#include "viewer/core/itemsearch.h"

using namespace viewer;

TEST(Colors, BlueHighValuesConvert) {
    EXPECT_EQ(ColorFromValue(clYellowValue), QColor(255, 255, 0));
    EXPECT_EQ(ColorFromValue(clBlueValue), QColor(0, 0, 255));
    EXPECT_EQ(ColorFromValue(clGreenValue), QColor(0, 128, 0));
    // Red comes from the low byte and blue from the high byte: 0x123456 gives red 0x56, green 0x34
    // and blue 0x12.
    EXPECT_EQ(ColorFromValue(0x123456), QColor(0x56, 0x34, 0x12));
    EXPECT_EQ(ColorToValue(QColor(0x56, 0x34, 0x12)), 0x123456u);
    // A round trip through both conversions must give back the value it started from.
    EXPECT_EQ(ColorToValue(ColorFromValue(14408670)), 14408670u);
}

TEST(ItemSearch, MatchingFoldsAsciiOnly) {
    EXPECT_TRUE(ItemCaptionMatches("Introduction", "intro"));
    EXPECT_TRUE(ItemCaptionMatches("CHAPTER one", "chapter"));
    EXPECT_FALSE(ItemCaptionMatches("Outro", "intro"));
    // An empty search text matches nothing, even though every caption contains it.
    EXPECT_FALSE(ItemCaptionMatches("anything", ""));
    // Only ASCII letters are folded, so captions that differ only in the case of non-ASCII
    // characters do not match.
    EXPECT_FALSE(ItemCaptionMatches(QString::fromUtf8("\xc3\x89t\xc3\xa9"), QString::fromUtf8("\xc3\xa9t\xc3\xa9")));
    // This pair differs only in the case of the ASCII letter t, so it matches.
    EXPECT_TRUE(ItemCaptionMatches(QString::fromUtf8("\xc3\x89t\xc3\xa9"), QString::fromUtf8("\xc3\x89T\xc3\xa9")));
}

TEST(ItemSearch, TreeHitsInAbsoluteOrder) {
    // Hits are indexes into the flat caption list, in list order; "chapters" at 4 also matches
    // because matching looks for the text anywhere in the caption.
    auto out = SearchTreeCaptions({"Book", "Chapter 1", "sub", "CHAPTER 2", "chapters", "end"}, "chapter");
    EXPECT_EQ(out.Hits, (std::vector<int>{1, 3, 4}));
    EXPECT_TRUE(out.Message.isEmpty());
    out = SearchTreeCaptions({"Book"}, "chapter");
    EXPECT_TRUE(out.Hits.empty());
    EXPECT_EQ(out.Message, "No match found.");
    // An empty search text over captions that exist still reports the failure.
    out = SearchTreeCaptions({"Book"}, "");
    EXPECT_EQ(out.Message, "No match found.");
    // With no captions at all there is nothing to search, so no message is given.
    out = SearchTreeCaptions({}, "chapter");
    EXPECT_TRUE(out.Message.isEmpty());
}

TEST(ItemSearch, ListSearchClearsThenHighlights) {
    TListSearch s;
    const QStringList index = {"Introduction", "Intro", "Outro"};
    // "Introduction" at row 0 wins over the exact "Intro" at row 1: the first matching row is
    // returned.
    auto out = s.Search(index, "intro");
    EXPECT_EQ(out.Hit, 0);
    EXPECT_TRUE(s.Highlight().On);
    // The highlight keeps the text as it was searched, not the caption it matched.
    EXPECT_EQ(s.Highlight().Text, "intro");

    out = s.Search(index, "out");
    EXPECT_EQ(out.Hit, 2);
    EXPECT_EQ(s.Highlight().Text, "out");

    out = s.Search(index, "zzz");
    EXPECT_EQ(out.Hit, -1);
    EXPECT_EQ(out.Message, "No match found.");
    // A failed search turns off the highlight of the earlier successful one.
    EXPECT_FALSE(s.Highlight().On);

    // Sets a highlight, with "MARK" matching "mark" across case, so the next line has one to
    // clear.
    s.Search({"mark"}, "MARK");
    out = s.Search({}, "mark");  // an empty list: earlier highlight cleared, no message
    EXPECT_EQ(out.Hit, -1);
    EXPECT_TRUE(out.Message.isEmpty());
    EXPECT_FALSE(s.Highlight().On);

    s.Search({"a"}, "a");
    EXPECT_TRUE(s.Highlight().On);
    s.Clear();
    EXPECT_FALSE(s.Highlight().On);
}

TEST(ItemSearch, PaintedColoursOfTheFourStates) {
    QPalette palette;
    palette.setColor(QPalette::Base, QColor(250, 250, 250));
    palette.setColor(QPalette::Text, QColor(10, 10, 10));
    struct Case {
        const char* caption;
        bool selected;
        QColor background;
        QColor text;
    };
    // Selected and matching gives blue with base-coloured text; matching alone gives yellow with
    // the normal text colour; neither gives the base colour; selected alone gives green.
    const Case cases[] = {
        {"Introduction", true, QColor(0, 0, 255), QColor(250, 250, 250)},
        {"Intro", false, QColor(255, 255, 0), QColor(10, 10, 10)},
        {"Outro", false, QColor(250, 250, 250), QColor(10, 10, 10)},
        {"Outro", true, QColor(0, 128, 0), QColor(250, 250, 250)},
    };
    for (const Case& c : cases) {
        QImage image(120, 20, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        {
            QPainter painter(&image);
            QFont font("DejaVu Sans");
            font.setPixelSize(12);
            font.setStyleStrategy(QFont::NoAntialias);
            painter.setFont(font);
            // The rectangle covers x from 10 to 109 and y from 2 to 17.
            PaintListItem(painter, QRect(10, 2, 100, 16), c.caption, c.selected, "intro", palette);
        }
        // Outside the rectangle nothing is painted; inside its corner is the
        // background, and the caption's pixels take the text colour.
        EXPECT_EQ(image.pixelColor(5, 10), QColor(Qt::magenta)) << c.caption;
        // x 5 and x 115 lie just outside the rectangle on its left and right.
        EXPECT_EQ(image.pixelColor(115, 10), QColor(Qt::magenta)) << c.caption;
        EXPECT_EQ(image.pixelColor(10, 2), c.background) << c.caption;
        // (10, 2) and (109, 17) are its top-left and bottom-right pixels.
        EXPECT_EQ(image.pixelColor(109, 17), c.background) << c.caption;
        EXPECT_EQ(image.pixelColor(11, 10), c.background) << c.caption;  // the 2-pixel indent
        int textPixels = 0;
        // Antialiasing is off, so glyph pixels carry exactly the text colour and can be counted by
        // equality.
        for (int y = 2; y < 18; ++y)
            for (int x = 10; x < 110; ++x)
                if (image.pixelColor(x, y) == c.text) ++textPixels;
        EXPECT_GT(textPixels, 10) << c.caption;
    }
}
