/*
 * Keeps the keyword index as a vector of keyword and link rows. It builds the rows from the
 * contents tree, and sorts, inserts and deletes them for the editor. It also reads and writes the
 * tab-separated exchange file. QuickViewOf reads a linked page for preview. StageIndex writes the
 * keyword and link lists as two staged files in the work folder, and removes both when either
 * write fails.
 */
#include "maker/core/keywordindex.h"

#include <QCollator>
#include <QFile>
#include <algorithm>
#include <cstdio>

#include "book/link.h"
#include "maker/core/startpage.h"
#include "platform/filestream.h"
#include "platform/files.h"
#include "platform/text.h"

namespace maker {

namespace {

QCollator CaseIgnoring(const QLocale& locale) {
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

void SortByKey(std::vector<TIndexRow>& rows, const QLocale& locale, QChar separator) {
    QCollator collator = CaseIgnoring(locale);
    std::vector<std::pair<QString, TIndexRow>> keyed;
    keyed.reserve(rows.size());
    // The key joins keyword and link with the separator, so rows with equal keywords are ordered
    // by link. Rows are moved into the pairs and back again.
    for (TIndexRow& row : rows) keyed.emplace_back(row.Keyword + separator + row.Link, std::move(row));
    // stable_sort keeps the original order of keys the collator ranks equal, such as "Apple" and
    // "apple" with the same link.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&collator](const auto& a, const auto& b) { return collator.compare(a.first, b.first) < 0; });
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = std::move(keyed[i].second);
}

QByteArray ReadWholeFile(const std::string& path) {
    plat::TFileStream in(path, plat::FileMode::OpenRead);
    std::int64_t size = in.Size();
    QByteArray bytes;
    // An empty file gives an empty array and no read call.
    bytes.resize(static_cast<qsizetype>(size));
    if (size > 0) in.ReadBuffer(bytes.data(), size);
    return bytes;
}

QString FromFileBytes(const QByteArray& bytes) {
    // plat::ToUtf8 turns the file's bytes into UTF-8 before the QString is built.
    return QString::fromStdString(plat::ToUtf8(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}

QStringList TextLines(const QString& text) {
    QStringList lines;
    for (const std::string& l : plat::SplitTextList(text.toStdString())) lines << QString::fromStdString(l);
    return lines;
}

}  // namespace

std::vector<TIndexRow> IndexRowsFromTree(const std::vector<TIndexNode>& nodes, const QString& sourceFolder,
                                         const QLocale& locale) {
    const QString folder = WithTrailingSlash(sourceFolder);
    std::vector<TIndexRow> rows;
    rows.reserve(nodes.size());
    for (const TIndexNode& node : nodes) {
        if (node.IsFolder) continue;
        // Besides flagged folder nodes, a node is skipped when its link names a directory on disk
        // below the source folder.
        if (plat::DirectoryExists(folder.toStdString() + bookfile::BookLink(node.Link.toStdString()).SlashedText()))
            continue;
        rows.push_back({WithoutExtension(node.Caption), node.Link});
    }
    // Tree-built rows use "#" between keyword and link, while SortIndexRows uses TAB, so ties
    // between keywords that share a prefix can order differently.
    SortByKey(rows, locale, '#');
    return rows;
}

void SortIndexRows(std::vector<TIndexRow>& rows, const QLocale& locale) {
    if (rows.size() < 2) return;
    SortByKey(rows, locale, '\t');
}

int IndexInsertPoint(const std::vector<bool>& selected, int rowCount) {
    // Only the first rowCount entries count: with selected {false, true, true} and 3 rows the
    // result is 2, just below row 1.
    for (int r = 0; r < rowCount && r < static_cast<int>(selected.size()); ++r)
        if (selected[static_cast<std::size_t>(r)]) return r + 1;
    return rowCount;
}

void InsertIndexRows(std::vector<TIndexRow>& rows, const std::vector<bool>& selected, int count) {
    if (count <= 0) return;
    int at = IndexInsertPoint(selected, static_cast<int>(rows.size()));
    // The inserted rows have empty keywords, so a later DeleteIndexRows removes any that are still
    // unfilled.
    rows.insert(rows.begin() + at, static_cast<std::size_t>(count), TIndexRow{});
}

void DeleteIndexRows(std::vector<TIndexRow>& rows, const std::vector<bool>& selected) {
    for (std::size_t r = 0; r < rows.size() && r < selected.size(); ++r)
        if (selected[r]) rows[r] = TIndexRow{};
    // Every row with an empty keyword goes, including unselected blank rows and lines read without
    // a TAB.
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const TIndexRow& row) { return row.Keyword.isEmpty(); }),
               rows.end());
}

void SaveIndexExchangeFile(const QString& path, const std::vector<TIndexRow>& rows) {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(rows.size()));
    for (const TIndexRow& row : rows) lines << row.Keyword + '\t' + row.Link;
    SaveTextListFile(path, lines);
}

