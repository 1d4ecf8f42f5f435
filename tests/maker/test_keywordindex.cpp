/*
 * Tests for the keyword index helpers: building rows from a contents tree, inserting, deleting and
 * sorting rows, reading and writing the tab-separated exchange file, reducing HTML to plain text,
 * quick views of linked files, and staging the index files. Each test calls one free function on
 * rows or on files in a temporary folder. It then compares the result with an expected row vector
 * or byte string. Sorting gets a fixed locale so the expected order holds on any machine.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "maker/core/keywordindex.h"
#include "platform/exceptions.h"

#include "test_util.h"

namespace maker {
namespace {

// Passed to every sorting call so case-insensitive order does not depend on the system locale.
const QLocale kLocale(QLocale::English, QLocale::UnitedStates);

using Rows = std::vector<TIndexRow>;

using test::ReadAll;

// Each keyword becomes a row linking to the keyword plus ".htm", so "a" gives {"a", "a.htm"}.
Rows Named(std::initializer_list<const char*> keywords) {
    Rows rows;
    for (const char* k : keywords) rows.push_back({k, QString(k) + ".htm"});
    return rows;
}

// "sub" and "sub\\deeper" exist as folders under the temporary path, so they give no rows. Every
// other caption is cut at its last dot: "a.htm.old.htm" gives "a.htm.old" and "Chapter 1.5 notes"
// gives "Chapter 1". The rows then come out in case-insensitive order.
TEST(KeywordIndex, FillingFromTheTreeSkipsFoldersAndSorts) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("sub/deeper");
    const std::vector<TIndexNode> nodes = {
        {"sub", "sub"},
        {"Guide.htm", "sub\\Guide.htm"},
        {"deeper", "sub\\deeper"},
        {"Chapter 1", "c1.htm"},
        {"Chapter 1.5 notes", "n.htm"},
        {"Notes#2.htm", "Notes#2.htm"},
        {"a.htm.old.htm", "a.htm.old.htm"},
        {"beta.htm", "beta.htm"},
        {"Alpha.htm", "Alpha.htm"},
    };
    Rows rows = IndexRowsFromTree(nodes, dir.path(), kLocale);
    const Rows expected = {
        {"a.htm.old", "a.htm.old.htm"}, {"Alpha", "Alpha.htm"}, {"beta", "beta.htm"}, {"Chapter 1", "c1.htm"},
        {"Chapter 1", "n.htm"},         {"Guide", "sub\\Guide.htm"}, {"Notes#2", "Notes#2.htm"},
    };
    EXPECT_EQ(rows, expected);
}

TEST(KeywordIndex, AllFoldersGiveNoRows) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("a/b");
    // The base folder may end with a slash; the folder nodes are still found and skipped.
    EXPECT_TRUE(IndexRowsFromTree({{"a", "a"}, {"b", "a\\b"}}, dir.path() + "/", kLocale).empty());
}

// New empty rows go below the first selected row, not the last. With rows 1 and 2 selected, one
// new row lands at 2. With no selection, or an empty selection vector, they are appended. A count
// of zero or less inserts nothing.
TEST(KeywordIndex, InsertRows) {
    struct Case {
        std::vector<bool> Selected;
        int Count;
        std::vector<int> EmptyAt;  // positions of the new rows
    };
    const Case cases[] = {
        {{false, true, false, false}, 3, {2, 3, 4}},
        {{false, true, true, false}, 1, {2}},
        {{true, false, false, false}, 2, {1, 2}},
        {{false, false, false, false}, 2, {4, 5}},
        {{}, 1, {4}},
        {{false, true, false, false}, 0, {}},
        {{false, true, false, false}, -2, {}},
    };
    for (const Case& c : cases) {
        Rows rows = Named({"a", "b", "c", "d"});
        InsertIndexRows(rows, c.Selected, c.Count);
        // Checking the size first stops the loop before positions are compared against a wrong
        // count.
        ASSERT_EQ(rows.size(), 4 + c.EmptyAt.size());
        std::vector<int> empty;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == TIndexRow{}) empty.push_back(static_cast<int>(i));
        EXPECT_EQ(empty, c.EmptyAt) << c.Count;
    }
}

// Besides the selected rows, every row whose keyword is empty is dropped, even with no selection.
// A row with a keyword but an empty link stays.
TEST(KeywordIndex, DeleteRows) {
    struct Case {
        Rows Before;
        std::vector<bool> Selected;
        Rows After;
    };
    const Case cases[] = {
        {Named({"a", "b", "c"}), {false, true, false}, Named({"a", "c"})},
        {Named({"a", "b", "c"}), {true, true, true}, {}},
        {{{"a", "a.htm"}, {"", "x.htm"}, {"c", "c.htm"}}, {false, false, false}, {{"a", "a.htm"}, {"c", "c.htm"}}},
        {{{"a", "a.htm"}, {"", "x.htm"}, {"c", "c.htm"}}, {}, {{"a", "a.htm"}, {"c", "c.htm"}}},
        {{{"a", ""}, {"", ""}}, {false, false}, {{"a", ""}}},
    };
    for (const Case& c : cases) {
        Rows rows = c.Before;
        DeleteIndexRows(rows, c.Selected);
        EXPECT_EQ(rows, c.After);
    }
}

// "Alpha" sorts before "alpha2" regardless of case, and an empty keyword sorts first.
TEST(KeywordIndex, Sort) {
    struct Case {
        Rows Before;
        Rows After;
    };
    const Case cases[] = {
        {Named({"beta", "Alpha", "alpha2"}), Named({"Alpha", "alpha2", "beta"})},
        {{{"zeta", "z.htm"}}, {{"zeta", "z.htm"}}},
        {{}, {}},
        {{{"a", "z.htm"}, {"A", "b.htm"}}, {{"A", "b.htm"}, {"a", "z.htm"}}},
        {{{"b", "1"}, {"", "x"}, {"a", "2"}}, {{"", "x"}, {"a", "2"}, {"b", "1"}}},
    };
    for (const Case& c : cases) {
        Rows rows = c.Before;
        SortIndexRows(rows, kLocale);
        EXPECT_EQ(rows, c.After);
    }
}

TEST(KeywordIndex, ExchangeFileLineForms) {
    // CRLF, LF and a lone CR all end a line. A line without a tab becomes a row with an empty
    // keyword and the whole line as its link. Only the first tab splits, so "a\tb\tc" gives link
    // "b\tc". Empty lines stay as empty rows, and a last line without a line break is still read.
    const QByteArray text = "one\tone.htm\r\ntwo\ttwo.htm\nthree\tthree.htm\rIntro\r\n\r\na\tb\tc\n\nlast\tlast.htm";
    const Rows expected = {{"one", "one.htm"}, {"two", "two.htm"}, {"three", "three.htm"}, {"", "Intro"}, {"", ""},
                           {"a", "b\tc"},      {"", ""},           {"last", "last.htm"}};
    EXPECT_EQ(ParseIndexExchangeText(text), expected);
    // Empty input gives no rows, while a single line break gives one empty row.
    EXPECT_TRUE(ParseIndexExchangeText("").empty());
    EXPECT_EQ(ParseIndexExchangeText("\r\n"), (Rows{{"", ""}}));
    EXPECT_EQ(ParseIndexExchangeText("\tlink"), (Rows{{"", "link"}}));
    // Bytes that are not UTF-8 are read as Windows-1252.
    EXPECT_EQ(ParseIndexExchangeText("caf\xE9\tc.htm"), (Rows{{QString::fromUtf8("caf\xC3\xA9"), "c.htm"}}));
}

TEST(KeywordIndex, ExchangeFileWrittenAndReadBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath("index.txt");
    const Rows rows = {{"one", "one.htm"}, {"", "Intro"}, {"", ""}, {"a", "b\tc"}, {QString::fromUtf8("caf\xC3\xA9"), "sub\\c.htm"}};
    SaveIndexExchangeFile(path, rows);
    // Every row is written as keyword, tab, link and CRLF, the last row included, and the text is
    // stored as UTF-8.
    EXPECT_EQ(ReadAll(path), "one\tone.htm\r\n\tIntro\r\n\t\r\na\tb\tc\r\ncaf\xC3\xA9\tsub\\c.htm\r\n");
    EXPECT_EQ(LoadIndexExchangeFile(path), rows);

    SaveIndexExchangeFile(path, {});
    EXPECT_EQ(ReadAll(path), "");
    EXPECT_TRUE(LoadIndexExchangeFile(path).empty());
    // Saving leaves no other file, hidden or not, beside the target.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"index.txt"});
}

TEST(KeywordIndex, ExchangeFileFailures) {
    QTemporaryDir dir;
    EXPECT_THROW(LoadIndexExchangeFile(dir.filePath("missing.txt")), plat::EFOpenError);
    // Saving into a folder that does not exist fails on creation.
    EXPECT_THROW(SaveIndexExchangeFile(dir.filePath("missing/index.txt"), Named({"a"})), plat::EFCreateError);
}

TEST(KeywordIndex, HtmlToPlainText) {
    struct Case {
        QString In, Out;
    };
    // Text before the first tag is dropped, so input with no tags gives an empty result. Only some
    // lowercase entities are decoded; "&amp;nbsp;" ends as a space, while "&copy;" and "&AMP;"
    // stay as written.
    const Case cases[] = {
        {"<p>Hello &amp; bye</p>", "Hello & bye"},
        {"<b>&amp;nbsp;</b>", " "},
        {"before<p>after", "after"},
        {"no tags at all", ""},
        {"<p>a > b</p>", "a > b"},
        {"<p>&quot;q&quot; &apos;s&apos; &lt;t&gt;</p>", "\"q\" 's' <t>"},
        {"<p>&copy; &AMP;</p>", "&copy; &AMP;"},
        {"<html>\r\n<p>one</p>\r\n<p>two</p>", "\r\none\r\ntwo"},
        {"<a href=\"x\">link</a><br>", "link"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(HtmlToPlainText(c.In), c.Out) << c.In.toStdString();
}

// A text file is shown raw, with CRLF turned into LF and the trailing line break gone. A page
// file, matched regardless of extension case, is reduced with the HTML conversion.
TEST(KeywordIndex, QuickView) {
    QTemporaryDir dir;
    test::WriteWhole(dir.filePath("notes.txt"), "Line <one> &amp;\r\nLine two\r\n");
    test::WriteWhole(dir.filePath("sub/page.HTML"), "<html><body>\r\n<p>Hello &amp; bye</p></body></html>\r\n");
    test::WriteWhole(dir.filePath("pic.png"), "png");
    QDir(dir.path()).mkdir("folder.htm");
    // This file sits just outside the base folder, so the "..\\outside.txt" link can be checked as
    // refused; it is removed below.
    test::WriteWhole(dir.filePath("../outside.txt"), "outside");

    TQuickView text = QuickViewOf(dir.path(), "notes.txt");
    EXPECT_EQ(text.Kind, TQuickViewKind::Text);
    EXPECT_EQ(text.Text, "Line <one> &amp;\nLine two");

    TQuickView page = QuickViewOf(dir.path() + "/", "sub\\page.HTML");
    EXPECT_EQ(page.Kind, TQuickViewKind::Page);
    EXPECT_EQ(page.Text, "\nHello & bye");

    for (const char* link : {"pic.png", "missing.htm", "folder.htm", "..\\outside.txt", "", SIndexLinkTitle})
        EXPECT_EQ(QuickViewOf(dir.path(), link).Kind, TQuickViewKind::None) << link;
    QFile::remove(dir.filePath("../outside.txt"));
}

TEST(KeywordIndex, StagedFiles) {
    QTemporaryDir dir;
    StageIndex(dir.path(), {"Alpha", "", "b"}, {"a.htm", "x.htm", "b.htm"});
    // One entry per line, each ended by CRLF; an empty keyword gives an empty line.
    EXPECT_EQ(ReadAll(dir.filePath("index")), "Alpha\r\n\r\nb\r\n");
    EXPECT_EQ(ReadAll(dir.filePath("indexlinks")), "a.htm\r\nx.htm\r\nb.htm\r\n");

    StageIndex(dir.path() + "/", {}, {});
    EXPECT_EQ(ReadAll(dir.filePath("index")), "");
    // Empty lists still create both files.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("indexlinks")));

    RemoveStagedIndex(dir.path());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("index")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("indexlinks")));
    RemoveStagedIndex(dir.path());  // missing files are no error

    // A links file that cannot be written takes the keywords with it.
    QDir(dir.path()).mkdir("indexlinks");
    test::WriteWhole(dir.filePath("indexlinks/keep"), "k");
    // A folder named "indexlinks" blocks writing the links file, so staging throws.
    EXPECT_THROW(StageIndex(dir.path(), {"a"}, {"a.htm"}), plat::Exception);
    // The keywords file written before the failure is removed again.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("index")));
}

}  // namespace
}  // namespace maker
