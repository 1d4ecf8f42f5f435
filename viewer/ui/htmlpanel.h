// The HTML view of one page tab (HtmlPanel, on QTextBrowser) and the
// document it shows (TSimpleHtml). Neither ever reads the disk or the
// network: every image and style sheet is asked of the document's owner.
#pragma once

#include <QColor>
#include <QHash>
#include <QStringList>
#include <QTextBrowser>
#include <QTextDocument>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/core/history.h"
#include "viewer/core/pageload_markup.h"

namespace viewer {

// One background for every page, over the pages' own BGCOLOR and BACKGROUND;
// shared by every panel, the print preview and printing.
inline bool PageBackgroundOverride = false;
inline QColor PageBackgroundColor = QColor(0, 0, 0);
// Sets both and repaints every panel on the new background.
void SetPageBackgroundColor(bool override, const QColor& color);
// The colour pages are painted on, when the override is on.
std::optional<QColor> PageBackground();

class TSimpleHtml : public QTextDocument {
    Q_OBJECT
public:
    // src is the image's or style sheet's address as the page wrote it.
    using ImageRequest = std::function<QVariant(TSimpleHtml& document, const QString& src)>;
    using StyleRequest = std::function<QString(TSimpleHtml& document, const QString& href)>;

    explicit TSimpleHtml(QObject* parent = nullptr);

    // Book link of the page, against which its references resolve.
    std::string PageLink;
    ImageRequest OnGetImage;
    StyleRequest OnGetStyleSheet;

    // Decodes the page's bytes and parses them, its cost bounded first.
    void LoadFromBytes(std::string_view bytes);
    // The page nested too deeply or ran too long without a break, and was
    // shown simplified.
    bool Simplified() const { return simplified_; }
    QString Title() const { return metaInformation(QTextDocument::DocumentTitle); }
    // The image sources of the page, as written, in document order.
    const QStringList& ImageSources() const { return imageSources_; }
    // How often the owner was asked for images (each source once).
    int ImageRequests() const { return imageRequests_; }
    // The style sheets the page asked for, as written, in the order asked.
    const QStringList& StyleSheetRequests() const { return styleSheetRequests_; }
    // How many <svg> elements of the page are drawn as pictures.
    int InlinePictures() const { return static_cast<int>(pictures_.size()); }

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    QString SourceText(const QUrl& name) const;

    QVariant InlinePicture(const QString& name);

    QHash<QUrl, QString> rawNames_;
    QHash<QString, TInlinePicture> pictures_;
    QHash<QString, QVariant> images_;
    QStringList imageSources_;
    QStringList styleSheetRequests_;
    int imageRequests_ = 0;
    bool simplified_ = false;
    int styleRequests_ = 0;
};

class HtmlPanel : public QTextBrowser {
    Q_OBJECT
public:
    explicit HtmlPanel(QWidget* parent = nullptr);
    ~HtmlPanel() override;

    // This tab's page history, walked by Back and Forward.
    TTabHistory& TabHistory() { return tabHistory_; }
    const TTabHistory& TabHistory() const { return tabHistory_; }
    // Book link of the page shown; empty when none. Page loading sets it.
    const std::string& CurrentFile() const { return currentFile_; }
    void SetCurrentFile(const std::string& link) { currentFile_ = link; }

    // Takes the document over; the previous one is freed.
    void SetDocument(TSimpleHtml* document);
    TSimpleHtml* Document() const { return document_.get(); }
    QString Title() const { return document_ ? document_->Title() : QString(); }

    // The href of the link under the mouse as the page wrote it; empty over no link.
    QString HotHref() const { return hotHref_; }
    void SetHotPosition(const QPoint& viewportPos);

    // Scrolls the anchor of that name (as written, else decoded) into view;
    // nothing happens when the page has no such anchor.
    void ScrollToAnchor(const QString& name);

    enum class Scroll { PageUp, PageDown, End, Home, Left, Right, Up, Down };
    void ScrollBy(Scroll action);

    QVariant loadResource(int type, const QUrl& name) override;

    // The page background override applied to this panel and its document.
    void ApplyPageBackground();

signals:
    void HotClick(viewer::HtmlPanel* panel, const QString& href);
    void Clicked(viewer::HtmlPanel* panel);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    TTabHistory tabHistory_;
    std::string currentFile_;
    std::unique_ptr<TSimpleHtml> document_;
    QString hotHref_;
    QString pressHref_;
};

}  // namespace viewer
