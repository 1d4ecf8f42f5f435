/*
 * Helpers for book links, which are "\"-separated paths below the book's top folder. UrlDecode and
 * HexToInt64 undo percent escapes, LinkFolder, LinkFileName and LinkExtension split a link, and
 * the Strip functions cut anchors and queries. ReferenceCandidates turns a reference written in a
 * page into an ordered, duplicate-free list of book links to try, each resolved through
 * ResolveReference. PageLinkCandidates does the same for links from the book's own lists: it tries
 * the whole link as a file name first, then adds the tries ReferenceCandidates gives for it from
 * the top folder.
 */
#include "links.h"

#include <cctype>

#include <vector>

#include "book/link.h"
#include "platform/text.h"

namespace viewer {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// "1Fh" is lowercased to "1fh", loses its h and gives 31; an empty string gives 0. The multiply is
// done unsigned, so more than 16 digits wraps instead of overflowing a signed value.
std::int64_t HexToInt64(std::string_view t) {
    std::string s = plat::AsciiLowerCase(t);
    if (!s.empty() && s.back() == 'h') s.pop_back();
    std::int64_t value = 0;
    for (char c : s) {
        int d = HexDigit(c);
        if (d < 0) return 0;
        value = static_cast<std::int64_t>(static_cast<std::uint64_t>(value) * 16u + static_cast<unsigned>(d));
    }
    return value;
}

std::string UrlDecode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    bool changed = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        // Needs two characters after the "%": "%41" at i=0 passes 2 < 3 and gives 'A'. A non-hex
        // pair such as "%zz" gives byte 0, since HexToInt64 answers 0.
        if (c == '%' && i + 2 < s.size()) {
            out.push_back(static_cast<char>(HexToInt64(s.substr(i + 1, 2)) & 0xFF));
            i += 2;
            changed = true;
        } else if (c == '+') {
            out.push_back(' ');
            changed = true;
        } else {
            out.push_back(c);
        }
    }
    // Only text that decoding changed is checked. "%E9" alone is not valid UTF-8 and is then read
    // as Windows-1252, while text with no escape comes back untouched.
    if (changed && !plat::IsValidUtf8(out)) return plat::Cp1252ToUtf8(out);
    return out;
}

std::string LinkFolder(std::string_view link) {
    // Made backslashed first, so a "/"-written link splits the same way: "a/b/c.htm" gives "a\b".
    const std::string s = bookfile::BookLink::Backslashed(link).Text();
    auto p = s.rfind('\\');
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string LinkFileName(std::string_view link) {
    auto p = link.find_last_of("\\/");
    // Unlike LinkFolder, this splits on either separator and converts nothing.
    return std::string(p == std::string_view::npos ? link : link.substr(p + 1));
}

std::string LinkExtension(std::string_view link) {
    std::string name = LinkFileName(link);
    auto p = name.rfind('.');
    // Searched only in the file name, so a dot in a folder is never taken: "v1.2\readme" has no
    // extension.
    return p == std::string::npos ? std::string() : name.substr(p);
}

std::string ResolveReference(std::string_view reference, std::string_view currentFile) {
    using bookfile::BookLink;
    const std::string r = TrimLink(BookLink::Backslashed(reference).Text());
    // A leading separator counts from the top folder and ignores currentFile. Any other reference
    // is joined to currentFile's folder before it is normalised.
    if (!r.empty() && r[0] == '\\') return BookLink::Normalised(r).Text();
    return BookLink::Normalised(BookLink::Resolved(LinkFolder(currentFile), r).Text()).Text();
}

bool IsExternalReference(std::string_view reference) {
    for (std::string_view p : {"http://", "www.", "https://", "ftp://", "mailto:"})
        if (reference.substr(0, p.size()) == p) return true;
    return false;
}

bool IsScriptReference(std::string_view reference) {
    const std::string r = TrimLink(reference);
    constexpr std::string_view scheme = "javascript:";
    if (r.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(r[i])) != scheme[i]) return false;
    return true;
}

std::string StripFragmentFromExtension(std::string_view link) {
    std::string ext = LinkExtension(link);
    auto h = ext.find('#');
    if (h == std::string::npos) return std::string(link);
    // The cut point is the "#" position in the whole link. For "a\p.htm#x", the extension is
    // ".htm#x" and h=4, so 9-6+4=7 characters are kept, giving "a\p.htm". A "#" in a folder name
    // or before the extension's dot is kept.
    return std::string(link.substr(0, link.size() - ext.size() + h));
}

std::string StripFragment(std::string_view link) {
    // find gives npos when there is no "#", and substr then keeps the whole link.
    return std::string(link.substr(0, link.find('#')));
}

