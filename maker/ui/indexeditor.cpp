/*
 * Edits a keyword index as a two-column grid of keyword and link, with a side panel to insert,
 * delete and sort rows. A menu repeats those actions, quick-views the file a link names, and saves
 * or loads an exchange file. Whole-grid changes go through Rows, which reads the grid into
 * TIndexRow values, and SetRows, which rebuilds the grid under held repaints; Insert Row instead
 * adds rows on the grid in place. CurrentRow follows the current cell through currentCellChanged
 * and chooses the row that Quickview shows. The handlers that do work run inside Guard, so an
 * exception ends in an error box.
 */
#include "maker/ui/indexeditor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "maker/core/contents.h"
#include "maker/ui/homepage.h"
#include "maker/ui/widgets.h"

namespace maker {

namespace {

QAction* MenuAction(QMenu* menu, const char* name, const QString& text, const QKeySequence& key = {}) {
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    // An empty key sequence means the action gets no shortcut.
    if (!key.isEmpty()) a->setShortcut(key);
    return a;
}

// Repaints are held while the grid is rebuilt, and resumed in every case.
class HeldRepaints {
public:
    // Disabling updates here and enabling them in the destructor keeps the two paired even when
    // the rebuild throws, since the destructor runs during unwinding.
    explicit HeldRepaints(QWidget* w) : w_(w) { w_->setUpdatesEnabled(false); }
    ~HeldRepaints() { w_->setUpdatesEnabled(true); }
    HeldRepaints(const HeldRepaints&) = delete;
    HeldRepaints& operator=(const HeldRepaints&) = delete;

private:
    QWidget* w_;
};

QString CellText(const QTableWidget& grid, int row, int column) {
    const QTableWidgetItem* item = grid.item(row, column);
    // Cells that have no item, such as rows added by insertRows, read as empty text.
    return item ? item->text() : QString();
}

}  // namespace

// Takes column before row. Each selection range is an inclusive rectangle, so the cell counts as
// selected when it falls inside any one of them.
bool IsCellSelected(const QTableWidget& grid, int column, int row) {
    for (const QTableWidgetSelectionRange& r : grid.selectedRanges())
        if (r.leftColumn() <= column && column <= r.rightColumn() && r.topRow() <= row && row <= r.bottomRow())
            return true;
    return false;
}

TForm3Index::TForm3Index(Prompts& prompts, QWidget* parent) : QDialog(parent), prompts_(prompts) {
    setObjectName("Form3Index");
    setWindowTitle("Edit Index");

    StringGrid1 = Make<QTableWidget>("StringGrid1", this, 0, 2);
    StringGrid1->setHorizontalHeaderLabels({SIndexKeywordTitle, SIndexLinkTitle});
    StringGrid1->verticalHeader()->setVisible(false);
    StringGrid1->setColumnWidth(0, 167);
    StringGrid1->setColumnWidth(1, 254);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // With every edit trigger on, typing into a cell starts editing it.
    StringGrid1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    StringGrid1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    StringGrid1->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

    Label1 = Make<QLabel>("Label1", this, "Quick Fileview");
    Memo1 = Make<QPlainTextEdit>("Memo1", this);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    SpinEdit1 = Make<QSpinBox>("SpinEdit1", this);
    // The spin box accepts any int. Values of zero or below are ignored by Insert Row rather than
    // rejected here.
    SpinEdit1->setRange(INT_MIN, INT_MAX);
    SpinEdit1->setValue(1);
    SpinEdit1->setToolTip("Insert this many rows.");
    Label2 = Make<QLabel>("Label2", this, "Insert\nRow");
    BitBtn2 = Make<QPushButton>("BitBtn2", this, "^R");
    Label3 = Make<QLabel>("Label3", this, "Delete\nRow");
    BitBtn3 = Make<QPushButton>("BitBtn3", this, "^D");
    BitBtnSort = Make<QPushButton>("BitBtnSort", this, "&Sort");
    Label5 = Make<QLabel>("Label5", this, "Use Current\nIndex");
    BitBtn4 = Make<QPushButton>("BitBtn4", this, "&OK");
    BitBtn1 = Make<QPushButton>("BitBtn1", this, "&Cancel");
    Label4 = Make<QLabel>("Label4", this, "( Press F3 to view file content. )");
    // Enter edits cells; it must not press OK.
    for (QPushButton* b : {BitBtn2, BitBtn3, BitBtnSort, BitBtn4, BitBtn1}) b->setAutoDefault(false);

    MainMenu1 = Make<QMenuBar>("MainMenu1", this);
    MenuItem1 = MainMenu1->addMenu("File");
    MenuItem1->setObjectName("MenuItem1");
    MenuItem2 = MenuAction(MenuItem1, "MenuItem2", "Quickview", QKeySequence(Qt::Key_F3));
    MenuItem3 = MenuAction(MenuItem1, "MenuItem3", "Save To File", QKeySequence(Qt::CTRL | Qt::Key_S));
    MenuItem7 = MenuAction(MenuItem1, "MenuItem7", "Load From File");
    MenuItem4 = MenuAction(MenuItem1, "MenuItem4", "Use Current Index");
    MenuItem5 = MenuAction(MenuItem1, "MenuItem5", "Insert Row", QKeySequence(Qt::CTRL | Qt::Key_R));
    MenuItem6 = MenuAction(MenuItem1, "MenuItem6", "Delete Row", QKeySequence(Qt::CTRL | Qt::Key_D));
    MenuItem8 = MenuAction(MenuItem1, "MenuItem8", "Close");

    auto* side = new QGridLayout;
    side->addWidget(SpinEdit1, 0, 0, 1, 2);
    side->addWidget(Label2, 1, 0);
    side->addWidget(BitBtn2, 1, 1);
    side->addWidget(Label3, 2, 0);
    side->addWidget(BitBtn3, 2, 1);
    side->addWidget(BitBtnSort, 3, 0, 1, 2);
    side->setRowStretch(4, 1);
    side->addWidget(Label5, 5, 0);
    side->addWidget(BitBtn4, 5, 1);
    side->addWidget(BitBtn1, 6, 0, 1, 2);
    auto* top = new QHBoxLayout;
    top->addWidget(StringGrid1, 1);
    top->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(MainMenu1);
    layout->addLayout(top, 3);
    auto* viewRow = new QHBoxLayout;
    viewRow->addWidget(Label1);
    viewRow->addStretch(1);
    viewRow->addWidget(Label4);
    layout->addLayout(viewRow);
    layout->addWidget(Memo1, 2);

    SaveDialog1.Title = "Save file as";
    OpenDialog1.Title = "Open existing file";

    connect(BitBtn2, &QPushButton::clicked, this, &TForm3Index::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm3Index::BitBtn3Click);
    connect(BitBtnSort, &QPushButton::clicked, this, &TForm3Index::BitBtnSortClick);
    connect(BitBtn4, &QPushButton::clicked, this, &TForm3Index::BitBtn4Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm3Index::BitBtn1Click);
    connect(MenuItem2, &QAction::triggered, this, &TForm3Index::MenuItem2Click);
    connect(MenuItem3, &QAction::triggered, this, &TForm3Index::MenuItem3Click);
    connect(MenuItem7, &QAction::triggered, this, &TForm3Index::MenuItem7Click);
    // Use Current Index, Insert Row, Delete Row and Close call the same slots as the matching
    // buttons.
    connect(MenuItem4, &QAction::triggered, this, &TForm3Index::BitBtn4Click);
    connect(MenuItem5, &QAction::triggered, this, &TForm3Index::BitBtn2Click);
    connect(MenuItem6, &QAction::triggered, this, &TForm3Index::BitBtn3Click);
    connect(MenuItem8, &QAction::triggered, this, &TForm3Index::BitBtn1Click);
    // The signal gives row before column, and the lambda swaps them into the column, row order of
    // StringGrid1SelectCell. The previous cell is ignored.
    connect(StringGrid1, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) { StringGrid1SelectCell(column, row); });
    PlaceSecondaryWindow(*this, 575, 449);
}

