/*
 * Checks, against fixed strings, how BookLink normalises, resolves and converts separators and
 * entry names, and what TrimLink strips.
 */
#include <gtest/gtest.h>

#include "book/link.h"

using bookfile::BookLink;

namespace {

// Normalised trims the text, turns slashes into backslashes, drops empty, blank-only and "."
// segments, and lets ".." remove the segment before it.
TEST(BookLink, NormalisedAsListsAndPagesGiveThem) {
    struct Case {
        const char* text;
        const char* link;
    };
    const Case cases[] = {
        {"docs/a.htm", "docs\\a.htm"},
        {"  docs\\a.htm\r\n", "docs\\a.htm"},
        {"\\ \\x/y.htm ", "x\\y.htm"},
        {"//docs//a.htm", "docs\\a.htm"},
        {"a/./b/../c.htm", "a\\c.htm"},
        // ".." never climbs above the top, and only whole segments are "..".
        {"../../a.htm", "a.htm"},
        {"..\\v..2.htm", "v..2.htm"},
        {"a\\..", ""},
        {"", ""},
        // Blanks inside a segment are part of the name.
        {"a b/ c.htm", "a b\\ c.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BookLink::Normalised(c.text).Text(), c.link);
    }
}

// Unlike Normalised, Resolved keeps the link's blanks. Extra ".." segments stop at the top, and an
// empty link gives the folder itself.
TEST(BookLink, ResolvedFromAFolderIsNotTrimmed) {
    EXPECT_EQ(BookLink::Resolved("a\\b", "../c.htm").Text(), "a\\c.htm");
    EXPECT_EQ(BookLink::Resolved("a/b", "..\\..\\..\\c.htm").Text(), "c.htm");
    EXPECT_EQ(BookLink::Resolved("", " x.htm").Text(), " x.htm");
    EXPECT_EQ(BookLink::Resolved("a", "").Text(), "a");
}

// The constructor stores its text unchanged, and SlashedText turns backslashes back into slashes.
TEST(BookLink, BackslashedChangesOnlySeparators) {
    EXPECT_EQ(BookLink::Backslashed(" /a/b c.htm ").Text(), " \\a\\b c.htm ");
    EXPECT_EQ(BookLink("a/b").Text(), "a/b");
    EXPECT_EQ(BookLink("a\\b\\c.htm").SlashedText(), "a/b/c.htm");
}

// FromEntryName accepts only names under the "user-data\\" prefix, and the prefix alone gives an
// empty link.
TEST(BookLink, EntryNamesBothWays) {
    const BookLink link("docs\\Intro.htm");
    EXPECT_EQ(link.EntryName(), "user-data\\docs\\Intro.htm");
    EXPECT_EQ(BookLink::FromEntryName(link.EntryName()), link);
    EXPECT_EQ(BookLink::FromEntryName("user-data\\"), BookLink());
    // The book's own entries hold no file of the source folder.
    EXPECT_EQ(BookLink::FromEntryName(bookfile::TreeEntry), std::nullopt);
    EXPECT_EQ(BookLink::FromEntryName("user-data"), std::nullopt);
    EXPECT_EQ(BookLink::FromEntryName("docs\\Intro.htm"), std::nullopt);
}

// SameEntry ignores only ASCII case, while == compares exactly.
TEST(BookLink, SameEntryFoldsOnlyAsciiLetters) {
    EXPECT_TRUE(BookLink("Docs\\INTRO.htm").SameEntry(BookLink("docs\\intro.HTM")));
    EXPECT_FALSE(BookLink("docs\\intro.htm").SameEntry(BookLink("docs\\intro.htm ")));
    EXPECT_FALSE(BookLink("docs\\a.htm").SameEntry(BookLink("docs/a.htm")));
    // "É" and "é" are other bytes in UTF-8: other entries.
    EXPECT_FALSE(BookLink("\xC3\x89t\xC3\xA9.htm").SameEntry(BookLink("\xC3\xA9t\xC3\xA9.htm")));
    EXPECT_FALSE(BookLink("a.htm") == BookLink("A.htm"));
}

// TrimLink strips ASCII blanks and control bytes at both ends but keeps non-ASCII bytes.
TEST(BookLink, TrimTakesBlanksAndControlCharacters) {
    EXPECT_EQ(bookfile::TrimLink("\t\x01 a b \r\n\x1F"), "a b");
    EXPECT_EQ(bookfile::TrimLink("\xC2\xA0" "a"), "\xC2\xA0" "a");
    EXPECT_EQ(bookfile::TrimLink(" \n "), "");
}

}  // namespace
