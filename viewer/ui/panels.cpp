/*
 * Builds the side-panel tabs (contents tree, keyword index, full-text search, bookmarks, history)
 * and the find bar, and turns what the user picks in them into TPageStep values or OpenLink calls
 * for the main window to carry out. Each tab keeps its links in the order of its rows, so a row
 * index picks the link; the list tabs paint search highlighting through one shared delegate. The
 * contents tree is built from the book's stored bytes with a lean item type whose captions point
 * into those bytes, so the bytes must outlive every item. Keys reach the tabs through event
 * filters on their controls.
 */
#include "viewer/ui/panels.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <utility>

#include "book/entries.h"
#include "qtui/stdtext.h"
#include "viewer/core/history.h"
#include "viewer/core/itemsearch.h"
#include "viewer/ui/htmlpanel.h"

namespace viewer {

using qtui::Q;
using qtui::S;

namespace {

QListWidget* OwnerDrawnList(QWidget* parent, const char* name) {
    auto* l = Named(new QListWidget(parent), name);
    // One row selected at a time; uniform sizes let the list skip measuring each of many rows.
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

int FirstSelected(const QListWidget* list) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) return i;
    // -1 when no row is selected, which callers take as nothing to open.
    return -1;
}

bool IsEnter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

// A key press that the tabs' Enter and Space handling looks at: one
// without Ctrl, Alt or Meta.
const QKeyEvent* PlainKeyPress(QEvent* event) {
    if (event->type() != QEvent::KeyPress) return nullptr;
    auto* key = static_cast<QKeyEvent*>(event);
    // Shift is not in the mask, so Shift+Enter and Shift+Space still count.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return nullptr;
    return key;
}

QStringList ToList(std::vector<std::string>& lines) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(lines.size()));
    for (const auto& s : lines) out.append(Q(s));
    // The lines are swapped out for an empty vector so their memory goes at once; the caller's
    // vector is empty afterwards.
    std::vector<std::string>().swap(lines);
    return out;
}

// A contents-tree item that keeps its two image indexes and its icon in
// typed fields of its own, and its caption as the tree entry stores it, made
// text only when asked for: a book's tree can have hundreds of thousands of
// nodes, of which a window shows a few dozen, and every byte of an item is
// memory first touched while the book opens. A value of another type than
// the field's, and any caption set, is kept by the base instead. What these
// roles hold, and the change signals, are as the base gives them.
class TTreeNodeItem final : public QTreeWidgetItem {
public:
    // A node made whole, before it joins a tree. stored lies in the bytes of
    // the tree entry, which must outlive the item.
    TTreeNodeItem(std::string_view stored, int image, int selected, const QIcon* icon)
        : QTreeWidgetItem(UserType),
          stored_(stored.data()),
          storedLength_(static_cast<std::uint32_t>(stored.size())),
          image_(image),
          selected_(selected) {
        // A null icon leaves kIconSet clear, and the decoration role then answers with an invalid
        // value.
        if (icon) {
            icon_ = *icon;
            state_ |= kIconSet;
        }
    }

    QVariant data(int column, int role) const override {
        // Roles this item keeps in its own fields are answered from them; every other role, and
        // any field whose value the base now keeps, is answered by the base.
        switch (Own(column, role)) {
        case Field::Caption: return Caption();
        case Field::Image: return image_;
        case Field::Selected: return selected_;
        case Field::Icon: return (state_ & kIconSet) ? QVariant(icon_) : QVariant();
        case Field::None: break;
        }
        return QTreeWidgetItem::data(column, role);
    }

    void setData(int column, int role, const QVariant& value) override {
        // Only column 0 has fields of its own.
        const Field field = column == 0 ? FieldOf(role) : Field::None;
        // A value of another type goes to the base, and its bit then makes the base answer for
        // that field until a value of the field's type is set again.
        if (field == Field::None || value.typeId() != TypeOf(field)) {
            if (field != Field::None) state_ |= InBase(field);
            QTreeWidgetItem::setData(column, role, value);
            return;
        }
        // own tells whether the value now answered is this item's; the bit is cleared here and set
        // again below only for a caption.
        const bool own = !(state_ & InBase(field));
        state_ &= ~InBase(field);
        switch (field) {
        case Field::Caption:
            // An equal caption is no change and sends nothing; a different one is kept by the
            // base, since the item's own caption only reads the stored bytes.
            if (own && value.toString() == Caption()) return;
            state_ |= InBase(field);
            QTreeWidgetItem::setData(column, role, value);
            return;
        case Field::Image:
        case Field::Selected: {
            int& slot = field == Field::Image ? image_ : selected_;
            // An unchanged number sends nothing; when the base had the field, any number is a
            // change.
            if (own && value.toInt() == slot) return;
            slot = value.toInt();
            break;
        }
        case Field::Icon:
            // Icons have no equality: every one set is a change, as on the base.
            icon_ = value.value<QIcon>();
            state_ |= kIconSet;
            break;
        case Field::None: break;
        }
        if (treeWidget()) emitDataChanged();  // nobody hears an item outside a tree
    }

private:
    // The values 1 to 4 give the bits 2 to 16 through InBase, which leaves bit 1 for kIconSet:
    // Image is 2, so its bit is 1 << 2 = 4.
    enum class Field : std::uint8_t { None, Caption, Image, Selected, Icon };
    static constexpr std::uint8_t kIconSet = 1;

