// Link resolution, URL decoding and the entry names links map to.
#include <gtest/gtest.h>

#include "viewer/core/links.h"

using namespace viewer;

namespace {

struct ResolveCase {
    const char* page;
    const char* reference;
    const char* asGiven;
    const char* decoded;
};

class ResolveTable : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveTable, ResolvesAgainstThePageFolder) {
    const auto& c = GetParam();
    LinkCandidates got = ReferenceCandidates(c.reference, c.page);
    EXPECT_EQ(got.asGiven, c.asGiven) << c.reference;
    EXPECT_EQ(got.decoded, c.decoded) << c.reference;
}

INSTANTIATE_TEST_SUITE_P(
    FromDeepPage, ResolveTable,
    ::testing::Values(ResolveCase{"a\\b\\c\\p.htm", "..\\..\\x.htm", "a\\x.htm", "a\\x.htm"},
                      ResolveCase{"a\\b\\c\\p.htm", ".\\x.htm", "a\\b\\c\\x.htm", "a\\b\\c\\x.htm"},
                      ResolveCase{"a\\b\\c\\p.htm", "sub/x.htm", "a\\b\\c\\sub\\x.htm", "a\\b\\c\\sub\\x.htm"},
                      ResolveCase{"p.htm", "..\\x.htm", "x.htm", "x.htm"},
                      ResolveCase{"a\\b\\c\\p.htm", "..\\..\\..\\..\\..\\x.htm", "x.htm", "x.htm"},
                      // ".." inside a name is a name, not a step up.
                      ResolveCase{"a\\b\\c\\p.htm", "..\\v..2.htm", "a\\b\\v..2.htm", "a\\b\\v..2.htm"},
                      ResolveCase{"a\\b\\p.htm", "..\\v..2.htm", "a\\v..2.htm", "a\\v..2.htm"},
                      // Capitals are no external address: it is a path in the book.
                      ResolveCase{"a\\b\\c\\p.htm", "HTTP://x", "a\\b\\c\\HTTP:\\x", "a\\b\\c\\HTTP:\\x"},
                      ResolveCase{"a\\b\\c\\p.htm", "Notes%232%2Ehtm", "a\\b\\c\\Notes%232%2Ehtm",
                                  "a\\b\\c\\Notes#2.htm"},
                      ResolveCase{"a\\b\\c\\p.htm", "a+b.htm", "a\\b\\c\\a+b.htm", "a\\b\\c\\a b.htm"},
                      ResolveCase{"a\\b\\c\\p.htm", "100%25.htm", "a\\b\\c\\100%25.htm", "a\\b\\c\\100%.htm"},
                      // An escaped separator separates only once decoded.
                      ResolveCase{"a\\b\\p.htm", "..%5Cx.htm", "a\\b\\..%5Cx.htm", "a\\x.htm"},
                      // A leading separator counts from the book's top.
                      ResolveCase{"a\\b\\p.htm", "/x.htm", "x.htm", "x.htm"},
                      ResolveCase{"a\\p.htm", "  sub\\\\x.htm \t", "a\\sub\\x.htm", "a\\sub\\x.htm"},
                      ResolveCase{"", "..\\x.htm", "x.htm", "x.htm"}));

TEST(Links, APercentNameIsFoundAsGiven) {
    // Decoded, "%.h" is an escape; as given the name stays whole.
    EXPECT_EQ(ReferenceCandidates("100%.htm", "a\\p.htm").asGiven, "a\\100%.htm");
}

TEST(UrlDecode, Table) {
    EXPECT_EQ(UrlDecode("a+b.htm"), "a b.htm");
    EXPECT_EQ(UrlDecode("%41%62"), "Ab");
    EXPECT_EQ(UrlDecode("%zz"), std::string(1, '\0'));
    EXPECT_EQ(UrlDecode("100%"), "100%");
    EXPECT_EQ(UrlDecode("x%4"), "x%4");
    EXPECT_EQ(UrlDecode("%C3%A9"), "\xC3\xA9");
    // A lone high byte is Windows-1252: é.
    EXPECT_EQ(UrlDecode("caf%E9.htm"), "caf\xC3\xA9.htm");
    // Nothing is cut at 255 characters.
    std::string longName(300, 'x');
    EXPECT_EQ(UrlDecode(longName + "%41"), longName + "A");
}

