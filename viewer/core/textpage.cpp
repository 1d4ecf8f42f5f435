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

std::string ConvertTextToHtml(std::string_view text) {
    std::string s = ReplaceAll(text, "\n", "\r\n");
    s = ReplaceAll(s, "&", "&amp;");
    s = ReplaceAll(s, "\"", "&quot;");
    s = ReplaceAll(s, "<", "&lt;");
    s = ReplaceAll(s, ">", "&gt;");
    s = ReplaceAll(s, "\r\n", "<BR>");
    return ReplaceAll(s, " ", " &nbsp;");
}

std::string TextPageHtml(std::string_view fileName, std::string_view text) {
    std::string page = "<html><head><title>" + EscapeTitle(fileName) + "</title></head><body>" +
                       ConvertTextToHtml(text) + "<BR></body></html>";
    return plat::JoinTextList(plat::SplitTextList(page));
}

}  // namespace viewer
