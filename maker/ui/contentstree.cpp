/*
 * Implements the contents tree widget. Each node keeps its link and image index in item data
 * roles, so moving, renaming or deleting items carries them along; icons come from one shared
 * list, applied by index. Load and AddFolder fill the tree from ScanFolder results, adding what
 * was read before passing a scan failure on. The edits set edited_, and the export methods all
 * walk nodes in pre-order, so NodeData, Links and IndexNodes line up node for node.
 */
#include "maker/ui/contentstree.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <exception>
#include <functional>
#include <utility>

#include "book/entries.h"
#include "maker/ui/widgets.h"

namespace maker {

namespace {

// Custom roles on column 0 hold the link bytes and image index beside the caption.
constexpr int kLinkRole = Qt::UserRole;
constexpr int kImageIndexRole = Qt::UserRole + 1;
constexpr int kDefaultItemHeight = 15;

// Forces every row to 15 pixels whatever the font or icon, matching setUniformRowHeights.
class ItemHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(kDefaultItemHeight);
        return s;
    }
};

// Parent before children, children in order: the order Links and IndexNodes follow.
void AddPreOrder(QTreeWidgetItem* node, std::vector<QTreeWidgetItem*>& out) {
    out.push_back(node);
    for (int i = 0; i < node->childCount(); ++i) AddPreOrder(node->child(i), out);
}

// Top-level items have no parent, so their index, count and siblings come from the tree itself.
int IndexInParent(QTreeWidget* tree, QTreeWidgetItem* node) {
    QTreeWidgetItem* parent = node->parent();
    return parent ? parent->indexOfChild(node) : tree->indexOfTopLevelItem(node);
}

int SiblingCount(QTreeWidget* tree, QTreeWidgetItem* node) {
    QTreeWidgetItem* parent = node->parent();
    return parent ? parent->childCount() : tree->topLevelItemCount();
}

QTreeWidgetItem* SiblingAt(QTreeWidget* tree, QTreeWidgetItem* node, int index) {
    QTreeWidgetItem* parent = node->parent();
    return parent ? parent->child(index) : tree->topLevelItem(index);
}

using ExpandedStates = std::vector<std::pair<QTreeWidgetItem*, bool>>;

// Records the node and each descendant; the pointers stay valid because taking an item out does
// not delete it.
void SaveExpanded(QTreeWidgetItem* node, ExpandedStates& out) {
    out.emplace_back(node, node->isExpanded());
    for (int i = 0; i < node->childCount(); ++i) SaveExpanded(node->child(i), out);
}

// Taking an item out of the tree forgets the expanded state of its subtree.
void MoveInFrontOf(QTreeWidget* tree, QTreeWidgetItem* node, int index) {
    ExpandedStates states;
    SaveExpanded(node, states);
    QTreeWidgetItem* parent = node->parent();
    if (parent) {
        // index counts siblings after the node is taken out: with [A,B,C], moving C to 1 gives
        // [A,C,B].
        parent->takeChild(parent->indexOfChild(node));
        parent->insertChild(index, node);
    } else {
        tree->takeTopLevelItem(tree->indexOfTopLevelItem(node));
        tree->insertTopLevelItem(index, node);
    }
    for (auto& [item, expanded] : states) item->setExpanded(expanded);
}

plat::TTreeNodeData NodeDataOf(const QTreeWidgetItem* node) {
    plat::TTreeNodeData d;
    d.Caption = node->text(0).toStdString();
    // SelectedIndex equals ImageIndex, so a selected node keeps its icon.
    d.ImageIndex = d.SelectedIndex = TContentsTree::NodeImageIndex(node);
    // A node without children is never stored as expanded, whatever its item state.
    d.Expanded = node->childCount() > 0 && node->isExpanded();
    d.Children.reserve(static_cast<std::size_t>(node->childCount()));
    for (int i = 0; i < node->childCount(); ++i) d.Children.push_back(NodeDataOf(node->child(i)));
    return d;
}

}  // namespace

std::vector<QTreeWidgetItem*> PreOrderNodes(const QTreeWidget& tree) {
    std::vector<QTreeWidgetItem*> out;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) AddPreOrder(tree.topLevelItem(i), out);
    return out;
}

