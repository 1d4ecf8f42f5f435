// Links inside a book: URL decoding, the path helpers, and resolving a page's
// references to book links ("\"-separated paths below the book's top folder).
// All text is UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "book/link.h"

namespace viewer {

// "%XY" becomes the byte XY, "+" a blank. A "%" with fewer than two
// characters after it is kept as it is. The result is taken as Windows-1252
// when the decoded bytes are not valid UTF-8.
std::string UrlDecode(std::string_view s);
// Hex digits to a number; a trailing "H" is dropped, a non-hex digit gives 0.
std::int64_t HexToInt64(std::string_view t);

using bookfile::TrimLink;

// The folder part of a book link, without its final "\"; empty at the top.
std::string LinkFolder(std::string_view link);
// The text after the last "\" (or "/").
std::string LinkFileName(std::string_view link);
// From the last "." of the file name on, "." included; empty when there is none.
std::string LinkExtension(std::string_view link);

// A reference written in the page currentFile, resolved to a book link.
// A reference that starts with a separator counts from the book's top folder.
std::string ResolveReference(std::string_view reference, std::string_view currentFile);

// Starts, exactly in this case, with http://, www., https://, ftp:// or mailto:.
bool IsExternalReference(std::string_view reference);
// A script to run ("javascript:void(0)"), in any case and after leading
// blanks, as a browser reads the scheme: no page of the book.
bool IsScriptReference(std::string_view reference);

// "page.htm#part" -> "page.htm": an extension holding "#" loses everything
// from that "#" on.
std::string StripFragmentFromExtension(std::string_view link);
// Raw URL syntax: everything from the first "#" on.
std::string StripFragment(std::string_view link);
// "a.css?v=2" -> "a.css": the query goes from the first "?" of the file name.
std::string StripQuery(std::string_view link);

// One book link that a reference may name, and the anchor it then points at.
struct LinkTry {
    std::string link;
    std::string anchor;
};

// The book links a link or reference may name, in the order they are looked
// up: as written, then decoded; for a page's references then both again
// without the query. Never empty links, never one twice.
struct LinkCandidates {
    std::vector<LinkTry> tries;
    // Named when the book holds none of them: the decoded form.
    std::string missing;
    // "#name" alone: the page itself, at that anchor. tries then holds the
    // name as written, resolved like any other (what a save looks for).
    bool inPage = false;
    std::string anchor;
};
// A link as the book's lists give it (tree, index, history, bookmarks,
// search results), counted from the book's top: first the whole link as a
// file name, then what a click on it would open, at its anchor.
LinkCandidates PageLinkCandidates(std::string_view link);
// The one resolution of a reference written in the page currentFile: links,
// new tabs, images, style sheets and saves all go through it.
LinkCandidates ReferenceCandidates(std::string_view reference, std::string_view currentFile);

// A GIF reference is served from the entry of the same path with ".png".
std::string ImageEntry(std::string_view link);

enum class PageKind { Text, Html, Other };
PageKind PageKindOf(std::string_view entryName);

}  // namespace viewer