TEST(HexToInt64, Table) {
    EXPECT_EQ(HexToInt64("1A"), 26);
    EXPECT_EQ(HexToInt64("ff"), 255);
    EXPECT_EQ(HexToInt64("20h"), 32);
    EXPECT_EQ(HexToInt64("G1"), 0);
    EXPECT_EQ(HexToInt64("1G"), 0);
    EXPECT_EQ(HexToInt64(""), 0);
}

TEST(Links, ExternalReferencesAreExactPrefixes) {
    for (const char* s : {"http://x", "www.x.org", "https://x", "ftp://x", "mailto:a@b"})
        EXPECT_TRUE(IsExternalReference(s)) << s;
    for (const char* s : {"HTTP://x", "Mailto:a@b", " http://x", "httpx", "page.htm"})
        EXPECT_FALSE(IsExternalReference(s)) << s;
}

TEST(Links, FragmentsLeaveTheExtension) {
    EXPECT_EQ(StripFragmentFromExtension("other.htm#a"), "other.htm");
    EXPECT_EQ(StripFragmentFromExtension("d\\other.htm"), "d\\other.htm");
    EXPECT_EQ(StripFragmentFromExtension("Notes#2.htm"), "Notes#2.htm");
    EXPECT_EQ(StripFragment("Notes%232%2Ehtm#top"), "Notes%232%2Ehtm");
    EXPECT_EQ(StripFragment("other.htm#a#b"), "other.htm");
}

TEST(Links, ListLinksAreNormalised) {
    LinkCandidates c = PageLinkCandidates("/docs/a%20b.htm");
    EXPECT_EQ(c.asGiven, "docs\\a%20b.htm");
    EXPECT_EQ(c.decoded, "docs\\a b.htm");
    EXPECT_EQ(PageLinkCandidates("\\ \\x/y.htm ").asGiven, "x\\y.htm");
    EXPECT_EQ(PageLinkCandidates("a+b.htm").asGiven, "a+b.htm");
}

TEST(Links, PathParts) {
    EXPECT_EQ(LinkFolder("a\\b\\p.htm"), "a\\b");
    EXPECT_EQ(LinkFolder("p.htm"), "");
    EXPECT_EQ(LinkFileName("a\\b\\p.htm"), "p.htm");
    EXPECT_EQ(LinkExtension("a.d\\p"), "");
    EXPECT_EQ(LinkExtension("a\\p.tar.gz"), ".gz");
    EXPECT_EQ(ResolveParentPath("a\\b\\c", "..\\..\\x"), "a\\x");
}

TEST(Links, GifReferencesMapToPng) {
    EXPECT_EQ(ImageEntry("a\\pic.gif"), "user-data\\a\\pic.png");
    EXPECT_EQ(ImageEntry("Photo.GIF"), "user-data\\Photo.png");
    EXPECT_EQ(ImageEntry("x.agifz"), "user-data\\x.png");
    EXPECT_EQ(ImageEntry("gif\\p.jpg"), "user-data\\gif\\p.jpg");
    EXPECT_EQ(ImageEntry("gif.htm"), "user-data\\gif.htm");
}

TEST(Links, PageKinds) {
    EXPECT_EQ(PageKindOf("user-data\\notes.TXT"), PageKind::Text);
    EXPECT_EQ(PageKindOf("user-data\\a.html"), PageKind::Html);
    EXPECT_EQ(PageKindOf("user-data\\a.SHTML"), PageKind::Html);
    EXPECT_EQ(PageKindOf("user-data\\manual.pdf"), PageKind::Other);
    EXPECT_EQ(PageKindOf("user-data\\html\\readme"), PageKind::Other);
}

}  // namespace
