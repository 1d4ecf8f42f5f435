#include "viewer/ui/panels.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace viewer {

namespace {

QListWidget* OwnerDrawnList(QWidget* parent, const char* name) {
    auto* l = Named(new QListWidget(parent), name);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setUniformItemSizes(true);
    return l;
}

QToolButton* TextButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = Named(new QToolButton(parent), name);
    b->setText(caption);
    return b;
}

QVBoxLayout* TabLayout(QWidget* tab) {
    auto* l = new QVBoxLayout(tab);
    l->setContentsMargins(2, 2, 2, 2);
    return l;
}

}  // namespace

QFont PixelFont(int pixels) {
    QFont f = QApplication::font();
    f.setPixelSize(pixels);
    return f;
}

TContentsTab::TContentsTab(QWidget* parent) : QWidget(parent), tree_(Named(new QTreeWidget(this), "TreeView1")) {
    setObjectName(QStringLiteral("TabSheet1"));
    tree_->setHeaderHidden(true);
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree_->setRootIsDecorated(true);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    TabLayout(this)->addWidget(tree_);
}

TIndexTab::TIndexTab(QWidget* parent)
    : QWidget(parent),
      keyword_(Named(new QLineEdit(this), "LabeledEdit1")),
      list_(OwnerDrawnList(this, "ListBox1")),
      display_(TextButton(this, "SpeedButton5", QStringLiteral("Display"))) {
    setObjectName(QStringLiteral("TabSheet2"));
    QVBoxLayout* l = TabLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Enter Keyword"), this));
    l->addWidget(keyword_);
    l->addWidget(list_);
    l->addWidget(display_, 0, Qt::AlignRight);
}

TSearchTab::TSearchTab(QWidget* parent)
    : QWidget(parent),
      keyword_(Named(new QLineEdit(this), "LabeledEdit2")),
      search_(Named(new QToolButton(this), "SpeedButton7")),
      options_(Named(new QLabel(QStringLiteral("Option"), this), "Label1")),
      results_(OwnerDrawnList(this, "ListBox2")),
      display_(TextButton(this, "SpeedButton6", QStringLiteral("Display"))),
      progress_(Named(new QProgressBar(this), "ProgressBar1")) {
    setObjectName(QStringLiteral("TabSheet3"));
    QVBoxLayout* l = TabLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Enter Keyword"), this));
    auto* searchRow = new QHBoxLayout;
    search_->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    searchRow->addWidget(keyword_);
    searchRow->addWidget(search_);
    l->addLayout(searchRow);
    QFont lf = options_->font();
    lf.setUnderline(true);
    options_->setFont(lf);
    options_->setStyleSheet(QStringLiteral("color: blue"));
    options_->setCursor(Qt::PointingHandCursor);
    l->addWidget(options_);
    l->addWidget(results_);
    l->addWidget(display_, 0, Qt::AlignRight);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    l->addWidget(progress_);
}

TBookmarksTab::TBookmarksTab(QWidget* parent)
    : QWidget(parent),
      add_(TextButton(this, "SpeedButton10", QStringLiteral("Add"))),
      remove_(TextButton(this, "SpeedButton9", QStringLiteral("Remove"))),
      list_(OwnerDrawnList(this, "ListBox3")),
      display_(TextButton(this, "SpeedButton11", QStringLiteral("Display"))) {
    setObjectName(QStringLiteral("TabSheet4"));
    QVBoxLayout* l = TabLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(add_);
    row->addWidget(remove_);
    row->addStretch(1);
    l->addLayout(row);
    l->addWidget(list_);
    l->addWidget(display_, 0, Qt::AlignRight);
}

THistoryTab::THistoryTab(QWidget* parent) : QWidget(parent), list_(OwnerDrawnList(this, "ListBox4")) {
    setObjectName(QStringLiteral("TabSheet6"));
    list_->setFont(PixelFont(10));
    TabLayout(this)->addWidget(list_);
}

TFindBar::TFindBar(QWidget* parent)
    : QWidget(parent),
      close_(Named(new QToolButton(this), "Arrow1")),
      hint_(Named(new QLabel(QStringLiteral("Press Ctrl+L to clear find result.\nPress Esc to close."), this),
                  "Label2")),
      caption_(Named(new QLabel(QStringLiteral("Find"), this), "Label3")),
      text_(Named(new QLineEdit(this), "LabeledEditFind")),
      find_(Named(new QToolButton(this), "SpeedButton14")),
      backward_(Named(new QCheckBox(QStringLiteral("Backward"), this), "CheckBox1")) {
    setObjectName(QStringLiteral("PanelFind"));
    setFixedHeight(34);
    close_->setArrowType(Qt::DownArrow);
    close_->setAutoRaise(true);
    close_->setCursor(Qt::PointingHandCursor);
    hint_->setFont(PixelFont(10));
    find_->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    find_->setIconSize(QSize(16, 16));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 1, 2, 1);
    row->addWidget(close_);
    row->addWidget(hint_);
    row->addWidget(caption_);
    row->addWidget(text_, 1);
    row->addWidget(find_);
    row->addWidget(backward_);
    hide();
}

}  // namespace viewer
