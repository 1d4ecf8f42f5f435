// Percent-encoding of link text for the pages the maker writes.
#pragma once

#include <string>
#include <string_view>

namespace maker {

// Keeps "A"-"Z", "a"-"z" and "0"-"9"; a blank becomes "%20" (or "+" when
// blankAsPlus); every other byte, UTF-8 bytes included, becomes "%" and two
// upper-case hexadecimal digits. Nothing is cut, however long the text.
std::string UrlEncode(std::string_view text, bool blankAsPlus);

}  // namespace maker
