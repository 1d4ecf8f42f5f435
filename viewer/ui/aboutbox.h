// The viewer's about box TForm2: the credits as designed, or an open book's
// about text under a caption the main window gives it.
#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;

namespace viewer {

// The memo's design-time lines.
const QStringList& AboutCredits();

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    // The memo's lines, replacing what it held.
    void SetLines(const QStringList& lines);
    QStringList Lines() const;

    QPushButton* BitBtn1;
    QPlainTextEdit* Memo1;

public slots:
    void BitBtn1Click();
};

}  // namespace viewer
