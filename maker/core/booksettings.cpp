/*
 * Implements the homepage choice, the built-in icons and their image list, and the clearing of
 * settings. Clear and DropFolderLinks both reset the homepage and the index through the same
 * calls.
 */
#include "maker/core/booksettings.h"

#include "maker/core/icons.h"

namespace maker {

const QString* THomepageChoice::Link() const {
    return chosen_ >= 0 ? &picked_[chosen_] : nullptr;
}

void THomepageChoice::Pick(const QString& link) {
    picked_ << link;
    // The new last position: picking a link already there chooses the new copy.
    chosen_ = static_cast<int>(picked_.size()) - 1;
}

// A position out of range, such as 2 with two links picked, chooses none rather than clamping.
void THomepageChoice::Choose(int picked) { chosen_ = picked >= 0 && picked < picked_.size() ? picked : -1; }

void THomepageChoice::Clear() {
    picked_.clear();
    chosen_ = -1;
}

TBookIcons TBookIcons::BuiltIn() {
    TBookIcons icons;
    icons.FolderPicture = BuiltInFolderPicture();
    icons.PagePicture = BuiltInPagePicture();
    return icons;
}

void TBookIcons::Set() {
    // Order is folder, page, marker; TreeImageData keeps that order.
    TreeImages = {FitIcon(FolderPicture), FitIcon(PagePicture), FitIcon(BuiltInReloadGlyph())};
}

std::vector<plat::TImage16> TBookIcons::TreeImageData() const {
    std::vector<plat::TImage16> out;
    out.reserve(TreeImages.size());
    for (const QImage& image : TreeImages) out.push_back(ToImage16(image));
    return out;
}

void TBookSettings::Clear() {
    Title.clear();
    Homepage.Clear();
    ClearIndex();
    AboutText.clear();
}

void TBookSettings::DropFolderLinks() {
    Homepage.Clear();
    ClearIndex();
}

void TBookSettings::ClearIndex() {
    IndexOn = false;
    IndexKeywords.clear();
    IndexLinks.clear();
}

}  // namespace maker
