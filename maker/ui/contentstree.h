// The contents tree: its nodes carry their NodeLink and image index through
// every edit, and it gives Make, the homepage picker and the index editor
// the nodes as the book holds them.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "maker/core/contents.h"
#include "maker/core/keywordindex.h"
#include "maker/core/staging.h"
#include "platform/component.h"

namespace maker {

// Every node of a tree in depth-first order, as the book's link list has them.
std::vector<QTreeWidgetItem*> PreOrderNodes(const QTreeWidget& tree);

class TContentsTree : public QTreeWidget {
    Q_OBJECT

public:
    explicit TContentsTree(QWidget* parent = nullptr);

    // A node's NodeLink ("\"-separated, UTF-8) and image index.
    static QByteArray NodeLink(const QTreeWidgetItem* node);
    static int NodeImageIndex(const QTreeWidgetItem* node);

    // Rebuilds the tree from folder (the work folder left out), sorted with
    // folders first or last, and selects its first node. A scan that fails
    // raises after the nodes read so far are shown, sorted.
    void Load(const QString& folder, bool dirFirst, const QString& workFolder);
    // Adds nodes under parent of tree (none: its top level), recursively,
    // each with this tree's icon for its image index.
    void AddNodes(QTreeWidget* tree, QTreeWidgetItem* parent, const std::vector<TScanNode>& nodes) const;
    // The same for the scan of folder (the work folder left out), pages only
    // with includeFiles; a scan that fails raises after adding what it read.
    void AddFolder(QTreeWidget* tree, const QString& folder, QTreeWidgetItem* parent, bool includeFiles,
                   const QString& workFolder) const;
    // Removes every node; the tree then comes from no folder.
    void Clear();
    // Whether the tree was last loaded from folder, however it is spelt (a
    // trailing "/", "." parts, a link to it), and whether it was edited since.
    bool CameFrom(const QString& folder) const;
    bool Edited() const { return edited_; }

    // The icons of the image list, one per image, shared by every node
    // (empty: none), put on every node.
    void SetImages(const std::vector<QImage>& images);

    // The edits. Each leaves the tree as it is when there is nothing to do.
    // Move the selected node above its previous sibling, or below its next.
    void MoveSelectedUp();
    void MoveSelectedDown();
    void DeleteSelected();
    // False when no node is selected.
    bool RenameSelected(const QString& caption);
    // One extension less on every page caption.
    void RemoveFileExtensions();

    // The nodes as the book's tree entry holds them, the links in
    // depth-first order (link k belongs to node k), the tree's bounds, and
    // the nodes as the index editor takes them.
    std::vector<plat::TTreeNodeData> NodeData() const;
    QStringList Links() const;
    plat::TTreeViewBounds Bounds() const;
    std::vector<TIndexNode> IndexNodes() const;
    // The bounds, nodes and links as Make stages them.
    TStagedTree Staged() const;

private:
    QTreeWidgetItem* SelectedNode() const;
    void ApplyIcon(QTreeWidgetItem* node) const;

    std::vector<QIcon> icons_;
    QString folder_;  // the folder last loaded from
    bool edited_ = false;
};

}  // namespace maker