TContentsTree::TContentsTree(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    setItemDelegate(new ItemHeightDelegate(this));
    setIconSize(QSize(plat::kImageSize, plat::kImageSize));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMinimumSize(60, 60);
}

QByteArray TContentsTree::NodeLink(const QTreeWidgetItem* node) { return node->data(0, kLinkRole).toByteArray(); }

int TContentsTree::NodeImageIndex(const QTreeWidgetItem* node) { return node->data(0, kImageIndexRole).toInt(); }

// The current item can exist without being selected, so it is used only when selected; otherwise
// the first selected item, or null.
QTreeWidgetItem* TContentsTree::SelectedNode() const {
    QTreeWidgetItem* current = currentItem();
    if (current && current->isSelected()) return current;
    QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

// The hourglass and the suspended updates end with the inner block before any failure is rethrown,
// so the partial tree is painted and the cursor restored.
void TContentsTree::Load(const QString& folder, bool dirFirst, const QString& workFolder) {
    std::vector<TScanNode> nodes;
    std::exception_ptr failure;
    {
        OverrideCursor hourglass;
        setUpdatesEnabled(false);
        clear();
        // folder_ is set before scanning, so CameFrom matches the folder even after a failed scan.
        folder_ = folder;
        edited_ = false;
        try {
            ScanFolder(folder.toStdString(), true, nodes, {workFolder.toStdString()});
        } catch (...) {
            failure = std::current_exception();
        }
        // Sorting and adding also run after a failure, so the nodes read before it are shown.
        SortScanNodes(nodes, dirFirst);
        AddNodes(this, nullptr, nodes);
        setUpdatesEnabled(true);
    }
    if (failure) std::rethrow_exception(failure);
    // Reached only after a scan without failure; the first node becomes current.
    if (topLevelItemCount() > 0) setCurrentItem(topLevelItem(0));
}

void TContentsTree::AddNodes(QTreeWidget* tree, QTreeWidgetItem* parent, const std::vector<TScanNode>& nodes) const {
    for (const TScanNode& n : nodes) {
        // Items are parented at creation, so the parent item or tree owns them.
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, QString::fromStdString(n.Caption));
        item->setData(0, kLinkRole, QByteArray::fromStdString(n.Link));
        item->setData(0, kImageIndexRole, n.ImageIndex());
        // Needs the image index role set first, as ApplyIcon reads it.
        ApplyIcon(item);
        AddNodes(tree, item, n.Children);
    }
}

void TContentsTree::AddFolder(QTreeWidget* tree, const QString& folder, QTreeWidgetItem* parent, bool includeFiles,
                              const QString& workFolder) const {
    std::vector<TScanNode> nodes;
    try {
        ScanFolder(folder.toStdString(), includeFiles, nodes, {workFolder.toStdString()});
    } catch (...) {
        // The nodes read so far are still added before the exception goes on.
        AddNodes(tree, parent, nodes);
        throw;
    }
    AddNodes(tree, parent, nodes);
}

void TContentsTree::Clear() {
    setUpdatesEnabled(false);
    clear();
    setUpdatesEnabled(true);
    folder_.clear();
    edited_ = false;
}

bool TContentsTree::CameFrom(const QString& folder) const {
    // With either side empty, the two match only when both are empty.
    if (folder_.isEmpty() || folder.isEmpty()) return folder_.isEmpty() && folder.isEmpty();
    const QFileInfo mine(folder_), other(folder);
    // canonicalFilePath resolves links and "." parts but is empty for a path that does not exist;
    // then the cleaned absolute paths are compared.
    const QString a = mine.canonicalFilePath(), b = other.canonicalFilePath();
    if (!a.isEmpty() && !b.isEmpty()) return a == b;
    return QDir::cleanPath(mine.absoluteFilePath()) == QDir::cleanPath(other.absoluteFilePath());
}

void TContentsTree::ApplyIcon(QTreeWidgetItem* node) const {
    // An index outside the icon list, negatives included, clears the icon rather than reading out
    // of range.
    int index = NodeImageIndex(node);
    if (index >= 0 && static_cast<std::size_t>(index) < icons_.size())
        node->setIcon(0, icons_[static_cast<std::size_t>(index)]);
    else
        node->setIcon(0, QIcon());
}

