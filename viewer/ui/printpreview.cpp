/*
 * Builds the print preview dialog over a PrintLayout and runs it for the preview command. The
 * constructor lays out a top bar for zoom and page navigation, a scroll area holding a white paper
 * widget with a paint box, and a bottom bar for the print range. Each control's signal reaches a
 * slot that hands the change to TPreviewModel inside Guard, which then copies the model's state
 * back into the widgets through SyncFromModel. The paint box asks the dialog to paint, and the
 * dialog renders the document tile by tile through one reused image.
 */
#include "viewer/ui/printpreview.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include "qtui/guard.h"
#include "viewer/ui/prompts.h"

namespace viewer {

// The printable area on the paper; its paint handler draws the page.
class TPaintBox : public QWidget {
public:
    // The dialog is not owned here; the box sits below it in the widget tree and is destroyed with
    // it.
    TPaintBox(THtmlPreview* owner, QWidget* parent) : QWidget(parent), owner_(owner) {}

protected:
    // Only the dirty rectangle is passed on, so PaintPage renders just the tiles that rectangle
    // touches.
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        owner_->PaintPage(painter, event->rect());
    }

private:
    THtmlPreview* owner_;
};

namespace {

// Returns the widget with its own type, so creating, naming and storing a widget fit in one
// expression.
template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QPushButton* Button(const char* name, const QString& caption, QWidget* parent) {
    auto* b = Named(new QPushButton(caption, parent), name);
    // With auto-default off, focusing one of these buttons does not steal Enter from btnPrint,
    // which is the default button.
    b->setAutoDefault(false);
    b->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // The button is as wide as its caption plus 16 pixels, but at least 32: a caption 10 pixels
    // wide gives max(32, 26) = 32.
    b->setMaximumWidth(std::max(32, b->fontMetrics().horizontalAdvance(caption) + 16));
    return b;
}

QLabel* Label(const char* name, const QString& caption, QWidget* parent) {
    return Named(new QLabel(caption, parent), name);
}

// Shows the wait cursor for its lifetime; the destructor restores the cursor even when rendering
// throws.
class TWaitCursor {
public:
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

}  // namespace

THtmlPreview::THtmlPreview(const PrintLayout& layout, QWidget* parent)
    : QDialog(parent), layout_(layout), model_(PreviewGeometryOf(layout)) {
    setObjectName(QStringLiteral("THtmlPreview"));
    setWindowTitle(QStringLiteral("Print preview"));
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    resize(558, 494);

    auto* panel1 = Named(new QWidget(this), "Panel1");
    panel1->setFixedHeight(34);
    auto* top = new QHBoxLayout(panel1);
    top->setContentsMargins(4, 2, 4, 2);
    top->addWidget(Label("Label3", QStringLiteral("Zoom:"), panel1));
    ZoomCombo = Named(new QComboBox(panel1), "ZoomCombo");
    ZoomCombo->addItems(TPreviewModel::ZoomEntries());
    ZoomCombo->setCurrentIndex(model_.ZoomIndex());
    top->addWidget(ZoomCombo);
    btnClose = Button("btnClose", QStringLiteral("Close"), panel1);
    top->addWidget(btnClose);
    btnFirst = Button("btnFirst", QStringLiteral("<<"), panel1);
    btnPrev = Button("btnPrev", QStringLiteral("<"), panel1);
    top->addWidget(btnFirst);
    top->addWidget(btnPrev);
    top->addWidget(Label("Label1", QStringLiteral("Page:"), panel1));
    edtPage = Named(new QLineEdit(QStringLiteral("1"), panel1), "edtPage");
    edtPage->setMaximumWidth(48);
    top->addWidget(edtPage);
    top->addWidget(Label("Label2", QStringLiteral("of"), panel1));
    lblMaxPage = Label("lblMaxPage", model_.MaxPageText(), panel1);
    top->addWidget(lblMaxPage);
    btnNext = Button("btnNext", QStringLiteral(">"), panel1);
    btnLast = Button("btnLast", QStringLiteral(">>"), panel1);
    top->addWidget(btnNext);
    top->addWidget(btnLast);
    top->addStretch();

    ScrollBox1 = Named(new QScrollArea(this), "ScrollBox1");
    ScrollBox1->setBackgroundRole(QPalette::Button);
    // With resizing off, the Canvas size that UpdateScrollRange sets is what decides the scroll
    // range.
    ScrollBox1->setWidgetResizable(false);
    // Canvas has no parent until setWidget hands it to the scroll area.
    Canvas = new QWidget;
    PaperPanel = Named(new QWidget(Canvas), "PaperPanel");
    PaperPanel->setAutoFillBackground(true);
    QPalette paper = PaperPanel->palette();
    paper.setColor(QPalette::Window, Qt::white);
    PaperPanel->setPalette(paper);
    PaintBox1 = Named(new TPaintBox(this, PaperPanel), "PaintBox1");
    ScrollBox1->setWidget(Canvas);

    auto* panel3 = Named(new QWidget(this), "Panel3");
    panel3->setFixedHeight(47);
    auto* bottom = new QHBoxLayout(panel3);
    BitBtn1 = Named(new QToolButton(panel3), "BitBtn1");
    BitBtn1->setText(QStringLiteral("Refresh"));
    BitBtn1->setAutoRaise(true);
    bottom->addWidget(BitBtn1);
    RadioButton1 = Named(new QRadioButton(QStringLiteral("Current Page"), panel3), "RadioButton1");
    RadioButton1->setChecked(true);
    RadioButton2 = Named(new QRadioButton(QStringLiteral("All"), panel3), "RadioButton2");
    bottom->addWidget(RadioButton1);
    bottom->addWidget(RadioButton2);
    bottom->addWidget(Label("Label5", QStringLiteral("From Page"), panel3));
    FPage = Named(new QLineEdit(panel3), "FPage");
    FPage->setMaximumWidth(48);
    bottom->addWidget(FPage);
    bottom->addWidget(Label("Label4", QStringLiteral("---"), panel3));
    bottom->addWidget(Label("Label6", QStringLiteral("To Page"), panel3));
    TPage = Named(new QLineEdit(panel3), "TPage");
    TPage->setMaximumWidth(48);
    bottom->addWidget(TPage);
    bottom->addStretch();
    btnPrint = Named(new QPushButton(QStringLiteral("Print"), panel3), "btnPrint");
    btnPrint->setDefault(true);
    bottom->addWidget(btnPrint);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(panel1);
    column->addWidget(ScrollBox1, 1);
    column->addWidget(panel3);

    // One tile-sized image is created once and reused for every tile PaintPage draws.
    tileBitmap_ = layout_.CreateImage(QSize(TPreviewModel::TileWidth, TPreviewModel::TileHeight));

    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnFirst, &QPushButton::clicked, this, &THtmlPreview::btnFirstClick);
    connect(btnPrev, &QPushButton::clicked, this, &THtmlPreview::btnPrevClick);
    connect(btnNext, &QPushButton::clicked, this, &THtmlPreview::btnNextClick);
    connect(btnLast, &QPushButton::clicked, this, &THtmlPreview::btnLastClick);
    // textChanged also fires on the setText in SyncFromModel, so edtPageChange must check
    // syncing_.
    connect(edtPage, &QLineEdit::textChanged, this, &THtmlPreview::edtPageChange);
    connect(BitBtn1, &QToolButton::clicked, this, &THtmlPreview::BitBtn1Click);
    // activated fires only on a user's choice, not on the setCurrentIndex calls made during
    // syncing.
    connect(ZoomCombo, &QComboBox::activated, this, &THtmlPreview::ZoomComboChange);
    connect(RadioButton1, &QRadioButton::toggled, this, &THtmlPreview::RadioButton1Change);
    connect(RadioButton2, &QRadioButton::toggled, this, &THtmlPreview::RadioButton2Change);
    // textEdited fires only for typing, so these need no syncing_ check; they also skip Guard,
    // which keeps the fields from being rewritten while the user types.
    connect(FPage, &QLineEdit::textEdited, this, [this](const QString& t) { model_.SetFromText(t); });
    connect(TPage, &QLineEdit::textEdited, this, [this](const QString& t) { model_.SetToText(t); });
    connect(btnPrint, &QPushButton::clicked, this, &THtmlPreview::btnPrintClick);
}

