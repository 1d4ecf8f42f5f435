/*
 * Keeps the bookmark lines of one book in memory and mirrors each change to the bookmark file
 * beside the book. Open resolves the book path, derives the file name and reads its lines, filling
 * lines_ and captions_ in step. AddBookMark and DelBookMark change both lists at the same index,
 * then call Write. Once Open sets notice_, the store is memory-only and Write does nothing, while
 * each result still carries the notice as status text.
 */
#include "viewer/core/bookmark.h"

#include <QDir>
#include <QFileInfo>

#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/savefile.h"
#include "platform/text.h"
#include "viewer/core/linktext.h"

namespace viewer {

namespace {

// Every code point up to the space, so tab, CR, LF and the other C0 controls are trimmed like
// blanks.
bool IsBlankOrControl(QChar c) { return c.unicode() <= 32; }

QString TrimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlankOrControl(s.at(b))) ++b;
    while (e > b && IsBlankOrControl(s.at(e - 1))) --e;
    return s.mid(b, e - b);
}

// A canonical path is empty for a file that does not exist, so a missing bookmark file never
// matches the book by this route.
bool SameFile(const QString& a, const QString& b) {
    if (a == b) return true;
    // A symbolic link or a different spelling of the same folder still names the book.
    QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    return !ca.isEmpty() && ca == cb;
}

}  // namespace

// cleanPath folds "." and ".." segments, so two spellings of one book lead to one bookmark file
// name.
QString AbsoluteBookFileName(const QString& fileName) {
    if (fileName.isEmpty()) return {};
    return QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
}

// A dot at or before the last slash belongs to a folder, not the file name: "/a.b/book" gives
// "/a.b/book.bkm", and "/a/book.chm" gives "/a/book.bkm". Only "/" counts as a separator.
QString BookmarkFileFor(const QString& bookFileName) {
    qsizetype sep = bookFileName.lastIndexOf(QLatin1Char('/'));
    qsizetype dot = bookFileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= sep) return bookFileName + QStringLiteral(".bkm");
    return bookFileName.left(dot) + QStringLiteral(".bkm");
}

QString TBookmarkStore::CaptionOfLine(const QString& line) {
    QString t = TrimBlanks(line);
    qsizetype tab = t.indexOf(QLatin1Char('\t'));
    return tab < 0 ? QString() : t.left(tab);
}

// Close comes first, so a store reused for another book never keeps the previous book's lines or
// notice.
void TBookmarkStore::Open(const QString& bookFileName) {
    Close();
    QString book = AbsoluteBookFileName(bookFileName);
    fileName_ = BookmarkFileFor(book);
    // A book already named with the .bkm extension would be overwritten by the first save, so such
    // a store goes memory-only.
    if (SameFile(fileName_, book)) {
        notice_ = QString::fromLatin1(SBookmarksNotSaved);
        return;
    }
    std::string bytes;
    // A file of another owner sets the notice and loads nothing; a missing file leaves an empty
    // list that can still be saved.
    switch (plat::ReadOwnFile(fileName_.toStdString(), bytes)) {
    case plat::TReadOwn::NotOurs: notice_ = QString::fromLatin1(SBookmarksNotOurs); return;
    case plat::TReadOwn::Missing: return;
    case plat::TReadOwn::Read: break;
    }
    for (const std::string& line : plat::SplitTextList(bytes)) {
        QString text = QString::fromStdString(plat::ToUtf8(line));
        lines_.append(text);
        captions_.append(CaptionOfLine(text));
    }
}

void TBookmarkStore::Close() {
    fileName_.clear();
    notice_.clear();
    lines_.clear();
    captions_.clear();
}

QString TBookmarkStore::LinkAt(int index) const {
    if (index < 0 || index >= lines_.size()) return {};
    const QString& line = lines_.at(index);
    return line.contains(QLatin1Char('\t')) ? SaveLinkAt(index) : line;
}

QString TBookmarkStore::SaveLinkAt(int index) const {
    if (index < 0 || index >= lines_.size()) return {};
    const QString& line = lines_.at(index);
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    return tab < 0 ? QString() : line.mid(tab + 1);
}

TBookmarkStore::TResult TBookmarkStore::AddPage(const QString& currentFile, const TLinkList& mainLinks,
                                                const std::function<QString(int)>& nodeCaption) {
    if (currentFile.isEmpty()) return {};
    // The page is found among the tree's links by its link text, and its position there is the
    // absolute node index passed to nodeCaption.
    const QString link = LinkText(BackslashedLink(currentFile));
    const int found = mainLinks.IndexOf(link);
    if (found < 0) return {false, QString::fromLatin1(SCanNotMakeBookmark), {}};
    // Without nodeCaption, the bookmark gets an empty caption.
    return AddBookMark(nodeCaption ? nodeCaption(found) : QString(), link);
}

TBookmarkStore::TResult TBookmarkStore::AddBookMark(const QString& caption, const QString& link) {
    // A CR or LF would split the line and give another bookmark on reading.
    if (link.contains(QLatin1Char('\r')) || link.contains(QLatin1Char('\n')))
        return {false, QString::fromLatin1(SCanNotMakeBookmark), {}};
    QString clean = caption;
    for (QChar& c : clean)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) c = QLatin1Char(' ');
    QString line = clean + QLatin1Char('\t') + link;
    lines_.append(line);
    // The caption is derived through CaptionOfLine, the same way Open derives it when the line is
    // read back.
    captions_.append(CaptionOfLine(line));
    Write();
    // changed is true even when nothing was saved; notice_ goes out as status so the user learns
    // why.
    return {true, {}, notice_};
}

TBookmarkStore::TResult TBookmarkStore::DelBookMark(int index) {
    if (index < 0 || index >= lines_.size()) return {};
    lines_.removeAt(index);
    captions_.removeAt(index);
    Write();
    return {true, {}, notice_};
}

// With nothing selected, nothing is removed and result is left untouched; the answer then only
// says whether items remain.
int TBookmarkStore::RemoveSelected(int selected, TResult* result) {
    if (lines_.isEmpty()) return -1;
    if (selected >= 0) {
        TResult r = DelBookMark(selected);
        if (result) *result = r;
    }
    return lines_.isEmpty() ? -1 : 0;
}

void TBookmarkStore::Write() const {
    if (MemoryOnly() || fileName_.isEmpty()) return;
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(lines_.size()));
    // Lines are written as UTF-8 and joined by JoinTextList.
    for (const QString& l : lines_) lines.push_back(l.toStdString());
    std::string text = plat::JoinTextList(lines);

    // The old file stays as it was unless the new one reached the disk whole.
    try {
        plat::SaveFile(fileName_.toStdString(), text);
    } catch (const plat::Exception&) {
        // Any platform failure is reported as a create error that names the bookmark file.
        throw plat::EFCreateError(plat::Format(plat::SFCreateError, {fileName_.toStdString()}));
    }
}

}  // namespace viewer