    static Field FieldOf(int role) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: return Field::Caption;
        case Qt::UserRole: return Field::Image;
        case Qt::UserRole + 1: return Field::Selected;
        case Qt::DecorationRole: return Field::Icon;
        default: return Field::None;
        }
    }
    static int TypeOf(Field field) {
        switch (field) {
        case Field::Caption: return QMetaType::QString;
        case Field::Image:
        case Field::Selected: return QMetaType::Int;
        case Field::Icon: return QMetaType::QIcon;
        case Field::None: break;
        }
        return QMetaType::UnknownType;
    }
    // None would give bit 1, the same as kIconSet; every caller checks for None first.
    static std::uint8_t InBase(Field field) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(field)); }
    // The field that answers for role, or None when the base does.
    Field Own(int column, int role) const {
        const Field field = column == 0 ? FieldOf(role) : Field::None;
        // Example: after an image index is set as text, the Image bit is set and Own gives None,
        // so data reads the base's value.
        return field != Field::None && !(state_ & InBase(field)) ? field : Field::None;
    }

    // Decoded from the stored bytes on every call; nothing is cached.
    QString Caption() const { return TreeCaption({stored_, storedLength_}); }

    const char* stored_;
    QIcon icon_;
    std::uint32_t storedLength_;
    int image_, selected_;
    std::uint8_t state_ = 0;  // kIconSet, and a bit per field whose value the base keeps
};

}  // namespace

QFont PixelFont(int pixels) {
    QFont f = QApplication::font();
    // A size in pixels replaces the application font's point size.
    f.setPixelSize(pixels);
    return f;
}

TSideTab::~TSideTab() {
    // Every child stops filtering into this tab and sending to it before its derived parts are
    // gone, so a child still alive during QObject teardown cannot call eventFilter or a slot of a
    // half-destroyed tab.
    for (QObject* child : findChildren<QObject*>()) {
        child->removeEventFilter(this);
        child->disconnect(this);
    }
}

// ------------------------------------------------------------ lists

namespace {

// The draw handler of a side-panel list: while its highlighting is on,
// every item is painted by the highlight rules; otherwise the default way.
class HighlightDelegate : public QStyledItemDelegate {
public:
    // The list is the parent, so the delegate goes with it; the tab it reads must outlive the
    // list.
    HighlightDelegate(QListWidget* list, const TListTab& tab) : QStyledItemDelegate(list), list_(list), tab_(tab) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const TListHighlight& highlight = tab_.Highlight();
        if (!highlight.On) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // Selection is read from the list's model rather than from the option's state.
        const bool selected = list_->selectionModel()->isSelected(index);
        // The highlight rules get the row's text, its selection, the highlighted text and the
        // list's palette.
        PaintListItem(*painter, option.rect, index.data(Qt::DisplayRole).toString(), selected, highlight.Text,
                      list_->palette());
    }

private:
    QListWidget* list_;
    const TListTab& tab_;
};

}  // namespace

void TListTab::SetItemList(QListWidget* list) {
    // Needed before SearchItems or ClearSearch: both work on itemList_.
    itemList_ = list;
    list->setItemDelegate(new HighlightDelegate(list, *this));
}

QString TListTab::SearchItems(const QString& text) {
    QStringList items;
    items.reserve(itemList_->count());
    for (int i = 0; i < itemList_->count(); ++i) items << itemList_->item(i)->text();
    const TListSearchOutcome outcome = itemSearch_.Search(items, text);
    // A negative Hit means no match: the list is neither repainted nor moved, and only the message
    // is returned.
    if (outcome.Hit >= 0) {
        itemList_->viewport()->update();
        itemList_->setCurrentRow(outcome.Hit);
        // The new highlight and row are drawn before the caller shows the message.
        QCoreApplication::processEvents();
    }
    return outcome.Message;
}

