// Link resolution, URL decoding and the entry names links map to.
#include <gtest/gtest.h>

#include "viewer/core/links.h"

using namespace viewer;

namespace {

// Collects only the link text of each try, in the order the tries will be made.
std::vector<std::string> Links(const LinkCandidates& c) {
    std::vector<std::string> out;
    for (const LinkTry& t : c.tries) out.push_back(t.link);
    return out;
}

// asGiven is the first candidate, resolved but not decoded; decoded is the second, added only when
// decoding changes the name, and it is also what is reported as missing.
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
    std::vector<std::string> expected{c.asGiven};
    // Equal forms are not tried twice, so a name with no escapes has a single candidate.
    if (std::string(c.decoded) != c.asGiven) expected.push_back(c.decoded);
    EXPECT_EQ(Links(got), expected) << c.reference;
    EXPECT_EQ(got.missing, c.decoded) << c.reference;
    EXPECT_FALSE(got.inPage);
}

// From a\b\c\p.htm the folder is a\b\c; "..\..\x.htm" climbs two levels to a\x.htm, and five
// levels stop at the book's top, giving x.htm.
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

// Each try pairs a link with the anchor it jumps to; missing is the name reported when no try
// finds a file.
struct TryCase {
    const char* reference;
    std::vector<std::pair<std::string, std::string>> tries;  // link, anchor
    const char* missing;
};

TEST(Links, QueriesAndFragmentsAreTriedAfterTheNameAsWritten) {
    // With a query the name as written comes first, then the decoded name, then each without the
    // query: "a%20b.html?x=1" gives four tries, and the decoded form with its query is reported as
    // missing.
    const std::vector<TryCase> cases = {
        {"other.htm#intro", {{"lib\\other.htm", "intro"}}, "lib\\other.htm"},
        {"p.htm#intro", {{"lib\\p.htm", "intro"}}, "lib\\p.htm"},
        {"../_static/theme.css?2022.1",
         {{"_static\\theme.css?2022.1", ""}, {"_static\\theme.css", ""}},
         "_static\\theme.css?2022.1"},
        {"x.png?0", {{"lib\\x.png?0", ""}, {"lib\\x.png", ""}}, "lib\\x.png?0"},
        {"a%20b.html?x=1",
         {{"lib\\a%20b.html?x=1", ""}, {"lib\\a b.html?x=1", ""}, {"lib\\a%20b.html", ""}, {"lib\\a b.html", ""}},
         "lib\\a b.html?x=1"},
        // An escaped "?" belongs to the name.
        {"q%3F.htm", {{"lib\\q%3F.htm", ""}, {"lib\\q?.htm", ""}}, "lib\\q?.htm"},
        // Only the file name holds a query.
        {"d?x/p.htm", {{"lib\\d?x\\p.htm", ""}}, "lib\\d?x\\p.htm"},
        {"s.htm?v=1#top", {{"lib\\s.htm?v=1", "top"}, {"lib\\s.htm", "top"}}, "lib\\s.htm?v=1"},
        {"/bugs.html", {{"bugs.html", ""}}, "bugs.html"},
        // A "#" inside a file name is found once decoded, as the name it is.
        {"Notes#2.htm", {{"lib\\Notes", "2.htm"}, {"lib\\Notes#2.htm", ""}}, "lib\\Notes"},
    };
    for (const TryCase& c : cases) {
        SCOPED_TRACE(c.reference);
        // Every reference is resolved from lib\p.htm, so relative names land in lib.
        LinkCandidates got = ReferenceCandidates(c.reference, "lib\\p.htm");
        std::vector<std::pair<std::string, std::string>> tries;
        for (const LinkTry& t : got.tries) tries.emplace_back(t.link, t.anchor);
        EXPECT_EQ(tries, c.tries);
        EXPECT_EQ(got.missing, c.missing);
        EXPECT_FALSE(got.inPage);
    }
}

