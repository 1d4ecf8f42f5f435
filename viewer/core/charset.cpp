#include "charset.h"

#include <cctype>
#include <string>
#include <utility>

#include "platform/text.h"

namespace viewer {

namespace {

enum class Charset { Unknown, Utf8, Cp1252 };

// The charset named by a meta element near the top of the page.
Charset MetaCharset(std::string_view bytes) {
    std::string head = plat::AsciiLowerCase(bytes.substr(0, 4096));
    std::size_t from = 0;
    while (true) {
        auto p = head.find("charset", from);
        if (p == std::string::npos) return Charset::Unknown;
        from = p + 7;
        std::size_t i = from;
        while (i < head.size() && (head[i] == ' ' || head[i] == '\t')) ++i;
        if (i >= head.size() || head[i] != '=') continue;
        ++i;
        while (i < head.size() && (head[i] == ' ' || head[i] == '"' || head[i] == '\'')) ++i;
        std::size_t e = i;
        while (e < head.size() && (std::isalnum(static_cast<unsigned char>(head[e])) || head[e] == '-' ||
                                   head[e] == '_' || head[e] == ':' || head[e] == '.'))
            ++e;
        std::string name = head.substr(i, e - i);
        if (name == "utf-8" || name == "utf8") return Charset::Utf8;
        if (name == "iso-8859-1" || name == "iso8859-1" || name == "latin1" || name == "l1" ||
            name == "windows-1252" || name == "cp1252" || name == "us-ascii" || name == "ascii" ||
            name == "iso_8859-1" || name == "x-cp1252")
            return Charset::Cp1252;
        return Charset::Unknown;
    }
}

QString FromUtf8Text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

QString DecodePageBytes(std::string_view bytes, bool lookForMeta) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return FromUtf8Text(bytes.substr(3));
    if (bytes.substr(0, 2) == "\xFF\xFE") return FromUtf8Text(plat::Utf16LeToUtf8(bytes.substr(2)));
    if (bytes.substr(0, 2) == "\xFE\xFF") {
        std::string swapped(bytes.substr(2));
        for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
        return FromUtf8Text(plat::Utf16LeToUtf8(swapped));
    }
    Charset cs = lookForMeta ? MetaCharset(bytes) : Charset::Unknown;
    if (cs == Charset::Utf8) return FromUtf8Text(bytes);
    if (cs == Charset::Cp1252) return FromUtf8Text(plat::Cp1252ToUtf8(bytes));
    if (plat::IsValidUtf8(bytes)) return FromUtf8Text(bytes);
    return FromUtf8Text(plat::Cp1252ToUtf8(bytes));
}

}  // namespace viewer