std::vector<TIndexRow> TForm3Index::Rows() const {
    std::vector<TIndexRow> rows;
    const int n = StringGrid1->rowCount();
    rows.reserve(static_cast<std::size_t>(n));
    // Rows come out in grid order, with the keyword from column 0 and the link from column 1.
    for (int r = 0; r < n; ++r) rows.push_back({CellText(*StringGrid1, r, 0), CellText(*StringGrid1, r, 1)});
    return rows;
}

void TForm3Index::SetRows(const std::vector<TIndexRow>& rows) {
    HeldRepaints held(StringGrid1);
    // clearContents deletes the items but keeps the header labels. setRowCount then trims or pads
    // the grid to exactly the new count, so an empty vector leaves an empty grid.
    StringGrid1->clearContents();
    StringGrid1->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        StringGrid1->setItem(r, 0, new QTableWidgetItem(rows[static_cast<std::size_t>(r)].Keyword));
        StringGrid1->setItem(r, 1, new QTableWidgetItem(rows[static_cast<std::size_t>(r)].Link));
    }
}

void TForm3Index::Fill(const std::vector<TIndexRow>& rows) {
    SetRows(rows);
    if (rows.empty()) return;
    // Moving to the last row and then to the top scrolls the grid and leaves the top-left cell
    // current. With two or more rows the last move is always a change, so currentCellChanged fires
    // and CurrentRow becomes 0.
    StringGrid1->setCurrentCell(static_cast<int>(rows.size()) - 1, 0);
    StringGrid1->setCurrentCell(0, 0);
}

