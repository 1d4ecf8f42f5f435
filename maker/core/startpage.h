// The start page: one HTML file with a headline and a link to every page
// below a folder, sorted by name.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace maker {

inline constexpr const char* SStartPageName = "Start.html";
inline constexpr const char* SDirectoryNotFound = "Directory not found.";
inline constexpr const char* SStartPageDone = "Done.";
inline constexpr const char* SColourIsSet = "Colour is set. If having problem with this colour, use the default one.";

struct TStartPageSettings {
    QString Headline = "Index";
    QString Background = "#C0C0C0";
    QString FontColour = "#000000";
};

// Red, green and blue of a colour whose low byte is red, each as two
// upper-case hexadecimal digits; the top byte is ignored.
QString ColorToHtmlHex(std::uint32_t colour);

// The folder text with one trailing "/".
QString WithTrailingSlash(const QString& folder);

// Text up to the file's extension: the part from the last "." on goes,
// unless a "\", "/" or ":" follows that ".". "a.htm.old.htm" gives "a.htm.old".
QString WithoutExtension(const QString& name);

// A file is listed when its path below the folder, upper-cased, holds "TXT"
// or "HTM" anywhere (sub-folder names below the folder count).
bool IsStartPageListed(const QString& relativePath);

// The link line of one page: relativePath is the path below the folder with
// "/" separators; the href is its "\"-separated form percent-encoded, the
// shown name its file name without extension, with "&", "<" and ">" escaped.
QString StartPageLinkLine(const QString& relativePath);

struct TStartPage {
    QStringList Lines;  // the file's lines, each to be ended by CR LF
    int PageCount = 0;  // links written
};

// The page for the given full paths below folder (with trailing "/"); files
// outside the folder or not listed are left out. Links are sorted by shown
// name, case ignored, in locale.
TStartPage BuildStartPage(const TStartPageSettings& settings, const QString& folder,
                          const std::vector<QString>& files, const QLocale& locale);

// The window caption after a save: one less than the links written.
QString StartPageCaption(int pageCount);

// Lists every file below folderText and writes the page to target through a
// temporary file and a rename, so that a failure leaves an earlier file as
// it was. A target inside the folder is listed itself, as the page it will
// be. Raises plat exceptions on failure; answers the links written.
int SaveStartPage(const TStartPageSettings& settings, const QString& folderText, const QString& target,
                  const QLocale& locale);

// Writes lines, each ended by CR LF, as UTF-8 to path through the save
// helper (plat::SaveFile). Raises plat::EWriteError when the bytes do not
// reach the disk, plat::EFCreateError (plat::ENotOurFile for a link of
// another user) when the file cannot be replaced; the earlier file then
// stays as it was. durable false skips the flush, for the work folder.
void SaveTextListFile(const QString& path, const QStringList& lines, bool durable = true);

}  // namespace maker
