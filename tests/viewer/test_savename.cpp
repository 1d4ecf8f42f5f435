/*
 * Checks the pure name functions behind the save commands: URL decoding, splitting a book path
 * into folder, file and extension, renaming GIF to PNG, and building the candidate entry names
 * each command looks up under the book's user-data folder. Candidate lists run from the name as
 * given to its decoded form and then to the forms without an anchor or query, and callers try them
 * in that order.
 */
#include <gtest/gtest.h>

#include "viewer/core/savename.h"

using namespace viewer::savename;

// Each case traces one escape rule: '+' becomes a space, %XX becomes its byte, and an invalid pair
// such as zz yields a zero byte because HexToInt64 answers 0. A % with fewer than two characters
// after it stays as text.
TEST(SaveNames, UrlDecode) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a+b.htm", "a b.htm"},
        {"%41bc", "Abc"},
        {"%zz", std::string(1, '\0')},
        {"chapter%202.htm", "chapter 2.htm"},
        {"%C3%A9t%C3%A9.htm", "\xC3\xA9t\xC3\xA9.htm"},
        {"end%", "end%"},
        {"end%4", "end%4"},
        {"%4h", std::string(1, '\x04')},  // HexToInt64 drops a trailing H
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(UrlDecode(c.in), c.out);
    }
    // Cut to 255 bytes before decoding: the escape past the cut is not seen.
    std::string longRef = std::string(254, 'x') + "%41";
    // 254 x's plus %41 is 257 bytes; the cut leaves 254 x's and a lone %, which then stays
    // literal.
    EXPECT_EQ(UrlDecode(longRef), std::string(254, 'x') + "%");
    EXPECT_EQ(UrlDecode(std::string(300, 'y')).size(), 255u);
    // A bad digit makes HexToInt64 return 0 for the whole string, not the value of the digits
    // before it, so 1g gives 0, not 1.
    EXPECT_EQ(HexToInt64("ff"), 255);
    EXPECT_EQ(HexToInt64(""), 0);
    EXPECT_EQ(HexToInt64("1g"), 0);
}

// Names split at a backslash, a slash or a drive colon, and a trailing separator leaves an empty
// name. FolderPart keeps its trailing separator, and ExtensionPart looks only at the last part, so
// a dot in a folder gives no extension.
TEST(SaveNames, Parts) {
    EXPECT_EQ(FileNamePart("a\\b/c.htm"), "c.htm");
    EXPECT_EQ(FileNamePart("C:x"), "x");
    EXPECT_EQ(FileNamePart("a\\"), "");
    EXPECT_EQ(FolderPart("a\\b\\c.htm"), "a\\b\\");
    EXPECT_EQ(FolderPart("c.htm"), "");
    EXPECT_EQ(ExtensionPart("a.b\\c"), "");
    EXPECT_EQ(ExtensionPart("a\\c.tar.gz"), ".gz");
    struct Gif {
        std::string in, out;
        bool mapped;
    } gifs[] = {
        {"img\\pic.gif", "img\\pic.png", true},
        {"pic.GiF", "pic.png", true},
        {"pic.xgifx", "pic.png", true},
        {"gif\\pic.jpg", "gif\\pic.jpg", false},
        {"pic", "pic", false},
    };
    // MapGifToPng edits the name in place and reports whether it did. It matches gif in any case
    // anywhere in the extension (.xgifx too) and replaces the whole extension, while a folder
    // named gif is left alone.
    for (const Gif& g : gifs) {
        std::string s = g.in;
        EXPECT_EQ(MapGifToPng(s), g.mapped) << g.in;
        EXPECT_EQ(s, g.out);
    }
}

// Save File: the list's link as the command names it first, then what
// opening it from the list would show.
TEST(SaveNames, ListLinksAreLookedUpAsNamedThenAsTheyOpen) {
    // A list link keeps its shortName exactly as typed, while its names cover the given form, the
    // decoded form, the form without the anchor, and both together.
    const EntryNames got = ListEntryNames("a+b.htm#x");
    EXPECT_EQ(got.names, (std::vector<std::string>{"user-data\\a+b.htm#x", "user-data\\a b.htm#x",
                                                    "user-data\\a+b.htm", "user-data\\a b.htm"}));
    EXPECT_EQ(got.shortName, "a+b.htm#x");
    // When decoding and dropping the anchor change nothing, one name remains.
    EXPECT_EQ(ListEntryNames("chapter").names, std::vector<std::string>{"user-data\\chapter"});
    // An empty link (a bookmark line without a TAB) names no page.
    EXPECT_EQ(ListEntryNames("").names, std::vector<std::string>{"user-data\\"});
    EXPECT_EQ(ListEntryNames("").shortName, "");
}

