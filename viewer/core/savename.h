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

inline constexpr const char* UserDataPrefix = "user-data\\";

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
// As long as it begins with "\": that "\" and the blanks after it go.
std::string StripLeadingSeparators(std::string r);
// page.htm#part becomes page.htm: a "#" in the extension cuts it there.
std::string CutFragment(std::string r);
// Relative to the folder of currentFile, as the view resolves a page's
// references (links.h), so that what is saved is what the page shows.
std::string ResolveAgainstPage(std::string r, std::string_view currentFile);

// The names the commands hand to SaveThisFile.
std::string SavePageEntryName(std::string_view historyEntry);
std::string SaveFileEntryName(std::string_view link);
// decode false: the reference as written, for the lookup before the decoded one.
std::string SaveLinkEntryName(std::string_view href, std::string_view currentFile, bool decode = true);
std::string SaveImageEntryName(std::string_view src, std::string_view currentFile, bool decode = true);
// An image of a saved page, resolved as the view resolves it (decoded too);
// gif is set when the name was mapped to ".png".
std::string PageImageEntryName(std::string_view src, std::string_view currentFile, bool* gif = nullptr);

// SaveThisFile looks the name up as given first and only then decoded, so
// that "+" and "%xx" in real file names save. Both with "\" separators;
// the second is left out when it equals the first.
std::vector<std::string> LookupNames(std::string_view entryName);

}  // namespace viewer::savename
