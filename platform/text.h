// 8-bit text helpers. Text in memory is UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat {

bool IsValidUtf8(std::string_view s);
// Windows-1252 bytes to UTF-8 (the five unassigned bytes map to U+FFFD).
std::string Cp1252ToUtf8(std::string_view s);
// Valid UTF-8 as it is, anything else taken as Windows-1252.
std::string ToUtf8(std::string_view s);
// UTF-16LE code units to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16LeToUtf8(std::string_view bytes);

// ASCII-only case folding and comparison, as the container's name lookups use.
inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }
std::string AsciiLowerCase(std::string_view s);
bool SameTextAscii(std::string_view a, std::string_view b);
// Inline: the find loops fold byte by byte.
inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c; }
std::string AsciiUpperCase(std::string_view s);
// Folds size bytes at text in place, without branches, so that a whole page folds fast.
void AsciiUpperInPlace(char* text, std::size_t size);

// Text lists: lines each ended by CR LF. Reading accepts CR LF, LF or CR
// line ends and a last line without one.
std::vector<std::string> SplitTextList(std::string_view text);
// Calls line(std::string_view) with each line SplitTextList finds, in order,
// without making them.
template <class F>
void ForEachTextLine(std::string_view text, F&& line) {
    std::size_t start = 0, i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            line(text.substr(start, i - start));
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < n) line(text.substr(start));
}
// How many lines SplitTextList finds, without making them.
std::size_t CountTextLines(std::string_view text);
// JoinTextList(SplitTextList(text)) in one string, without the lines.
std::string NormalizeTextList(std::string_view text);
std::string JoinTextList(const std::vector<std::string>& lines);

}  // namespace plat
