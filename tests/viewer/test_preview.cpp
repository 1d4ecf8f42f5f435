/*
 * Unit tests of StrToInt and of TPreviewModel, the print preview's model, driven by a fixed A4
 * geometry rather than a printer. Each test builds a model, calls Show with a view size, then
 * steps it through navigation, zoom, radio-button and text-field calls. It checks the derived
 * rectangles, page texts and From/To fields. The last test checks that PreviewGeometryOf takes
 * these numbers from a PrintLayout.
 */
#include <gtest/gtest.h>

#include <QTextDocument>

#include "viewer/core/preview.h"

using namespace viewer;

namespace {

// A4 at 300 dpi with 10 mm margins, four pages.
TPreviewGeometry A4Geometry() {
    // 2480 x 3508 is A4 at 300 dpi, and 10 mm is 118 px. The printable area is therefore 2480 −
    // 2·118 = 2244 wide and 3508 − 2·118 = 3272 high.
    TPreviewGeometry g;
    g.PrinterWidth = 2480;
    g.PrinterHeight = 3508;
    g.PrintWidth = 2244;
    g.PrintHeight = 3272;
    g.PrintOffset = QPoint(118, 118);
    g.PageCount = 4;
    return g;
}

struct Range {
    QString from, to;
};
Range Fields(const TPreviewModel& m) { return {m.FromText(), m.ToText()}; }
bool operator==(const Range& a, const Range& b) { return a.from == b.from && a.to == b.to; }
// gtest calls PrintTo to show a Range as from..to in failure messages.
void PrintTo(const Range& r, std::ostream* os) { *os << r.from.toStdString() << ".." << r.to.toStdString(); }

}  // namespace

TEST(StrToInt, WholeNumbersOnly) {
    struct Case {
        const char* text;
        int value;
    };
    // Accepted: leading blanks, a sign, a $ or 0x hex prefix and the full int range. Rejected:
    // trailing blanks, fractions, exponents, overflow, and a bare sign or prefix.
    const Case good[] = {{"1", 1}, {"  42", 42}, {"-3", -3}, {"+7", 7}, {"$1F", 31}, {"0x10", 16},
                         {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}};
    for (const Case& c : good) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
    for (const char* bad : {"", " ", "x", "12 ", "1.5", "2147483648", "-", "$", "0x", "1e3"}) {
        try {
            StrToInt(bad);
            ADD_FAILURE() << "accepted '" << bad << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), std::string("'") + bad + "' is not a valid integer value");
        }
    }
}

TEST(PreviewModel, ShowFitsTheSheetAtZoom100) {
    TPreviewModel m(A4Geometry());
    m.Show(QSize(558, 494));
    EXPECT_EQ(m.ZoomPercent(), 100);
    EXPECT_EQ(m.ZoomIndex(), 4);
    // The scale is min(558/2480, 494/3508) = 494/3508 ≈ 0.1408, the height fit. The sheet is then
    // 2480·0.1408 ≈ 349 wide and centred at (558 − 349)/2 ≈ 105.
    EXPECT_DOUBLE_EQ(m.DrawScale(), 494.0 / 3508);
    // The height is the tighter fit: the sheet fills the height and is centred across.
    EXPECT_EQ(m.PaperRect(), QRect(105, 0, 349, 494));
    // The paint box is the printable area at that scale: 118·0.1408 ≈ 17, 2244·0.1408 ≈ 316 and
    // 3272·0.1408 ≈ 461.
    EXPECT_EQ(m.PaintBoxRect(), QRect(17, 17, 316, 461));
    EXPECT_EQ(m.PageRect(), QRect(0, 0, 2244, 3272));
    EXPECT_EQ(m.PageText(), "1");
    EXPECT_EQ(m.MaxPageText(), "4");
    EXPECT_EQ(Fields(m), (Range{"1", "1"}));
    // Show sets the scroll-reset flag and the first read clears it.
    EXPECT_TRUE(m.TakeScrollReset());
    EXPECT_FALSE(m.TakeScrollReset());

    TPreviewModel wide(A4Geometry());
    // 300/2480 is below 2000/3508, so the sheet spans the width and is centred vertically:
    // 3508·300/2480 ≈ 424 high, with its top at about 788.
    wide.Show(QSize(300, 2000));  // the width is the tighter fit
    EXPECT_EQ(wide.PaperRect().width(), 300);
    EXPECT_EQ(wide.PaperRect().left(), 0);
    EXPECT_GT(wide.PaperRect().top(), 0);
}

