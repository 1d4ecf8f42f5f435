// Print and Print Preview from the main window, through the real print path
// to PDF files.
#include <zlib.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

#include "platform/exceptions.h"
#include "test_window_support.h"
#include "tests/fullfs.h"
#include "viewer/core/preview.h"
#include "viewer/ui/printpreview.h"

namespace viewer::testing {
namespace {

// Returns an empty array when the file cannot be read.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Counts page objects only: "/Type /Page" followed by anything but "s", so /Pages is skipped.
int PdfPages(const QByteArray& pdf) {
    return QString::fromLatin1(pdf).count(QRegularExpression("/Type\\s*/Page[^s]"));
}

// Every stream of the file, inflated where it is compressed.
QByteArray PdfStreams(const QByteArray& pdf) {
    QByteArray out;
    qsizetype at = 0;
    // Each match of "stream" is either the keyword that opens a stream or the tail of "endstream".
    // The tail is recognised by the three bytes before it and skipped.
    while ((at = pdf.indexOf("stream", at)) >= 0) {
        if (at >= 3 && pdf.mid(at - 3, 3) == "end") {
            at += 6;
            continue;
        }
        qsizetype start = at + 6;
        // The data starts after the end of line following the keyword, either CRLF or LF.
        if (pdf.mid(start, 2) == "\r\n") start += 2;
        else if (pdf.mid(start, 1) == "\n") start += 1;
        const qsizetype end = pdf.indexOf("endstream", start);
        if (end < 0) break;
        const QByteArray raw = pdf.mid(start, end - start);
        z_stream z{};
        QByteArray inflated;
        if (inflateInit(&z) == Z_OK) {
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
            z.avail_in = static_cast<uInt>(raw.size());
            char buffer[65536];
            int rc = Z_OK;
            // inflate keeps returning Z_OK while it makes progress into the 64 KiB buffer; the
            // loop ends on Z_STREAM_END or on any error.
            while (rc == Z_OK) {
                z.next_out = reinterpret_cast<Bytef*>(buffer);
                z.avail_out = sizeof buffer;
                rc = inflate(&z, Z_NO_FLUSH);
                inflated.append(buffer, static_cast<qsizetype>(sizeof buffer - z.avail_out));
            }
            inflateEnd(&z);
            // A stream is replaced by its inflated bytes only when it inflated to its end.
            // Anything else, such as an uncompressed stream, is kept raw.
            out += rc == Z_STREAM_END ? inflated : raw;
        } else {
            out += raw;
        }
        out += '\n';
        // Moves past the nine bytes of "endstream".
        at = end + 9;
    }
    return out;
}

// The colours of the fills that cover a whole page band, in page order.
QStringList BandFills(const QByteArray& streams) {
    // Matches a colour set with scn, the /GSa graphics state, and a rectangle from 0 0 filled with
    // f. Capture 1 holds the colour components; captures 2 and 3 hold the width and height.
    static const QRegularExpression fill("cs ([0-9. ]+) scn\\s*/GSa gs\\s*0 0 (\\d+) (\\d+) re\\s*f\\s");
    QStringList out;
    for (auto it = fill.globalMatch(QString::fromLatin1(streams)); it.hasNext();) {
        const auto m = it.next();
        // Only rectangles over 500 units in both directions count, so smaller fills such as the
        // images are left out.
        if (m.captured(2).toInt() > 500 && m.captured(3).toInt() > 500) out << m.captured(1);
    }
    return out;
}

// Four pages, each with its own image from the book (61 .. 64 pixels wide).
FakeFile FourPageBook(const std::string& bodyAttributes = std::string()) {
    // Page n gets an image 60 + n wide and 20 high whose blue part grows with n. The book's
    // intro.htm is replaced by the four pages.
    FakeFile book = SampleBook();
    std::string html = "<html><head><title>Four</title></head><body " + bodyAttributes + ">";
    for (int n = 1; n <= 4; ++n) {
        html += std::string("<p") + (n > 1 ? " style=\"page-break-before: always\"" : "") + ">Page " +
                std::to_string(n) + " <img src=\"pic" + std::to_string(n) + ".png\"></p>";
        book.Add("user-data\\pic" + std::to_string(n) + ".png", SolidPng(60 + n, 20, QColor(200, 40, 10 * n)));
    }
    // Removed first, so the added intro.htm is the only one.
    book.Remove("user-data\\intro.htm");
    book.Add("user-data\\intro.htm", html + "</body></html>");
    return book;
}

struct DialogSeen {
    QString title;
    // Each field stays -1 until the print dialog has been answered.
    int minPage = -1, maxPage = -1, fromPage = -1, toPage = -1;
};

class PrintWindow : public WindowTest {
protected:
    void TearDown() override {
        // The background override is turned off again, so later tests start without it.
        SetPageBackgroundColor(false, QColor(0, 0, 0));
        WindowTest::TearDown();
    }
    void OpenBook(FakeFile book) {
        AddBook("book.hhf", std::move(book));
        Start(QString::fromStdString(BookPath("book.hhf")));
        // The book must open on intro.htm, the page FourPageBook rewrote.
        ASSERT_EQ(form->BookFileName(), BookPath("book.hhf"));
        ASSERT_EQ(form->HtmlPanel1()->CurrentFile(), "intro.htm");
        QCoreApplication::processEvents();
        // Cleared so each test's checks see only its own prompts.
        prompts.Clear();
    }
    QString PdfPath(const char* name) const { return QString::fromStdString(tempRoot) + "/" + name; }
    // Answers the print dialog: output to path, with the range given, confirmed.
    void AnswerPrintDialog(QDialog& dialog, const QString& path, std::optional<std::pair<int, int>> range,
                           DialogSeen& seen) {
        auto* print = qobject_cast<QPrintDialog*>(&dialog);
        ASSERT_NE(print, nullptr);
        seen.title = print->windowTitle();
        seen.minPage = print->minPage();
        seen.maxPage = print->maxPage();
        seen.fromPage = print->fromPage();
        seen.toPage = print->toPage();
        QPrinter* printer = print->printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        if (range) {
            printer->setPrintRange(QPrinter::PageRange);
            printer->setFromTo(range->first, range->second);
        } else {
            printer->setPrintRange(QPrinter::AllPages);
        }
        // Queuing Accepted is what confirms the dialog. CancelledPrintDialogPrintsNothing leaves
        // it out, and nothing is printed.
        prompts.modalResults.push_back(QDialog::Accepted);
    }
};

TEST_F(PrintWindow, PagesTwoToThreeToPdfWithTheirImages) {
    OpenBook(FourPageBook());
    const QString path = PdfPath("two.pdf");
    DialogSeen seen;
    prompts.onModal = [&](QDialog& d) { AnswerPrintDialog(d, path, std::make_pair(2, 3), seen); };
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_P, Qt::ControlModifier);  // Print
    prompts.onModal = nullptr;
    EXPECT_EQ(prompts.Texts("exception"), QStringList{});
    ASSERT_EQ(prompts.Texts("modal").size(), 1);
    // The dialog's title is "T" and it offers 0..4 with 1..4 preset, whatever range the test then
    // chooses.
    EXPECT_EQ(seen.title, "T");
    EXPECT_EQ(seen.minPage, 0);
    EXPECT_EQ(seen.maxPage, 4);
    EXPECT_EQ(seen.fromPage, 1);
    EXPECT_EQ(seen.toPage, 4);

