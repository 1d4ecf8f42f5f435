// TForm1's components, their places and their handlers' wiring.
#include "maker/ui/unit1.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "maker/core/icons.h"
#include "maker/ui/homepage.h"
#include "maker/ui/indexeditor.h"
#include "maker/ui/widgets.h"
#include "qtui/guard.h"

namespace maker {

namespace {

// Each region of the window is a plain QWidget made through Make with the given object name and
// parent; the caller then gives it its own layout.
QWidget* Panel(const char* name, QWidget* parent) { return Make<QWidget>(name, parent); }

}  // namespace

// The components must exist before ShowPicture and ConnectHandlers use Image1_, Image2_ and the
// other pointers, and the menus must exist before ConnectHandlers wires MenuItem1_, MenuItem2_ and
// the popup, so these steps keep this order.
void TForm1::BuildLayout() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(BuildTopPanel());
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    // Stretch 1 gives the middle row all the height left over by the top panel (fixed at 66) and
    // the bottom panel (fixed at 42).
    outer->addLayout(middle, 1);
    middle->addWidget(BuildLeftColumn());
    // The left column (99) and the right column (182) have fixed widths, so only the centre, with
    // stretch 1, grows or shrinks when the window is resized.
    middle->addWidget(BuildCentre(), 1);
    middle->addWidget(BuildRightColumn());
    outer->addWidget(BuildBottomPanel());
    BuildMenusAndDialogs();

    // The built-in icons go into settings_ before the two image labels are drawn, so the folder
    // and page pictures show from the start.
    settings_.Icons = TBookIcons::BuiltIn();
    ShowPicture(Image1_, settings_.Icons.FolderPicture);
    ShowPicture(Image2_, settings_.Icons.PagePicture);
    ConnectHandlers();

    // The window starts at 462 by 389 and is centred on the primary screen's available area. For
    // example, an area of 1920 by 1040 has its centre at (960, 520), so the top-left corner goes
    // to (729, 326), using the integer halves 231 and 194. With no primary screen the window keeps
    // the position the system gives it.
    resize(462, 389);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(462 / 2, 389 / 2));
    BitBtn1_->setFocus();
}

QWidget* TForm1::BuildTopPanel() {
    QWidget* top = Panel("Panel1", this);
    // Within the top row the folder edit has stretch 1 and BitBtn1 is 32 wide, so widening the
    // window only lengthens the edit.
    top->setFixedHeight(66);
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(8, 4, 8, 4);
    Label10_ = Make<QLabel>("Label10", top, "Select A\nDirectory");
    Edit1SelDir_ = Make<QLineEdit>("Edit1SelDir", top);
    BitBtn1_ = Make<QPushButton>("BitBtn1", top, "...");
    BitBtn1_->setToolTip(qtui::DisplayText("Select A Directory Having html Files.\r\nRightclick for Refresh option."));
    BitBtn1_->setFixedWidth(32);
    // With CustomContextMenu, a right click emits customContextMenuRequested instead of showing a
    // default menu, and ConnectHandlers turns that signal into the refresh popup.
    BitBtn1_->setContextMenuPolicy(Qt::CustomContextMenu);
    Label11_ = Make<QLabel>("Label11", top, "Clear All");
    SpeedButton2_ = Make<QToolButton>("SpeedButton2", top);
    SpeedButton2_->setAutoRaise(true);
    // SpeedButton2 has no text of its own; the "Clear All" label placed just before it in the row
    // names it.
    SpeedButton2_->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
    topRow->addWidget(Label10_);
    topRow->addWidget(Edit1SelDir_, 1);
    topRow->addWidget(BitBtn1_);
    topRow->addSpacing(8);
    topRow->addWidget(Label11_);
    topRow->addWidget(SpeedButton2_);
    return top;
}

