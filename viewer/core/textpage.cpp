#include "textpage.h"

#include "platform/text.h"

namespace viewer {

namespace {

std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    while (true) {
        auto p = s.find(from, pos);
        if (p == std::string_view::npos) break;
        out.append(s.substr(pos, p - pos));
        out.append(to);
        pos = p + from.size();
    }
    out.append(s.substr(pos));
    return out;
}

// A file name in the title must not turn into markup.
std::string EscapeTitle(std::string_view s) {
    std::string out = ReplaceAll(s, "&", "&amp;");
    out = ReplaceAll(out, "<", "&lt;");
    return ReplaceAll(out, ">", "&gt;");
}

}  // namespace

const std::string& BlankPageHtml() {
    static const std::string page =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">"
        "<html><head><meta content=\"text/html; charset=ISO-8859-1\"http-equiv=\"content-type\">"
        "<title>Blank</title></head><body><br></body></html>";
    return page;
}

namespace {

// The conversion's steps, applied in one pass: LF to CR LF, "&", '"', "<"
// and ">" escaped, CR LF to "<BR>", each blank to " &nbsp;". A CR before an
// LF stays, so CR LF gives CR "<BR>"; a lone CR stays, or with lineEnds
// becomes the line end CR LF of a text line.
std::size_t ConvertedSize(std::string_view text, bool lineEnds) {
    std::size_t n = text.size();
    for (char c : text) switch (c) {
        case '\r': n += lineEnds ? 1 : 0; break;
        case '\n': n += 3; break;
        case '&': n += 4; break;
        case '"': n += 5; break;
        case '<':
        case '>': n += 3; break;
        case ' ': n += 6; break;
        default: break;
        }
    return n;
}

void AppendConverted(std::string& out, std::string_view text, bool lineEnds) {
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string_view with;
        switch (text[i]) {
        case '\r':
            if (!lineEnds) continue;
            with = "\r\n";
            break;
        case '\n': with = "<BR>"; break;
        case '&': with = "&amp;"; break;
        case '"': with = "&quot;"; break;
        case '<': with = "&lt;"; break;
        case '>': with = "&gt;"; break;
        case ' ': with = " &nbsp;"; break;
        default: continue;
        }
        out.append(text.substr(plain, i - plain));
        out.append(with);
        plain = i + 1;
    }
    out.append(text.substr(plain));
}

// Line ends as text lines write them: CR, LF and CR LF each become CR LF.
std::string TextLineEnds(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c != '\r' && c != '\n') {
            out += c;
            continue;
        }
        out += "\r\n";
        if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
    }
    return out;
}

}  // namespace

std::string ConvertTextToHtml(std::string_view text) {
    std::string out;
    out.reserve(ConvertedSize(text, false));
    AppendConverted(out, text, false);
    return out;
}

std::string TextPageHtml(std::string_view fileName, std::string_view text) {
    const std::string title = TextLineEnds(EscapeTitle(fileName));
    std::string page;
    page.reserve(ConvertedSize(text, true) + title.size() + 64);
    page += "<html><head><title>";
    page += title;
    page += "</title></head><body>";
    AppendConverted(page, text, true);
    page += "<BR></body></html>\r\n";
    return page;
}

}  // namespace viewer
