/*
 * Exercises two process-wide registries: the list of active readers, which FakeReader joins on
 * construction and leaves on destruction, and the compression-format table with its lookup, buffer
 * size, message texts and error formatting. The reader test asserts that the list starts empty.
 */
#include <gtest/gtest.h>

#include "container/hhfs.h"
#include "container/src/formats.h"
#include "container/src/registry.h"
#include "container/src/values.h"

using namespace hhfs;

namespace {

// Names of destroyed FakeReaders in destruction order; the test clears it just before FreeReaders
// so that only that call's deletions are seen.
std::vector<std::string> g_freed;

// Stands in for a reader: registers itself, leaves on destruction.
struct FakeReader : THHFSCustomSource {
    plat::TMemoryStream s;
    explicit FakeReader(const std::string& name) : THHFSCustomSource(&s, 0) {
        SetFileName(name);
        HHFS_ActiveReaderList->AddReader(this);
    }
    ~FakeReader() override {
        g_freed.push_back(FileName());
        HHFS_ActiveReaderList->RemoveReader(this);
    }
    std::int32_t Read(void*, std::int32_t) override { return 0; }
    std::int32_t Write(const void*, std::int32_t) override { return 0; }
    std::int64_t Seek(std::int64_t, SeekOrigin) override { return 0; }
};

}  // namespace

TEST(Registry, ActiveReaders) {
    auto& list = *HHFS_ActiveReaderList;
    ASSERT_EQ(list.Count(), 0);
    // A null reader is refused with -1 and not counted.
    EXPECT_EQ(list.AddReader(nullptr), -1);
    EXPECT_EQ(list.Count(), 0);
    auto* a = new FakeReader("/books/a.hhf");
    auto* b = new FakeReader("/books/b.hhf");
    auto* c = new FakeReader("/books/c.hhf");
    EXPECT_EQ(list.GetReader(-1), nullptr);
    EXPECT_EQ(list.GetReader(3), nullptr);
    EXPECT_EQ(list.GetReader(1), b);
    EXPECT_EQ(list.FindByFileName("/books/a.hhf"), a);
    EXPECT_EQ(list.FindByFileName("/BOOKS/A.HHF"), nullptr);  // two names, two books
    // Deleting b runs its destructor, which removes it, so c moves up from index 2 to 1.
    delete b;
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetReader(1), c);
    // Its own constructor lists it too; the first RemoveReader below takes it out again.
    FakeReader unlisted("/books/d.hhf");
    list.RemoveReader(&unlisted);
    list.RemoveReader(&unlisted);  // not listed any more: nothing happens
    EXPECT_EQ(list.Count(), 2);
    g_freed.clear();
    list.FreeReaders();
    // FreeReaders deletes the remaining readers last-added first: c, then a.
    EXPECT_EQ(g_freed, (std::vector<std::string>{"/books/c.hhf", "/books/a.hhf"}));
    EXPECT_EQ(list.Count(), 0);
}

TEST(Registry, CompressionFormatsAndMessages) {
    std::int32_t before = HHFS_CompressionFormats->Count();
    const auto* first = HHFS_FindCompressionFormat(1);
    // Registering id 1 again returns the count from before the call, and lookups keep finding the
    // first entry with its original name.
    EXPECT_EQ(HHFS_RegisterCompressionFormat("again", 1, THHFSZLibCompressor::Create, THHFSZLibDecompressor::Create),
              before);
    EXPECT_EQ(HHFS_FindCompressionFormat(1), first);
    EXPECT_EQ(HHFS_FindCompressionFormat(1)->Name, "ZLib (Deflate)");
    EXPECT_EQ(HHFS_BufferSize(), 32768);
    EXPECT_EQ(hhfs_consts::Text(hhfs_consts::hhfsnotvalid), "This file is not a HHFS file:\r\n\"%s\"");
    try {
        // The arguments are inserted as they are: their %s and backslash are not formatted again.
        HHFS_RaiseErrorFmt(hhfs_consts::Text(hhfs_consts::hhfsmd5error), {"/b/%s.hhf", "user-data\\x"});
        FAIL();
    } catch (const EHHFSException& e) {
        EXPECT_STREQ(e.what(), "MD5 Error in HHFS file:\r\n\"/b/%s.hhf\",\r\nin stream \r\n\"user-data\\x\".");
    }
    bool accept = false;
    HHFS_DefaultFormatIDCheckProc(nullptr, TGUID{}, accept);
    EXPECT_TRUE(accept);
}
