// The preview window and the print command.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include "viewer/ui/printjob.h"
#include "viewer/ui/printpreview.h"

using namespace viewer;

namespace {

// Four text-only pages, with page-break-before on paragraphs 2 to 4.
void FourPageDocument(QTextDocument& doc) {
    QString html = "<html><body>";
    for (int n = 1; n <= 4; ++n)
        html += QString("<p%1>Page %2</p>").arg(n > 1 ? " style=\"page-break-before: always\"" : "").arg(n);
    doc.setHtml(html + "</body></html>");
}

QPageLayout A4() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                       QPageLayout::Millimeter);
}

template <class W>
W* Find(QWidget& window, const char* name) {
    // EXPECT is used rather than ASSERT because the helper returns a value; callers get nullptr
    // after the failure is recorded.
    W* w = window.findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Shows the window without a modal loop, runs the script, and answers its result.
TShowPreview Script(std::function<void(THtmlPreview&)> steps) {
    // The returned function runs the preview without a modal loop. A window still visible after
    // the script counts as Rejected; otherwise the result set when the window closed is returned.
    return [steps](THtmlPreview& window) {
        window.show();
        steps(window);
        const int result = window.isVisible() ? QDialog::Rejected : window.result();
        window.hide();
        return result;
    };
}

int PdfPages(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    // Returns -1 when the file cannot be opened, so a missing file is told apart from a PDF
    // without pages.
    return QString::fromLatin1(file.readAll()).count(QRegularExpression("/Type\\s*/Page[^s]"));
}

}  // namespace

TEST(HtmlPreview, AllThenPrintGivesTheWholeRange) {
    QTextDocument doc;
    FourPageDocument(doc);
    // RadioButton2 selects All, which sets TPage to the page count; Print then leaves 1..4 in
    // PreviewFromPage and PreviewToPage.
    RunPrintPreview(&doc, A4(), 100, std::nullopt, Script([](THtmlPreview& w) {
                        EXPECT_EQ(Find<QLabel>(w, "lblMaxPage")->text(), "4");
                        EXPECT_EQ(Find<QLineEdit>(w, "FPage")->text(), "1");
                        QTest::mouseClick(Find<QRadioButton>(w, "RadioButton2"), Qt::LeftButton);
                        EXPECT_EQ(Find<QLineEdit>(w, "TPage")->text(), "4");
                        QTest::mouseClick(Find<QPushButton>(w, "btnPrint"), Qt::LeftButton);
                    }));
    EXPECT_EQ(PreviewFromPage, 1);
    EXPECT_EQ(PreviewToPage, 4);
}

TEST(HtmlPreview, NavigationAndTypedRange) {
    QTextDocument doc;
    FourPageDocument(doc);
    RunPrintPreview(&doc, A4(), 100, std::nullopt, Script([](THtmlPreview& w) {
                        QTest::mouseClick(Find<QPushButton>(w, "btnNext"), Qt::LeftButton);
                        QTest::mouseClick(Find<QPushButton>(w, "btnNext"), Qt::LeftButton);
                        // Two Next clicks move both the page edit and the From field to 3.
                        EXPECT_EQ(Find<QLineEdit>(w, "edtPage")->text(), "3");
                        EXPECT_EQ(Find<QLineEdit>(w, "FPage")->text(), "3");
                        auto* page = Find<QLineEdit>(w, "edtPage");
                        page->selectAll();
                        // Typing in the page edit moves the model at once but leaves FPage at 3.
                        QTest::keyClicks(page, "1");
                        EXPECT_EQ(w.Model().CurrentPage(), 1);
                        EXPECT_EQ(Find<QLineEdit>(w, "FPage")->text(), "3");
                        auto* to = Find<QLineEdit>(w, "TPage");
                        to->selectAll();
                        QTest::keyClicks(to, "2");
                        // Return accepts the window as Print does, and the range is stored as
                        // typed, 3..2, without reordering.
                        QTest::keyClick(&w, Qt::Key_Return);
                    }));
    EXPECT_EQ(PreviewFromPage, 3);
    EXPECT_EQ(PreviewToPage, 2);
}