std::string StripQuery(std::string_view link) {
    std::size_t name = link.find_last_of("\\/");
    // Searching from just after the last separator keeps a "?" that sits in a folder name.
    std::size_t q = link.find('?', name == std::string_view::npos ? 0 : name + 1);
    return std::string(link.substr(0, q));
}

namespace {

// Skips empty links and links already listed, so the first anchor given for a link stays.
void AddTry(LinkCandidates& c, std::string link, std::string_view anchor) {
    if (link.empty()) return;
    for (const LinkTry& t : c.tries)
        if (t.link == link) return;
    c.tries.push_back({std::move(link), std::string(anchor)});
}

}  // namespace

LinkCandidates PageLinkCandidates(std::string_view link) {
    LinkCandidates c;
    // A file whose name holds "#" or "?" still opens under the name its list gives.
    AddTry(c, bookfile::BookLink::Normalised(link).Text(), {});
    // Then as a click on the same link in a page at the book's top: an index
    // taken from a page's own links names anchors and queries.
    LinkCandidates clicked = ReferenceCandidates(link, {});
    // AddTry drops a click try that equals the whole-link try above, so each link appears only
    // once.
    for (LinkTry& t : clicked.tries) AddTry(c, std::move(t.link), t.anchor);
    // Named when the book lacks it: decoded, without the anchor of its extension.
    c.missing = bookfile::BookLink::Normalised(StripFragmentFromExtension(UrlDecode(TrimLink(link)))).Text();
    return c;
}

LinkCandidates ReferenceCandidates(std::string_view reference, std::string_view currentFile) {
    LinkCandidates c;
    const std::string raw = TrimLink(reference);
    const std::size_t hash = raw.find('#');
    const std::string path = TrimLink(std::string_view(raw).substr(0, hash));
    const std::string anchor = hash == std::string::npos ? std::string() : raw.substr(hash + 1);
    // An anchor alone, such as "#top", points into the current page. A reference with neither path
    // nor "#" yields no tries.
    if (path.empty()) {
        if (hash == std::string::npos) return c;
        c.inPage = true;
        c.anchor = anchor;
        // The raw text, "#" included, is resolved, and it becomes both the missing name and the
        // only try.
        c.missing = ResolveReference(raw, currentFile);
        AddTry(c, c.missing, anchor);
        return c;
    }
    // The tries come in order: as written, decoded, then both without the query. "a%20b.htm?x"
    // tries "a%20b.htm?x", "a b.htm?x", "a%20b.htm" and "a b.htm", each resolved against
    // currentFile.
    c.missing = ResolveReference(UrlDecode(path), currentFile);
    AddTry(c, ResolveReference(path, currentFile), anchor);
    AddTry(c, c.missing, anchor);
    const std::string bare = StripQuery(path);
    if (bare.size() != path.size()) {
        AddTry(c, ResolveReference(bare, currentFile), anchor);
        AddTry(c, ResolveReference(UrlDecode(bare), currentFile), anchor);
    }
    // A "#" that is part of a file name: decoded first, cut only in the extension.
    const std::string decoded = UrlDecode(raw);
    const std::string named = StripFragmentFromExtension(decoded);
    // Covers a "#" inside a file name. "a#1.htm" was split above into path "a" and anchor "1.htm";
    // here the name stays "a#1.htm" with no anchor, because its extension holds no "#".
    if (hash != std::string::npos) {
        const std::string ext = LinkExtension(decoded);
        const std::size_t h = ext.find('#');
        AddTry(c, ResolveReference(named, currentFile), h == std::string::npos ? std::string() : ext.substr(h + 1));
    }
    return c;
}

std::string ImageEntry(std::string_view link) {
    std::string entry = bookfile::BookLink(link).EntryName();
    std::string ext = LinkExtension(entry);
    // Matches a substring of the uppercased extension, so ".gif" and ".GIFX" both become ".png".
    if (plat::AsciiUpperCase(ext).find("GIF") != std::string::npos) entry = entry.substr(0, entry.size() - ext.size()) + ".png";
    return entry;
}

PageKind PageKindOf(std::string_view entryName) {
    std::string lower = plat::AsciiLowerCase(LinkExtension(entryName));
    // These are substring tests checked in this order: ".txt" is Text, while ".htm" and ".html"
    // are Html. An extension holding both "txt" and "htm" counts as Text.
    if (lower.find("txt") != std::string::npos) return PageKind::Text;
    if (lower.find("htm") != std::string::npos) return PageKind::Html;
    return PageKind::Other;
}

}  // namespace viewer
