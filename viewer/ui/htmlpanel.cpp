/*
 * Shows one page of an open book. TSimpleHtml decodes and prepares the page bytes and parses the
 * result into a QTextDocument. It answers the engine's image requests from the page's inline SVG
 * pictures or from its owner's OnGetImage, caching each answer under the source as the page wrote
 * it; style sheets are asked of OnGetStyleSheet only while the page is prepared. HtmlPanel owns
 * and shows such a document, tracks the link under the pointer and turns link activation by mouse
 * or keyboard into HotClick. SetPageBackgroundColor pushes one background override to every panel,
 * which stashes and later restores each document's own root-frame background.
 */
#include "htmlpanel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTextBlock>
#include <QTextFrame>

#include "viewer/core/charset.h"
#include "viewer/core/pageload_lower.h"

namespace viewer {

// The point size is derived from a pixel size at the screen's vertical DPI: at 96 DPI, 16 pixels
// give 16 * 72 / 96 = 12 points, and at 144 DPI they give 8.
TSimpleHtml::TSimpleHtml(QObject* parent) : QTextDocument(parent) {
    // A browser's "medium", which the sheets' relative sizes start from. In
    // points, since the engine scales its headings from the points.
    QFont font = defaultFont();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen, such as on a headless start, 96 DPI is assumed.
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96;
    // A DPI of zero or less is replaced by 96 so the division can never be by zero.
    font.setPointSizeF(kInitialFontPixels * 72 / (dpi > 0 ? dpi : 96));
    setDefaultFont(font);
}

// Every per-page table is emptied before the parse, so the lookups the new page triggers never see
// the previous page's names, pictures or cached images.
void TSimpleHtml::LoadFromBytes(std::string_view bytes) {
    rawNames_.clear();
    images_.clear();
    pictures_.clear();
    styleRequests_ = 0;
    imageSources_.clear();
    styleSheetRequests_.clear();
    // Every href is recorded, including those past the cap or made while no callback is set. Those
    // get an empty sheet. With no callback the count is not advanced, because the || stops first.
    // With a cap of 3, the fourth request returns empty.
    TPreparedPage page = PreparePageHtml(DecodePageBytes(bytes), [this](const QString& href) {
        styleSheetRequests_ << href;
        // Imports chain one sheet to the next: a page gets only so many.
        if (!OnGetStyleSheet || ++styleRequests_ > kMaxStyleSheets) return QString();
        return OnGetStyleSheet(*this, href);
    });
    simplified_ = page.simplified;
    // Pictures are keyed by name; a later picture with the same name replaces the earlier one in
    // the hash.
    for (TInlinePicture& p : page.pictures) pictures_.insert(p.name, std::move(p));
    setHtml(page.html);
    // Walks every fragment of the parsed document and collects the image sources that are not
    // inline pictures. A source used twice is listed twice in imageSources_.
    for (QTextBlock b = begin(); b != end(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat()) continue;
            QString src = f.toImageFormat().name();
            if (pictures_.contains(src)) continue;
            imageSources_ << src;
            // The engine later asks for resources by QUrl, whose text can differ from what the
            // page wrote; this maps it back so lookups and the owner see the original spelling.
            rawNames_.insert(QUrl(src), src);
        }
    }
}

// Falls back to the URL's fully encoded text for names the parse never recorded.
QString TSimpleHtml::SourceText(const QUrl& name) const {
    auto it = rawNames_.find(name);
    if (it != rawNames_.end()) return it.value();
    return name.toString(QUrl::FullyEncoded);
}

QVariant TSimpleHtml::InlinePicture(const QString& name) {
    // Callers check pictures_.contains first, so operator[] finds an existing entry here rather
    // than inserting an empty one.
    const TInlinePicture& p = pictures_[name];
    QImage image(p.size, QImage::Format_ARGB32_Premultiplied);
    // A null image, such as one from an empty size, gives an empty QVariant, which APicture then
    // turns into the fallback picture.
    if (image.isNull()) return {};
    // One that cannot be drawn shows as nothing, the size it was laid out at.
    image.fill(Qt::transparent);
    QSvgRenderer renderer(p.svg);
    if (renderer.isValid()) {
        // Keeps the SVG's proportions when the laid-out size does not match them, rather than
        // stretching it.
        renderer.setAspectRatioMode(Qt::KeepAspectRatio);
        QPainter painter(&image);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(p.size)));
    }
    return image;
}