std::vector<bool> TForm3Index::SelectedRows() const {
    std::vector<bool> selected(static_cast<std::size_t>(StringGrid1->rowCount()));
    for (const QTableWidgetSelectionRange& r : StringGrid1->selectedRanges()) {
        // A range that does not reach column 0 is skipped, so a row counts only when its keyword
        // cell is selected.
        if (r.leftColumn() > 0 || r.rightColumn() < 0) continue;
        // Ranges are clamped to the grid, so a range over rows 2 to 4 in a three-row grid marks
        // only row 2.
        const int bottom = std::min(r.bottomRow(), StringGrid1->rowCount() - 1);
        for (int row = std::max(r.topRow(), 0); row <= bottom; ++row) selected[static_cast<std::size_t>(row)] = true;
    }
    return selected;
}

void TForm3Index::BitBtn2Click() {
    Guard(prompts_, this, [this] {
        const int n = SpinEdit1->value();
        // Zero or a negative count does nothing.
        if (n <= 0) return;
        // Written as a subtraction so that a count near INT_MAX cannot overflow. With 10 rows, the
        // request is refused once n exceeds kMaxIndexRows minus 10.
        if (n > kMaxIndexRows - StringGrid1->rowCount()) {
            prompts_.Message(this, SIndexTooManyRows);
            return;
        }
        const int at = IndexInsertPoint(SelectedRows(), StringGrid1->rowCount());
        HeldRepaints held(StringGrid1);
        // insertRows adds n rows with no items. They read as an empty keyword and link until
        // edited.
        StringGrid1->model()->insertRows(at, n);
    });
}

void TForm3Index::BitBtn3Click() {
    Guard(prompts_, this, [this] {
        // Deletion goes through the row values and rebuilds the whole grid, so the selection does
        // not survive it.
        std::vector<TIndexRow> rows = Rows();
        DeleteIndexRows(rows, SelectedRows());
        SetRows(rows);
    });
}

void TForm3Index::BitBtnSortClick() {
    Guard(prompts_, this, [this] {
        // Fewer than two rows are already in order.
        if (StringGrid1->rowCount() < 2) return;
        std::vector<TIndexRow> rows = Rows();
        SortIndexRows(rows, SortLocale);
        // A failure while refilling the grid is reported as a sort failure and is not passed on to
        // Guard.
        try {
            SetRows(rows);
        } catch (...) {
            prompts_.Message(this, SUnableToSort);
        }
    });
}

void TForm3Index::BitBtn4Click() { accept(); }

void TForm3Index::BitBtn1Click() { reject(); }

// Column is not used. Only the row of the new current cell is kept, and it is -1 when the grid has
// no current cell.
void TForm3Index::StringGrid1SelectCell(int, int row) { CurrentRow = row; }

void TForm3Index::MenuItem2Click() {
    Guard(prompts_, this, [this] {
        // CurrentRow can point past the end after rows are deleted, so it is checked against the
        // present row count.
        if (CurrentRow < 0 || CurrentRow >= StringGrid1->rowCount()) return;
        TQuickView view = QuickViewOf(BaseFolder, CellText(*StringGrid1, CurrentRow, 1));
        // A None view leaves the memo as it was.
        if (view.Kind == TQuickViewKind::None) return;
        Memo1->setPlainText(view.Text);
        QTextCursor cursor = Memo1->textCursor();
        if (view.Kind == TQuickViewKind::Text) {
            // characterCount includes the closing paragraph separator, so subtracting one gives
            // the text length. For the text "ab", end is 2 and the selection runs from 1 to 2; for
            // longer text it covers characters 1 and 2.
            const int end = Memo1->document()->characterCount() - 1;
            cursor.setPosition(std::min(1, end));
            cursor.setPosition(std::min(3, end), QTextCursor::KeepAnchor);
        } else {
            // Other kinds put the cursor at the start with nothing selected.
            cursor.setPosition(0);
        }
        Memo1->setTextCursor(cursor);
    });
}

void TForm3Index::MenuItem3Click() {
    Guard(prompts_, this, [this] {
        const QString path = prompts_.SaveFile(this, SaveDialog1);
        // An empty path means the dialog was cancelled.
        if (path.isEmpty()) return;
        SaveIndexExchangeFile(path, Rows());
        // The confirmation follows only a save that returned normally. An exception from the save
        // skips it and goes to Guard.
        prompts_.Message(this, SIndexFileSaved);
    });
}

void TForm3Index::MenuItem7Click() {
    Guard(prompts_, this, [this] {
        const QString path = prompts_.OpenFile(this, OpenDialog1);
        if (path.isEmpty()) return;
        // Read the whole file before the grid is touched, so that a file
        // that cannot be read leaves the rows as they were.
        std::vector<TIndexRow> rows;
        try {
            rows = LoadIndexExchangeFile(path);
        } catch (...) {
            prompts_.Message(this, SUnableToLoadFile);
            return;
        }
        // SetRows replaces the whole grid, so the loaded rows replace the ones shown rather than
        // joining them.
        SetRows(rows);
    });
}

// The order matches IndexItemNone and IndexItemSet.
QStringList IndexItems() { return {"No Index", "Set"}; }

}  // namespace maker