TEST(Links, AnAnchorAloneIsThePageItself) {
    // The leading space is trimmed, and the anchor is returned without its "#".
    LinkCandidates c = ReferenceCandidates(" #chainmap-objects", "lib\\p.htm");
    EXPECT_TRUE(c.inPage);
    EXPECT_EQ(c.anchor, "chainmap-objects");
    // What a save looks for: the name as written, in the page's folder.
    EXPECT_EQ(Links(c), std::vector<std::string>{"lib\\#chainmap-objects"});
    // An empty or blank reference yields no tries and is not treated as a jump within the page.
    EXPECT_TRUE(ReferenceCandidates("", "lib\\p.htm").tries.empty());
    EXPECT_TRUE(ReferenceCandidates(" \t", "lib\\p.htm").tries.empty());
    EXPECT_FALSE(ReferenceCandidates("", "lib\\p.htm").inPage);
}

TEST(Links, APercentNameIsFoundAsGiven) {
    // Decoded, "%.h" is an escape; as given the name stays whole.
    EXPECT_EQ(Links(ReferenceCandidates("100%.htm", "a\\p.htm")).front(), "a\\100%.htm");
}

TEST(UrlDecode, Table) {
    EXPECT_EQ(UrlDecode("a+b.htm"), "a b.htm");
    EXPECT_EQ(UrlDecode("%41%62"), "Ab");
    // The two characters after "%" are used even when they are not hex digits, and give a zero
    // byte.
    EXPECT_EQ(UrlDecode("%zz"), std::string(1, '\0'));
    // A "%" followed by fewer than two characters is kept as written.
    EXPECT_EQ(UrlDecode("100%"), "100%");
    EXPECT_EQ(UrlDecode("x%4"), "x%4");
    // A multi-byte UTF-8 sequence passes through unchanged.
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
    // A trailing "h" is accepted as a hex marker, so "20h" is 0x20.
    EXPECT_EQ(HexToInt64("20h"), 32);
    // Any other non-hex character, wherever it is, makes the whole result 0, as does an empty
    // string.
    EXPECT_EQ(HexToInt64("G1"), 0);
    EXPECT_EQ(HexToInt64("1G"), 0);
    EXPECT_EQ(HexToInt64(""), 0);
}

TEST(Links, ExternalReferencesAreExactPrefixes) {
    // Only these exact lower-case prefixes at the very start count as external.
    for (const char* s : {"http://x", "www.x.org", "https://x", "ftp://x", "mailto:a@b"})
        EXPECT_TRUE(IsExternalReference(s)) << s;
    // Capitals, a leading space or a prefix with no separator all make the reference a path in the
    // book.
    for (const char* s : {"HTTP://x", "Mailto:a@b", " http://x", "httpx", "page.htm"})
        EXPECT_FALSE(IsExternalReference(s)) << s;
}

TEST(Links, FragmentsLeaveTheExtension) {
    // A "#" right after the extension is cut; in "Notes#2.htm" the "#" comes before the extension,
    // so the name is kept.
    EXPECT_EQ(StripFragmentFromExtension("other.htm#a"), "other.htm");
    EXPECT_EQ(StripFragmentFromExtension("d\\other.htm"), "d\\other.htm");
    EXPECT_EQ(StripFragmentFromExtension("Notes#2.htm"), "Notes#2.htm");
    // StripFragment cuts at the first literal "#"; an escaped %23 is not a fragment.
    EXPECT_EQ(StripFragment("Notes%232%2Ehtm#top"), "Notes%232%2Ehtm");
    EXPECT_EQ(StripFragment("other.htm#a#b"), "other.htm");
}

TEST(Links, ListLinksAreNormalised) {
    // The leading "/" is dropped and "/" becomes "\"; the decoded form follows when it differs.
    EXPECT_EQ(Links(PageLinkCandidates("/docs/a%20b.htm")),
              (std::vector<std::string>{"docs\\a%20b.htm", "docs\\a b.htm"}));
    // Leading separators and spaces, and the trailing space, are trimmed.
    EXPECT_EQ(Links(PageLinkCandidates("\\ \\x/y.htm ")), std::vector<std::string>{"x\\y.htm"});
    EXPECT_EQ(Links(PageLinkCandidates("a+b.htm")), (std::vector<std::string>{"a+b.htm", "a b.htm"}));
    // A file whose name holds "?" is looked up by that name first.
    EXPECT_EQ(Links(PageLinkCandidates("q?.htm")), (std::vector<std::string>{"q?.htm", "q"}));
}

