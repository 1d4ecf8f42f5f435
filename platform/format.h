// Message formatting with "%s" placeholders.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace plat {

// Replaces each "%s" in Format by the next argument, in order, and "%%" by "%".
// Arguments are inserted as they are, never scanned for placeholders, so a
// file name can never act as a format. Missing arguments give empty text.
std::string Format(std::string_view format, std::initializer_list<std::string_view> args);

// The system's own words for an error number ("No space left on device").
std::string SystemErrorText(int error);

}  // namespace plat
