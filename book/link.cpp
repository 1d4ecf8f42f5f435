/*
 * Puts link texts into the book's "\"-separated form. Normalised and Resolved first make every "/"
 * a "\", then split the text into segments with Push and rebuild it with Join. That walk drops "."
 * and empty segments and lets ".." climb one folder, but never above the top. The link is turned
 * into an entry name by adding the user-data prefix, and comparisons fold ASCII letters.
 */
#include "book/link.h"

#include <algorithm>
#include <vector>

#include "platform/text.h"

namespace bookfile {

namespace {

// The cast keeps bytes of 128 and up (UTF-8 lead and trail bytes) from turning negative, so they
// are never trimmed.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }

// Each "."-free, ".."-free segment of path onto into; ".." never climbs
// above the top, and empty segments vanish.
void Push(std::vector<std::string_view>& into, std::string_view path) {
    std::size_t start = 0;
    // The `<=` takes the last segment after the final separator. A trailing "\" yields one empty
    // segment, which is skipped. Example: "a\..\..\b" gives [a], then [], then [] (no climb), then
    // [b], so the result is "b".
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view seg = path.substr(start, end - start);
        start = end + 1;
        if (seg.empty() || seg == ".") continue;
        if (seg == "..") {
            if (!into.empty()) into.pop_back();
            continue;
        }
        into.push_back(seg);
    }
}

std::string Join(const std::vector<std::string_view>& segs) {
    std::string out;
    for (std::string_view s : segs) {
        if (!out.empty()) out += '\\';
        out += s;
    }
    return out;
}

}  // namespace

std::string TrimLink(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && IsBlankOrControl(text[b])) ++b;
    while (e > b && IsBlankOrControl(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

void UseBackslashes(std::string& text) { std::replace(text.begin(), text.end(), '/', '\\'); }

BookLink BookLink::Backslashed(std::string_view text) {
    BookLink link(text);
    UseBackslashes(link.text_);
    return link;
}

BookLink BookLink::Normalised(std::string_view text) {
    const std::string r = TrimLink(Backslashed(text).text_);
    std::size_t i = 0;
    while (i < r.size() && r[i] == '\\') {
        ++i;
        while (i < r.size() && IsBlankOrControl(r[i])) ++i;
    }
    std::vector<std::string_view> segs;
    // The segments are views into r, which stays alive until Join has copied them.
    Push(segs, std::string_view(r).substr(i));
    return BookLink(Join(segs));
}

BookLink BookLink::Resolved(std::string_view folder, std::string_view path) {
    // f and p stay as named strings because the views in segs point into them. Example:
    // Resolved("docs", "..\img\a.png") pushes docs, then ".." pops it, giving "img\a.png".
    const std::string f = Backslashed(folder).text_, p = Backslashed(path).text_;
    std::vector<std::string_view> segs;
    Push(segs, f);
    Push(segs, p);
    return BookLink(Join(segs));
}

std::optional<BookLink> BookLink::FromEntryName(std::string_view entryName) {
    // The prefix test is exact, byte for byte; any other entry, such as an internal one, gives no
    // link.
    if (!entryName.starts_with(UserDataPrefix)) return std::nullopt;
    return BookLink(entryName.substr(UserDataPrefix.size()));
}

std::string BookLink::SlashedText() const {
    std::string out = text_;
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

bool BookLink::SameEntryName(std::string_view a, std::string_view b) { return plat::SameTextAscii(a, b); }

}  // namespace bookfile
