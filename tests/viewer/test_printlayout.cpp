/*
 * Tests of the print layer. ClampPrintRange and PrintedPageOrder turn a page range and copy
 * settings into the order of sheets. PrintLayout paginates a QTextDocument in printer pixels,
 * renders single sheets and prints ranges to a QPdfWriter. The document has four HTML pages, and
 * page n holds an image 60 + n pixels wide in its own colour. Colour counts on a rendered sheet
 * and /Width entries in the PDF therefore show which pages reached the output.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QPageLayout>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>

#include "viewer/core/printlayout.h"

using viewer::ClampPrintRange;
using viewer::PrintLayout;
using viewer::TPrintRange;
using viewer::PrintedPageOrder;
using viewer::TPrintCopies;

namespace {

const QColor kPageColours[] = {QColor(255, 0, 0), QColor(0, 160, 0), QColor(0, 0, 255), QColor(255, 160, 0)};

// Serves its images the way the page view does: through its own callback,
// so they sit only in this document's cache.
class ViewDocument : public QTextDocument {
public:
    int loads = 0;

protected:
    // Only image requests are answered here; all others go to the base class. The digit after
    // "pic" picks the page, and names outside 1..4 get an empty QVariant.
    QVariant loadResource(int type, const QUrl& name) override {
        if (type != QTextDocument::ImageResource) return QTextDocument::loadResource(type, name);
        // pic1.png .. pic4.png: 60+n by 40 pixels in the colour of page n.
        const int n = name.toString().mid(3, 1).toInt();
        if (n < 1 || n > 4) return {};
        // loads counts the images this document actually served.
        ++loads;
        QImage image(60 + n, 40, QImage::Format_RGB32);
        image.fill(kPageColours[n - 1]);
        return image;
    }
};

void FourPages(ViewDocument& doc, const char* bodyAttributes = "") {
    QString html = QString("<html><body %1>").arg(bodyAttributes);
    // page-break-before on paragraphs 2 to 4 puts each paragraph on its own page.
    for (int n = 1; n <= 4; ++n)
        html += QString("<p%1><img src=\"pic%2.png\"> Page %2</p>")
                    .arg(n > 1 ? " style=\"page-break-before: always\"" : "")
                    .arg(n);
    doc.setHtml(html + "</body></html>");
}

QPageLayout A4() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                       QPageLayout::Millimeter);
}

// Images keep their size on paper: 96 of their pixels to the inch.
int ImagePixels(int page, int dpi) { return qRound((60 + page) * dpi / 96.0) * qRound(40 * dpi / 96.0); }

int CountColour(const QImage& image, const QColor& colour, const QRect& area) {
    int n = 0;
    // Both bounds are inclusive, matching QRect's right() and bottom().
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == colour) ++n;
    return n;
}

}  // namespace

TEST(PrintRange, ClampedToTheDocument) {
    // From and to are clamped into 1..pageCount. A reversed range, a range starting past the end,
    // or a document without pages gives nullopt.
    EXPECT_EQ(ClampPrintRange(2, 3, 4), (TPrintRange{2, 3}));
    EXPECT_EQ(ClampPrintRange(0, 9, 4), (TPrintRange{1, 4}));
    EXPECT_EQ(ClampPrintRange(-5, 1, 4), (TPrintRange{1, 1}));
    EXPECT_EQ(ClampPrintRange(3, 2, 4), std::nullopt);
    EXPECT_EQ(ClampPrintRange(5, 9, 4), std::nullopt);
    EXPECT_EQ(ClampPrintRange(1, 1, 0), std::nullopt);
}

TEST(PrintLayout, PaginatesInPrinterPixels) {
    ViewDocument doc;
    FourPages(doc);
    PrintLayout layout(doc, A4(), 100);
    EXPECT_EQ(layout.PageCount(), 4);
    EXPECT_EQ(layout.PaperSize(), A4().fullRectPixels(100).size());
    EXPECT_EQ(layout.PrintOffset(), A4().paintRectPixels(100).topLeft());
    EXPECT_EQ(layout.PrintWidth(), A4().paintRectPixels(100).width());
    // Page n is the band of the document starting at (n − 1)·PrintHeight, so page 3 starts at
    // 2·PrintHeight.
    EXPECT_EQ(layout.PageRect(3), QRect(0, 2 * layout.PrintHeight(), layout.PrintWidth(), layout.PrintHeight()));
}

TEST(PrintLayout, EachSheetShowsItsOwnPageAndImage) {
    ViewDocument doc;
    FourPages(doc);
    PrintLayout layout(doc, A4(), 100);
    const QRect area(layout.PrintOffset(), QSize(layout.PrintWidth(), layout.PrintHeight()));
    for (int page = 1; page <= 4; ++page) {
        QImage sheet = layout.RenderSheet(page);
        for (int other = 1; other <= 4; ++other) {
            // Only the printable area is counted. Each page's colour must cover exactly its
            // image's pixel count on its own sheet and appear on no other sheet.
            const int pixels = CountColour(sheet, kPageColours[other - 1], area);
            if (other == page)
                EXPECT_EQ(pixels, ImagePixels(page, 100)) << "page " << page;
            else
                EXPECT_EQ(pixels, 0) << "page " << page << " shows the image of page " << other;
        }
        // Nothing is painted on the margins.
        EXPECT_EQ(CountColour(sheet, Qt::white, QRect(0, 0, sheet.width(), area.top())), sheet.width() * area.top());
    }
}

TEST(PrintLayout, PagesTwoToThreeToPdf) {
    ViewDocument doc;
    FourPages(doc);
    QTemporaryDir dir;
    const QString path = dir.filePath("out.pdf");
    {
        QPdfWriter pdf(path);
        pdf.setResolution(150);
        pdf.setPageLayout(A4());
        PrintLayout layout(doc, pdf.pageLayout(), pdf.resolution());
        ASSERT_EQ(layout.PageCount(), 4);
        // Print returns the number of sheets sent to the device.
        EXPECT_EQ(layout.Print(pdf, 2, 3), 2);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString bytes = QString::fromLatin1(file.readAll());
    // Counts page objects, "/Type /Page" followed by anything but "s", so the /Pages tree node is
    // left out.
    EXPECT_EQ(bytes.count(QRegularExpression("/Type\\s*/Page[^s]")), 2);
    // The images of pages 2 and 3 are in the file, those of pages 1 and 4 not.
    EXPECT_EQ(bytes.count(QRegularExpression("/Subtype\\s*/Image")), 2);
    for (int n = 1; n <= 4; ++n) {
        const bool expected = n == 2 || n == 3;
        // Image widths 62 and 63 must appear and 61 and 64 must not, which shows which pages were
        // embedded.
        EXPECT_EQ(bytes.contains(QRegularExpression(QString("/Width\\s+%1\\s").arg(60 + n))), expected) << n;
    }
}