void TListTab::ClearSearch() {
    itemSearch_.Clear();
    // The highlight is dropped and the rows repainted without it.
    itemList_->viewport()->update();
}

// ------------------------------------------------------------ contents

TContentsTab::TContentsTab(QWidget* parent) : TSideTab(parent), tree_(Named(new QTreeWidget(this), "TreeView1")) {
    setObjectName(QStringLiteral("TabSheet1"));
    tree_->setHeaderHidden(true);
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree_->setRootIsDecorated(true);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    TabLayout(this)->addWidget(tree_);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] { OpenSelected(false); });
    tree_->installEventFilter(this);
}

void TContentsTab::OpenBook(BookModel& model) {
    // The images are taken out of the model, and one icon is made per image, so an image index is
    // also an icon index.
    images_ = std::move(model.treeImages);
    icons_.clear();
    for (const QImage& image : images_) icons_.emplace_back(QPixmap::fromImage(image));
    // The items point into the bytes they were made from: none is left when they change.
    tree_->clear();
    stream_ = std::move(model.treeBytes);
    ShowNodes();
    // The main links are in the order of a walk over the tree, so an item's walk index picks its
    // link.
    order_.SetMainLinks(std::move(model.mainLinks));
}

void TContentsTab::CloseBook() {
    // The tree goes first, before the bytes its items point into are freed.
    tree_->clear();
    order_.SetMainLinks({});
    images_.clear();
    icons_.clear();
    stream_.clear();
}

QTreeWidgetItem* TContentsTab::MakeTreeNode(TreeEntryReader& nodes, int depth, QTreeWidgetItem* parent,
                                           std::vector<QTreeWidgetItem*>& expanded) const {
    // Nodes come depth first: a node, then each of its children with their own subtrees, which is
    // the order of the recursion below.
    const TreeEntryReader::Node node = nodes.Next(depth);
    // An image index outside the icons gives no icon, but the index is still stored in the item.
    const bool hasIcon = node.imageIndex >= 0 && static_cast<std::size_t>(node.imageIndex) < icons_.size();
    auto* item = new TTreeNodeItem(node.caption, node.imageIndex, node.selectedIndex,
                                   hasIcon ? &icons_[static_cast<std::size_t>(node.imageIndex)] : nullptr);
    // A child joins its parent before it has children of its own: joining
    // walks the whole subtree of the one that joins.
    std::unique_ptr<QTreeWidgetItem> top(parent ? nullptr : item);
    if (parent) parent->addChild(item);
    // If reading a child throws, top deletes a top-level item and the children already under it;
    // an item with a parent is freed with that parent.
    for (std::int32_t c = 0; c < node.childCount; ++c) MakeTreeNode(nodes, depth + 1, item, expanded);
    // Pushed after its children, so children come before their parents in expanded.
    if (node.expanded) expanded.push_back(item);
    top.release();
    return item;
}

TContentsTab::~TContentsTab() {
    tree_->clear();  // before the bytes its items point into
}

namespace {

// Each node is opened through the model index of its row under its parent:
// an item looks its own row up among all its siblings, which would make
// opening a wide tree cost the square of its nodes.
void ExpandNodes(QTreeWidget& tree, QTreeWidgetItem* item, const QModelIndex& index,
                 const std::unordered_set<const QTreeWidgetItem*>& open) {
    // The child's index is made from its row c under the parent's index, without asking the child
    // for its row.
    for (int c = 0; c < item->childCount(); ++c) ExpandNodes(tree, item->child(c), tree.model()->index(c, 0, index), open);
    // Children are expanded before their parent.
    if (open.count(item)) tree.setExpanded(index, true);
}

}  // namespace

