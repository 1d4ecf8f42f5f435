// The print preview's state as a plain model: page navigation, zoom and the
// paper's geometry, and the page range it hands back. THtmlPreview shows it.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/exceptions.h"
#include "viewer/core/printlayout.h"

namespace viewer {

// A text that is no whole number: "'x' is not a valid integer value".
class EConvertError : public plat::Exception {
public:
    using plat::Exception::Exception;
};

// Decimal, or hexadecimal after "$" or "0x", with an optional sign and
// leading blanks; 32 bits. Anything else raises EConvertError.
int StrToInt(const QString& text);

// The range chosen in the last preview left with "Print"; -1 otherwise.
inline int PreviewFromPage = -1;
inline int PreviewToPage = -1;
void GetPreviewPageRange(int& from, int& to);

// What the preview needs of the print layout and the printer.
struct TPreviewGeometry {
    int PrinterWidth = 0;   // the printer's page, in printer pixels; 0 when unknown
    int PrinterHeight = 0;
    int PrintWidth = 0;     // the printed area of a sheet
    int PrintHeight = 0;
    QPoint PrintOffset;
    int PageCount = 0;
};
TPreviewGeometry PreviewGeometryOf(const PrintLayout& layout);

// One tile of PaintPage: render DocRect of the layout into the tile bitmap,
// then stretch the bitmap into Target (paint-box pixels).
struct TPreviewTile {
    QRect DocRect;
    QRect Target;
};

class TPreviewModel {
public:
    static constexpr int TileWidth = 800;
    static constexpr int TileHeight = 600;
    static const QStringList& ZoomEntries();  // "10%" .. "400%"

    explicit TPreviewModel(const TPreviewGeometry& geometry);

    // The window is shown, with its whole client area.
    void Show(const QSize& clientSize);
    // The window was resized: the new client area is kept; nothing is rescaled.
    void Resize(const QSize& clientSize) { clientSize_ = clientSize; }

    void SetZoom(int percent);
    void SetCurPage(int page);
    void First();
    void Prev();
    void Next();
    void Last();
    // The page field changed: a text that is no number raises EConvertError.
    void PageEditChanged(const QString& text);
    // The "Refresh" button.
    void Refresh();
    // The zoom box, with the chosen entry ("75%").
    void ZoomChanged(const QString& entry);
    void CurrentPageToggled(bool checked);
    void AllToggled(bool checked);
    void PgUpdate();
    // What the user types into the range fields.
    void SetFromText(const QString& text) { fromText_ = text; }
    void SetToText(const QString& text) { toText_ = text; }
    // "Print": the integers of the range fields; raises EConvertError.
    TPrintRange ChosenRange() const;

    // The tiles that repaint clip (paint-box pixels) of the current page.
    std::vector<TPreviewTile> Tiles(const QRect& clip) const;

    int CurrentPage() const { return currentPage_; }
    int PageCount() const { return geometry_.PageCount; }
    int ZoomPercent() const { return zoomPercent_; }
    int ZoomIndex() const { return zoomIndex_; }
    double DrawScale() const { return drawScale_; }
    QRect PageRect() const { return pageRect_; }
    QString PageText() const { return pageText_; }
    QString MaxPageText() const { return QString::number(geometry_.PageCount); }
    QString FromText() const { return fromText_; }
    QString ToText() const { return toText_; }
    bool CurrentPageChecked() const { return currentChecked_; }
    bool AllChecked() const { return allChecked_; }
    QRect PaperRect() const { return paperRect_; }        // in the scroll box
    QRect PaintBoxRect() const { return paintBoxRect_; }  // on the paper
    // SizePaper sets the scroll positions to 0; the window applies and clears it.
    bool TakeScrollReset();

private:
    int PaperWidth() const;
    int PaperHeight() const;
    void SizePaper();
    void CenterPaper();
    void SelectPageArea(int page);

    TPreviewGeometry geometry_;
    QSize clientSize_;
    int currentPage_ = 1;
    int zoomPercent_ = 100;
    int zoomIndex_ = 3;  // the window is created with "75%" selected
    double drawScale_ = 1.0;
    QRect pageRect_;
    QString pageText_ = QStringLiteral("1");
    QString fromText_;
    QString toText_;
    bool currentChecked_ = true;
    bool allChecked_ = false;
    QRect paperRect_;
    QRect paintBoxRect_;
    bool scrollReset_ = false;
};

}  // namespace viewer