std::vector<TIndexRow> ParseIndexExchangeText(const QByteArray& bytes) {
    std::vector<TIndexRow> rows;
    for (const QString& line : TextLines(FromFileBytes(bytes))) {
        qsizetype tab = line.indexOf('\t');
        // A line with no TAB becomes a row with an empty keyword and the whole line as its link.
        if (tab < 0)
            rows.push_back({QString(), line});
        else
            rows.push_back({line.left(tab), line.mid(tab + 1)});
    }
    return rows;
}

std::vector<TIndexRow> LoadIndexExchangeFile(const QString& path) {
    return ParseIndexExchangeText(ReadWholeFile(path.toStdString()));
}

QString HtmlToPlainText(const QString& text) {
    QString out;
    out.reserve(text.size());
    bool copying = false;
    for (QChar c : text) {
        // '<' stops copying before the character is added and '>' restarts it afterwards, so
        // neither bracket is copied. Copying starts off, so "a<b>c" gives "c".
        if (c == '<') copying = false;
        if (copying) out += c;
        if (c == '>') copying = true;
    }
    out.replace("&quot;", "\"");
    out.replace("&apos;", "'");
    out.replace("&gt;", ">");
    out.replace("&lt;", "<");
    // &amp; is decoded after &lt; and &gt;, so "&amp;lt;" becomes "&lt;" rather than "<".
    out.replace("&amp;", "&");
    out.replace("&nbsp;", " ");
    return out;
}

TQuickView QuickViewOf(const QString& baseFolder, const QString& link) {
    std::string path;
    // A link that cannot be turned into a path below the base folder gives an empty view.
    if (!plat::EntryNameToPath(WithTrailingSlash(baseFolder).toStdString(), link.toStdString(), path)) return {};
    if (!plat::FileExists(path)) return {};
    // Only the last four characters are tested, so ".txt", ".htm" and "html" match; "TXT" is
    // tested first.
    QString tail = QString::fromStdString(path).right(4);
    const QByteArray upper = QByteArray::fromStdString(plat::AsciiUpperCase(tail.toStdString()));
    TQuickViewKind kind = TQuickViewKind::None;
    if (upper.contains("TXT"))
        kind = TQuickViewKind::Text;
    else if (upper.contains("HTM"))
        kind = TQuickViewKind::Page;
    else
        return {};
    QStringList lines = TextLines(FromFileBytes(ReadWholeFile(path)));
    if (kind == TQuickViewKind::Text) return {kind, lines.join('\n')};
    // The page is joined with CR LF for the tag pass and then turned to "\n", so both kinds of
    // page end their lines the same way.
    QString plain = HtmlToPlainText(lines.join("\r\n"));
    plain.replace("\r\n", "\n");
    return {kind, plain};
}

void StageIndex(const QString& workFolder, const QStringList& keywords, const QStringList& links) {
    const QString work = WithTrailingSlash(workFolder);
    // Removing the old files first means that a failed write cannot leave an old file paired with
    // a new one.
    RemoveStagedIndex(work);
    try {
        SaveTextListFile(work + bookfile::StagedName(bookfile::IndexEntry), keywords, false);
        SaveTextListFile(work + bookfile::StagedName(bookfile::IndexLinksEntry), links, false);
    } catch (...) {
        // Cleans up and then rethrows the same exception to the caller.
        RemoveStagedIndex(work);
        throw;
    }
}

void RemoveStagedIndex(const QString& workFolder) {
    const QString work = WithTrailingSlash(workFolder);
    // QFile::remove on a missing file just returns false, which is ignored.
    QFile::remove(work + bookfile::StagedName(bookfile::IndexEntry));
    QFile::remove(work + bookfile::StagedName(bookfile::IndexLinksEntry));
}

}  // namespace maker
