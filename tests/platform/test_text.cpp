/*
 * Checks the text helpers of platform/text.h against fixed cases: UTF-8 validity, conversion from
 * Windows-1252 and UTF-16LE into UTF-8, case folding limited to ASCII, and splitting, joining,
 * counting and normalizing line lists. The last test ties the list functions to one another: for
 * each input, the line count must equal the number of split items, and normalizing must give the
 * same result as splitting and then joining.
 */
#include <gtest/gtest.h>

#include "platform/text.h"

using namespace plat;

// The later cases put an invalid, cut-off or valid multi-byte sequence after 7 to 16 plain bytes,
// either at the end or followed by more text, so validity is also checked after long ASCII
// stretches.
TEST(Text, Utf8Validity) {
    struct Case {
        std::string s;
        bool valid;
    } cases[] = {
        {"", true},          {"plain", true},         {"caf\xc3\xa9", true}, {"\xe2\x82\xac", true},
        {"\xf0\x9f\x98\x80", true}, {"caf\xe9", false}, {"\xc3", false},    {"\xc0\xaf", false},  // overlong
        {"\xed\xa0\x80", false},  // surrogate
        {"\xf4\x90\x80\x80", false},  // above U+10FFFF
        {"\x80", false},
        // Long runs of ASCII around what breaks or ends them.
        {"0123456789abcdef\xe9", false}, {"0123456789abcdef\xc3\xa9xyz", true},
        {"01234567\xc3\xa9" "89abcdefg", true}, {"0123456\xc3", false}, {"0123456789abcde\xed\xa0\x80", false},
    };
    // Streaming c.s into the failure message shows which case failed.
    for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.s), c.valid) << c.s;
}

TEST(Text, Windows1252AndUtf16) {
    EXPECT_EQ(Cp1252ToUtf8("caf\xe9 \x80 \x93x\x94"), "caf\xc3\xa9 \xe2\x82\xac \xe2\x80\x9cx\xe2\x80\x9d");
    // A byte the table does not map comes out as the three-byte replacement sequence instead of
    // being dropped.
    EXPECT_EQ(Cp1252ToUtf8("\x81"), "\xef\xbf\xbd");
    EXPECT_EQ(ToUtf8("caf\xc3\xa9"), "caf\xc3\xa9");
    // ToUtf8 keeps input that is already valid UTF-8 unchanged and reads invalid input as
    // Windows-1252, as the two cases show.
    EXPECT_EQ(ToUtf8("caf\xe9"), "caf\xc3\xa9");
    // The explicit length of 6 keeps the embedded zero bytes. After 'A', the input is a high and a
    // low surrogate in little-endian order, and together they become one four-byte sequence.
    EXPECT_EQ(Utf16LeToUtf8(std::string("A\0\x3d\xd8\x00\xde", 6)), "A\xf0\x9f\x98\x80");
    EXPECT_EQ(Utf16LeToUtf8(std::string("\x00\xd8", 2)), "\xef\xbf\xbd");  // lone surrogate
}

TEST(Text, AsciiFoldingOnly) {
    EXPECT_TRUE(SameTextAscii("User-Data\\A.HTM", "user-data\\a.htm"));
    EXPECT_FALSE(SameTextAscii("\xc3\x89", "\xc3\xa9"));  // É and é are not folded
    EXPECT_EQ(AsciiLowerCase("ABC\xc3\x89"), "abc\xc3\x89");
}

TEST(Text, UpperFoldTakesOnlyTheTwentySixLetters) {
    EXPECT_EQ(AsciiUpperCase("abz`{@[\xc3\xa9"), "ABZ`{@[\xc3\xa9");
    std::string all(256, '\0');
    for (int b = 0; b < 256; ++b) all[static_cast<std::size_t>(b)] = static_cast<char>(b);
    const std::string folded = AsciiUpperCase(all);
    for (int b = 0; b < 256; ++b) {
        // Only bytes 97 through 122 move down by 32. The neighbours '`' and '{', and every byte
        // from 128 up, must stay unchanged in both the string form and the single-char form.
        const char want = b >= 'a' && b <= 'z' ? static_cast<char>(b - 32) : static_cast<char>(b);
        EXPECT_EQ(folded[static_cast<std::size_t>(b)], want) << b;
        EXPECT_EQ(AsciiUpper(static_cast<char>(b)), want) << b;
    }
}

TEST(Text, TextLists) {
    EXPECT_EQ(SplitTextList("a\r\nb\r\n"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(SplitTextList("a\nb\rc"), (std::vector<std::string>{"a", "b", "c"}));
    // Each CR LF ends a line, so two pairs give two empty items and no third, trailing one.
    EXPECT_EQ(SplitTextList("\r\n\r\n"), (std::vector<std::string>{"", ""}));
    // Joining puts CR LF after every item, including the last.
    EXPECT_EQ(JoinTextList({"x", "", "y"}), "x\r\n\r\ny\r\n");
    EXPECT_TRUE(SplitTextList("").empty());
}

TEST(Text, LinesAreCountedAndJoinedAsTheyAreSplit) {
    // The inputs mix lone CR, lone LF and CR LF, including CR followed by CR LF and LF followed by
    // CR, where a count and a split could disagree about where a line ends.
    for (const char* text : {"", "a", "a\r\n", "a\r\nb", "\r\n\r\n", "\r\r\n\n", "a\rb\nc", "\n", "\r", "x\r\n\r", "abc\n\r"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(text)));
        EXPECT_EQ(CountTextLines(text), SplitTextList(text).size());
        EXPECT_EQ(NormalizeTextList(text), JoinTextList(SplitTextList(text)));
    }
}