QWidget* TForm1::BuildLeftColumn() {
    QWidget* left = Panel("Panel2", this);
    // The column is fixed at 99 wide, and the stretch added last pushes its controls to the top.
    left->setFixedWidth(99);
    auto* leftCol = new QVBoxLayout(left);
    leftCol->setContentsMargins(6, 4, 6, 4);
    leftCol->setSpacing(3);
    RadioButton2_ = Make<QRadioButton>("RadioButton2", left, "DirFirst");
    // Radio buttons with the same parent are auto-exclusive, so DirFirst starts checked and
    // exactly one of the pair is checked at any time.
    RadioButton2_->setChecked(true);
    RadioButton1_ = Make<QRadioButton>("RadioButton1", left, "FileFirst");
    // The glyph is kept in ReloadGlyph_ as well as on the button, so ReloadGlyph() gives other
    // code the same image.
    ReloadGlyph_ = BuiltInReloadGlyph();
    BitBtn3_ = Make<QPushButton>("BitBtn3", left, "Re&load");
    BitBtn3_->setIcon(QIcon(QPixmap::fromImage(ReloadGlyph_)));
    BitBtn3_->setToolTip("Arrange showing files or folder first.");
    SpeedButtonMoveUp_ = Make<QToolButton>("SpeedButtonMoveUp", left);
    SpeedButtonMoveUp_->setArrowType(Qt::UpArrow);
    SpeedButton2MoveDown_ = Make<QToolButton>("SpeedButton2MoveDown", left);
    SpeedButton2MoveDown_->setArrowType(Qt::DownArrow);
    SpeedButton3_ = Make<QToolButton>("SpeedButton3", left);
    SpeedButton3_->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    Label8_ = Make<QLabel>("Label8", left, qtui::DisplayText("Remove File\r\nExtension"));
    SpeedButton1_ = Make<QToolButton>("SpeedButton1", left);
    SpeedButton1_->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    // The up, down and delete buttons share one row inside the column.
    auto* moves = new QHBoxLayout;
    moves->addWidget(SpeedButtonMoveUp_);
    moves->addWidget(SpeedButton2MoveDown_);
    moves->addWidget(SpeedButton3_);
    leftCol->addWidget(RadioButton2_);
    leftCol->addWidget(RadioButton1_);
    leftCol->addWidget(BitBtn3_);
    leftCol->addLayout(moves);
    leftCol->addWidget(Label8_);
    leftCol->addWidget(SpeedButton1_);
    leftCol->addStretch(1);
    return left;
}

// The tree fills the centre above the rename box.
QWidget* TForm1::BuildCentre() {
    QWidget* centre = Panel("Panel3", this);
    auto* centreCol = new QVBoxLayout(centre);
    centreCol->setContentsMargins(2, 2, 4, 2);
    centreCol->setSpacing(0);
    TreeView1_ = Make<TContentsTree>("TreeView1", centre);
    GroupBox1_ = Make<QGroupBox>("GroupBox1", centre, "Rename");
    // The rename box is fixed at 58 high, so only the tree's height follows the window.
    GroupBox1_->setFixedHeight(58);
    auto* renameRow = new QHBoxLayout(GroupBox1_);
    renameRow->setContentsMargins(6, 2, 6, 4);
    Edit1_ = Make<QLineEdit>("Edit1", GroupBox1_);
    // A QLabel has no click signal, so this link-styled "?" only reacts through the event filter
    // that ConnectHandlers installs on it.
    Label6_ = Make<QLabel>("Label6", GroupBox1_, "?");
    QFont underlined = Label6_->font();
    underlined.setUnderline(true);
    Label6_->setFont(underlined);
    Label6_->setStyleSheet("color: blue;");
    Label6_->setCursor(Qt::PointingHandCursor);
    renameRow->addWidget(Edit1_, 1);
    renameRow->addWidget(Label6_);
    centreCol->addWidget(TreeView1_, 1);
    centreCol->addWidget(GroupBox1_);
    return centre;
}

