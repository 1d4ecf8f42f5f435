/*
 * Turns a copy of a text document into fixed-height bands at the printer's resolution and paints
 * those bands onto images or a paged device. The constructor clones and paginates once. RenderRect
 * is the single painting step that RenderSheet, preview tiles and Print all go through, and
 * PrintedPageOrder decides how copies repeat pages.
 */
#include "viewer/core/printlayout.h"

#include <QAbstractTextDocumentLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace viewer {

namespace {

// The document margin is rescaled from these pixels to printer pixels: a margin of 4 at 600 dpi
// becomes 25.
constexpr double kScreenDpi = 96.0;

// Images a view loaded through its own callback are cached in the view's
// document only; a copy has to be given them.
void CopyImages(const QTextDocument& source, QTextDocument& target) {
    QSet<QString> done;
    for (QTextBlock block = source.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat()) continue;
            const QString name = fragment.charFormat().toImageFormat().name();
            if (name.isEmpty() || done.contains(name)) continue;
            done.insert(name);
            const QVariant image = source.resource(QTextDocument::ImageResource, QUrl(name));
            if (image.isValid()) target.addResource(QTextDocument::ImageResource, QUrl(name), image);
        }
    }
}

}  // namespace

std::optional<TPrintRange> ClampPrintRange(int from, int to, int pageCount) {
    // From 0 to 10 of 3 pages gives 1..3. From 5 to 10 of 3 pages gives 5..3 and so no range, as
    // does any range of a document with no pages.
    TPrintRange range{std::max(from, 1), std::min(to, pageCount)};
    if (range.To < range.From) return std::nullopt;
    return range;
}

// A dpi below 1 becomes 1, so the margin scaling and Print's scale never divide by zero.
PrintLayout::PrintLayout(const QTextDocument& source, const QPageLayout& pageLayout, int dpi,
                         std::optional<QColor> background)
    : doc_(source.clone()), metricsDevice_(1, 1, QImage::Format_RGB32), dpi_(std::max(dpi, 1)),
      background_(background) {
    paper_ = pageLayout.fullRectPixels(dpi_);
    printArea_ = pageLayout.paintRectPixels(dpi_);
    // An empty printable area falls back to the whole paper, and that in turn to one pixel, so
    // PrintHeight is never 0 and the bands never collapse.
    if (printArea_.width() < 1 || printArea_.height() < 1) printArea_ = QRect(QPoint(0, 0), paper_.size());
    if (printArea_.width() < 1 || printArea_.height() < 1) printArea_ = QRect(0, 0, 1, 1);

    CopyImages(source, *doc_);
    // On paper the page's own background is never painted.
    QTextFrameFormat root = doc_->rootFrame()->frameFormat();
    root.clearBackground();
    doc_->rootFrame()->setFrameFormat(root);

    // Lay the text out with fonts measured at the printer's resolution.
    const int dotsPerMeter = static_cast<int>(std::lround(dpi_ / 0.0254));
    metricsDevice_.setDotsPerMeterX(dotsPerMeter);
    metricsDevice_.setDotsPerMeterY(dotsPerMeter);
    doc_->documentLayout()->setPaintDevice(&metricsDevice_);
    doc_->setDocumentMargin(source.documentMargin() * dpi_ / kScreenDpi);
    // Setting the page size to the printed area makes the document paginate into bands of
    // PrintHeight, and pageCount_ is read from that.
    doc_->setPageSize(QSizeF(printArea_.width(), printArea_.height()));
    pageCount_ = doc_->pageCount();
}

PrintLayout::~PrintLayout() = default;

QRect PrintLayout::PageRect(int page) const {
    return QRect(0, (page - 1) * PrintHeight(), PrintWidth(), PrintHeight());
}

void PrintLayout::RenderRect(QPainter& painter, const QRect& docRect) const {
    painter.save();
    // The clip is set before the translation, so it bounds the target in the painter's
    // coordinates; save and restore give the caller its painter state back.
    const QRect target(QPoint(0, 0), docRect.size());
    painter.setClipRect(target, Qt::IntersectClip);
    painter.fillRect(target, background_.value_or(QColor(Qt::white)));
    painter.translate(-docRect.topLeft());
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(docRect);
    context.palette.setColor(QPalette::Text, Qt::black);
    doc_->documentLayout()->draw(&painter, context);
    painter.restore();
}

QImage PrintLayout::CreateImage(const QSize& size) const {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(metricsDevice_.dotsPerMeterX());
    image.setDotsPerMeterY(metricsDevice_.dotsPerMeterY());
    image.fill(Qt::white);
    return image;
}

QImage PrintLayout::RenderSheet(int page) const {
    QImage sheet = CreateImage(PaperSize());
    QPainter painter(&sheet);
    painter.translate(PrintOffset());
    RenderRect(painter, PageRect(page));
    return sheet;
}

std::vector<int> PrintedPageOrder(const TPrintRange& range, const TPrintCopies& copies) {
    std::vector<int> order;
    if (range.To < range.From) return order;
    // A count below 1 prints once. Range 1..2 with 2 copies gives 1,2,1,2 collated and 1,1,2,2
    // uncollated.
    const int count = std::max(copies.Count, 1);
    order.reserve(static_cast<std::size_t>(range.To - range.From + 1) * static_cast<std::size_t>(count));
    if (copies.Collate) {
        for (int copy = 0; copy < count; ++copy)
            for (int page = range.From; page <= range.To; ++page) order.push_back(page);
    } else {
        for (int page = range.From; page <= range.To; ++page)
            for (int copy = 0; copy < count; ++copy) order.push_back(page);
    }
    return order;
}

int PrintLayout::Print(QPagedPaintDevice& device, int from, int to, const TPrintCopies& copies) const {
    const std::optional<TPrintRange> range = ClampPrintRange(from, to, pageCount_);
    if (!range) return 0;
    QPainter painter(&device);
    // A result of 0 means nothing to print; -1 means the device could not be started, given a new
    // page or ended.
    if (!painter.isActive()) return -1;
    // Layout pixels are scaled to the device's: a 300 dpi device and a 600 dpi layout give 0.5.
    const double scale = static_cast<double>(device.logicalDpiX()) / dpi_;
    int printed = 0;
    for (int page : PrintedPageOrder(*range, copies)) {
        // The painter opens the first sheet, so a new page is requested only before each later
        // one.
        if (printed > 0 && !device.newPage()) return -1;
        painter.save();
        painter.scale(scale, scale);
        RenderRect(painter, PageRect(page));
        painter.restore();
        ++printed;
    }
    return painter.end() ? printed : -1;
}

}  // namespace viewer
