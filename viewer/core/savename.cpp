/*
 * Does pure string work on entry names: it splits a path at "\", "/" or ":", decodes URL escapes,
 * collapses doubled backslashes and maps GIF extensions. It also builds, from a page reference or
 * a list link, the ordered candidate names to look up. AddName removes duplicates from these lists
 * using the book's own name comparison, except in LinkEntryNames, which keeps every try.
 */
#include "viewer/core/savename.h"

#include <algorithm>

#include "platform/text.h"

namespace viewer::savename {

namespace {

constexpr std::size_t kShortString = 255;

// Each doubled "\" made one, in one pass: three in a row give two.
std::string CollapseDoubledBackslashes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        out += s[i];
        // Four backslashes give two: after one is copied, its twin is skipped.
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\\') ++i;
    }
    return out;
}

std::size_t LastSeparator(std::string_view path) { return path.find_last_of("\\/:"); }

// A name the book would find as one already listed is not tried again.
void AddName(std::vector<std::string>& names, std::string name) {
    for (const std::string& n : names)
        if (bookfile::BookLink::SameEntryName(n, name)) return;
    names.push_back(std::move(name));
}

}  // namespace

std::string UrlDecode(std::string_view s) {
    s = s.substr(0, std::min(s.size(), kShortString));
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size() && out.size() < kShortString; ++i) {
        char c = s[i];
        // The test i + 2 < size requires both hex characters to be present: "a+b%41" decodes to "a
        // bA", and & 0xFF keeps one byte of whatever HexToInt64 returns.
        if (c == '%' && i + 2 < s.size()) {
            out += static_cast<char>(HexToInt64(s.substr(i + 1, 2)) & 0xFF);
            i += 2;
        } else if (c == '+') {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

std::string FileNamePart(std::string_view path) {
    std::size_t sep = LastSeparator(path);
    // "C:\a\b.txt" gives "b.txt" here and "C:\a\" from FolderPart; with no separator, the whole
    // text is the name and the folder is empty.
    return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::string FolderPart(std::string_view path) {
    std::size_t sep = LastSeparator(path);
    return sep == std::string_view::npos ? std::string() : std::string(path.substr(0, sep + 1));
}

std::string ExtensionPart(std::string_view path) {
    std::string name = FileNamePart(path);
    std::size_t dot = name.rfind('.');
    // Only the name part is searched, so "a.b\c" has no extension and "x.tar.gz" has ".gz".
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool MapGifToPng(std::string& name) {
    std::string ext = ExtensionPart(name);
    // This is a substring test, so ".GIFF" maps as well; the extension is cut off and ".png"
    // appended.
    if (plat::AsciiUpperCase(ext).find("GIF") == std::string::npos) return false;
    name.resize(name.size() - ext.size());
    name += ".png";
    return true;
}

std::string CleanSeparators(std::string_view r) {
    return CollapseDoubledBackslashes(TrimBlanks(bookfile::BookLink::Backslashed(r).Text()));
}

std::string SavePageEntryName(std::string_view historyEntry) {
    return bookfile::BookLink::Backslashed(TrimBlanks(historyEntry)).EntryName();
}

std::string SaveFileEntryName(std::string_view link) { return bookfile::BookLink(link).EntryName(); }

EntryNames LinkEntryNames(std::string_view href, std::string_view currentFile) {
    LinkCandidates c = ReferenceCandidates(href, currentFile);
    EntryNames out;
    for (const LinkTry& t : c.tries) out.names.push_back(bookfile::BookLink(t.link).EntryName());
    out.shortName = FileNamePart(c.missing);
    return out;
}

EntryNames ImageEntryNames(std::string_view src, std::string_view currentFile) {
    LinkCandidates c = ReferenceCandidates(src, currentFile);
    EntryNames out;
    for (const LinkTry& t : c.tries) AddName(out.names, ImageEntry(t.link));
    std::string missing = c.missing;
    // Only the reported name is mapped; the candidates keep whatever ImageEntry made of them.
    out.gif = MapGifToPng(missing);
    out.shortName = FileNamePart(missing);
    return out;
}

EntryNames ListEntryNames(std::string_view link) {
    const std::string entry = SaveFileEntryName(link);
    EntryNames out;
    out.names = LookupNames(entry);
    // The link's lookup names come first, then each page candidate that the book would not take
    // for one already listed.
    for (const LinkTry& t : PageLinkCandidates(link).tries) AddName(out.names, bookfile::BookLink(t.link).EntryName());
    out.shortName = FileNamePart(entry);
    return out;
}

std::vector<std::string> LookupNames(std::string_view entryName) {
    // Doubled separators are read before "/" becomes "\", so "\/" stays two.
    auto normal = [](std::string_view s) { return bookfile::BookLink::Backslashed(CollapseDoubledBackslashes(s)).Text(); };
    std::vector<std::string> names{normal(entryName)};
    AddName(names, normal(UrlDecode(entryName)));
    return names;
}

}  // namespace viewer::savename