void TContentsTab::ShowNodes() {
    // Each node is made whole, straight from the entry's bytes, before it
    // joins the tree, which would announce every change to an item already
    // in it; the whole tree joins at once.
    tree_->setUpdatesEnabled(false);
    // The old items go before new ones are made from the same bytes.
    tree_->clear();
    TreeEntryReader nodes(stream_);
    QList<QTreeWidgetItem*> items;
    std::vector<QTreeWidgetItem*> expanded;  // children before their parents, as they were made
    try {
        // Top-level nodes are read at depth 1.
        for (std::int32_t i = 0; i < nodes.TopLevelCount(); ++i) items.append(MakeTreeNode(nodes, 1, nullptr, expanded));
        nodes.Finish();
    } catch (...) {
        // Items made so far are in no tree, so they are deleted here, and drawing is turned on
        // again before the exception leaves.
        qDeleteAll(items);
        tree_->setUpdatesEnabled(true);
        throw;
    }
    // All top-level items join in one call.
    tree_->addTopLevelItems(items);
    // Only an item in a tree can be expanded.
    const std::unordered_set<const QTreeWidgetItem*> open(expanded.begin(), expanded.end());
    for (int r = 0; r < items.size(); ++r) ExpandNodes(*tree_, items[r], tree_->model()->index(r, 0), open);
    tree_->setUpdatesEnabled(true);
}

// A walk over every item, collapsed or not, in the order of the main links and of Captions; the
// cost grows with the index.
QTreeWidgetItem* TContentsTab::TreeItemAt(int index) const {
    if (index < 0) return nullptr;
    int k = 0;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it, ++k)
        if (k == index) return *it;
    return nullptr;
}

// The walk index of item, the inverse of TreeItemAt; -1 for null or an item not in the tree.
int TContentsTab::TreeItemIndex(QTreeWidgetItem* item) const {
    if (!item) return -1;
    int k = 0;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it, ++k)
        if (*it == item) return k;
    return -1;
}

QStringList TContentsTab::Captions() const {
    QStringList captions;
    // Same order as TreeItemAt, so a hit index from SearchTreeCaptions is a walk index.
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) captions << (*it)->text(0);
    return captions;
}

std::optional<std::string> TContentsTab::SelectedLink() const {
    QTreeWidgetItem* current = tree_->currentItem();
    // The current item counts only while it is also selected.
    if (!current || !current->isSelected()) return std::nullopt;
    const int k = TreeItemIndex(current);
    // A node whose walk index has no main link gives no link.
    if (k < 0 || k >= MainLinks().size()) return std::nullopt;
    return S(MainLinks().at(k));
}

QTreeWidgetItem* TContentsTab::SelectedNode() const {
    QTreeWidgetItem* item = tree_->currentItem();
    // The current item wins while selected; otherwise the first of the selected items, if any.
    if (item && item->isSelected()) return item;
    const auto selected = tree_->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

QWidget* TContentsTab::ItemControl() const { return tree_; }

void TContentsTab::OpenSelected(bool newTab) {
    // With no node selected, OpenNode gets -1 and decides the step.
    TPageStep step = order_.OpenNode(TreeItemIndex(SelectedNode()));
    if (newTab) {
        // A folder opens no tab.
        if (step.kind != TPageStep::Open) return;
        // A page meant for a new tab; every other kind of step was returned above.
        step.kind = TPageStep::OpenInNewTab;
    }
    emit Step(step);
}

void TContentsTab::TabShown() { tree_->setFocus(); }

bool TContentsTab::eventFilter(QObject* watched, QEvent* event) {
    const QKeyEvent* key = watched == tree_ ? PlainKeyPress(event) : nullptr;
    // Enter or Space, without Ctrl, Alt or Meta, opens the node; every other event goes on to the
    // tree.
    if (!key || (!IsEnter(key) && key->key() != Qt::Key_Space)) return false;
    // Consumed on folders too; without a selected node the tree gets the key.
    if (!SelectedNode()) return false;
    OpenSelected(false);
    return true;
}

QString TContentsTab::SearchItems(const QString& text) {
    // An empty tree gives an empty message and no search.
    if (tree_->topLevelItemCount() == 0) return {};
    std::vector<QTreeWidgetItem*> items;
    // items is indexed in walk order, matching Captions, so a hit picks its item.
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) items.push_back(*it);
    TTreeSearchOutcome outcome = SearchTreeCaptions(Captions(), text);
    tree_->clearSelection();
    for (int hit : outcome.Hits) {
        QTreeWidgetItem* item = items[static_cast<std::size_t>(hit)];
        // Each hit gets the mark image in both image roles and its icon, which stay until
        // ClearSearch rebuilds the tree.
        item->setData(0, Qt::UserRole, bookfile::MarkImageIndex);
        item->setData(0, Qt::UserRole + 1, bookfile::MarkImageIndex);
        if (static_cast<std::size_t>(bookfile::MarkImageIndex) < icons_.size())
            item->setIcon(0, icons_[bookfile::MarkImageIndex]);
        // Every ancestor is expanded so the hit can be seen.
        for (QTreeWidgetItem* up = item->parent(); up; up = up->parent()) up->setExpanded(true);
        item->setSelected(true);
        // Select adds to the selection, so after the loop every hit is selected and the last one
        // is current and scrolled to.
        tree_->setCurrentItem(item, 0, QItemSelectionModel::Select);
        tree_->scrollToItem(item);
    }
    return outcome.Message;
}