TEST(PrintLayout, CopiesRepeatTheRangeOrEachPage) {
    struct Case {
        TPrintRange range;
        TPrintCopies copies;
        std::vector<int> order;
    };
    // Collated copies repeat the whole range, and uncollated copies repeat each page in place. A
    // count of 0 prints once, and a reversed range prints nothing.
    const Case cases[] = {
        {{2, 3}, {1, true}, {2, 3}},
        {{2, 3}, {2, true}, {2, 3, 2, 3}},
        {{2, 3}, {2, false}, {2, 2, 3, 3}},
        {{4, 4}, {3, false}, {4, 4, 4}},
        {{1, 2}, {0, true}, {1, 2}},
        {{3, 2}, {2, true}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrintedPageOrder(c.range, c.copies), c.order)
            << c.range.From << ".." << c.range.To << " x" << c.copies.Count << (c.copies.Collate ? " collated" : "");

    // Every copy reaches the device, each on its own sheet.
    ViewDocument doc;
    FourPages(doc);
    QTemporaryDir dir;
    const QString path = dir.filePath("copies.pdf");
    {
        QPdfWriter pdf(path);
        pdf.setPageLayout(A4());
        PrintLayout layout(doc, pdf.pageLayout(), pdf.resolution());
        // Three collated copies of pages 2..3 make six sheets.
        EXPECT_EQ(layout.Print(pdf, 2, 3, {3, true}), 6);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(file.readAll()).count(QRegularExpression("/Type\\s*/Page[^s]")), 6);
}

TEST(PrintLayout, NothingPrintedForAnEmptyRange) {
    ViewDocument doc;
    FourPages(doc);
    QTemporaryDir dir;
    QPdfWriter pdf(dir.filePath("none.pdf"));
    PrintLayout layout(doc, pdf.pageLayout(), 72);
    // A reversed range prints nothing and never creates the file. A writer aimed at a folder fails
    // with -1.
    EXPECT_EQ(layout.Print(pdf, 3, 2), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("none.pdf")));
    QPdfWriter folder(dir.path());
    EXPECT_EQ(layout.Print(folder, 1, 4), -1);
}

TEST(PrintLayout, BackgroundOnPaper) {
    ViewDocument doc;
    // The body's bgcolor is magenta, and neither layout may paint it.
    FourPages(doc, "bgcolor=\"#ff00ff\"");
    const QColor magenta(255, 0, 255), teal(0, 128, 128);
    {
        PrintLayout plain(doc, A4(), 60);
        QImage sheet = plain.RenderSheet(2);
        // A point near the right edge of the printable area, away from the text and the image.
        const QPoint inside = plain.PrintOffset() + QPoint(plain.PrintWidth() - 5, plain.PrintHeight() / 2);
        EXPECT_EQ(sheet.pixelColor(inside), QColor(Qt::white));
        EXPECT_EQ(CountColour(sheet, magenta, sheet.rect()), 0);
    }
    {
        // The fourth constructor argument colours only the printable area. The margins stay white,
        // and the page image is still drawn over the colour.
        PrintLayout coloured(doc, A4(), 60, teal);
        QImage sheet = coloured.RenderSheet(2);
        const QPoint inside = coloured.PrintOffset() + QPoint(coloured.PrintWidth() - 5, coloured.PrintHeight() / 2);
        EXPECT_EQ(sheet.pixelColor(inside), teal);
        EXPECT_EQ(sheet.pixelColor(2, 2), QColor(Qt::white));  // the margin is paper
        EXPECT_EQ(CountColour(sheet, magenta, sheet.rect()), 0);
        EXPECT_EQ(CountColour(sheet, kPageColours[1], sheet.rect()), ImagePixels(2, 60));
    }
}