TEST(HtmlPreview, CloseEscapeAndBadFieldsGiveNoRange) {
    QTextDocument doc;
    FourPageDocument(doc);
    // The globals are set to 7 first, so the -1 written on Close can be seen.
    PreviewFromPage = PreviewToPage = 7;
    RunPrintPreview(&doc, A4(), 100, std::nullopt, Script([](THtmlPreview& w) {
                        QTest::mouseClick(Find<QPushButton>(w, "btnClose"), Qt::LeftButton);
                    }));
    EXPECT_EQ(PreviewFromPage, -1);
    EXPECT_EQ(PreviewToPage, -1);

    PreviewFromPage = PreviewToPage = 7;
    RunPrintPreview(&doc, A4(), 100, std::nullopt,
                    Script([](THtmlPreview& w) { QTest::keyClick(&w, Qt::Key_Escape); }));
    EXPECT_EQ(PreviewFromPage, -1);

    QStringList errors;
    auto bad = Script([](THtmlPreview& w) {
        auto* from = Find<QLineEdit>(w, "FPage");
        from->selectAll();
        QTest::keyClicks(from, "x");
        QTest::mouseClick(Find<QPushButton>(w, "btnPrint"), Qt::LeftButton);
    });
    try {
        // The conversion error leaves RunPrintPreview as an exception, and no range is stored.
        RunPrintPreview(&doc, A4(), 100, std::nullopt, bad);
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'x' is not a valid integer value");
    }
    EXPECT_EQ(PreviewFromPage, -1);

    bool shown = false;
    // With a null document the window is never shown and the range is reset to -1.
    RunPrintPreview(nullptr, A4(), 100, std::nullopt, [&](THtmlPreview&) {
        shown = true;
        return int(QDialog::Accepted);
    });
    EXPECT_FALSE(shown);
    EXPECT_EQ(PreviewFromPage, -1);
}

TEST(HtmlPreview, EmptiedPageEditReportsAndKeepsThePage) {
    QTextDocument doc;
    FourPageDocument(doc);
    QStringList errors;
    // The last argument receives conversion errors from the page edit instead of their being
    // thrown. The cleared edit reports the empty text, and the page stays at 4.
    RunPrintPreview(
        &doc, A4(), 100, std::nullopt, Script([](THtmlPreview& w) {
            QTest::mouseClick(Find<QPushButton>(w, "btnLast"), Qt::LeftButton);
            Find<QLineEdit>(w, "edtPage")->clear();
            EXPECT_EQ(w.Model().CurrentPage(), 4);
        }),
        [&](const QString& e) { errors << e; });
    EXPECT_EQ(errors, QStringList{"'' is not a valid integer value"});
}

TEST(HtmlPreview, PaintsThePageIntoThePaintBox) {
    QTextDocument doc;
    doc.setHtml("<p style=\"font-size:40pt\">XXXXXXXX</p>");
    // The preview is built directly from a PrintLayout and shown without a modal loop, so its
    // paint box can be grabbed.
    PrintLayout layout(doc, A4(), 100);
    THtmlPreview w(layout);
    w.show();
    QWidget* box = Find<QWidget>(w, "PaintBox1");
    ASSERT_GT(box->width(), 10);
    QImage shot = box->grab().toImage();
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) < 100) ++dark;
    // The large X's leave dark pixels, while the bottom-right corner of the box stays white.
    EXPECT_GT(dark, 20);
    EXPECT_EQ(QColor(shot.pixel(shot.width() - 2, shot.height() - 2)), QColor(Qt::white));
}

