/*
 * Works out how a page's bytes are encoded and turns them into a QString. DecodePageBytes tries,
 * in order, a byte-order mark, the zero-byte test of Utf16ByZeros, the charset MetaCharsetName
 * finds in the first 4096 bytes, a UTF-8 validity check, and finally Windows-1252. UTF-16 goes
 * through a little-endian-to-UTF-8 helper, so big-endian input is byte-swapped first.
 */
#include "charset.h"

#include <QStringDecoder>
#include <cctype>
#include <string>
#include <utility>

#include "platform/text.h"

namespace viewer {

namespace {

// How much of the page is looked at for a meta charset and for zero bytes.
constexpr std::size_t kHeadBytes = 4096;

QString FromUtf8Text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QString FromUtf16(std::string_view s, bool bigEndian) {
    // An odd trailing byte is dropped.
    std::string le(s.substr(0, s.size() & ~std::size_t(1)));
    if (bigEndian)
        for (std::size_t i = 0; i + 1 < le.size(); i += 2) std::swap(le[i], le[i + 1]);
    return FromUtf8Text(plat::Utf16LeToUtf8(le));
}

enum class Utf16 { No, LittleEndian, BigEndian };

// Markup is mostly ASCII: in UTF-16 every other byte is zero, which text in
// an 8-bit charset never has.
Utf16 Utf16ByZeros(std::string_view bytes) {
    std::string_view head = bytes.substr(0, kHeadBytes);
    const std::size_t pairs = head.size() / 2;
    if (pairs == 0) return Utf16::No;
    std::size_t even = 0, odd = 0;
    for (std::size_t i = 0; i + 1 < head.size(); i += 2) {
        if (head[i] == '\0') ++even;
        if (head[i + 1] == '\0') ++odd;
    }
    // Little-endian ASCII has its zeros in the odd bytes. At least 30% of pairs must have a zero
    // there, and fewer than 5% in the even bytes. For 100 pairs, that means odd >= 30 and even <=
    // 4.
    if (odd * 10 >= pairs * 3 && even * 20 < pairs) return Utf16::LittleEndian;
    if (even * 10 >= pairs * 3 && odd * 20 < pairs) return Utf16::BigEndian;
    return Utf16::No;
}

bool IsOneOf(const std::string& name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

}  // namespace

std::string MetaCharsetName(std::string_view bytes) {
    std::string head = plat::AsciiLowerCase(bytes.substr(0, kHeadBytes));
    std::size_t from = 0;
    while (true) {
        auto p = head.find("charset", from);
        if (p == std::string::npos) return {};
        // from moves past each "charset", so a mention not followed by "=" lets the search go on
        // to the next one.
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
        // An "=" with no name characters after it also lets the search continue.
        if (e > i) return head.substr(i, e - i);
    }
}

QString DecodePageBytes(std::string_view bytes, bool lookForMeta) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return FromUtf8Text(bytes.substr(3));
    if (bytes.substr(0, 2) == "\xFF\xFE") return FromUtf16(bytes.substr(2), false);
    if (bytes.substr(0, 2) == "\xFE\xFF") return FromUtf16(bytes.substr(2), true);
    switch (Utf16ByZeros(bytes)) {
    case Utf16::LittleEndian: return FromUtf16(bytes, false);
    case Utf16::BigEndian: return FromUtf16(bytes, true);
    case Utf16::No: break;
    }
    const std::string name = lookForMeta ? MetaCharsetName(bytes) : std::string();
    if (!name.empty()) {
        // A page that names UTF-16 but has no zero bytes is in UTF-8, as browsers take it.
        if (IsOneOf(name, {"utf-8", "utf8", "unicode-1-1-utf-8"}) || name.rfind("utf-16", 0) == 0)
            return FromUtf8Text(bytes);
        if (IsOneOf(name, {"iso-8859-1", "iso8859-1", "latin1", "l1", "windows-1252", "cp1252", "us-ascii",
                           "ascii", "iso_8859-1", "x-cp1252"}))
            return FromUtf8Text(plat::Cp1252ToUtf8(bytes));
        QStringDecoder decoder(name.c_str());
        if (decoder.isValid()) {
            QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
            // A decoder error is accepted only when the bytes are not valid UTF-8; otherwise the
            // UTF-8 reading below wins.
            if (!decoder.hasError() || !plat::IsValidUtf8(bytes)) return text;
        }
    }
    if (plat::IsValidUtf8(bytes)) return FromUtf8Text(bytes);
    return FromUtf8Text(plat::Cp1252ToUtf8(bytes));
}

}  // namespace viewer
