/*
 * Decides which links count as pages and walks the tree's links for Previous, Next, node opening,
 * Home and Index Display, answering each with a TPageStep for the window to act on. Previous and
 * Next scan from the current file's place in mainLinks_ and skip every entry that is not a page.
 */
#include "viewer/core/pageorder.h"
#include "viewer/core/asciitext.h"

namespace viewer {

namespace {

// The caller upper-cases first, so "htm", "Html" and "TXT" all match.
bool HoldsPageMark(const QString& upper) {
    return upper.contains(QLatin1String("HTM")) || upper.contains(QLatin1String("TXT"));
}

}  // namespace

bool IsPageLink(const QString& link) { return HoldsPageMark(AsciiUpper(link)); }

bool HasPageExtension(const QString& link) {
    // Whichever separator comes last starts the file name; a dot before it belongs to a folder, so
    // "a.htm\b" has no extension.
    qsizetype sep = qMax(link.lastIndexOf(QLatin1Char('\\')), link.lastIndexOf(QLatin1Char('/')));
    qsizetype dot = link.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < sep) return false;
    return HoldsPageMark(AsciiUpper(link.mid(dot)));
}

TPageStep TPageOrder::Previous(const QString& currentFile) const {
    int i = mainLinks_.IndexOf(currentFile);
    do {
        // The do-while steps at least once, so the current entry itself is never the answer.
        --i;
    } while (i >= 0 && !IsPageLink(mainLinks_.at(i)));
    if (i < 0) return {TPageStep::Message, {}, QString::fromLatin1(SFirstPage)};
    return {TPageStep::Open, mainLinks_.at(i), {}};
}

TPageStep TPageOrder::Next(const QString& currentFile) const {
    int i = mainLinks_.IndexOf(currentFile);
    const int last = static_cast<int>(mainLinks_.size()) - 1;
    do {
        ++i;
    } while (i <= last && !IsPageLink(mainLinks_.at(i)));
    if (i > last) return {TPageStep::Message, {}, QString::fromLatin1(SLastPage)};
    return {TPageStep::Open, mainLinks_.at(i), {}};
}

TPageStep TPageOrder::OpenNode(int absoluteIndex) const {
    // A damaged book may list fewer links than the tree has nodes.
    if (absoluteIndex < 0 || absoluteIndex >= mainLinks_.size()) return {};
    const QString link = mainLinks_.at(absoluteIndex);
    if (!IsPageLink(link)) return {};
    return {TPageStep::Open, link, {}};
}

TPageStep HomeStep(const QString& homePage) {
    if (homePage.isEmpty()) return {};
    return {TPageStep::Open, homePage, {}};
}

TPageStep IndexDisplayStep(const QStringList& indexLinks, int selected, bool inNewTab) {
    if (selected < 0) return {};
    // A keyword without a link line (damaged book) is treated as an empty link.
    QString link = selected < indexLinks.size() ? indexLinks.at(selected) : QString();
    // Only the extension counts here, unlike IsPageLink, so "docs.htm\readme" gets the Status
    // text.
    if (HasPageExtension(link)) return {inNewTab ? TPageStep::OpenInNewTab : TPageStep::Open, link, {}};
    return {TPageStep::Status, {},
            QStringLiteral("Selected file \"") + link + QStringLiteral("\" is not *.htm* or *.txt file.")};
}

}  // namespace viewer