void TContentsTab::ClearSearch() {
    // The stored tree comes back from the book's bytes, as when it was opened.
    ShowNodes();
    tree_->viewport()->update();
}

void TContentsTab::HideImages() {
    if (tree_->topLevelItemCount() == 0) return;
    // Every item, shown or not, loses its icon and both image indexes become -1.
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        (*it)->setIcon(0, QIcon());
        (*it)->setData(0, Qt::UserRole, -1);
        (*it)->setData(0, Qt::UserRole + 1, -1);
    }
    tree_->viewport()->update();
}

// ------------------------------------------------------------ index

TIndexTab::TIndexTab(QWidget* parent)
    : TListTab(parent),
      keyword_(Named(new QLineEdit(this), "LabeledEdit1")),
      list_(OwnerDrawnList(this, "ListBox1")),
      display_(TextButton(this, "SpeedButton5", QStringLiteral("Display"))) {
    setObjectName(QStringLiteral("TabSheet2"));
    QVBoxLayout* l = TabLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Enter Keyword"), this));
    l->addWidget(keyword_);
    l->addWidget(list_);
    l->addWidget(display_, 0, Qt::AlignRight);
    connect(display_, &QToolButton::clicked, this, [this] { OpenSelected(false); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { OpenSelected(false); });
    connect(list_, &QListWidget::itemSelectionChanged, this, &TIndexTab::SelectionChanged);
    keyword_->installEventFilter(this);
    list_->installEventFilter(this);
    // Hands the list to the highlight delegate and to item search.
    SetItemList(list_);
}

void TIndexTab::OpenBook(BookModel& model) {
    // In one insertion: a million keywords one by one take twice as long.
    const QStringList keywords = ToList(model.indexItems);
    list_->clear();
    list_->addItems(keywords);
    // The prefix search gets the same keywords, so the row it finds is the list's row.
    search_.SetItems(keywords);
    // Links in the order of the keywords, one per row.
    links_ = ToList(model.indexLinks);
}

void TIndexTab::CloseBook() {
    keyword_->clear();
    list_->clear();
    links_.clear();
    search_.Clear();
    ClearHighlight();
}

QWidget* TIndexTab::ItemControl() const { return list_; }

void TIndexTab::OpenSelected(bool newTab) {
    // FirstSelected may be -1; IndexDisplayStep decides what that opens.
    emit Step(IndexDisplayStep(links_, FirstSelected(list_), newTab));
    // Typing replaces the keyword, whatever the step did.
    keyword_->selectAll();
}

void TIndexTab::TabShown() { keyword_->setFocus(); }

void TIndexTab::SelectionChanged() {
    // While the user types, the incremental selection leaves the typed text alone.
    if (window()->focusWidget() == keyword_) return;
    const int i = FirstSelected(list_);
    if (i < 0) return;
    const QString text = list_->item(i)->text();
    // Setting the text sends no key release, so it does not start the prefix search again.
    keyword_->setText(text);
    // The chosen keyword is also shown in the status bar.
    ShowStatus(text);
}

bool TIndexTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == keyword_ && event->type() == QEvent::KeyRelease) {
        // Every key release, whatever the key: select the first keyword that
        // begins with the text; without a match the selection stays.
        const int i = search_.Find(keyword_->text());
        // A row beyond the list's end is not selected.
        if (i >= 0 && i < list_->count()) list_->setCurrentRow(i);
        return false;
    }
    // Enter in the keyword field or the list opens the first selected keyword.
    const QKeyEvent* key = watched == keyword_ || watched == list_ ? PlainKeyPress(event) : nullptr;
    if (!key || !IsEnter(key)) return false;
    OpenSelected(false);
    return true;
}

// ------------------------------------------------------------ full-text search

