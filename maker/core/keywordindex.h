// The keyword index: rows of keyword and book link, how the editor fills,
// edits and sorts them, the exchange file and the staged files.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <vector>

#include "book/entries.h"

namespace maker {

inline constexpr const char* SIndexIsSet = "Index is set.";
inline constexpr const char* SUnableToSort = "unable to sort.";
inline constexpr const char* SUnableToLoadFile = "unable to load file";
inline constexpr const char* SIndexFileSaved = "File Saved.\rNote: Name and Link is separated by tab character (#9)";
inline constexpr const char* SIndexKeywordTitle = "Index [Keyword edit]";
inline constexpr const char* SIndexLinkTitle = "File link [Do not edit]";
// The most rows the editor's grid takes; Insert Row refuses more.
inline constexpr int kMaxIndexRows = bookfile::MaxListLines;
inline constexpr const char* SIndexTooManyRows = "The index can hold at most 1000000 rows.";

struct TIndexRow {
    QString Keyword;
    QString Link;  // NodeLink, "\"-separated
    bool operator==(const TIndexRow&) const = default;
};

// A node of the contents tree as the index sees it.
struct TIndexNode {
    QString Caption;
    QString Link;
    // A folder node: its link names no page, even when the name on disk
    // differs from the link's text.
    bool IsFolder = false;
};

// One row per node that is neither a folder node nor a folder below
// sourceFolder (with trailing "/"): the caption without its extension and
// the node's link, sorted by keyword + "#" + link, case ignored, in locale.
std::vector<TIndexRow> IndexRowsFromTree(const std::vector<TIndexNode>& nodes, const QString& sourceFolder,
                                         const QLocale& locale);

// Sorts by keyword + TAB + link, case ignored, in locale; fewer than two rows stay.
void SortIndexRows(std::vector<TIndexRow>& rows, const QLocale& locale);

// Where Insert Row puts its rows: below the first selected row, else at the end.
// selected[i] tells whether row i lies in the selection.
int IndexInsertPoint(const std::vector<bool>& selected, int rowCount);
// Inserts count empty rows at the insert point; nothing for count <= 0.
void InsertIndexRows(std::vector<TIndexRow>& rows, const std::vector<bool>& selected, int count);
// Empties the keyword and link of every selected row, then removes every
// row whose keyword is empty, selected or not.
void DeleteIndexRows(std::vector<TIndexRow>& rows, const std::vector<bool>& selected);

// The exchange file: one line per row, keyword, TAB, link, each ended by
// CR LF, UTF-8. Written through a temporary file and a rename; raises plat
// exceptions on failure.
void SaveIndexExchangeFile(const QString& path, const std::vector<TIndexRow>& rows);
// Lines end at CR, LF or CR LF; each splits at its first TAB (a line without
// one is all link). Bytes that are not UTF-8 are read as Windows-1252.
std::vector<TIndexRow> ParseIndexExchangeText(const QByteArray& bytes);
// Raises plat::EFOpenError or plat::EReadError when the file cannot be read.
std::vector<TIndexRow> LoadIndexExchangeFile(const QString& path);

// Drops tags ("<" to ">", and everything before the first ">") and decodes
// &quot; &apos; &gt; &lt; &amp; &nbsp; in this order.
QString HtmlToPlainText(const QString& text);

enum class TQuickViewKind { None, Text, Page };
struct TQuickView {
    TQuickViewKind Kind = TQuickViewKind::None;
    QString Text;  // "\n"-separated lines
};
// What quick view shows for a row's link below baseFolder: a text page as
// it is, an HTML page as plain text, nothing for other files, folders,
// missing files and links that would leave the folder.
TQuickView QuickViewOf(const QString& baseFolder, const QString& link);

// Writes the staged "index" and "indexlinks" into workFolder (each deleted
// first). When either cannot be written neither is left behind, and the
// failure is raised.
void StageIndex(const QString& workFolder, const QStringList& keywords, const QStringList& links);
// Deletes both staged files; a missing file is no error.
void RemoveStagedIndex(const QString& workFolder);

}  // namespace maker
