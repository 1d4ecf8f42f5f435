/*
 * Converts Windows-1252 and UTF-16LE text to UTF-8, folds ASCII case, and splits, counts and
 * rejoins line lists. ToUtf8 keeps what IsValidUtf8 accepts and passes anything else to
 * Cp1252ToUtf8, and both converters encode through AppendUtf8. CountTextLines, SplitTextList and
 * NormalizeTextList take CR LF, LF or a lone CR as one break each, the rule ForEachTextLine
 * follows, so the count sizes the split exactly.
 */
#include "text.h"

#include <cstdint>
#include <cstring>

namespace plat {

namespace {

// Encodes one code point in one to four bytes chosen by its range. Callers here pass only values
// below 0x110000 that are not surrogates, or U+FFFD. Example: U+20AC gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// 0x80..0x9F of Windows-1252; 0 marks the unassigned bytes.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

bool IsValidUtf8(std::string_view s) {
    std::size_t i = 0, n = s.size();
    while (i < n) {
        // Names and captions are mostly ASCII: eight bytes at a time.
        std::uint64_t word;
        // The eight bytes are read with memcpy, which needs no alignment, and are skipped when
        // none has its high bit set; a tail shorter than eight goes byte by byte.
        if (i + 8 <= n && (std::memcpy(&word, s.data() + i, 8), (word & 0x8080808080808080ull) == 0)) {
            i += 8;
            continue;
        }
        auto c = static_cast<std::uint8_t>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        char32_t cp;
        // Lead bytes C0, C1 and F5 to FF are refused, along with a stray continuation byte from 80
        // to BF.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            auto cc = static_cast<std::uint8_t>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong three- and four-byte forms, values past U+10FFFF and encoded surrogates are
        // refused. Example: E0 80 80 decodes to 0, which is below 0x800.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

std::string Cp1252ToUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 2);
    for (char ch : s) {
        auto c = static_cast<std::uint8_t>(ch);
        // Bytes 0x80 to 0x9F are looked up in the table, and A0 to FF equal their code point, so
        // 0xE9 becomes C3 A9.
        if (c < 0x80) {
            out.push_back(ch);
        } else if (c < 0xA0) {
            char16_t u = kCp1252High[c - 0x80];
            AppendUtf8(out, u ? u : 0xFFFD);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

// A text that is valid UTF-8 is never reinterpreted, even if it was meant as Windows-1252.
std::string ToUtf8(std::string_view s) { return IsValidUtf8(s) ? std::string(s) : Cp1252ToUtf8(s); }

std::string Utf16LeToUtf8(std::string_view bytes) {
    std::string out;
    // A final odd byte is ignored.
    std::size_t units = bytes.size() / 2;
    auto unit = [&](std::size_t i) {
        return static_cast<char16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                     (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
    };
    for (std::size_t i = 0; i < units; ++i) {
        char16_t u = unit(i);
        // A high surrogate pairs only with a low one right after it. Otherwise it becomes U+FFFD
        // and the next unit is read on its own. Example: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = U+1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            char16_t v = unit(i + 1);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (v - 0xDC00));
                ++i;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}


std::string AsciiLowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = AsciiLower(c);
    return out;
}

std::string AsciiUpperCase(std::string_view s) {
    std::string out(s);
    AsciiUpperInPlace(out.data(), out.size());
    return out;
}

void AsciiUpperInPlace(char* text, std::size_t size) {
    // Eight bytes at a time: a byte is a to z when its low seven bits lie
    // from 0x61 to 0x7A and its high bit is clear; its 0x20 bit is then taken
    // away. The sums stay below 0x100 in each byte, so nothing carries.
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text + i, 8);
        // Example: 'a' (0x61) gives fromA 0x80 and pastZ 0x66, so it counts as a letter and
        // becomes 0x41. '{' (0x7B) sets pastZ's high bit and is kept, and 0xE1 is kept by ~w.
        const std::uint64_t low = w & ~kHigh;
        const std::uint64_t fromA = low + (0x80 - 'a') * kOnes;
        const std::uint64_t pastZ = low + (0x7F - 'z') * kOnes;
        const std::uint64_t letters = fromA & ~pastZ & ~w & kHigh;
        // Shifting 0x80 right by two gives 0x20 in the same byte. Each byte it comes off is at
        // least 0x61, so no borrow crosses into the next byte.
        w -= letters >> 2;
        std::memcpy(text + i, &w, 8);
    }
    for (; i < size; ++i) text[i] = AsciiUpper(text[i]);
}

bool SameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

std::size_t CountTextLines(std::string_view text) {
    std::size_t lines = 0;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A CR counts only when no LF follows it, so CR LF is counted once. Example: "a\r\nb\rc"
        // gives 3, and an empty text gives 0.
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == n || text[i + 1] != '\n'))) ++lines;
    }
    if (n > 0 && text[n - 1] != '\r' && text[n - 1] != '\n') ++lines;
    return lines;
}

std::vector<std::string> SplitTextList(std::string_view text) {
    std::vector<std::string> lines;
    // Sized once: a list of millions of short lines must not grow by doubling.
    lines.reserve(CountTextLines(text));
    ForEachTextLine(text, [&lines](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

std::string NormalizeTextList(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            out.push_back(c);
            continue;
        }
        // A CR followed by an LF is consumed as one break, so it yields one CR LF, not two.
        out += "\r\n";
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
    }
    // Only a last line without a break gets one, so an empty text stays empty.
    if (n > 0 && text[n - 1] != '\r' && text[n - 1] != '\n') out += "\r\n";
    return out;
}

// Every line, the last included, is followed by CR LF; an empty list gives an empty string.
std::string JoinTextList(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

}  // namespace plat