TSearchTab::TSearchTab(BookAccess& access, const std::string& bookFileName, const TContentsTab& contents,
                       QWidget* parent)
    : TListTab(parent),
      bookFileName_(bookFileName),
      contents_(contents),
      Search_(std::make_unique<TFullTextSearch>(access)),
      keyword_(Named(new QLineEdit(this), "LabeledEdit2")),
      search_(Named(new QToolButton(this), "SpeedButton7")),
      options_(Named(new QLabel(QStringLiteral("Option"), this), "Label1")),
      results_(OwnerDrawnList(this, "ListBox2")),
      display_(TextButton(this, "SpeedButton6", QStringLiteral("Display"))),
      progress_(Named(new QProgressBar(this), "ProgressBar1")),
      PopupMenu1_(Named(new QMenu(this), "PopupMenu1")),
      MenuItem16_(Named(new QAction(QStringLiteral("Case Sensitive"), this), "MenuItem16")),
      MenuItem17_(Named(new QAction(QStringLiteral("Search In Result"), this), "MenuItem17")) {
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
    // Results get the shared highlight drawing and item search.
    SetItemList(results_);
    l->addWidget(display_, 0, Qt::AlignRight);
    // Progress runs from 0 to 100 as the search reports it.
    progress_->setRange(0, 100);
    progress_->setValue(0);
    l->addWidget(progress_);
    // The check marks toggle by themselves.
    MenuItem16_->setCheckable(true);
    MenuItem17_->setCheckable(true);
    PopupMenu1_->addActions({MenuItem16_, MenuItem17_});

    // A search runs under the main window's guard, which catches what it raises.
    connect(search_, &QToolButton::clicked, this, [this] { Guarded([&] { Run(); }); });
    connect(display_, &QToolButton::clicked, this, [this] { OpenSelected(false); });
    connect(results_, &QListWidget::itemDoubleClicked, this, [this] { OpenSelected(false); });
    connect(results_, &QListWidget::itemSelectionChanged, this, [this] {
        // While the keyword field has the focus the status keeps what the search shows.
        if (window()->focusWidget() == keyword_) return;
        const int i = FirstSelected(results_);
        if (i >= 0) ShowStatus(results_->item(i)->text());
    });
    keyword_->installEventFilter(this);
    results_->installEventFilter(this);
    options_->installEventFilter(this);
}

bool TSearchTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == options_) {
        if (event->type() == QEvent::MouseButtonRelease)
            PopupMenu1_->popup(options_->mapToGlobal(static_cast<QMouseEvent*>(event)->position().toPoint()));
        return false;
    }
    // Only Enter counts here, with any modifiers; the keyword field runs the search, the results
    // list opens the selected result.
    if (event->type() != QEvent::KeyPress || !IsEnter(static_cast<QKeyEvent*>(event))) return false;
    if (watched == keyword_) Guarded([&] { Run(); });
    else if (watched == results_) OpenSelected(false);
    else return false;
    return true;
}

void TSearchTab::Run() {
    // A Run reached again while one runs, through the events the search lets through, returns at
    // once.
    if (Search_->Running()) return;
    TSearchRequest request;
    request.Text = keyword_->text();
    request.BookFileName = bookFileName_;
    // The request takes the contents tab's links and captions as they are now.
    request.MainLinks = contents_.MainLinks().ToStringList();
    request.MainCaptions = contents_.Captions();
    // The previous results' links, taken before the search may clear them, are what Search In
    // Result searches within.
    request.SearchLinks = links_;
    request.CaseSensitive = MenuItem16_->isChecked();
    request.SearchInResult = MenuItem17_->isChecked();

    TSearchView view;
    view.SetStatus = [this](const QString& t) { ShowStatus(t); };
    view.SetProgress = [this](int v) { progress_->setValue(v); };
    // Events, user input included, run during a search, so Stop can be pressed.
    view.ProcessMessages = [] { QCoreApplication::processEvents(); };
    // Rows and links are cleared and added together, so links_ stays one link per row.
    view.ClearResults = [this] {
        links_.clear();
        results_->clear();
    };
    view.AddResult = [this](const QString& caption, const QString& link) {
        results_->addItem(caption);
        links_.append(link);
    };
    view.SelectSearchText = [this] { keyword_->selectAll(); };
    TSearchOutcome outcome = Search_->Run(request, view);
    // Only a failure is reported; the main window shows its message.
    if (outcome.Kind == TSearchOutcome::Failed) emit Failed(outcome.ErrorMessage);
}

void TSearchTab::Stop() { Search_->Stop(); }

void TSearchTab::CloseBook() {
    keyword_->clear();
    results_->clear();
    links_.clear();
    ClearHighlight();
}

QWidget* TSearchTab::ItemControl() const { return results_; }

void TSearchTab::OpenSelected(bool newTab) {
    const int i = FirstSelected(results_);
    // A selected row without a link opens nothing.
    if (i < 0 || i >= links_.size()) return;
    OpenLink(links_.at(i), newTab);
}

