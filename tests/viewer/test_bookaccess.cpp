// Opening the book for one command: the check first, then a reader at the
// start offset that command reads from.
#include <gtest/gtest.h>

#include <vector>

#include "fakebook.h"
#include "viewer/core/bookaccess.h"

namespace viewer::testing {
namespace {

// A container found further into the file than its start, as the check of a
// book with something before it reports.
class OffsetAccess : public FakeBookAccess {
public:
    bool CheckFile(const std::string& fileName, std::int64_t& offset) override {
        ++checks;
        if (!FakeBookAccess::CheckFile(fileName, offset)) return false;
        offset = 4096;
        return true;
    }
    std::unique_ptr<BookReader> Open(const std::string& fileName, std::int64_t offset) override {
        offsets.push_back(offset);
        return FakeBookAccess::Open(fileName, offset);
    }
    int checks = 0;
    std::vector<std::int64_t> offsets;
};

TEST(OpenBookFor, EachUseReadsFromItsOwnStartOffset) {
    const struct {
        TBookUse use;
        std::int64_t offset;
    } cases[] = {
        {TBookUse::OpenFile, 0},       {TBookUse::PageLoad, 4096},       {TBookUse::TextPage, 4096},
        {TBookUse::PageResource, 4096}, {TBookUse::FullTextSearch, 0}, {TBookUse::SaveFile, 0},
        {TBookUse::ExtractAll, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.use));
        OffsetAccess access;
        access.files["/b/book.hhf"].Add("user-data\\a.htm", "a");
        std::unique_ptr<BookReader> reader = OpenBookFor(access, "/b/book.hhf", c.use);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->Find("user-data\\a.htm"), 0);
        EXPECT_EQ(access.offsets, std::vector<std::int64_t>{c.offset});
    }
}

TEST(OpenBookFor, NoReaderIsOpenedOnAnIncompleteOrUnnamedBook) {
    OffsetAccess access;
    access.files["/b/book.hhf"].complete = false;
    EXPECT_FALSE(OpenBookFor(access, "/b/book.hhf", TBookUse::PageLoad));
    EXPECT_FALSE(OpenBookFor(access, "/b/missing.hhf", TBookUse::SaveFile));
    EXPECT_EQ(access.checks, 2);
    // No book open: nothing is asked of the disk.
    EXPECT_FALSE(OpenBookFor(access, "", TBookUse::ExtractAll));
    EXPECT_EQ(access.checks, 2);
    EXPECT_EQ(access.opens, 0);
}

TEST(OpenBookFor, AFailureToOpenIsRaised) {
    OffsetAccess access;
    access.files["/b/book.hhf"].damaged = true;
    EXPECT_THROW(OpenBookFor(access, "/b/book.hhf", TBookUse::FullTextSearch), std::exception);
}

}  // namespace
}  // namespace viewer::testing
