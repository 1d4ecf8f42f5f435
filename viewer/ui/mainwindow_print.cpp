// The main window's Print and Print Preview commands on the active panel.
#include <QPrintDialog>
#include <QPrinter>

#include "viewer/core/preview.h"
#include "viewer/ui/mainwindow.h"
#include "viewer/ui/printjob.h"
#include "viewer/ui/printpreview.h"

namespace viewer {

// Made on first use and kept for the window's life, so the layout and resolution chosen for one
// print carry over to the next and to Print Preview; UsePdfWhenNoPrinter runs only on the printer
// just made.
QPrinter& TForm1::Printer1() {
    if (!printer1_) {
        printer1_ = std::make_shared<QPrinter>();
        UsePdfWhenNoPrinter(*printer1_);
    }
    return *printer1_;
}

void TForm1::DoPrint(int fromPage, int toPage) {
    HtmlPanel* p = ActivePanel();
    const QTextDocument* document = p ? p->Document() : nullptr;
    viewer::DoPrint(Printer1(), document, fromPage, toPage, PageBackground(),
                    [this](QPrintDialog& dialog) { return prompts_.ShowModal(dialog) == QDialog::Accepted; });
}

void TForm1::MenuItem14Click() {
    HtmlPanel* p = ActivePanel();
    // Prints every page, from page 1 to the count the active document fills on this printer; with
    // no active panel a null document goes to both calls.
    DoPrint(1, PrintedPageCount(p ? p->Document() : nullptr, Printer1()));
}

void TForm1::MenuItem21Click() {
    HtmlPanel* p = ActivePanel();
    QPrinter& printer = Printer1();
    RunPrintPreview(
        p ? p->Document() : nullptr, printer.pageLayout(), printer.resolution(), PageBackground(),
        [this](THtmlPreview& window) { return prompts_.ShowModal(window); },
        [this](const QString& text) { prompts_.ExceptionBox(text); });
    // Both stay -1 unless the preview picked a range, so closing the preview without one prints
    // nothing.
    int from = -1, to = -1;
    GetPreviewPageRange(from, to);
    if (from != -1) DoPrint(from, to);
}

}  // namespace viewer
