/*
 * Builds the homepage picker dialog and the helpers that map a homepage choice onto the homepage
 * box. The dialog shows a copy of another tree, made by CopyTree, and Select closes it with accept
 * only when a node is selected. The caller then reads SelectedPosition, which numbers nodes in
 * PreOrderNodes order. PlaceSecondaryWindow sets the frame and size of this and the other
 * secondary windows and centres them.
 */
#include "maker/ui/homepage.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "maker/core/homepage.h"
#include "maker/ui/contentstree.h"
#include "maker/ui/prompts.h"

namespace maker {

void PlaceSecondaryWindow(QDialog& window, int width, int height) {
    window.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    window.resize(width, height);
    // Centres on the primary screen's available area. With 351 by 273 the top-left corner lands
    // 175 left of and 136 above the centre. With no primary screen the window keeps its position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - QPoint(width / 2, height / 2));
}

TForm3SelStart::TForm3SelStart(Prompts& prompts, QWidget* parent) : QDialog(parent), prompts_(prompts) {
    setObjectName("Form3SelStart");
    setWindowTitle(SHomepageCaption);
    Label1 = new QLabel(SSelectHomepage, this);
    Label1->setObjectName("Label1");
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName("TreeView1");
    TreeView1->setHeaderHidden(true);
    TreeView1->setColumnCount(1);
    BitBtn1 = new QPushButton("Select", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2 = new QPushButton("Cancel", this);
    BitBtn2->setObjectName("BitBtn2");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(TreeView1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, &TForm3SelStart::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm3SelStart::BitBtn2Click);
    PlaceSecondaryWindow(*this, 351, 273);
}

void TForm3SelStart::CopyTree(const QTreeWidget& source) {
    TreeView1->clear();
    TreeView1->setIconSize(source.iconSize());
    QList<QTreeWidgetItem*> copies;
    // clone copies each item together with its children, so the picker owns its items and the
    // source tree is left untouched.
    for (int i = 0; i < source.topLevelItemCount(); ++i) copies << source.topLevelItem(i)->clone();
    TreeView1->addTopLevelItems(copies);
}

int TForm3SelStart::SelectedPosition() const {
    QList<QTreeWidgetItem*> selected = TreeView1->selectedItems();
    if (selected.isEmpty()) return -1;
    // The position is the index of the first selected item in the pre-order list, so it counts
    // nodes across all levels, not only among siblings.
    std::vector<QTreeWidgetItem*> nodes = PreOrderNodes(*TreeView1);
    for (std::size_t k = 0; k < nodes.size(); ++k)
        if (nodes[k] == selected.first()) return static_cast<int>(k);
    return -1;
}

void TForm3SelStart::BitBtn1Click() {
    // Select is refused with a message while nothing is selected, so an accepted dialog always has
    // a position of 0 or more.
    Guard(prompts_, this, [this] {
        if (SelectedPosition() >= 0)
            accept();
        else
            prompts_.Message(this, SNothingSelected);
    });
}

void TForm3SelStart::BitBtn2Click() { reject(); }

QStringList HomepageItems() { return {"Blank", "Select", "Make Index Like Start Page"}; }

int HomepageItemOf(const THomepageChoice& choice) {
    // A negative Chosen means no picked link and shows Blank. Otherwise the picked links follow
    // the three fixed items, so Chosen 2 shows item 5.
    return choice.Chosen() < 0 ? HomepageBlank : HomepageFirstPicked + choice.Chosen();
}

}  // namespace maker