    const QByteArray pdf = ReadAll(path);
    EXPECT_EQ(PdfPages(pdf), 2);
    const QString text = QString::fromLatin1(pdf);
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(text.contains(QRegularExpression(QString("/Width\\s+%1\\s").arg(60 + n))), n == 2 || n == 3) << n;
}

TEST_F(PrintWindow, TheDialogsCopiesArePrinted) {
    OpenBook(FourPageBook());
    for (bool collate : {true, false}) {
        const QString path = PdfPath(collate ? "collated.pdf" : "uncollated.pdf");
        DialogSeen seen;
        prompts.onModal = [&](QDialog& d) {
            AnswerPrintDialog(d, path, std::make_pair(2, 3), seen);
            // As the dialog leaves its copies on the printer.
            QPrinter* printer = qobject_cast<QPrintDialog*>(&d)->printer();
            // The copies are set on the dialog's printer; two copies of two pages make four
            // sheets, collated or not.
            printer->setCopyCount(2);
            printer->setCollateCopies(collate);
        };
        form->MenuItem14()->trigger();
        prompts.onModal = nullptr;
        EXPECT_EQ(prompts.Texts("exception"), QStringList{});
        EXPECT_EQ(PdfPages(ReadAll(path)), 4) << collate;
    }
}

TEST_F(PrintWindow, PrintingOverAPdfOnAFullDiskLeavesTheEarlierPdf) {
    OpenBook(FourPageBook());
    // The folder is filled only after the earlier PDF is written, so the new print finds no room.
    fullfs::TFullFolder full(tempRoot + "/full");
    const QString path = QString::fromStdString(full.Path() + "/earlier.pdf");
    {
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write(QByteArray(4000, 'p'));
    }
    full.Fill();
    DialogSeen seen;
    prompts.onModal = [&](QDialog& d) { AnswerPrintDialog(d, path, std::nullopt, seen); };
    form->MenuItem14()->trigger();
    prompts.onModal = nullptr;
    // Unfill comes before the checks, so reading and listing the folder work again.
    full.Unfill();
    ASSERT_EQ(prompts.Texts("exception").size(), 1) << full.Kind();
    // The single exception names the path and the reason the full folder reports.
    EXPECT_EQ(prompts.Texts("exception")[0], "Stream write error in \"" + path + "\":\r\n" + full.Reason());
    // The earlier 4000 bytes are intact: the new PDF never replaced them.
    EXPECT_EQ(ReadAll(path), QByteArray(4000, 'p')) << full.Kind();
    QStringList left = QDir(QString::fromStdString(full.Path())).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(".filler");
    // Apart from .filler, only earlier.pdf is left, so no partly written file remains.
    EXPECT_EQ(left, QStringList{"earlier.pdf"});

    // With room again the same print replaces it.
    prompts.onModal = [&](QDialog& d) { AnswerPrintDialog(d, path, std::nullopt, seen); };
    form->MenuItem14()->trigger();
    prompts.onModal = nullptr;
    EXPECT_EQ(PdfPages(ReadAll(path)), 4);
}

TEST_F(PrintWindow, TheOverrideColourOnPaperAndWhiteWithout) {
    OpenBook(FourPageBook("bgcolor=\"#ff00ff\""));
    DialogSeen seen;
    const QString plain = PdfPath("plain.pdf");
    prompts.onModal = [&](QDialog& d) { AnswerPrintDialog(d, plain, std::nullopt, seen); };
    // This first print, made before any override, produces the plain PDF.
    form->MenuItem14()->trigger();

    prompts.onModal = nullptr;
    // MenuItem49 is answered with the teal queued in prompts.colors; from then on, preview and
    // print use teal.
    prompts.colors.push_back(QColor(0, 128, 128));
    form->MenuItem49()->trigger();
    // The preview's sheet shows the colour, not the page's own.
    int tealPixels = 0, magentaPixels = -1, area = 0;
    prompts.onModal = [&](QDialog& d) {
        auto* preview = qobject_cast<THtmlPreview*>(&d);
        ASSERT_NE(preview, nullptr);
        QWidget* box = preview->findChild<QWidget*>("PaintBox1");
        ASSERT_NE(box, nullptr);
        // Converted to RGB32 so pixels can be compared with QColor::rgb values.
        const QImage shot = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
        area = shot.width() * shot.height();
        tealPixels = magentaPixels = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                if (shot.pixel(x, y) == QColor(0, 128, 128).rgb()) ++tealPixels;
                if (shot.pixel(x, y) == QColor(255, 0, 255).rgb()) ++magentaPixels;
            }
        QTest::mouseClick(preview->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
    };
    form->MenuItem21()->trigger();
    EXPECT_GT(area, 0);
    // More than half the paint box must be teal, and none of it magenta.
    EXPECT_GT(tealPixels, area / 2);
    EXPECT_EQ(magentaPixels, 0);
    const QString coloured = PdfPath("coloured.pdf");
    prompts.onModal = [&](QDialog& d) { AnswerPrintDialog(d, coloured, std::nullopt, seen); };
    form->MenuItem14()->trigger();
    prompts.onModal = nullptr;
    EXPECT_EQ(prompts.Texts("exception"), QStringList{});

    const QByteArray a = PdfStreams(ReadAll(plain)), b = PdfStreams(ReadAll(coloured));
    EXPECT_EQ(PdfPages(ReadAll(plain)), 4);
    EXPECT_EQ(PdfPages(ReadAll(coloured)), 4);
    // Each sheet's page band is filled first: white without the override, its colour with it;
    // the page's own BGCOLOR never.
    EXPECT_EQ(BandFills(a), QStringList(4, "1 1 1"));
    // 0.501960813 is 128/255, the teal's green and blue components.
    EXPECT_EQ(BandFills(b), QStringList(4, "0 0.501960813 0.501960813"));
    // "1 0 1 scn" would select magenta for a fill; neither file contains it.
    EXPECT_FALSE(a.contains("1 0 1 scn"));
    EXPECT_FALSE(b.contains("1 0 1 scn"));
}

TEST_F(PrintWindow, PreviewAllThenPrintPresetsTheWholeRange) {
    OpenBook(FourPageBook());
    const QString path = PdfPath("all.pdf");
    DialogSeen seen;
    QString maxPage;
    prompts.onModal = [&](QDialog& d) {
        // One handler answers both modals. For the preview it selects All and prints; for the
        // print dialog it keeps whatever range was preset.
        if (auto* preview = qobject_cast<THtmlPreview*>(&d)) {
            maxPage = preview->findChild<QLabel*>("lblMaxPage")->text();
            QTest::mouseClick(preview->findChild<QRadioButton*>("RadioButton2"), Qt::LeftButton);
            QTest::mouseClick(preview->findChild<QPushButton*>("btnPrint"), Qt::LeftButton);
            return;
        }
        // Print what the dialog was preset to.
        QPrinter* printer = static_cast<QPrintDialog&>(d).printer();
        // The range preset from the preview is 1..4, so all four pages reach the PDF.
        AnswerPrintDialog(d, path, std::make_pair(printer->fromPage(), printer->toPage()), seen);
    };
    form->MenuItem21()->trigger();
    prompts.onModal = nullptr;
    EXPECT_EQ(prompts.Texts("exception"), QStringList{});
    // Two modals are shown: first the preview, captioned "Print preview", then the print dialog,
    // captioned "T".
    ASSERT_EQ(prompts.Texts("modal").size(), 2);
    EXPECT_EQ(prompts.shown[0].caption, "Print preview");
    EXPECT_EQ(prompts.shown[1].caption, "T");
    EXPECT_EQ(maxPage, "4");
    EXPECT_EQ(PreviewFromPage, 1);
    EXPECT_EQ(PreviewToPage, 4);
    EXPECT_EQ(seen.title, "T");
    EXPECT_EQ(seen.fromPage, 1);
    EXPECT_EQ(seen.toPage, 4);
    EXPECT_EQ(PdfPages(ReadAll(path)), 4);
}

TEST_F(PrintWindow, PreviewLeftWithoutPrintOrWithABadFieldPrintsNothing) {
    OpenBook(FourPageBook());
    struct Case {
        const char* what;
        std::function<void(THtmlPreview&)> leave;
        QStringList exceptions;
    };
    // Each case leaves the preview its own way; only the bad From text reports an exception.
    const Case cases[] = {
        {"Close", [](THtmlPreview& w) { QTest::mouseClick(w.findChild<QPushButton*>("btnClose"), Qt::LeftButton); },
         {}},
        {"Esc", [](THtmlPreview& w) { QTest::keyClick(&w, Qt::Key_Escape); }, {}},
        {"bad From",
         [](THtmlPreview& w) {
             auto* from = w.findChild<QLineEdit*>("FPage");
             from->selectAll();
             QTest::keyClicks(from, "x");
             QTest::mouseClick(w.findChild<QPushButton*>("btnPrint"), Qt::LeftButton);
         },
         {"'x' is not a valid integer value"}},
    };
    for (const Case& c : cases) {
        prompts.Clear();
        bool closed = false;
        prompts.onModal = [&](QDialog& d) {
            auto* preview = qobject_cast<THtmlPreview*>(&d);
            ASSERT_NE(preview, nullptr) << c.what << ": a print dialog was shown";
            c.leave(*preview);
            // The preview must already be closed when leave returns.
            closed = !preview->isVisible();
        };
        form->MenuItem21()->trigger();
        prompts.onModal = nullptr;
        EXPECT_TRUE(closed) << c.what;
        // A single modal means no print dialog followed the preview.
        EXPECT_EQ(prompts.Texts("modal").size(), 1) << c.what;
        EXPECT_EQ(prompts.Texts("exception"), c.exceptions) << c.what;
        EXPECT_EQ(PreviewFromPage, -1) << c.what;
        EXPECT_EQ(PreviewToPage, -1) << c.what;
    }
}

TEST_F(PrintWindow, CancelledPrintDialogPrintsNothing) {
    OpenBook(FourPageBook());
    const QString path = PdfPath("none.pdf");
    // Nothing is pushed onto modalResults, so the dialog is not confirmed and no file is written.
    prompts.onModal = [&](QDialog& d) {
        auto* print = qobject_cast<QPrintDialog*>(&d);
        ASSERT_NE(print, nullptr);
        print->printer()->setOutputFormat(QPrinter::PdfFormat);
        print->printer()->setOutputFileName(path);
    };
    form->MenuItem14()->trigger();
    prompts.onModal = nullptr;
    EXPECT_EQ(prompts.Texts("modal").size(), 1);
    EXPECT_EQ(prompts.Texts("exception"), QStringList{});
    EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
}  // namespace viewer::testing
