// The start-page generator window: headline, two colours, Save.
#pragma once

#include <QDialog>
#include <QLocale>

#include "maker/ui/prompts.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace maker {

class TForm5IndexStart : public QDialog {
    Q_OBJECT

public:
    explicit TForm5IndexStart(Prompts& prompts, QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* LabeledEdit1;  // folder whose pages are listed
    QLabel* Label2;
    QLineEdit* LabeledEdit2;  // headline
    QLabel* Label4;
    QLineEdit* LabeledEdit4;  // page background colour
    QPushButton* BitBtn4;
    QLabel* Label5;
    QLineEdit* LabeledEdit5;  // font colour
    QPushButton* BitBtn5;
    QLineEdit* LabeledEdit3;  // the file last saved
    QLabel* Label3;
    QPushButton* BitBtn3;
    QPushButton* BitBtn1;
    TFileDialogSpec SaveDialog1;
    QString ColorDialogTitle = "Select color";
    // The pages are sorted in this locale, case ignored.
    QLocale SortLocale;

public slots:
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn1Click();

private:
    void PickColour(QLineEdit* edit);

    Prompts& prompts_;
};

}  // namespace maker