TEST(PreviewModel, ResizeKeepsTheScaleUntilRefresh) {
    TPreviewModel m(A4Geometry());
    m.Show(QSize(558, 494));
    const QRect paper = m.PaperRect();
    // Resize only records the view size; the scale and rectangles change at the next Refresh.
    m.Resize(QSize(1000, 1000));
    EXPECT_EQ(m.PaperRect(), paper);
    EXPECT_DOUBLE_EQ(m.DrawScale(), 494.0 / 3508);
    m.Refresh();
    EXPECT_DOUBLE_EQ(m.DrawScale(), 1000.0 / 3508);
    EXPECT_EQ(m.PaperRect().height(), 1000);
}

TEST(PreviewModel, NavigationMovesTheRangeFields) {
    TPreviewModel m(A4Geometry());
    m.Show(QSize(558, 494));
    m.Prev();
    EXPECT_EQ(m.CurrentPage(), 1);
    m.Next();
    EXPECT_EQ(m.CurrentPage(), 2);
    EXPECT_EQ(m.PageText(), "2");
    // Pages are stacked in one tall document, so page n starts at (n − 1)·PrintHeight.
    EXPECT_EQ(m.PageRect(), QRect(0, 3272, 2244, 3272));
    EXPECT_EQ(Fields(m), (Range{"2", "2"}));
    m.Last();
    EXPECT_EQ(m.CurrentPage(), 4);
    m.Next();
    EXPECT_EQ(m.CurrentPage(), 4);
    EXPECT_EQ(Fields(m), (Range{"4", "4"}));
    m.First();
    EXPECT_EQ(Fields(m), (Range{"1", "1"}));
}

TEST(PreviewModel, TypedPageMovesButLeavesTheRange) {
    TPreviewModel m(A4Geometry());
    m.Show(QSize(558, 494));
    // A typed page moves the view but not the From/To fields; the fields catch up at the next
    // navigation call.
    m.PageEditChanged("3");
    EXPECT_EQ(m.CurrentPage(), 3);
    EXPECT_EQ(m.PageRect().top(), 2 * 3272);
    EXPECT_EQ(Fields(m), (Range{"1", "1"}));
    // Numbers outside 1..PageCount are ignored. Text that is not a number throws EConvertError and
    // also leaves the page unchanged.
    for (const char* ignored : {"0", "9", "-1"}) {
        m.PageEditChanged(ignored);
        EXPECT_EQ(m.CurrentPage(), 3) << ignored;
    }
    EXPECT_THROW(m.PageEditChanged(""), EConvertError);
    EXPECT_EQ(m.CurrentPage(), 3);
    m.PageEditChanged("3");
    m.Next();
    EXPECT_EQ(Fields(m), (Range{"4", "4"}));
}

TEST(PreviewModel, RadioButtonsAndTypedRange) {
    TPreviewModel m(A4Geometry());
    m.Show(QSize(558, 494));
    m.Next();
    // Checking All fills the fields with 1..PageCount and keeps them there through navigation.
    // Going back to the current page sets both fields to page 3.
    m.AllToggled(true);
    m.CurrentPageToggled(false);
    EXPECT_TRUE(m.AllChecked());
    EXPECT_FALSE(m.CurrentPageChecked());
    EXPECT_EQ(Fields(m), (Range{"1", "4"}));
    m.Next();  // "All" keeps the whole range
    EXPECT_EQ(Fields(m), (Range{"1", "4"}));
    m.CurrentPageToggled(true);
    m.AllToggled(false);
    EXPECT_EQ(Fields(m), (Range{"3", "3"}));

    m.SetFromText("3");
    m.SetToText("2");
    // ChosenRange converts the fields as typed, with no clamping or ordering, and throws for text
    // that is not an integer.
    EXPECT_EQ(m.ChosenRange(), (TPrintRange{3, 2}));  // reaches the print dialog as typed
    m.SetFromText("x");
    try {
        m.ChosenRange();
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'x' is not a valid integer value");
    }
    // Refresh rewrites the fields from the current page and drops the bad text.
    m.Refresh();
    EXPECT_EQ(Fields(m), (Range{"3", "3"}));
}