// A list link is tried whole, then as a click on it in a page at the book's
// top: without the fragment, decoded, without the query.
TEST(Links, ListLinksResolveAsAClickAndKeepTheAnchor) {
    struct Case {
        const char* link;
        std::vector<std::pair<std::string, std::string>> tries;  // link, anchor
        const char* missing;
    };
    // Each list link is tried whole first; the anchor, as in "x%20y", stays undecoded even when
    // the name before it is decoded.
    const Case cases[] = {
        {"lang_corefunc.html#abs", {{"lang_corefunc.html#abs", ""}, {"lang_corefunc.html", "abs"}}, "lang_corefunc.html"},
        {"/lib/q.html?x=1#sec",
         {{"lib\\q.html?x=1#sec", ""}, {"lib\\q.html?x=1", "sec"}, {"lib\\q.html", "sec"}},
         "lib\\q.html?x=1"},
        {"c%2B%2B.html#x%20y", {{"c%2B%2B.html#x%20y", ""}, {"c%2B%2B.html", "x%20y"}, {"c++.html", "x%20y"}}, "c++.html"},
        {"Notes#2.htm", {{"Notes#2.htm", ""}, {"Notes", "2.htm"}}, "Notes#2.htm"},
        {"#top", {{"#top", ""}}, "#top"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // A list link has no page of its own, so it resolves from the book's top.
        const LinkCandidates got = PageLinkCandidates(c.link);
        std::vector<std::pair<std::string, std::string>> tries;
        for (const LinkTry& t : got.tries) tries.emplace_back(t.link, t.anchor);
        EXPECT_EQ(tries, c.tries);
        EXPECT_EQ(got.missing, c.missing);
        // A list has no page of its own to jump in.
        EXPECT_FALSE(got.inPage);
    }
}

TEST(Links, PathParts) {
    // The folder has no trailing separator and is empty for a name at the top.
    EXPECT_EQ(LinkFolder("a\\b\\p.htm"), "a\\b");
    EXPECT_EQ(LinkFolder("p.htm"), "");
    EXPECT_EQ(LinkFileName("a\\b\\p.htm"), "p.htm");
    // The extension comes from the file name alone, so a dot in a folder does not count, and only
    // the last dot is used.
    EXPECT_EQ(LinkExtension("a.d\\p"), "");
    EXPECT_EQ(LinkExtension("a\\p.tar.gz"), ".gz");
    // Folder a\b\c with "..\..\x" climbs to a, giving a\x.
    EXPECT_EQ(bookfile::BookLink::Resolved("a\\b\\c", "..\\..\\x").Text(), "a\\x");
}

TEST(Links, GifReferencesMapToPng) {
    EXPECT_EQ(ImageEntry("a\\pic.gif"), "user-data\\a\\pic.png");
    EXPECT_EQ(ImageEntry("Photo.GIF"), "user-data\\Photo.png");
    EXPECT_EQ(ImageEntry("x.agifz"), "user-data\\x.png");
    // A folder named gif or a file named gif with another extension is left alone.
    EXPECT_EQ(ImageEntry("gif\\p.jpg"), "user-data\\gif\\p.jpg");
    EXPECT_EQ(ImageEntry("gif.htm"), "user-data\\gif.htm");
}

TEST(Links, PageKinds) {
    // The extension is matched without regard to case.
    EXPECT_EQ(PageKindOf("user-data\\notes.TXT"), PageKind::Text);
    EXPECT_EQ(PageKindOf("user-data\\a.html"), PageKind::Html);
    EXPECT_EQ(PageKindOf("user-data\\a.SHTML"), PageKind::Html);
    EXPECT_EQ(PageKindOf("user-data\\manual.pdf"), PageKind::Other);
    // A file with no extension is Other, even inside a folder named html.
    EXPECT_EQ(PageKindOf("user-data\\html\\readme"), PageKind::Other);
}

}  // namespace