QWidget* TForm1::BuildRightColumn() {
    QWidget* right = Panel("Panel4", this);
    // The grid has three columns; column 1 stretches, and the empty row 8 stretches so that rows 0
    // to 7 stay packed at the top.
    right->setFixedWidth(182);
    auto* grid = new QGridLayout(right);
    grid->setContentsMargins(4, 4, 6, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);
    Label9_ = Make<QLabel>("Label9", right, "Title");
    Edit2_ = Make<QLineEdit>("Edit2", right);
    Label1_ = Make<QLabel>("Label1", right, "Homepage");
    ComboBox2_ = Make<QComboBox>("ComboBox2", right);
    // Both boxes start on their first item. The settings handlers compare currentIndex() with
    // constants such as HomepageBlank and IndexItemNone, so the item lists must keep the order
    // those constants assume.
    ComboBox2_->addItems(HomepageItems());
    ComboBox2_->setCurrentIndex(0);
    // This size policy stops long entries from widening the combo boxes past the fixed 182-wide
    // column.
    ComboBox2_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Label4_ = Make<QLabel>("Label4", right, "Index");
    ComboBox1_ = Make<QComboBox>("ComboBox1", right);
    ComboBox1_->addItems(IndexItems());
    ComboBox1_->setCurrentIndex(0);
    ComboBox1_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Label2_ = Make<QLabel>("Label2", right, "Select Folder Icon");
    Image1_ = Make<QLabel>("Image1", right);
    BitBtn2_ = Make<QPushButton>("BitBtn2", right, "...");
    Label3_ = Make<QLabel>("Label3", right, "Select File Icon");
    Image2_ = Make<QLabel>("Image2", right);
    BitBtn4_ = Make<QPushButton>("BitBtn4", right, "...");
    BitBtn5_ = Make<QPushButton>("BitBtn5", right, "Set");
    BitBtn5_->setFlat(true);
    BitBtn5_->setToolTip("Set image on treeview.");
    Label5_ = Make<QLabel>("Label5", right, "About Button Text");
    BitBtn6_ = Make<QPushButton>("BitBtn6", right, "...");
    // Like Label6, this link-styled label reacts to clicks only through the event filter.
    Label12_ = Make<QLabel>("Label12", right, "About");
    Label12_->setCursor(Qt::PointingHandCursor);
    Label12_->setStyleSheet("color: blue;");
    for (QLabel* image : {Image1_, Image2_}) {
        image->setFixedSize(20, 20);
        image->setAlignment(Qt::AlignCenter);
    }
    for (QPushButton* b : {BitBtn2_, BitBtn4_, BitBtn6_}) b->setFixedWidth(28);
    grid->addWidget(Label9_, 0, 0);
    grid->addWidget(Edit2_, 0, 1, 1, 2);
    grid->addWidget(Label1_, 1, 0);
    grid->addWidget(ComboBox2_, 1, 1, 1, 2);
    grid->addWidget(Label4_, 2, 0);
    grid->addWidget(ComboBox1_, 2, 1, 1, 2);
    // Each icon row is a nested row spanning all three grid columns, so the label, the 20 by 20
    // image and the 28-wide button do not depend on the column widths set by the title, homepage
    // and index rows.
    auto iconRow = [&](int row, QLabel* label, QLabel* image, QPushButton* button) {
        auto* h = new QHBoxLayout;
        h->addWidget(label, 1);
        h->addWidget(image);
        h->addWidget(button);
        grid->addLayout(h, row, 0, 1, 3);
    };
    iconRow(3, Label2_, Image1_, BitBtn2_);
    iconRow(4, Label3_, Image2_, BitBtn4_);
    grid->addWidget(BitBtn5_, 5, 0, 1, 3);
    auto* aboutRow = new QHBoxLayout;
    aboutRow->addWidget(Label5_, 1);
    aboutRow->addWidget(BitBtn6_);
    grid->addLayout(aboutRow, 6, 0, 1, 3);
    grid->addWidget(Label12_, 7, 0, 1, 3);
    grid->setRowStretch(8, 1);
    grid->setColumnStretch(1, 1);
    return right;
}

QWidget* TForm1::BuildBottomPanel() {
    QWidget* bottom = Panel("Panel5", this);
    bottom->setFixedHeight(42);
    auto* bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(8, 6, 8, 6);
    ProgressBar1_ = Make<QProgressBar>("ProgressBar1", bottom);
    // The range 0 to 100 matches the percent values handed to ShowProgress.
    ProgressBar1_->setRange(0, 100);
    ProgressBar1_->setValue(0);
    ProgressBar1_->setTextVisible(false);
    Label7_ = Make<QLabel>("Label7", bottom);
    Label7_->setMinimumWidth(36);
    // The ampersands give Make the Alt+M mnemonic and Exit the Alt+X mnemonic.
    Button1_ = Make<QPushButton>("Button1", bottom, "&Make");
    BitBtn7_ = Make<QPushButton>("BitBtn7", bottom, "E&xit");
    bottomRow->addWidget(ProgressBar1_, 1);
    bottomRow->addWidget(Label7_);
    bottomRow->addWidget(Button1_);
    bottomRow->addWidget(BitBtn7_);
    return bottom;
}

