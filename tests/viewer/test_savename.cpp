#include <gtest/gtest.h>

#include "viewer/core/savename.h"

using namespace viewer::savename;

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
    EXPECT_EQ(UrlDecode(longRef), std::string(254, 'x') + "%");
    EXPECT_EQ(UrlDecode(std::string(300, 'y')).size(), 255u);
    EXPECT_EQ(HexToInt64("ff"), 255);
    EXPECT_EQ(HexToInt64(""), 0);
    EXPECT_EQ(HexToInt64("1g"), 0);
}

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
    for (const Gif& g : gifs) {
        std::string s = g.in;
        EXPECT_EQ(MapGifToPng(s), g.mapped) << g.in;
        EXPECT_EQ(s, g.out);
    }
}

TEST(SaveNames, ResolveAgainstPage) {
    struct Case {
        std::string page, ref, out;
    } cases[] = {
        {"a\\b\\c\\p.htm", "..\\..\\x.htm", "a\\x.htm"},
        {"a\\b\\c\\p.htm", ".\\x.htm", "a\\b\\c\\x.htm"},
        {"a\\b\\c\\p.htm", "sub\\x.htm", "a\\b\\c\\sub\\x.htm"},
        {"p.htm", "..\\x.htm", "x.htm"},
        {"a\\b\\p.htm", "..\\v..2.htm", "a\\v..2.htm"},  // one folder up, as the view goes
        {"p.htm", "x.htm", "x.htm"},
        {"", "  \\x.htm ", "x.htm"},
        {"a\\p.htm", "..\\..\\..\\x.htm", "x.htm"},  // nothing above the top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page + " " + c.ref);
        EXPECT_EQ(ResolveAgainstPage(CleanSeparators(c.ref), c.page), c.out);
    }
    EXPECT_EQ(CleanSeparators(" a//b\\\\\\c "), "a\\b\\\\c");
}

TEST(SaveNames, CommandEntryNames) {
    EXPECT_EQ(SavePageEntryName("  docs/a.htm \r\n"), "user-data\\docs\\a.htm");
    EXPECT_EQ(SaveFileEntryName("docs"), "user-data\\docs");
    // Save Link As: the fragment goes; a same-page anchor stays a name.
    EXPECT_EQ(SaveLinkEntryName("chapter2.htm#s3", "guide\\chapter1.htm"), "user-data\\guide\\chapter2.htm");
    EXPECT_EQ(SaveLinkEntryName("#top", "guide\\chapter1.htm"), "user-data\\guide\\#top");
    EXPECT_EQ(SaveLinkEntryName("../pic.gif", "guide\\chapter1.htm"), "user-data\\pic.gif");  // no GIF mapping
    // Save Image As: decoded, leading separators dropped, GIF mapped.
    EXPECT_EQ(SaveImageEntryName("/img/my%20pic.GIF", "guide\\p.htm"), "user-data\\guide\\img\\my pic.png");
    bool gif = false;
    EXPECT_EQ(PageImageEntryName("img/a%2Bb.gif", "guide\\p.htm", &gif), "user-data\\guide\\img\\a+b.png");
    EXPECT_TRUE(gif);
    EXPECT_EQ(PageImageEntryName("../x.png", "guide\\p.htm", &gif), "user-data\\x.png");
    EXPECT_FALSE(gif);
}

TEST(SaveNames, LookupAsGivenThenDecoded) {
    EXPECT_EQ(LookupNames("user-data\\a+b.htm"),
              (std::vector<std::string>{"user-data\\a+b.htm", "user-data\\a b.htm"}));
    EXPECT_EQ(LookupNames("user-data\\\\x/100%25.htm"),
              (std::vector<std::string>{"user-data\\x\\100%25.htm", "user-data\\x\\100%.htm"}));
    EXPECT_EQ(LookupNames("user-data\\plain.htm"), (std::vector<std::string>{"user-data\\plain.htm"}));
}