THtmlPreview::~THtmlPreview() = default;

// After qtui::Guard returns, the widgets are refreshed from the model whether or not the handler
// changed anything.
void THtmlPreview::Guard(const std::function<void()>& handler) {
    qtui::Guard(handler, OnError, QString::fromLatin1(SUnknownException));
    SyncFromModel();
}

void THtmlPreview::SyncFromModel() {
    // Setting the widgets below fires textChanged and toggled, whose slots would call back into
    // the model; the flag stops that re-entry.
    if (syncing_) return;
    syncing_ = true;
    // Comparing first avoids needless textChanged signals and cursor resets while the text already
    // matches.
    if (edtPage->text() != model_.PageText()) edtPage->setText(model_.PageText());
    lblMaxPage->setText(model_.MaxPageText());
    FPage->setText(model_.FromText());
    TPage->setText(model_.ToText());
    if (model_.CurrentPageChecked() && !RadioButton1->isChecked()) RadioButton1->setChecked(true);
    if (model_.AllChecked() && !RadioButton2->isChecked()) RadioButton2->setChecked(true);
    ZoomCombo->setCurrentIndex(model_.ZoomIndex());
    PaperPanel->setGeometry(model_.PaperRect());
    PaintBox1->setGeometry(model_.PaintBoxRect());
    UpdateScrollRange();
    // The reset flag is consumed here, after the canvas has been resized for the new paper, so the
    // zero positions apply to the new range.
    if (model_.TakeScrollReset()) {
        ScrollBox1->horizontalScrollBar()->setValue(0);
        ScrollBox1->verticalScrollBar()->setValue(0);
    }
    PaintBox1->update();
    syncing_ = false;
}

