#include "links.h"

#include <vector>

#include "platform/text.h"

namespace viewer {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string Slashes(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

std::vector<std::string> Segments(std::string_view path) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        out.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

void Push(std::vector<std::string>& into, std::string_view path) {
    for (auto& seg : Segments(path)) {
        if (seg.empty() || seg == ".") continue;
        if (seg == "..") {
            if (!into.empty()) into.pop_back();
            continue;
        }
        into.push_back(std::move(seg));
    }
}

std::string Join(const std::vector<std::string>& segs) {
    std::string out;
    for (const auto& s : segs) {
        if (!out.empty()) out += '\\';
        out += s;
    }
    return out;
}

// Separators, trimming, and leading separators with the blanks after them.
std::string Tidy(std::string_view s) {
    std::string r = TrimLink(Slashes(s));
    std::size_t i = 0;
    while (i < r.size() && r[i] == '\\') {
        ++i;
        while (i < r.size() && IsBlankOrControl(r[i])) ++i;
    }
    return r.substr(i);
}

}  // namespace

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
    if (changed && !plat::IsValidUtf8(out)) return plat::Cp1252ToUtf8(out);
    return out;
}

std::string TrimLink(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlankOrControl(s[b])) ++b;
    while (e > b && IsBlankOrControl(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

std::string ResolveParentPath(std::string_view dir, std::string_view link) {
    std::vector<std::string> segs;
    Push(segs, Slashes(dir));
    Push(segs, Slashes(link));
    return Join(segs);
}

std::string LinkFolder(std::string_view link) {
    std::string s = Slashes(link);
    auto p = s.rfind('\\');
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string LinkFileName(std::string_view link) {
    auto p = link.find_last_of("\\/");
    return std::string(p == std::string_view::npos ? link : link.substr(p + 1));
}

std::string LinkExtension(std::string_view link) {
    std::string name = LinkFileName(link);
    auto p = name.rfind('.');
    return p == std::string::npos ? std::string() : name.substr(p);
}

std::string NormaliseLink(std::string_view link) {
    std::vector<std::string> segs;
    Push(segs, Tidy(link));
    return Join(segs);
}

std::string ResolveReference(std::string_view reference, std::string_view currentFile) {
    std::string r = TrimLink(Slashes(reference));
    if (!r.empty() && r[0] == '\\') return NormaliseLink(r);
    return NormaliseLink(ResolveParentPath(LinkFolder(currentFile), r));
}

bool IsExternalReference(std::string_view reference) {
    for (std::string_view p : {"http://", "www.", "https://", "ftp://", "mailto:"})
        if (reference.substr(0, p.size()) == p) return true;
    return false;
}

std::string StripFragmentFromExtension(std::string_view link) {
    std::string ext = LinkExtension(link);
    auto h = ext.find('#');
    if (h == std::string::npos) return std::string(link);
    return std::string(link.substr(0, link.size() - ext.size() + h));
}

std::string StripFragment(std::string_view link) {
    return std::string(link.substr(0, link.find('#')));
}

LinkCandidates PageLinkCandidates(std::string_view link) {
    return {NormaliseLink(link), NormaliseLink(UrlDecode(TrimLink(link)))};
}

LinkCandidates ReferenceCandidates(std::string_view reference, std::string_view currentFile) {
    return {ResolveReference(reference, currentFile), ResolveReference(UrlDecode(reference), currentFile)};
}

ClickTarget ResolveClick(std::string_view href, std::string_view currentFile) {
    ClickTarget t;
    if (href.empty()) return t;
    const std::string decoded = UrlDecode(href);
    if (IsExternalReference(href) || IsExternalReference(decoded)) {
        t.kind = ClickTarget::Kind::External;
        t.text = decoded;
        return t;
    }
    if (href[0] == '#') {
        t.kind = ClickTarget::Kind::Anchor;
        t.text = std::string(href.substr(1));
        return t;
    }
    t.page = {ResolveReference(StripFragment(href), currentFile),
              ResolveReference(StripFragmentFromExtension(decoded), currentFile)};
    if (!t.page.asGiven.empty() || !t.page.decoded.empty()) t.kind = ClickTarget::Kind::Page;
    return t;
}

std::string ContentEntry(std::string_view link) { return std::string(UserDataPrefix) + std::string(link); }

std::string ImageEntry(std::string_view link) {
    std::string entry = ContentEntry(link);
    std::string ext = LinkExtension(entry);
    std::string upper = ext;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (upper.find("GIF") != std::string::npos) entry = entry.substr(0, entry.size() - ext.size()) + ".png";
    return entry;
}

PageKind PageKindOf(std::string_view entryName) {
    std::string lower = plat::AsciiLowerCase(LinkExtension(entryName));
    if (lower.find("txt") != std::string::npos) return PageKind::Text;
    if (lower.find("htm") != std::string::npos) return PageKind::Html;
    return PageKind::Other;
}

}  // namespace viewer