TEST(PrintJob, PdfWhenNoPrinterIsInstalled) {
    QPrinter printer;
    UsePdfWhenNoPrinter(printer);
    // UsePdfWhenNoPrinter switches to PDF output only when the system lists no printers.
    if (QPrinterInfo::availablePrinterNames().isEmpty())
        EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    else
        EXPECT_EQ(printer.outputFormat(), QPrinter::NativeFormat);
}

TEST(PrintJob, UnwritablePdfIsAnError) {
    QTextDocument doc;
    FourPageDocument(doc);
    QTemporaryDir dir;
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.path());  // a folder cannot be written as a file
    try {
        // The callback receives the print dialog, and its return value decides whether printing
        // goes ahead.
        DoPrint(printer, &doc, 1, 4, std::nullopt, [](QPrintDialog&) { return true; });
        ADD_FAILURE() << "no error";
    } catch (const plat::EFCreateError& e) {
        // The failure comes out as EFCreateError naming the path, and nothing is left in the
        // folder.
        EXPECT_EQ(e.Message(), "Unable to create file \"" + dir.path().toStdString() + "\"");
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});
}

TEST(PrintJob, PdfReplacesTheOldFileOnlyWhenComplete) {
    QTextDocument doc;
    FourPageDocument(doc);
    QTemporaryDir dir;
    const QString path = dir.filePath("out.pdf");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // The old three-byte file is replaced by a four-page PDF. The printer's output name ends as
    // the given path, and no other file remains in the folder.
    EXPECT_EQ(DoPrint(printer, &doc, 1, 4, std::nullopt,
                      [&](QPrintDialog&) {
                          printer.setPrintRange(QPrinter::AllPages);
                          return true;
                      }),
              4);
    EXPECT_EQ(PdfPages(path), 4);
    EXPECT_EQ(printer.outputFileName(), path);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"out.pdf"});
}

TEST(PrintJob, DialogRangeAllAndCancel) {
    QTextDocument doc;
    FourPageDocument(doc);
    QTemporaryDir dir;
    struct Case {
        QPrinter::PrintRange range;
        int from, to;
        bool confirm;
        int sheets;
    };
    // 0..9 prints all four pages and 3..9 prints pages 3 and 4, so out-of-range ends are clamped.
    // A cancelled dialog prints nothing and writes no file.
    const Case cases[] = {
        {QPrinter::PageRange, 2, 3, true, 2},
        {QPrinter::AllPages, 2, 3, true, 4},
        {QPrinter::PageRange, 0, 9, true, 4},
        {QPrinter::PageRange, 3, 9, true, 2},
        {QPrinter::PageRange, 2, 3, false, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString("out%1.pdf").arg(n++));
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        int seenMax = -1;
        // DoPrint is passed 1..1, yet the dialog offers 0..4 with 1 preset; the range the callback
        // leaves on the printer decides the sheets.
        const int sheets = DoPrint(printer, &doc, 1, 1, std::nullopt, [&](QPrintDialog& dialog) {
            seenMax = dialog.maxPage();
            EXPECT_EQ(dialog.windowTitle(), "T");
            EXPECT_EQ(dialog.minPage(), 0);
            EXPECT_TRUE(dialog.testOption(QAbstractPrintDialog::PrintPageRange));
            EXPECT_TRUE(dialog.testOption(QAbstractPrintDialog::PrintSelection));
            // Print to file is offered only when no printer is installed.
            EXPECT_EQ(dialog.testOption(QAbstractPrintDialog::PrintToFile),
                      QPrinterInfo::availablePrinterNames().isEmpty());
            EXPECT_EQ(printer.fromPage(), 1);
            printer.setPrintRange(c.range);
            printer.setFromTo(c.from, c.to);
            return c.confirm;
        });
        EXPECT_EQ(seenMax, 4);
        EXPECT_EQ(sheets, c.sheets);
        // A result of -1 from PdfPages here means the file was never created.
        EXPECT_EQ(PdfPages(path), c.sheets ? c.sheets : -1);
    }
}
