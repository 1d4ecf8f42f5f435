// Which links are pages, and the walk through the book's pages in tree
// order for Home, Previous and Next, and the Index "Display" decision.
#pragma once

#include <QString>
#include <QStringList>

#include <utility>

#include "viewer/core/linklist.h"

namespace viewer {

// The whole link, ASCII upper-cased, holds "HTM" or "TXT" (folders count).
bool IsPageLink(const QString& link);
// The extension of the link's file name (from its last "." on) holds "HTM"
// or "TXT", ASCII upper-cased.
bool HasPageExtension(const QString& link);

// What a navigation step asks the window to do.
struct TPageStep {
    enum Kind { Nothing, Open, OpenInNewTab, Message, Status };
    Kind kind = Nothing;
    QString link;  // Open, OpenInNewTab
    QString text;  // Message (a message box) or Status (the status bar)
};

inline constexpr const char* SFirstPage = "This is the first page.";
inline constexpr const char* SLastPage = "This is the last page.";

class TPageOrder {
public:
    // One NodeLink per tree node, in pre-order ("\" separators).
    void SetMainLinks(TLinkList mainLinks) { mainLinks_ = std::move(mainLinks); }
    const TLinkList& MainLinks() const { return mainLinks_; }

    // From the active tab's CurrentFile; a page not in the tree counts as
    // before the first line.
    TPageStep Previous(const QString& currentFile) const;
    TPageStep Next(const QString& currentFile) const;

    // Double-click, Enter or Space on the tree node with this absolute index:
    // Open for a page link, Nothing for folders and a missing line.
    TPageStep OpenNode(int absoluteIndex) const;

private:
    TLinkList mainLinks_;
};

// Home: Open for a homepage, Nothing (the button gets disabled) without one.
TPageStep HomeStep(const QString& homePage);

// Index "Display" for the selected item (-1: none). The caller clears its
// InNewTab and selects the edit's text afterwards, whatever this answers.
TPageStep IndexDisplayStep(const QStringList& indexLinks, int selected, bool inNewTab);

}  // namespace viewer
