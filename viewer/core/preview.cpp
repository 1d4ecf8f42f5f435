/*
 * Keeps the print preview's state apart from any widget. A TPreviewModel copies the layout's
 * geometry once and turns a zoom percentage into a draw scale measured against fitting the whole
 * paper in the client area. From that scale it sizes and centres the paper and the printed area on
 * it. Navigation moves a band of the laid-out document, PgUpdate fills the range fields, and Tiles
 * maps a repaint clip back into document pixels. The client size must be set, through Show or
 * Resize, before a zoom has any meaning.
 */
#include "viewer/core/preview.h"

#include <cmath>
#include <limits>

#include "platform/format.h"

namespace viewer {

namespace {

// Halves go to the even neighbour, as the platform's Round does.
int RoundInt(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

// Parses by hand. Blanks are allowed only before the sign, and the sign comes before the base
// prefix, so "-$FF" gives -255. Nothing may follow the digits, so "12 " fails. An empty text, a
// lone sign or a prefix with no digits fails at the length check.
int StrToInt(const QString& text) {
    auto fail = [&]() -> int {
        throw EConvertError(plat::Format("'%s' is not a valid integer value", {text.toStdString()}));
    };
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    int base = 10;
    if (i < text.size() && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size()) return fail();
    long long value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9') digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
        else return fail();
        value = value * base + digit;
        // The running value may reach one past INT_MAX so that "-2147483648" survives until
        // negation; "2147483648" passes here and fails at the range check below. Stopping here
        // also keeps long digit strings from overflowing long long.
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return fail();
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) return fail();
    return static_cast<int>(value);
}

void GetPreviewPageRange(int& from, int& to) {
    from = PreviewFromPage;
    to = PreviewToPage;
}

TPreviewGeometry PreviewGeometryOf(const PrintLayout& layout) {
    TPreviewGeometry g;
    g.PrinterWidth = layout.PaperSize().width();
    g.PrinterHeight = layout.PaperSize().height();
    g.PrintWidth = layout.PrintWidth();
    g.PrintHeight = layout.PrintHeight();
    g.PrintOffset = layout.PrintOffset();
    g.PageCount = layout.PageCount();
    return g;
}

const QStringList& TPreviewModel::ZoomEntries() {
    static const QStringList entries = {"10%", "25%", "50%", "75%", "100%", "150%", "200%", "300%", "400%"};
    return entries;
}

TPreviewModel::TPreviewModel(const TPreviewGeometry& geometry) : geometry_(geometry) {}

// A size below 1 is taken as 500, so the fit ratios in SetZoom never divide by zero.
int TPreviewModel::PaperWidth() const { return geometry_.PrinterWidth < 1 ? 500 : geometry_.PrinterWidth; }
int TPreviewModel::PaperHeight() const { return geometry_.PrinterHeight < 1 ? 500 : geometry_.PrinterHeight; }

void TPreviewModel::Show(const QSize& clientSize) {
    // The client size is stored first because SetZoom derives the scale from it.
    clientSize_ = clientSize;
    SetZoom(100);
    SizePaper();
    SelectPageArea(currentPage_);
    PgUpdate();
}

void TPreviewModel::SetZoom(int percent) {
    zoomPercent_ = percent;
    // Only a percentage listed in ZoomEntries moves zoomIndex_; any other keeps the previous index
    // while the scale still follows percent.
    const qsizetype entry = ZoomEntries().indexOf(QString::number(percent) + u'%');
    if (entry >= 0) zoomIndex_ = static_cast<int>(entry);
    const double fitX = static_cast<double>(clientSize_.width()) / PaperWidth();
    const double fitY = static_cast<double>(clientSize_.height()) / PaperHeight();
    // At 100% the whole paper fits the client area along its tighter side. With client 500x500 and
    // paper 1000x2000, fitX is 0.5 and fitY is 0.25, so 200% gives a scale of 0.5.
    drawScale_ = percent * std::min(fitX, fitY) / 100.0;
    SizePaper();
    CenterPaper();
}

void TPreviewModel::SizePaper() {
    // Each SizePaper run asks the window, through TakeScrollReset, to scroll back to the origin.
    scrollReset_ = true;
    paperRect_.setSize(QSize(RoundInt(PaperWidth() * drawScale_), RoundInt(PaperHeight() * drawScale_)));
    paintBoxRect_ = QRect(RoundInt(geometry_.PrintOffset.x() * drawScale_),
                          RoundInt(geometry_.PrintOffset.y() * drawScale_),
                          RoundInt(geometry_.PrintWidth * drawScale_), RoundInt(geometry_.PrintHeight * drawScale_));
    CenterPaper();
}

void TPreviewModel::CenterPaper() {
    const int w = paperRect_.width(), h = paperRect_.height();
    // A paper narrower than the client is centred, and otherwise pinned to 0 for scrolling: client
    // width 800 and paper width 300 give left 250.
    const int left = w < clientSize_.width() ? clientSize_.width() / 2 - w / 2 : 0;
    const int top = h < clientSize_.height() ? clientSize_.height() / 2 - h / 2 : 0;
    paperRect_.moveTo(left, top);
}

void TPreviewModel::SelectPageArea(int page) {
    pageRect_ = QRect(0, (page - 1) * geometry_.PrintHeight, geometry_.PrintWidth, geometry_.PrintHeight);
}

void TPreviewModel::SetCurPage(int page) {
    // An unchanged or out-of-range page leaves the page and its text as they were; with PageCount
    // 0 every page is rejected.
    if (page == currentPage_ || page < 1 || page > geometry_.PageCount) return;
    currentPage_ = page;
    SelectPageArea(page);
    pageText_ = QString::number(page);
}

void TPreviewModel::First() {
    SetCurPage(1);
    PgUpdate();
}
void TPreviewModel::Prev() {
    SetCurPage(currentPage_ - 1);
    PgUpdate();
}
void TPreviewModel::Next() {
    SetCurPage(currentPage_ + 1);
    PgUpdate();
}
void TPreviewModel::Last() {
    SetCurPage(geometry_.PageCount);
    PgUpdate();
}

void TPreviewModel::PageEditChanged(const QString& text) {
    pageText_ = text;
    // The typed text is kept even when StrToInt throws or SetCurPage rejects the number.
    SetCurPage(StrToInt(text));
}

void TPreviewModel::Refresh() {
    SetZoom(zoomPercent_);
    PgUpdate();
}

void TPreviewModel::ZoomChanged(const QString& entry) {
    // Drops the last character, the "%": "75%" becomes 75.
    SetZoom(StrToInt(entry.left(entry.size() - 1)));
    Refresh();
}

void TPreviewModel::CurrentPageToggled(bool checked) {
    // The two choices exclude each other only when one is checked; clearing one leaves the other
    // and the range fields alone.
    currentChecked_ = checked;
    if (!checked) return;
    allChecked_ = false;
    PgUpdate();
}

void TPreviewModel::AllToggled(bool checked) {
    allChecked_ = checked;
    if (!checked) return;
    currentChecked_ = false;
    PgUpdate();
}

void TPreviewModel::PgUpdate() {
    if (currentChecked_) {
        fromText_ = pageText_;
        toText_ = pageText_;
    } else {
        fromText_ = QStringLiteral("1");
        toText_ = MaxPageText();
    }
}

TPrintRange TPreviewModel::ChosenRange() const { return TPrintRange{StrToInt(fromText_), StrToInt(toText_)}; }

bool TPreviewModel::TakeScrollReset() {
    // This is a one-shot flag: reading it clears it, so each SizePaper resets scrolling once.
    const bool reset = scrollReset_;
    scrollReset_ = false;
    return reset;
}

std::vector<TPreviewTile> TPreviewModel::Tiles(const QRect& clip) const {
    std::vector<TPreviewTile> tiles;
    if (drawScale_ <= 0) return tiles;
    // The clip is converted to document pixels by dividing by the scale, then shifted down to the
    // current page's band.
    const int left = RoundInt(clip.left() / drawScale_);
    const int top = RoundInt(clip.top() / drawScale_) + pageRect_.top();
    const int right = RoundInt((clip.left() + clip.width()) / drawScale_);
    const int bottom = RoundInt((clip.top() + clip.height()) / drawScale_) + pageRect_.top();
    // Each tile is one pixel larger than its step in both rectangles, so rounding leaves no gaps
    // between neighbours. With scale 0.5 and clip (0,0,400,300), the one tile renders
    // (0,top,801,601) into (0,0,401,301).
    const int tileW = RoundInt(TileWidth * drawScale_) + 1;
    const int tileH = RoundInt(TileHeight * drawScale_) + 1;
    for (int y = top, dy = 0; y < bottom; y += TileHeight, dy += TileHeight)
        for (int x = left, dx = 0; x < right; x += TileWidth, dx += TileWidth)
            tiles.push_back({QRect(x, y, TileWidth + 1, TileHeight + 1),
                             QRect(clip.left() + RoundInt(dx * drawScale_), clip.top() + RoundInt(dy * drawScale_),
                                   tileW, tileH)});
    return tiles;
}

}  // namespace viewer
