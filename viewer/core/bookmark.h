// The bookmarks of one book, kept in the bookmark file beside it: one line
// per bookmark, caption TAB link, CR LF line ends. Every change rewrites the
// file through a temporary file in its folder and a rename.
#pragma once

#include <functional>

#include <QString>
#include <QStringList>

#include "viewer/core/linklist.h"

namespace viewer {

inline constexpr const char* SCanNotMakeBookmark = "Error. Can not make bookmark.";
inline constexpr const char* SBookmarksNotSaved =
    "Bookmarks can not be saved: the bookmark file would be the book itself.";
inline constexpr const char* SBookmarksNotOurs =
    "Bookmarks can not be saved: the bookmark file is a link that belongs to another user.";

// The book's path made absolute (and cleaned), as it is kept while it is open.
QString AbsoluteBookFileName(const QString& fileName);
// The book's path with the extension of its file name replaced by ".bkm"
// (appended when the file name has no ".").
QString BookmarkFileFor(const QString& bookFileName);

class TBookmarkStore {
public:
    struct TResult {
        bool changed = false;  // the list changed
        QString message;       // for a message box; empty when none
        QString status;        // for the status bar; empty when none
    };

    // Loads the bookmarks of the book (when its file exists). A book whose
    // bookmark file would be the book itself, or is a symbolic link of
    // another user, keeps its bookmarks in memory (Notice says why).
    // Raises plat::EFOpenError when an existing file cannot be read.
    void Open(const QString& bookFileName);
    void Close();

    // The page of the active tab: its CurrentFile, the tree's links and the
    // caption of the tree node with a given absolute index. Nothing happens
    // without a page; a page not in the tree gives SCanNotMakeBookmark.
    TResult AddPage(const QString& currentFile, const TLinkList& mainLinks,
                    const std::function<QString(int)>& nodeCaption);
    // TAB, CR and LF in the caption become blanks; a link holding CR or LF
    // is refused with SCanNotMakeBookmark. A failed write raises
    // plat::EFCreateError; the bookmark stays in memory.
    TResult AddBookMark(const QString& caption, const QString& link);
    // Raises like AddBookMark; an index out of range changes nothing.
    TResult DelBookMark(int index);

    // Remove with the first selected item (-1: none). Answers the item to
    // select afterwards (0 while items remain, else -1).
    int RemoveSelected(int selected, TResult* result = nullptr);

    int Count() const { return static_cast<int>(lines_.size()); }
    const QStringList& Lines() const { return lines_; }
    const QStringList& Captions() const { return captions_; }
    // Everything after the first TAB of the line as stored; the whole line
    // when it has no TAB. Empty for an index out of range.
    QString LinkAt(int index) const;
    // The file Save File takes for the line: as LinkAt, but a line without a
    // TAB names none (empty).
    QString SaveLinkAt(int index) const;

    const QString& FileName() const { return fileName_; }
    bool MemoryOnly() const { return !notice_.isEmpty(); }
    // Why the bookmarks are kept in memory only; empty when they are saved.
    const QString& Notice() const { return notice_; }

    // Caption shown for a stored line: trimmed, then the text before its
    // first TAB (empty without a TAB).
    static QString CaptionOfLine(const QString& line);

private:
    void Write() const;

    QString fileName_;
    QString notice_;
    QStringList lines_;
    QStringList captions_;
};

}  // namespace viewer
