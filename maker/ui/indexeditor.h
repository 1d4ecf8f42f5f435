// The keyword index editor: a grid of keyword and link rows with insert,
// delete, sort, quick view and the exchange file.
#pragma once

#include <QDialog>
#include <QLocale>
#include <QStringList>
#include <vector>

#include "maker/core/keywordindex.h"
#include "maker/ui/prompts.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace maker {

// The index box.
inline constexpr int IndexItemNone = 0;
inline constexpr int IndexItemSet = 1;
// "No Index", "Set".
QStringList IndexItems();

// True when the cell lies inside the grid's selection.
bool IsCellSelected(const QTableWidget& grid, int column, int row);

class TForm3Index : public QDialog {
    Q_OBJECT

public:
    explicit TForm3Index(Prompts& prompts, QWidget* parent = nullptr);

    // The data rows, in grid order (the title is the grid's header).
    std::vector<TIndexRow> Rows() const;
    void SetRows(const std::vector<TIndexRow>& rows);
    // Fills the grid and shows its top.
    void Fill(const std::vector<TIndexRow>& rows);

    QTableWidget* StringGrid1;
    QLabel* Label1;
    QPlainTextEdit* Memo1;
    QSpinBox* SpinEdit1;
    QLabel* Label2;
    QPushButton* BitBtn2;
    QLabel* Label3;
    QPushButton* BitBtn3;
    QPushButton* BitBtnSort;
    QLabel* Label5;
    QPushButton* BitBtn4;
    QPushButton* BitBtn1;
    QLabel* Label4;
    QMenuBar* MainMenu1;
    QMenu* MenuItem1;  // "File"
    QAction* MenuItem2;
    QAction* MenuItem3;
    QAction* MenuItem7;
    QAction* MenuItem4;
    QAction* MenuItem5;
    QAction* MenuItem6;
    QAction* MenuItem8;
    TFileDialogSpec SaveDialog1;
    TFileDialogSpec OpenDialog1;

    QString BaseFolder;  // the source folder, with a trailing "/"
    int CurrentRow = -1;  // data row of the cell last made current; -1 for none
    QLocale SortLocale;

public slots:
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtnSortClick();
    void BitBtn4Click();
    void BitBtn1Click();
    void MenuItem2Click();
    void MenuItem3Click();
    void MenuItem7Click();
    void StringGrid1SelectCell(int column, int row);

private:
    std::vector<bool> SelectedRows() const;

    Prompts& prompts_;
};

}  // namespace maker
