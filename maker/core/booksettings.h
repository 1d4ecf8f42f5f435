// The book's settings as the maker's window edits them and Make hands them
// to the build: title, homepage, keyword index, about text and tree icons.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/component.h"

namespace maker {

// No homepage, or one of the links picked so far. Picked links stay, in the
// order picked (the same link may be there twice), until they are cleared.
class THomepageChoice {
public:
    const QStringList& Picked() const { return picked_; }
    // Position of the chosen link among Picked(); -1 for no homepage.
    int Chosen() const { return chosen_; }
    // The homepage's link; null for none.
    const QString* Link() const;

    // Appends link and chooses it.
    void Pick(const QString& link);
    // A position among Picked(), or -1 for no homepage; any other value
    // chooses none.
    void Choose(int picked);
    void ChooseNone() { chosen_ = -1; }
    // Drops the picked links.
    void Clear();

private:
    QStringList picked_;
    int chosen_ = -1;
};

// The two pictures the user chose and the tree's image list made from them
// by Set (folder, page, marker; empty until the first Set). The window
// starts with BuiltIn(); a default value has no pictures.
struct TBookIcons {
    QImage FolderPicture;
    QImage PagePicture;
    std::vector<QImage> TreeImages;

    // The built-in pictures and no image list.
    static TBookIcons BuiltIn();
    // Makes the image list from the two pictures and the marker glyph.
    void Set();
    // The image list's pixels as the book's image-list entry holds them.
    std::vector<plat::TImage16> TreeImageData() const;
};

struct TBookSettings {
    QString Title;
    THomepageChoice Homepage;
    // The keyword index: whether the book gets one, and its rows as
    // confirmed in the editor (keyword k beside link k). The rows are kept
    // while the index is off, but a book gets them only while it is on.
    bool IndexOn = false;
    QStringList IndexKeywords;
    QStringList IndexLinks;
    QStringList AboutText;
    TBookIcons Icons;

    // What Clear All empties: title, homepage, index and about text; the
    // icons stay.
    void Clear();
    // What a tree from another folder cannot keep: the links into the old one.
    void DropFolderLinks();
    // No index and no rows.
    void ClearIndex();
};

}  // namespace maker
