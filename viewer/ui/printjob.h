// Printing the active panel's document: the print dialog preset with a page
// range, then the chosen pages through the same PrintLayout as the preview.
#pragma once

#include <QColor>
#include <functional>
#include <optional>

class QPrinter;
class QPrintDialog;
class QTextDocument;

namespace viewer {

// The printed page count of document on printer's sheets; 0 without a document.
int PrintedPageCount(const QTextDocument* document, QPrinter& printer);

// Where no printer is installed, the printer writes a PDF file.
void UsePdfWhenNoPrinter(QPrinter& printer);

// Title "T", page numbers and selection allowed, pages 0 to pageCount, the
// range preset to from..to; printing to a file only when there is no printer.
void SetupPrintDialog(QPrintDialog& dialog, int from, int to, int pageCount);

// Runs the dialog; true when the user confirmed.
using TRunPrintDialog = std::function<bool(QPrintDialog&)>;

// DoPrint: when the dialog is confirmed, prints "All" as every page and
// otherwise its from..to, clamped to the document's pages, with the
// dialog's copies. Returns the number of sheets printed (0 when cancelled).
// A printer that cannot be started raises plat::EFCreateError for a file
// ("Unable to create file"), plat::Exception "Unable to print" otherwise.
// A file is saved through plat::SaveFile: a disk that cannot take it raises
// plat::EWriteError and the earlier file stays.
int DoPrint(QPrinter& printer, const QTextDocument* document, int from, int to, std::optional<QColor> background,
            const TRunPrintDialog& runDialog);

}  // namespace viewer
