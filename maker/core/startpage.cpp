/*
 * Builds and saves the start page. SaveStartPage lists the folder's files, keeps GIFs and the
 * first file for each entry name, and adds the target page itself when it lies below the folder.
 * BuildStartPage then keeps TXT/HTM paths, makes a link line for each, sorts the lines by shown
 * name with a case-insensitive collator, and wraps them in the prologue and closing tags.
 * SaveTextListFile writes the lines as UTF-8 with CR LF endings.
 */
#include "maker/core/startpage.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "book/link.h"
#include "maker/core/build.h"
#include "maker/core/contents.h"
#include "maker/core/gifconvert.h"
#include "maker/core/sourcewalk.h"
#include "maker/core/urlencode.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/savefile.h"
#include "platform/text.h"

namespace maker {

namespace {

// Escapes only "&", "<" and ">", which covers element text; quotes pass as they are.
QString HtmlText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// The settings' texts are inserted as given; the headline serves both as the title and as the
// centred heading.
QString Prologue(const TStartPageSettings& s) {
    return "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">"
           "<html><head><meta content=\"text/html; charset=UTF-8\"http-equiv=\"content-type\"><title>" +
           s.Headline + "</title></head><body bgcolor=\"" + s.Background + "\"><font color=\"" + s.FontColour +
           "\"><div style=\"text-align: center;\"><big><big>" + s.Headline + "<br></big></big></div><br>";
}

// The folder scan does not enter folders whose name starts with ".".
bool InDotFolder(const QString& relativePath) {
    const QStringList parts = relativePath.split('/');
    // Only folder parts are checked, so the file name may start with ".": ".a/b.htm" is in a dot
    // folder, "a/.b.htm" is not.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        if (parts[i].startsWith('.')) return true;
    return false;
}

}  // namespace

QString ColorToHtmlHex(std::uint32_t colour) {
    // Each call masks the low byte, and the shifts pick red, green and blue in turn: 0x00FF8000
    // gives "0080FF".
    auto hex = [](std::uint32_t v) { return QString("%1").arg(v & 0xFF, 2, 16, QChar('0')).toUpper(); };
    return hex(colour) + hex(colour >> 8) + hex(colour >> 16);
}

QString WithTrailingSlash(const QString& folder) { return folder.endsWith('/') ? folder : folder + '/'; }

QString WithoutExtension(const QString& name) {
    return QString::fromStdString(RemoveFileExtension(name.toStdString()));
}

bool IsStartPageListed(const QString& relativePath) {
    const std::string upper = plat::AsciiUpperCase(relativePath.toStdString());
    return upper.find("TXT") != std::string::npos || upper.find("HTM") != std::string::npos;
}

QString StartPageLinkLine(const QString& relativePath) {
    const std::string link = bookfile::BookLink::Backslashed(relativePath.toStdString()).Text();
    QString href = QString::fromStdString(UrlEncode(link, false));
    QString name = WithoutExtension(relativePath.mid(relativePath.lastIndexOf('/') + 1));
    return "<a href=\"" + href + "\">" + HtmlText(name) + "</a><br>";
}

TStartPage BuildStartPage(const TStartPageSettings& settings, const QString& folder,
                          const std::vector<QString>& files, const QLocale& locale) {
    struct Item {
        QString Key;
        QString Line;
    };
    std::vector<Item> items;
    for (const QString& file : files) {
        // folder ends in "/", so the prefix test matches whole folder names only.
        if (!file.startsWith(folder)) continue;
        QString rel = file.mid(folder.size());
        // A path equal to folder leaves rel empty and is skipped.
        if (rel.isEmpty() || !IsStartPageListed(rel)) continue;
        QString line = StartPageLinkLine(rel);
        QString name = WithoutExtension(rel.mid(rel.lastIndexOf('/') + 1));
        // Appending "#" and the line to the key makes equal names fall back to comparing the link
        // lines; stable_sort keeps input order for keys the collator still finds equal.
        items.push_back({name + "#" + line, line});
    }
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(items.begin(), items.end(),
                     [&collator](const Item& a, const Item& b) { return collator.compare(a.Key, b.Key) < 0; });

    TStartPage page;
    // The 3 extra lines are the prologue, the "<br>" and the closing tags.
    page.Lines.reserve(static_cast<qsizetype>(items.size()) + 3);
    page.Lines << Prologue(settings);
    for (const Item& item : items) page.Lines << item.Line;
    page.Lines << "<br>" << "</body></html>";
    page.PageCount = static_cast<int>(items.size());
    return page;
}

// pageCount 5 gives "4 Files.".
QString StartPageCaption(int pageCount) { return QString::number(pageCount - 1) + " Files."; }

int SaveStartPage(const TStartPageSettings& settings, const QString& folderText, const QString& target,
                  const QLocale& locale) {
    // The absolute path with its "/" is the prefix that BuildStartPage strips from each file.
    QString folder = WithTrailingSlash(QDir(folderText).absolutePath());
    const std::string top = folder.toStdString();
    std::vector<std::string> listed;
    ListFilesRecursive(listed, top, "*");
    std::vector<QString> files;
    files.reserve(listed.size() + 1);
    // The links name the pages as the book's entries do; a file whose entry
    // name an earlier one holds is not in the book.
    TEntryNames names;
    // GIFs are kept without calling names.Take, so they use up no entry name; any other file stays
    // only when Take accepts its relative link.
    for (const std::string& f : listed)
        if (IsGifPath(f) || names.Take(RelativeLink(f, top)))
            files.push_back(QString::fromStdString(top + PathText(f.substr(top.size()))));
    // The page does not exist yet while the folder is listed; it lists itself
    // when it is saved below the folder.
    QString self = QFileInfo(target).absoluteFilePath();
    // The find avoids a second line when the listing already holds a file at the target path.
    if (self.startsWith(folder) && !InDotFolder(self.mid(folder.size())) &&
        std::find(files.begin(), files.end(), self) == files.end())
        files.push_back(self);
    TStartPage page = BuildStartPage(settings, folder, files, locale);
    SaveTextListFile(target, page.Lines);
    return page.PageCount;
}

// Every line gets CR LF, the last one too; the whole text is built in memory and handed to
// SaveFile in one call.
void SaveTextListFile(const QString& path, const QStringList& lines, bool durable) {
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    plat::SaveFile(path.toStdString(), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                   durable);
}

}  // namespace maker