namespace {

// Given no picture, the engine loads the file the page names from the disk
// and, failing that, draws its own default picture: it is given that one.
QVariant APicture(QVariant v) {
    // Only a non-null QImage or QPixmap passes through. An empty variant, a null image or any
    // other type gets the fallback.
    if (v.userType() == QMetaType::QImage && !v.value<QImage>().isNull()) return v;
    if (v.userType() == QMetaType::QPixmap && !v.value<QPixmap>().isNull()) return v;
    // Built once, on the first call: Qt's built-in file icon, or a 16 x 16 light-grey square when
    // that resource is absent.
    static const QImage fallback = [] {
        QImage image(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
        if (image.isNull()) {
            image = QImage(16, 16, QImage::Format_ARGB32);
            image.fill(Qt::lightGray);
        }
        return image;
    }();
    return fallback;
}

}  // namespace

// Each image source is answered at most once per load: results are cached by source text,
// including failures, which are cached as the fallback, so a failing image is not asked for again.
QVariant TSimpleHtml::loadResource(int type, const QUrl& name) {
    QString src = SourceText(name);
    if (type == QTextDocument::ImageResource) {
        auto it = images_.find(src);
        if (it != images_.end()) return it.value();
        if (pictures_.contains(src)) {
            QVariant v = APicture(InlinePicture(src));
            images_.insert(src, v);
            return v;
        }
        // Counts every time the owner is asked, even while OnGetImage is unset.
        ++imageRequests_;
        QVariant v = APicture(OnGetImage ? OnGetImage(*this, src) : QVariant());
        images_.insert(src, v);
        return v;
    }
    // Style sheets are the page preparation's: the engine is given none.
    return {};
}

HtmlPanel::HtmlPanel(QWidget* parent) : QTextBrowser(parent) {
    // Links never navigate the view by themselves; every activation goes out as HotClick.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    // Mouse tracking on the viewport delivers moves with no button held, which keeps hotHref_
    // current for HotHref and the context menu.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // A link chosen with the keyboard; mouse clicks come through mouseReleaseEvent.
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        // The cursor's anchorHref is the href as the page wrote it. The URL from the signal is
        // used only when that is empty.
        QString href = textCursor().charFormat().anchorHref();
        if (href.isEmpty()) href = url.toString(QUrl::FullyEncoded);
        emit HotClick(this, href);
    });
}

// Members are destroyed before the QTextBrowser base, so the document is detached first. Otherwise
// the base would still point at the freed document_.
HtmlPanel::~HtmlPanel() {
    // Let go of the document before it is freed.
    if (document_) setDocument(nullptr);
}

void HtmlPanel::SetDocument(TSimpleHtml* document) {
    // The old document stays alive in this local until the view has switched to the new one, and
    // is freed on return. document must not be null.
    std::unique_ptr<TSimpleHtml> old = std::move(document_);
    // Removing any QObject parent leaves document_ as the only owner.
    document->setParent(nullptr);
    document_.reset(document);
    setDocument(document);
    // The new document carries no stashed background yet, so the override has to be applied to it
    // afresh.
    ApplyPageBackground();
}

// A panel never loads anything by itself.
QVariant HtmlPanel::loadResource(int, const QUrl&) { return {}; }

void SetPageBackgroundColor(bool override, const QColor& color) {
    PageBackgroundOverride = override;
    PageBackgroundColor = color;
    // Reaches panels in every window, not just one form, by scanning all of the application's
    // widgets.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* panel = qobject_cast<HtmlPanel*>(w)) panel->ApplyPageBackground();
}

std::optional<QColor> PageBackground() {
    if (!PageBackgroundOverride) return std::nullopt;
    return PageBackgroundColor;
}