// Spaces are trimmed, slash becomes backslash, and each doubled separator collapses once in a
// single pass, so three backslashes become two.
TEST(SaveNames, SeparatorsAreCleaned) { EXPECT_EQ(CleanSeparators(" a//b\\\\\\c "), "a\\b\\\\c"); }

TEST(SaveNames, CommandEntryNames) {
    EXPECT_EQ(SavePageEntryName("  docs/a.htm \r\n"), "user-data\\docs\\a.htm");
    EXPECT_EQ(SaveFileEntryName("docs"), "user-data\\docs");
    struct Case {
        std::string page, ref;
        std::vector<std::string> names;
        std::string shortName;
    };
    // Save Link As: resolved as a click resolves it; the anchor goes, a
    // same-page anchor stays a name, GIF names are not mapped.
    const Case links[] = {
        {"guide\\chapter1.htm", "chapter2.htm#s3", {"user-data\\guide\\chapter2.htm"}, "chapter2.htm"},
        {"guide\\chapter1.htm", "#top", {"user-data\\guide\\#top"}, "#top"},
        {"guide\\chapter1.htm", "../pic.gif", {"user-data\\pic.gif"}, "pic.gif"},
        {"a\\b\\c\\p.htm", "..\\..\\x.htm", {"user-data\\a\\x.htm"}, "x.htm"},
        {"a\\b\\p.htm", "..\\v..2.htm", {"user-data\\a\\v..2.htm"}, "v..2.htm"},
        {"a\\p.htm", "..\\..\\..\\x.htm", {"user-data\\x.htm"}, "x.htm"},
        {"guide\\p.htm", "/top.htm", {"user-data\\top.htm"}, "top.htm"},
        {"guide\\p.htm", "a+b.htm?v=1",
         {"user-data\\guide\\a+b.htm?v=1", "user-data\\guide\\a b.htm?v=1", "user-data\\guide\\a+b.htm",
          "user-data\\guide\\a b.htm"},
         "a b.htm?v=1"},
    };
    // Climbing above the page's folder stops at user-data, and .. inside a name such as v..2.htm
    // is not a step up. shortName is the decoded file part, keeping a query but not an anchor.
    for (const Case& c : links) {
        SCOPED_TRACE(c.page + " " + c.ref);
        EntryNames got = LinkEntryNames(c.ref, c.page);
        EXPECT_EQ(got.names, c.names);
        EXPECT_EQ(got.shortName, c.shortName);
        EXPECT_FALSE(got.gif);
    }
    // Save Image As and Save Page: "/" from the book's top, GIF mapped.
    EntryNames img = ImageEntryNames("/img/my%20pic.GIF", "guide\\p.htm");
    // The GIF extension is mapped before decoding, so both the raw %20 form and the decoded form
    // end in .png.
    EXPECT_EQ(img.names, (std::vector<std::string>{"user-data\\img\\my%20pic.png", "user-data\\img\\my pic.png"}));
    EXPECT_EQ(img.shortName, "my pic.png");
    EXPECT_TRUE(img.gif);
    img = ImageEntryNames("img/a%2Bb.gif", "guide\\p.htm");
    // Decoding runs once, so the plus that %2B yields is not read again as a space.
    EXPECT_EQ(img.names.back(), "user-data\\guide\\img\\a+b.png");
    EXPECT_TRUE(img.gif);
    img = ImageEntryNames("../x.png?0", "guide\\p.htm");
    // With no GIF and nothing to decode, only the forms with and without the query appear.
    EXPECT_EQ(img.names, (std::vector<std::string>{"user-data\\x.png?0", "user-data\\x.png"}));
    EXPECT_FALSE(img.gif);
}

TEST(SaveNames, LookupAsGivenThenDecoded) {
    // The given name is first cleaned of slashes and doubled separators; the decoded form is added
    // only when it differs.
    EXPECT_EQ(LookupNames("user-data\\a+b.htm"),
              (std::vector<std::string>{"user-data\\a+b.htm", "user-data\\a b.htm"}));
    EXPECT_EQ(LookupNames("user-data\\\\x/100%25.htm"),
              (std::vector<std::string>{"user-data\\x\\100%25.htm", "user-data\\x\\100%.htm"}));
    EXPECT_EQ(LookupNames("user-data\\plain.htm"), (std::vector<std::string>{"user-data\\plain.htm"}));
}
