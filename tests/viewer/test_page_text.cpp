// The generated pages and the decoding of page bytes.
#include <gtest/gtest.h>

#include <random>

#include "platform/text.h"
#include "viewer/core/charset.h"
#include "viewer/core/textpage.h"

using namespace viewer;

namespace {

// Each "<", "&", '"' and ">" becomes its entity and every space gets "&nbsp;" after it. The CRLF
// line break comes out as CRLF followed by "<BR>", and one more "<BR>" and a final CRLF close the
// body.
TEST(TextPage, ExactHtmlOfATwoLineText) {
    EXPECT_EQ(TextPageHtml("notes.txt", "a<b & c\r\nsecond \"q\">"),
              "<html><head><title>notes.txt</title></head><body>a&lt;b &nbsp;&amp; &nbsp;c\r\n"
              "<BR>second &nbsp;&quot;q&quot;&gt;<BR></body></html>\r\n");
}

TEST(TextPage, ConversionKeepsTabsHighBytesAndLoneCr) {
    // A tab, the two bytes of é and a CR without LF pass through unchanged. Only LF becomes
    // "<BR>", and an existing entity is escaped again rather than recognised.
    EXPECT_EQ(ConvertTextToHtml("x\ty\xC3\xA9\rz"), "x\ty\xC3\xA9\rz");
    EXPECT_EQ(ConvertTextToHtml("a\nb"), "a<BR>b");
    EXPECT_EQ(ConvertTextToHtml("&amp;"), "&amp;amp;");
}

// The conversion as its steps read, one replacement over the whole text after another.
std::string StepByStep(std::string_view fileName, std::string_view text) {
    auto all = [](std::string s, std::string_view from, std::string_view to) {
        std::string out;
        std::size_t pos = 0;
        // The search resumes just past each match, so a replacement that itself contains the
        // searched text, as "&amp;" does for "&", is never rescanned.
        for (std::size_t p; (p = s.find(from, pos)) != std::string::npos; pos = p + from.size())
            out.append(s, pos, p - pos).append(to);
        return out.append(s, pos);
    };
    std::string t = all(std::string(text), "\n", "\r\n");
    // Ampersands go first so the entities made by later steps are not escaped again, and line
    // breaks become "<BR>" only after "<" and ">" are escaped, so the tag survives; "a\nb" gives
    // "a\r\nb" and then "a<BR>b".
    t = all(t, "&", "&amp;");
    t = all(t, "\"", "&quot;");
    t = all(t, "<", "&lt;");
    t = all(t, ">", "&gt;");
    t = all(t, "\r\n", "<BR>");
    t = all(t, " ", " &nbsp;");
    // The title escapes only &, < and >, so quotes and spaces in the file name stay as they are.
    std::string title = all(all(all(std::string(fileName), "&", "&amp;"), "<", "&lt;"), ">", "&gt;");
    // Going through the line split and join is what, per the first test, turns the CR left before
    // each "<BR>" into CRLF and ends the page with CRLF.
    return plat::JoinTextList(
        plat::SplitTextList("<html><head><title>" + title + "</title></head><body>" + t + "<BR></body></html>"));
}

TEST(TextPage, OnePassGivesWhatTheStepsGive) {
    // A fixed seed repeats the same inputs on every run. The texts run from empty up to 59
    // characters of an alphabet that holds each character some step rewrites.
    std::mt19937 random(22);
    const std::string alphabet = "\r\n&\"<> \tab\xC3\xA9;";
    for (int round = 0; round < 400; ++round) {
        std::string text, name;
        const int length = static_cast<int>(random() % 60);
        for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
        for (int i = 0; i < 6; ++i) name += alphabet[random() % alphabet.size()];
        ASSERT_EQ(TextPageHtml(name, text), StepByStep(name, text)) << text;
    }
}

TEST(TextPage, TitleCannotBecomeMarkup) {
    std::string page = TextPageHtml("<b>.txt", "x");
    EXPECT_NE(page.find("<title>&lt;b&gt;.txt</title>"), std::string::npos);
}

TEST(TextPage, BlankPageIsOneLineTitledBlank) {
    const std::string& blank = BlankPageHtml();
    EXPECT_EQ(blank.find('\n'), std::string::npos);
    // An rfind from position 0 can only match at the start, so this checks that the page begins
    // with the doctype.
    EXPECT_EQ(blank.rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"", 0), 0u);
    EXPECT_NE(blank.find("<meta content=\"text/html; charset=ISO-8859-1\"http-equiv=\"content-type\">"),
              std::string::npos);
    EXPECT_NE(blank.find("<title>Blank</title>"), std::string::npos);
}

struct DecodeCase {
    std::string bytes;
    QString expected;
};

// A byte order mark picks UTF-8 or either UTF-16 order. Otherwise a meta charset, matched in any
// letter case and with spaces around "=", chooses the decoding, so windows-1252 turns é's two
// bytes into two characters. Without either, valid UTF-8 is read as UTF-8 and other bytes as one
// character each, 0x80 giving U+20AC.
TEST(DecodePage, Table) {
    const QString e = QString::fromUtf8("\xC3\xA9");  // é
    std::vector<DecodeCase> cases = {
        {"\xEF\xBB\xBFx\xC3\xA9", "x" + e},
        {std::string("\xFF\xFEx\0\xE9\0", 6), "x" + e},
        {std::string("\xFE\xFF\0x\0\xE9", 6), "x" + e},
        {"<meta charset=\"windows-1252\">\xC3\xA9", "<meta charset=\"windows-1252\">" + QString::fromUtf8("\xC3\x83\xC2\xA9")},
        {"<meta content=\"text/html; charset=ISO-8859-1\">\xE9", "<meta content=\"text/html; charset=ISO-8859-1\">" + e},
        {"<META HTTP-EQUIV=x CONTENT='text/html; Charset = UTF-8'>\xC3\xA9",
         "<META HTTP-EQUIV=x CONTENT='text/html; Charset = UTF-8'>" + e},
        {"plain \xC3\xA9", "plain " + e},
        {"plain \xE9", "plain " + e},
        {"\x80", QString(QChar(0x20AC))},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodePageBytes(c.bytes), c.expected) << c.bytes;
}

// With false the charset text is not honoured, and the lone 0xE9 byte falls back to é as in the
// table.
TEST(DecodePage, TextPagesIgnoreMeta) {
    EXPECT_EQ(DecodePageBytes("charset=utf-8 \xE9", false), QString::fromUtf8("charset=utf-8 \xC3\xA9"));
}

}  // namespace