void TForm1::BuildMenusAndDialogs() {
    PopupMenu1_ = Make<QMenu>("PopupMenu1", this);
    refreshGroup_ = new QActionGroup(this);
    // An action created with the group as its parent joins that group. Under the exclusive policy,
    // checking one refresh item unchecks the other. Both items start unchecked, so neither option
    // is chosen until the user picks one.
    refreshGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    MenuItem1_ = new QAction("Refresh on load", refreshGroup_);
    MenuItem1_->setObjectName("MenuItem1");
    MenuItem2_ = new QAction("No Refresh", refreshGroup_);
    MenuItem2_->setObjectName("MenuItem2");
    for (QAction* a : {MenuItem1_, MenuItem2_}) {
        a->setCheckable(true);
        a->setChecked(false);
        PopupMenu1_->addAction(a);
    }
    OpenPictureDialog1_.Title = "Open existing file";
    // The first filter covers every accepted extension; the next two narrow the list to TGA or PBM
    // alone.
    OpenPictureDialog1_.Filters = {
        {"Graphic (*.tga;*.pbm;*.pgm;*.ppm;*.jpeg;*.jpg;*.jpeg;*.jpg;*.ico;*.ppm;*.pgm;*.pbm;*.png;*.xpm;*.bmp)",
         {"*.tga", "*.pbm", "*.pgm", "*.ppm", "*.jpeg", "*.jpg", "*.jpeg", "*.jpg", "*.ico", "*.ppm", "*.pgm", "*.pbm",
          "*.png", "*.xpm", "*.bmp"}},
        {"TGA Image File (*.tga)", {"*.tga"}},
        {"PNM Image File (*.pbm)", {"*.pbm"}},
    };
    SaveDialog1_.Title = "Save file as";
    SaveDialog1_.DefaultExt = ".hhf";
    // The save dialog offers only the .hhf type.
    SaveDialog1_.Filters = {{"html help file (*.hhf)", {"*.hhf"}}};
}

// Every handler is connected once here, after all of its components exist.
void TForm1::ConnectHandlers() {
    connect(BitBtn1_, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    // The click point arrives in the button's coordinates and is mapped to global coordinates, so
    // the popup opens under the cursor.
    connect(BitBtn1_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1_->popup(BitBtn1_->mapToGlobal(at)); });
    connect(BitBtn3_, &QPushButton::clicked, this, &TForm1::BitBtn3Click);
    connect(MenuItem1_, &QAction::triggered, this, &TForm1::MenuItem1Click);
    connect(MenuItem2_, &QAction::triggered, this, &TForm1::MenuItem2Click);
    connect(BitBtn2_, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
    connect(BitBtn4_, &QPushButton::clicked, this, &TForm1::BitBtn4Click);
    connect(BitBtn5_, &QPushButton::clicked, this, &TForm1::BitBtn5Click);
    connect(SpeedButtonMoveUp_, &QToolButton::clicked, this, &TForm1::SpeedButtonMoveUpClick);
    connect(SpeedButton2MoveDown_, &QToolButton::clicked, this, &TForm1::SpeedButton2MoveDownClick);
    connect(SpeedButton3_, &QToolButton::clicked, this, &TForm1::SpeedButton3Click);
    connect(SpeedButton1_, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
    connect(SpeedButton2_, &QToolButton::clicked, this, &TForm1::SpeedButton2Click);
    connect(BitBtn7_, &QPushButton::clicked, this, &TForm1::BitBtn7Click);
    connect(Button1_, &QPushButton::clicked, this, &TForm1::Button1Click);
    // The title in settings_ follows every edit of the box, whether typed or set from code.
    connect(Edit2_, &QLineEdit::textChanged, this, [this](const QString& title) { settings_.Title = title; });
    // activated fires only on a user choice and not on setCurrentIndex, so ShowHomepageChoice can
    // reset the box without calling this handler again.
    connect(ComboBox2_, &QComboBox::activated, this, &TForm1::ComboBox2Change);
    // currentIndexChanged also fires on changes made from code; ComboBox1Change blocks the box's
    // signals while it runs.
    connect(ComboBox1_, &QComboBox::currentIndexChanged, this, &TForm1::ComboBox1Change);
    connect(ComboBox1_, &QComboBox::activated, this, &TForm1::ComboBox1Select);
    connect(BitBtn6_, &QPushButton::clicked, this, &TForm1::BitBtn6Click);
    // These four widgets have no signal for the clicks and key presses the window needs, so their
    // events pass through eventFilter first.
    Label12_->installEventFilter(this);
    TreeView1_->installEventFilter(this);
    Edit1_->installEventFilter(this);
    Label6_->installEventFilter(this);
}

}  // namespace maker