TEST(PreviewModel, ZoomAndPrinterWithoutPageSize) {
    TPreviewModel m(A4Geometry());
    m.Show(QSize(558, 494));
    // At 200% the scale doubles to 988/3508, and 200% sits at index 6 of the zoom choices where
    // 100% was 4. A sheet larger than the view is placed at the origin instead of being centred.
    m.ZoomChanged("200%");
    EXPECT_EQ(m.ZoomPercent(), 200);
    EXPECT_EQ(m.ZoomIndex(), 6);
    EXPECT_DOUBLE_EQ(m.DrawScale(), 2 * 494.0 / 3508);
    EXPECT_EQ(m.PaperRect().topLeft(), QPoint(0, 0));
    EXPECT_EQ(m.PaperRect().height(), 988);

    TPreviewGeometry g = A4Geometry();
    // With no usable printer size the model still gives scale 0.5 and a 250-square sheet centred
    // at x 125 in a 500 x 250 view.
    g.PrinterWidth = 0;
    g.PrinterHeight = -1;
    TPreviewModel none(g);
    none.Show(QSize(500, 250));
    EXPECT_DOUBLE_EQ(none.DrawScale(), 0.5);
    EXPECT_EQ(none.PaperRect(), QRect(125, 0, 250, 250));
}

TEST(PreviewModel, TilesCoverTheClipOfTheCurrentPage) {
    TPreviewModel m(A4Geometry());
    // 1240 x 1754 is half the A4 sheet, so the scale is exactly 0.5 and the paint box is 1122 x
    // 1636.
    m.Show(QSize(1240, 1754));  // scale 0.5
    m.Next();
    ASSERT_DOUBLE_EQ(m.DrawScale(), 0.5);
    auto tiles = m.Tiles(QRect(0, 0, 1122, 1636));  // the whole paint box
    // 2244 x 3272 printer pixels: 3 columns of 800 and 6 rows of 600.
    ASSERT_EQ(tiles.size(), 18u);
    // Tiles run row by row, three to a row, so tile 4 is row 1, column 1. Each source rectangle is
    // one pixel larger than its 800 x 600 step and each target is 401 x 301, so neighbouring tiles
    // overlap.
    EXPECT_EQ(tiles[0].DocRect, QRect(0, 3272, 801, 601));
    EXPECT_EQ(tiles[0].Target, QRect(0, 0, 401, 301));
    EXPECT_EQ(tiles[4].DocRect, QRect(800, 3272 + 600, 801, 601));
    EXPECT_EQ(tiles[4].Target, QRect(400, 300, 401, 301));
    // A clip is divided by the scale and offset by the page top, so (100, 50) becomes (200, 3272 +
    // 100).
    auto part = m.Tiles(QRect(100, 50, 10, 10));
    ASSERT_EQ(part.size(), 1u);
    EXPECT_EQ(part[0].DocRect.topLeft(), QPoint(200, 3272 + 100));
    EXPECT_EQ(part[0].Target.topLeft(), QPoint(100, 50));
}

TEST(PreviewModel, GeometryFromThePrintLayout) {
    QTextDocument doc;
    doc.setPlainText("one page");
    const QPageLayout page(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                           QPageLayout::Millimeter);
    PrintLayout layout(doc, page, 300);
    TPreviewGeometry g = PreviewGeometryOf(layout);
    // The sheet size comes from the full page rectangle and the printable rectangle from the paint
    // rectangle, both at the layout's dpi.
    EXPECT_EQ(QSize(g.PrinterWidth, g.PrinterHeight), page.fullRectPixels(300).size());
    EXPECT_EQ(QRect(g.PrintOffset, QSize(g.PrintWidth, g.PrintHeight)), page.paintRectPixels(300));
    EXPECT_EQ(g.PageCount, 1);
}
