// The homepage picker: a copy of the contents tree to pick one node from.
#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace maker {

class Prompts;
class THomepageChoice;

// The homepage box: three fixed items, then the links picked, in order.
inline constexpr int HomepageBlank = 0;
inline constexpr int HomepageSelect = 1;
inline constexpr int HomepageMakeStartPage = 2;
inline constexpr int HomepageFirstPicked = 3;

// "Blank", "Select", "Make Index Like Start Page".
QStringList HomepageItems();
// The item of the homepage box that shows choice.
int HomepageItemOf(const THomepageChoice& choice);

// Secondary windows: title bar with system menu and minimise box, the given
// client size, centred on the screen.
void PlaceSecondaryWindow(QDialog& window, int width, int height);

class TForm3SelStart : public QDialog {
    Q_OBJECT

public:
    explicit TForm3SelStart(Prompts& prompts, QWidget* parent = nullptr);

    // Copies the nodes (structure, captions, icons) of source.
    void CopyTree(const QTreeWidget& source);
    // Depth-first position of the selected node; -1 when none is selected.
    int SelectedPosition() const;

    QLabel* Label1;
    QTreeWidget* TreeView1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

public slots:
    void BitBtn1Click();
    void BitBtn2Click();

private:
    Prompts& prompts_;
};

}  // namespace maker