void TSearchTab::TabShown() { keyword_->setFocus(); }

// ------------------------------------------------------------ bookmarks

TBookmarksTab::TBookmarksTab(QWidget* parent)
    : TListTab(parent),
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
    connect(remove_, &QToolButton::clicked, this, [this] { Guarded([&] { Remove(); }); });
    connect(display_, &QToolButton::clicked, this, [this] { OpenSelected(false); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { OpenSelected(false); });
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        const int i = FirstSelected(list_);
        if (i >= 0) ShowStatus(list_->item(i)->text());
    });
    list_->installEventFilter(this);
    SetItemList(list_);
}

bool TBookmarksTab::eventFilter(QObject* watched, QEvent* event) {
    const QKeyEvent* key = watched == list_ ? PlainKeyPress(event) : nullptr;
    if (!key || !IsEnter(key)) return false;
    OpenSelected(false);
    return true;
}

void TBookmarksTab::OpenBook(const QString& bookFileName) {
    // The bookmarks are read for the book's file, then shown.
    store_.Open(bookFileName);
    ShowBookmarks();
}

void TBookmarksTab::CloseBook() {
    store_.Close();
    list_->clear();
    ClearHighlight();
}

// The list shows the store's captions; an added bookmark is appended, anything
// else refills the list.
void TBookmarksTab::ShowBookmarks() {
    const QStringList& captions = store_.Captions();
    // Example: the list has 3 rows and the store 4 captions, so only the fourth is added; any
    // other difference, such as a removal, refills the list.
    if (list_->count() + 1 == captions.size()) {
        list_->addItem(captions.last());
        return;
    }
    list_->clear();
    list_->addItems(captions);
}

void TBookmarksTab::ShowResult(const TBookmarkStore::TResult& result) {
    // A message goes out as a Message step for the window to show.
    if (!result.message.isEmpty()) emit Step({TPageStep::Message, {}, result.message});
    if (!result.status.isEmpty()) ShowStatus(result.status);
}

void TBookmarksTab::AddPage(const QString& currentFile, const TContentsTab& contents) {
    TBookmarkStore::TResult r;
    {
        // A failed write keeps the bookmark in memory: the list shows it.
        struct Sync {
            TBookmarksTab& tab;
            // Runs also when AddPage throws, so the list matches the store before the exception
            // leaves.
            ~Sync() { tab.ShowBookmarks(); }
        } sync{*this};
        // Captions are looked up by walk index; an index without an item gives an empty caption.
        r = store_.AddPage(currentFile, contents.MainLinks(), [&contents](int i) {
            QTreeWidgetItem* item = contents.TreeItemAt(i);
            return item ? item->text(0) : QString();
        });
    }
    ShowResult(r);
}

void TBookmarksTab::Remove() {
    // An empty list removes nothing.
    if (list_->count() == 0) return;
    TBookmarkStore::TResult r;
    {
        struct Sync {
            TBookmarksTab& tab;
            ~Sync() {
                tab.ShowBookmarks();
                // After a removal the first row is selected and the list has the focus again.
                if (tab.list_->count() > 0) tab.list_->setCurrentRow(0);
                tab.list_->setFocus();
            }
        } sync{*this};
        // FirstSelected may be -1; the store decides what that removes.
        store_.RemoveSelected(FirstSelected(list_), &r);
    }
    ShowResult(r);
}

QWidget* TBookmarksTab::ItemControl() const { return list_; }

void TBookmarksTab::OpenSelected(bool newTab) {
    const int i = FirstSelected(list_);
    // The link comes from the store by row, so rows and store entries must stay in the same order.
    if (i >= 0) OpenLink(store_.LinkAt(i), newTab);
}

void TBookmarksTab::TabShown() { list_->setFocus(); }

// ------------------------------------------------------------ history

THistoryTab::THistoryTab(const TPageHistory& history, QWidget* parent)
    : TListTab(parent), history_(history), list_(OwnerDrawnList(this, "ListBox4")) {
    setObjectName(QStringLiteral("TabSheet6"));
    list_->setFont(PixelFont(10));
    TabLayout(this)->addWidget(list_);
    SetItemList(list_);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { OpenSelected(false); });
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        const int i = FirstSelected(list_);
        if (i >= 0) ShowStatus(list_->item(i)->text());
    });
}