void THtmlPreview::UpdateScrollRange() {
    const QRect paper = model_.PaperRect();
    const QSize view = ScrollBox1->viewport()->size();
    // The canvas is at least the viewport and large enough for the paper: a paper whose right edge
    // is 799 in a 500-pixel-wide viewport gives width 800 and a horizontal scroll bar.
    Canvas->resize(std::max(view.width(), paper.right() + 1), std::max(view.height(), paper.bottom() + 1));
}

void THtmlPreview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The model is shown with the dialog's size as set by the base show handling.
    Guard([this] { model_.Show(size()); });
}

void THtmlPreview::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Unlike the slots, a resize is neither guarded nor followed by SyncFromModel; only the canvas
    // size is brought up to date.
    model_.Resize(size());
    UpdateScrollRange();
}

void THtmlPreview::btnFirstClick() { Guard([this] { model_.First(); }); }
void THtmlPreview::btnPrevClick() { Guard([this] { model_.Prev(); }); }
void THtmlPreview::btnNextClick() { Guard([this] { model_.Next(); }); }
void THtmlPreview::btnLastClick() { Guard([this] { model_.Last(); }); }

void THtmlPreview::edtPageChange(const QString& text) {
    if (syncing_) return;
    Guard([&] { model_.PageEditChanged(text); });
}

void THtmlPreview::BitBtn1Click() {
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Guard([this] { model_.Refresh(); });
}

void THtmlPreview::ZoomComboChange(int index) {
    const QString entry = ZoomCombo->itemText(index);
    Guard([&] { model_.ZoomChanged(entry); });
}

// Only the button that became checked acts; the group unchecks the other.
void THtmlPreview::RadioButton1Change(bool checked) {
    if (syncing_ || !checked) return;
    Guard([this] { model_.CurrentPageToggled(true); });
}

void THtmlPreview::RadioButton2Change(bool checked) {
    if (syncing_ || !checked) return;
    Guard([this] { model_.AllToggled(true); });
}

// Accepting is what lets RunPrintPreview read the chosen range; closing rejects and leaves it at
// -1.
void THtmlPreview::btnPrintClick() { accept(); }

void THtmlPreview::PaintPage(QPainter& painter, const QRect& clip) {
    TWaitCursor wait;
    // The whole clip is whitened first so areas not covered by a tile still show paper.
    painter.fillRect(clip, Qt::white);
    for (const TPreviewTile& tile : model_.Tiles(clip)) {
        {
            // The tile painter is ended by this scope before the image is drawn, since an image
            // cannot be drawn while a painter is still active on it.
            QPainter tilePainter(&tileBitmap_);
            layout_.RenderRect(tilePainter, tile.DocRect);
        }
        painter.drawImage(tile.Target, tileBitmap_);
    }
}

void RunPrintPreview(const QTextDocument* document, const QPageLayout& pageLayout, int dpi,
                     std::optional<QColor> background, const TShowPreview& show,
                     const std::function<void(const QString&)>& onError) {
    // Both bounds are reset first, so no document, a rejected window or a throwing ChosenRange all
    // leave -1..-1.
    PreviewFromPage = -1;
    PreviewToPage = -1;
    if (!document) return;
    // The layout is declared before the window, so it outlives it as the window's constructor
    // requires.
    PrintLayout layout(*document, pageLayout, dpi, background);
    THtmlPreview window(layout);
    window.OnError = onError;
    if (show(window) != QDialog::Accepted) return;
    const TPrintRange range = window.Model().ChosenRange();
    PreviewFromPage = range.From;
    PreviewToPage = range.To;
}

}  // namespace viewer