void TContentsTree::SetImages(const std::vector<QImage>& images) {
    icons_.clear();
    for (const QImage& image : images) icons_.emplace_back(QPixmap::fromImage(image));
    // Each node keeps the icon set on it, so new images must be applied to every node again.
    for (QTreeWidgetItem* node : PreOrderNodes(*this)) ApplyIcon(node);
    viewport()->update();
}

void TContentsTree::MoveSelectedUp() {
    QTreeWidgetItem* node = SelectedNode();
    if (topLevelItemCount() == 0 || !node) return;
    int index = IndexInParent(this, node);
    // The first sibling has nothing above it.
    if (index <= 0) return;
    MoveInFrontOf(this, node, index - 1);
    edited_ = true;
    setCurrentItem(node);
    setFocus();
}

void TContentsTree::MoveSelectedDown() {
    QTreeWidgetItem* node = SelectedNode();
    if (topLevelItemCount() == 0 || !node) return;
    int index = IndexInParent(this, node);
    if (index + 1 >= SiblingCount(this, node)) return;
    // Moving down is done by moving the next sibling in front of the node: with [A,B,C] and B at
    // 1, C goes to 1, giving [A,C,B].
    MoveInFrontOf(this, SiblingAt(this, node, index + 1), index);
    edited_ = true;
    // Keeps the moved node selected, so the next move acts on it again.
    setCurrentItem(node);
    setFocus();
}

void TContentsTree::DeleteSelected() {
    if (QTreeWidgetItem* node = SelectedNode()) {
        // Deleting the item removes its whole subtree and detaches it from the tree.
        delete node;
        edited_ = true;
    }
}

bool TContentsTree::RenameSelected(const QString& caption) {
    QTreeWidgetItem* node = SelectedNode();
    if (!node) return false;
    node->setText(0, caption);
    edited_ = true;
    return true;
}

void TContentsTree::RemoveFileExtensions() {
    for (QTreeWidgetItem* n : PreOrderNodes(*this)) {
        // Only page nodes change; folders keep their captions.
        if (NodeImageIndex(n) != bookfile::PageImageIndex) continue;
        const QString stripped = QString::fromStdString(RemoveFileExtension(n->text(0).toStdString()));
        // edited_ is set only when a caption really changes; each call strips one extension, so
        // "a.htm.old.htm" becomes "a.htm.old".
        if (stripped == n->text(0)) continue;
        n->setText(0, stripped);
        edited_ = true;
    }
}

std::vector<plat::TTreeNodeData> TContentsTree::NodeData() const {
    std::vector<plat::TTreeNodeData> out;
    out.reserve(static_cast<std::size_t>(topLevelItemCount()));
    // NodeDataOf recurses children in order, so the nested data follows the same pre-order as
    // Links.
    for (int i = 0; i < topLevelItemCount(); ++i) out.push_back(NodeDataOf(topLevelItem(i)));
    return out;
}

QStringList TContentsTree::Links() const {
    QStringList links;
    for (QTreeWidgetItem* n : PreOrderNodes(*this)) links << QString::fromUtf8(NodeLink(n));
    return links;
}

plat::TTreeViewBounds TContentsTree::Bounds() const {
    // geometry() is relative to the parent widget.
    QRect g = geometry();
    return {g.x(), g.y(), g.width(), g.height()};
}

std::vector<TIndexNode> TContentsTree::IndexNodes() const {
    std::vector<TIndexNode> nodes;
    for (QTreeWidgetItem* node : PreOrderNodes(*this))
        nodes.push_back(
            {node->text(0), QString::fromUtf8(NodeLink(node)), NodeImageIndex(node) == bookfile::FolderImageIndex});
    return nodes;
}

TStagedTree TContentsTree::Staged() const {
    TStagedTree tree{Bounds(), NodeData(), {}};
    // toStdString gives UTF-8, which matches the fromUtf8 used when the links were read.
    for (const QString& link : Links()) tree.Links.push_back(link.toStdString());
    return tree;
}

}  // namespace maker
