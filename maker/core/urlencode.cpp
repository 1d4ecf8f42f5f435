/*
 * Percent-encodes a byte string for links: ASCII letters and digits pass, a blank may become "+",
 * and any other byte becomes "%XX".
 */
#include "maker/core/urlencode.h"

namespace maker {

std::string UrlEncode(std::string_view text, bool blankAsPlus) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += ch;
        } else if (c == ' ' && blankAsPlus) {
            out += '+';
        } else {
            out += '%';
            // The high and low nibbles give the two digits: a blank (0x20) gives "%20".
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

}  // namespace maker
