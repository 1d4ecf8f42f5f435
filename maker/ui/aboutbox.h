// The maker's about box.
#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace maker {

// Modal about box; the constructor creates its widgets with the dialog as parent, so the dialog
// owns them.
class TForm2 : public QDialog {
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1;
    QPushButton* BitBtn1;

public slots:
    void BitBtn1Click();
};

}  // namespace maker
