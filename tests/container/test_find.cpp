/*
 * Tests mask matching and find over containers: mask lists matched against entry names,
 * normalisation of masks, a find across one reader or every registered reader, and the registry
 * that caches readers by absolute file name. Readers obtained by a find or by HHFS_GetReader stay
 * registered until they are deleted or freed, so the find tests remove what they create to bring
 * the count back to 0.
 */
#include <gtest/gtest.h>

#include "container/src/masks.h"
#include "container/src/registry.h"
#include "rawbuild.h"
#include "readertest.h"

using namespace hhfs;
using namespace testutil;

TEST(Find, MasksAndNormalisedMasks) {
    struct Case {
        std::string name, masks;
        bool match;
    };
    // The cases expect masks without a backslash to be matched, case ignored, against the name
    // after its last '\' or '/', and masks with one against the whole name. Whitespace around the
    // whole list is dropped, but a space after ';' stays part of that mask. An empty mask matches
    // only an empty name.
    const Case cases[] = {
        {"user-data\\dir\\Page.HTM", "*.htm;*.txt", true},
        {"user-data\\dir\\Page.HTM", "p*.htm", true},
        {"user-data\\dir\\Page.HTM", "USER-DATA\\*", true},
        {"user-data\\dir\\Page.HTM", "dir\\*", false},
        {"a", "a?", false},
        {"ab", "a?", true},
        {"a", "a*", true},
        {"", "*", true},
        {"", "?", false},
        {"x", "*.*", true},
        {"noext", "*.*", true},
        {"a.txt", "*.htm; *.txt", false},
        {"d\\ a.txt", "*.htm; *.txt", true},
        {"", ";*.zz", true},
        {"q", ";*.zz", false},
        {"q.zz", ";*.zz", true},
        {"a.htm", "  *.htm\t ", true},
        {"a.htm", "*.txt;", false},
        {"", "*.txt;", true},
        {"aXbXc", "a*b*c", true},
        {"aXbXd", "a*b*c", false},
        {"d/page.htm", "page.htm", true},
        {std::string(40, 'a'), std::string(20, '*') + "a*a*a*a*a*a*b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " / " + c.masks);
        EXPECT_EQ(HHFS_MatchesMaskList(c.name, c.masks), c.match);
    }
    EXPECT_EQ(HHFS_MatchWildcard("abc", "*d"), 2);
    EXPECT_EQ(HHFS_MatchWildcard("abc", "b*"), 0);
    EXPECT_EQ(HHFS_MatchWildcard("abc", "a*"), 1);

    // Only a trailing *.* after some other text becomes *; a bare *.* and lists containing ';' are
    // left unchanged.
    const std::pair<std::string, std::string> norm[] = {
        {"dir\\*.*", "dir\\*"}, {"*.*", "*.*"}, {"x*.*;y", "x*.*;y"}, {"a*.*", "a*"}, {"ab", "ab"}, {"", ""}};
    for (const auto& [in, out] : norm) EXPECT_EQ(HHFS_NormalizeMask(in), out);
}

TEST(Find, OneContainerAndEveryReader) {
    TempDir dir;
    RawBuilder a;
    a.Add("user-data\\dir\\Page.HTM", StrBytes("p"));
    a.Add("user-data\\pic.png", StrBytes("i"));
    a.Add("user-data\\notes.txt", StrBytes("t"));
    RawBuilder b;
    b.Add("other.htm", StrBytes("o"));
    std::string pa = dir.Path("a.hhf"), pb = dir.Path("b.hhf");
    WriteFile(pa, a.Build());
    WriteFile(pb, b.Build());

    THHFSFileData data;
    EXPECT_EQ(HHFS_FindFirst("*", "", data), nullptr);  // no reader registered
    EXPECT_EQ(HHFS_FindFirst("*", dir.Path("missing.hhf"), data), nullptr);

    // A find on one file obtains a reader and yields only that file's matching entries, in stored
    // order, skipping pic.png.
    THHFSFindHandle h = HHFS_FindFirst("*.htm;*.txt", pa, data);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(data.Entry.FileName, "user-data\\dir\\Page.HTM");
    EXPECT_EQ(data.ContainerFileName, pa);
    ASSERT_EQ(HHFS_FindNext(h, data), 0);
    EXPECT_EQ(data.Entry.FileName, "user-data\\notes.txt");
    // After the last hit FindNext keeps returning 2. A null handle gives 1, and HHFS_FindClose
    // accepts null.
    EXPECT_EQ(HHFS_FindNext(h, data), 2);
    EXPECT_EQ(HHFS_FindNext(h, data), 2);
    HHFS_FindClose(h);
    HHFS_FindClose(nullptr);
    EXPECT_EQ(HHFS_FindNext(nullptr, data), 1);
    EXPECT_EQ(HHFS_ActiveReaderCount(), 1);  // the find obtained a reader and keeps it registered

    THHFSCustomReader* rb = HHFS_GetReader(pb);
    ASSERT_NE(rb, nullptr);
    std::vector<std::pair<std::string, std::string>> hits;
    // An empty container name walks every registered reader in registration order: a.hhf,
    // registered by the earlier find, first, then b.hhf.
    h = HHFS_FindFirst("*.*", "", data);
    ASSERT_NE(h, nullptr);
    do hits.emplace_back(data.ContainerFileName, data.Entry.FileName);
    while (HHFS_FindNext(h, data) == 0);
    EXPECT_EQ(HHFS_FindNext(h, data), 2);
    HHFS_FindClose(h);
    EXPECT_EQ(hits, (std::vector<std::pair<std::string, std::string>>{{pa, "user-data\\dir\\Page.HTM"},
                                                                      {pa, "user-data\\pic.png"},
                                                                      {pa, "user-data\\notes.txt"},
                                                                      {pb, "other.htm"}}));
    // Deleting a reader takes it out of the registry, which brings the count back to 0.
    delete rb;
    delete HHFS_ActiveReader(0);
    EXPECT_EQ(HHFS_ActiveReaderCount(), 0);
}

TEST(Find, ReaderCacheComparesAbsoluteNamesExactly) {
    TempDir dir;
    RawBuilder a;
    a.Add("x", StrBytes("x"));
    std::string path = dir.Path("Book.hhf");
    WriteFile(path, a.Build());
    WriteFile(dir.Path("not-a-book"), StrBytes("plain text"));

    // GetReader caches by absolute name after resolving '..', so the second spelling returns r1,
    // while a case-changed name is a different, missing file. Passing true gives a new reader even
    // for a cached name, and lookups still return the first one.
    THHFSCustomReader* r1 = HHFS_GetReader(path);
    ASSERT_NE(r1, nullptr);
    EXPECT_EQ(HHFS_GetReader(dir.Path("sub/../Book.hhf")), r1);  // the same file, spelt otherwise
    EXPECT_EQ(HHFS_FindActiveReader(path), r1);
    EXPECT_EQ(HHFS_GetReader(dir.Path("BOOK.HHF")), nullptr);   // another name: another (missing) file
    THHFSCustomReader* r2 = HHFS_GetReader(path, true);
    ASSERT_NE(r2, nullptr);
    EXPECT_NE(r2, r1);
    EXPECT_EQ(HHFS_ActiveReaderCount(), 2);
    EXPECT_EQ(HHFS_FindActiveReader(path), r1);
    EXPECT_EQ(HHFS_ActiveReader(1), r2);
    EXPECT_EQ(HHFS_ActiveReader(2), nullptr);
    EXPECT_EQ(HHFS_ActiveReader(-1), nullptr);
    // A file that is not a container gives nullptr and adds nothing to the registry.
    EXPECT_EQ(HHFS_GetReader(dir.Path("not-a-book")), nullptr);
    EXPECT_EQ(HHFS_ActiveReaderCount(), 2);
    // What is left is freed newest first by the list, as at shut-down.
    HHFS_ActiveReaderList->FreeReaders();
    EXPECT_EQ(HHFS_ActiveReaderCount(), 0);
}