void THistoryTab::Recorded() {
    // Only grows the list: when the history holds more items than the list has rows, its first
    // item is put at the top.
    if (history_.Items().size() <= list_->count()) return;
    // The new row moves the selected one down, which the list reports as a
    // change of selection: the status bar keeps the page's title.
    const QSignalBlocker quiet(list_);
    list_->insertItem(0, history_.Items().first());
}

void THistoryTab::CloseBook() {
    list_->clear();
    ClearHighlight();
}

QWidget* THistoryTab::ItemControl() const { return list_; }

void THistoryTab::OpenSelected(bool newTab) {
    const int i = FirstSelected(list_);
    if (i < 0) return;
    // The item shows "/"; the loader takes it as it is, a new tab as a book link.
    OpenLink(newTab ? history_.ItemLink(i) : list_->item(i)->text(), newTab);
}

// ------------------------------------------------------------ find bar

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
    // Fixed height, so showing the bar does not resize the page.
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
    // Hidden until Open.
    hide();
    // Only the text field's keys are filtered.
    text_->installEventFilter(this);
    connect(close_, &QToolButton::clicked, this, [this] { Close(); });
    connect(find_, &QToolButton::clicked, this, [this] { Guarded([this] { FindIt(); }); });
}

void TFindBar::Guarded(const std::function<void()>& fn) {
    // Without a host guard, what fn raises reaches the caller.
    if (host_.Guard) host_.Guard(fn);
    else fn();
}

bool TFindBar::eventFilter(QObject* watched, QEvent* event) {
    // Other widgets' events and non-key events go to the base.
    if (watched != text_ || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Esc closes the bar and Enter searches; both keys are kept from the field.
    if (key->key() == Qt::Key_Escape) {
        Close();
        return true;
    }
    if (IsEnter(key)) {
        Guarded([this] { FindIt(); });
        return true;
    }
    return false;
}

void TFindBar::Open() {
    // Opening only shows the bar and focuses the text; nothing is searched.
    if (isHidden()) show();
    text_->setFocus();
}

void TFindBar::Close() { hide(); }

void TFindBar::FindIt() {
    HtmlPanel* p = host_.ActivePanel();
    if (!p) return;
    // Handed to the finder, which calls it only when it needs the text; calling it also drops the
    // panel's selection.
    auto pageText = [p] {
        QString text = p->document() ? PageTextForFind(*p->document()) : QString();
        QTextCursor c = p->textCursor();
        c.clearSelection();
        p->setTextCursor(c);
        return text;
    };
    // pageLink_ names the page searched; the finder gets it with the text, the words and the
    // direction.
    TFindInPage::TStep step = finder_.FindIt(pageText, text_->text(), QString::fromStdString(pageLink_), backward_->isChecked());
    switch (step.Action) {
    case TFindInPage::TAction::None: return;
    case TFindInPage::TAction::NotFound: host_.ShowMessage(step.Message); return;
    case TFindInPage::TAction::Walk:
        ScrollToFindHit(p, step.Hit);
        host_.SetStatus(step.Status);
        return;
    case TFindInPage::TAction::ShowResult: break;
    }
    // The finder built a result page: the host shows it in the active panel, then the status and
    // the first hit follow.
    host_.ShowResultPage(step.Page);
    host_.SetStatus(finder_.ResultStatus(host_.Status()));
    ScrollToFindHit(p, step.Hit);
    text_->selectAll();
}

void TFindBar::Rotate() {
    HtmlPanel* p = host_.ActivePanel();
    if (!p) return;
    // Moves to the next or previous hit, as the Backward box says, and scrolls to it.
    TFindInPage::TStep step = finder_.Rotate(backward_->isChecked());
    ScrollToFindHit(p, step.Hit);
    host_.SetStatus(step.Status);
}

void TFindBar::ScrollToFindHit(HtmlPanel* panel, int hit) {
    QTextDocument* doc = panel ? panel->document() : nullptr;
    // Hits count from 1; 0 or less means none to scroll to.
    if (!doc || hit < 1) return;
    // The hit positions are worked out once per document and reused until another document is
    // shown.
    if (findHitsDocument_ != doc) {
        findHits_ = FindHitPositions(*doc);
        findHitsDocument_ = doc;
    }
    // A hit beyond the known positions does not scroll.
    if (static_cast<std::size_t>(hit) > findHits_.size()) return;
    const int top = qRound(LineTop(*doc, findHits_[static_cast<std::size_t>(hit) - 1]));
    QScrollBar* bar = panel->verticalScrollBar();
    // Clamped so the line's top never sets the bar past its maximum.
    bar->setValue(std::min(top, bar->maximum()));
}

}  // namespace viewer
