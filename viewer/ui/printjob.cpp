#include "viewer/ui/printjob.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>
#include <string_view>

#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/savefile.h"
#include "viewer/core/printlayout.h"

namespace viewer {

namespace {

bool NoPrinterInstalled() { return QPrinterInfo::availablePrinterNames().isEmpty(); }

}  // namespace

int PrintedPageCount(const QTextDocument* document, QPrinter& printer) {
    if (!document) return 0;
    return PrintLayout(*document, printer.pageLayout(), printer.resolution()).PageCount();
}

void UsePdfWhenNoPrinter(QPrinter& printer) {
    if (NoPrinterInstalled() && printer.outputFormat() != QPrinter::PdfFormat)
        printer.setOutputFormat(QPrinter::PdfFormat);
}

void SetupPrintDialog(QPrintDialog& dialog, int from, int to, int pageCount) {
    dialog.setWindowTitle(QStringLiteral("T"));
    QAbstractPrintDialog::PrintDialogOptions options =
        QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintSelection;
    if (NoPrinterInstalled()) options |= QAbstractPrintDialog::PrintToFile;
    dialog.setOptions(options);
    dialog.setMinMax(0, pageCount);
    dialog.setPrintRange(QAbstractPrintDialog::PageRange);
    dialog.setFromTo(from, to);
}

int DoPrint(QPrinter& printer, const QTextDocument* document, int from, int to, std::optional<QColor> background,
            const TRunPrintDialog& runDialog) {
    UsePdfWhenNoPrinter(printer);
    const int pageCount = PrintedPageCount(document, printer);
    QPrintDialog dialog(&printer);
    SetupPrintDialog(dialog, from, to, pageCount);
    if (!runDialog || !runDialog(dialog) || !document) return 0;
    // The dialog may have changed the paper: lay out again for what it chose.
    PrintLayout layout(*document, printer.pageLayout(), printer.resolution(), background);
    int first = printer.fromPage(), last = printer.toPage();
    // No range (from and to 0) is the printer's way of saying every page.
    if (printer.printRange() == QPrinter::AllPages || (first == 0 && last == 0)) {
        first = 1;
        last = layout.PageCount();
    }
    // A printer that makes its copies itself gets the pages once; the PDF
    // writer, and a printer that cannot, get every copy from the page loop.
    const TPrintCopies copies{printer.copyCount(), printer.collateCopies()};
    const QString target = printer.outputFileName();
    if (target.isEmpty()) {
        const int sheets = layout.Print(printer, first, last, printer.supportsMultipleCopies() ? TPrintCopies{} : copies);
        if (sheets < 0) throw plat::Exception("Unable to print");
        return sheets;
    }
    // The PDF is made in memory and saved through the save helper: a printer
    // writing its own file reports success even when the disk took nothing.
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    int sheets = -1;
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(printer.pageLayout());
        writer.setResolution(printer.resolution());
        writer.setCreator(printer.creator());
        writer.setTitle(printer.docName());
        sheets = layout.Print(writer, first, last, copies);
    }
    if (sheets < 0) throw plat::EFCreateError(plat::Format(plat::SFCreateError, {target.toStdString()}));
    plat::SaveFile(target.toStdString(), std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())));
    return sheets;
}

}  // namespace viewer
