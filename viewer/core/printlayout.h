// Pagination and page painting of a page's document, shared by the print
// preview and the printer. The document is laid out in printer pixels: page N
// is the band from (N - 1) x PrintHeight to N x PrintHeight.
#pragma once

#include <QImage>
#include <QPageLayout>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <memory>
#include <optional>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QTextDocument;

namespace viewer {

struct TPrintRange {
    int From = 1;
    int To = 0;
    bool operator==(const TPrintRange&) const = default;
};

// The pages a print call asked for, clamped to the document's pages; none
// when nothing is left (to below from, or no pages).
std::optional<TPrintRange> ClampPrintRange(int from, int to, int pageCount);

// How many times the pages go to the device, and in which order: collated
// copies repeat the whole range, uncollated ones repeat each page.
struct TPrintCopies {
    int Count = 1;
    bool Collate = true;
};

// The page numbers of range in the order their sheets are printed.
std::vector<int> PrintedPageOrder(const TPrintRange& range, const TPrintCopies& copies);

class PrintLayout {
public:
    // Lays out a copy of source for one sheet of pageLayout at dpi printer
    // pixels per inch. Images the source has loaded are registered with the
    // copy. With a background colour every page band is painted on it and the
    // page's own background is not painted; without one paper stays white.
    PrintLayout(const QTextDocument& source, const QPageLayout& pageLayout, int dpi,
                std::optional<QColor> background = std::nullopt);
    ~PrintLayout();
    PrintLayout(const PrintLayout&) = delete;
    PrintLayout& operator=(const PrintLayout&) = delete;

    int Dpi() const { return dpi_; }
    QSize PaperSize() const { return paper_.size(); }
    int PrintWidth() const { return printArea_.width(); }
    int PrintHeight() const { return printArea_.height(); }
    QPoint PrintOffset() const { return printArea_.topLeft(); }
    int PageCount() const { return pageCount_; }
    // The band of page n (from 1) in the laid-out document.
    QRect PageRect(int page) const;

    // Paints the document rectangle docRect with its top-left at the
    // painter's origin, on the band background, clipped to docRect.
    void RenderRect(QPainter& painter, const QRect& docRect) const;
    // A white image of the given size at the layout's resolution, for tiles.
    QImage CreateImage(const QSize& size) const;
    // The whole sheet of page n: white paper, the page band at the offset.
    QImage RenderSheet(int page) const;
    // Prints pages from..to, clamped, each on its own sheet of device, whose
    // painter origin is the top-left of its printable area, copies times.
    // Returns the number of sheets printed, or -1 when the device could not
    // be painted on.
    int Print(QPagedPaintDevice& device, int from, int to, const TPrintCopies& copies = {}) const;

private:
    std::unique_ptr<QTextDocument> doc_;
    QImage metricsDevice_;
    int dpi_;
    QRect paper_;
    QRect printArea_;
    int pageCount_ = 0;
    std::optional<QColor> background_;
};

}  // namespace viewer
