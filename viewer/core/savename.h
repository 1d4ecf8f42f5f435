// Name handling of Save Page, Save File, Save Link As and Save Image As:
// how a reference in a page or a link in a list becomes the entry name that
// is looked up in the book. Text is UTF-8 in std::string, as entry names are.
//
// The hex and trim helpers and the resolution against the page are the
// view's (links.h). The decoder stays here: the save commands decode at most
// 255 bytes and take the bytes as they come.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/core/links.h"

namespace viewer::savename {

// Decodes "%xx" escapes and "+" of the first 255 bytes; the result holds at
// most 255 bytes. A "%" without two characters after it stays as it is.
std::string UrlDecode(std::string_view s);
using viewer::HexToInt64;

// Leading and trailing blanks and control characters removed.
inline std::string TrimBlanks(std::string_view s) { return TrimLink(s); }
// Text after the last "\", "/" or ":"; the folder part is the text up to and
// including it; the extension runs from the last "." of the file name on.
std::string FileNamePart(std::string_view path);
std::string FolderPart(std::string_view path);
std::string ExtensionPart(std::string_view path);
// An extension that, ASCII upper-cased, holds "GIF" becomes ".png": the book
// stores its GIF images converted. Answers whether it did.
bool MapGifToPng(std::string& name);

// Every "/" to "\", trimmed, every "\\" to "\" in one pass.
std::string CleanSeparators(std::string_view r);

// The names the commands hand to SaveThisFile.
std::string SavePageEntryName(std::string_view historyEntry);
std::string SaveFileEntryName(std::string_view link);

// The entries a reference of the page currentFile may name, in lookup
// order, through the view's one resolution (links.h): what is saved is what
// the page shows. shortName is reported when the book holds none of them;
// gif is set when an image name was mapped to ".png".
struct EntryNames {
    std::vector<std::string> names;
    std::string shortName;
    bool gif = false;
};
// Save Link As: the anchor goes; GIF names are not mapped.
EntryNames LinkEntryNames(std::string_view href, std::string_view currentFile);
// Save Image As and the images of Save Page.
EntryNames ImageEntryNames(std::string_view src, std::string_view currentFile);
// Save File: the list's link as SaveThisFile looks it up, then the pages
// that opening it from its list would show (an index keyword's link may
// name an anchor). shortName is the list's link.
EntryNames ListEntryNames(std::string_view link);

// SaveThisFile looks the name up as given first and only then decoded, so
// that "+" and "%xx" in real file names save. Both with "\" separators;
// the second is left out when it equals the first.
std::vector<std::string> LookupNames(std::string_view entryName);

}  // namespace viewer::savename