namespace {
// The page's own background while the override hides it.
constexpr const char* kOwnBackground = "lorvaneOwnBackground";
}  // namespace

// Works in two layers. The widget palette's Base shows the override colour, or the application's
// own Base when the override is off. The document's root frame background is hidden or restored.
// The document property records whether it is currently hidden.
void HtmlPanel::ApplyPageBackground() {
    QPalette p = palette();
    const QColor base = PageBackgroundOverride ? PageBackgroundColor : QApplication::palette(this).color(QPalette::Base);
    // setPalette runs only on a real change, to avoid needless palette updates.
    if (p.color(QPalette::Base) != base) {
        p.setColor(QPalette::Base, base);
        setPalette(p);
    }
    QTextDocument* doc = document();
    if (!doc) return;
    QTextFrameFormat root = doc->rootFrame()->frameFormat();
    const QVariant own = doc->property(kOwnBackground);
    // The stash is taken even when the page has no background of its own. An empty QBrush is still
    // a valid variant, so the property's presence alone marks the hidden state.
    if (PageBackgroundOverride && !own.isValid()) {
        doc->setProperty(kOwnBackground, QVariant::fromValue(root.background()));
        root.clearBackground();
    } else if (!PageBackgroundOverride && own.isValid()) {
        root.setBackground(own.value<QBrush>());
        doc->setProperty(kOwnBackground, QVariant());
    } else {
        // Already in the requested state: the frame format is left untouched.
        return;
    }
    doc->rootFrame()->setFrameFormat(root);
}

void HtmlPanel::SetHotPosition(const QPoint& viewportPos) { hotHref_ = anchorAt(viewportPos); }

namespace {

bool HasAnchor(const QTextDocument& doc, const QString& name) {
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorNames().contains(name)) return true;
    return false;
}

}  // namespace

void HtmlPanel::ScrollToAnchor(const QString& name) {
    if (name.isEmpty() || !document()) return;
    // Tries the name as written, then percent-decoded. "part%201" tries "part%201" and then "part
    // 1".
    for (const QString& n : {name, QUrl::fromPercentEncoding(name.toUtf8())}) {
        if (!HasAnchor(*document(), n)) continue;
        scrollToAnchor(n);
        return;
    }
}

void HtmlPanel::ScrollBy(Scroll action) {
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    switch (action) {
    case Scroll::PageUp: v->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case Scroll::PageDown: v->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case Scroll::End: v->triggerAction(QAbstractSlider::SliderToMaximum); break;
    case Scroll::Home: v->triggerAction(QAbstractSlider::SliderToMinimum); break;
    case Scroll::Left: h->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Scroll::Right: h->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case Scroll::Up: v->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Scroll::Down: v->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    }
}

// The link under the press is remembered so the release can tell a click from a drag between
// links.
void HtmlPanel::mousePressEvent(QMouseEvent* event) {
    SetHotPosition(event->position().toPoint());
    pressHref_ = hotHref_;
    QTextBrowser::mousePressEvent(event);
    // Emitted for every button, after the base class has handled the press.
    emit Clicked(this);
}

void HtmlPanel::mouseMoveEvent(QMouseEvent* event) {
    SetHotPosition(event->position().toPoint());
    QTextBrowser::mouseMoveEvent(event);
}

void HtmlPanel::mouseReleaseEvent(QMouseEvent* event) {
    SetHotPosition(event->position().toPoint());
    QString href = hotHref_;
    // A click needs the left button, a link under the release that is the same link as under the
    // press, and no selection. Pressing on link A and releasing on link B, or drag-selecting
    // across a link, follows nothing.
    bool click = event->button() == Qt::LeftButton && !href.isEmpty() && href == pressHref_ &&
                 !textCursor().hasSelection();
    pressHref_.clear();
    // The base class would move the text cursor and emit its own link
    // signals; links are followed only through HotClick.
    if (!click) {
        QTextBrowser::mouseReleaseEvent(event);
        return;
    }
    // The event is accepted without reaching the base class, which would otherwise also emit
    // anchorClicked and send a second HotClick.
    event->accept();
    emit HotClick(this, href);
}

}  // namespace viewer
