#include "viewer/core/messages.h"


#include "platform/format.h"

namespace viewer {

namespace {

struct TNotValidRow {
    TBookUse use;
    const char* text;  // %s: the book's file name
};

// Page loading and image requests name no file; the rest name the book.
constexpr TNotValidRow kNotValid[] = {
    {TBookUse::OpenFile, "%s is not a valid file."},
    {TBookUse::PageLoad, "Not a valid HHFS file."},
    {TBookUse::TextPage, "%s is not valid HHFS file."},
    {TBookUse::PageResource, "Not a valid HHFS file"},
    {TBookUse::FullTextSearch, "%s is not valid HHFS file."},
    {TBookUse::SaveFile, "%s is not valid HHFS file."},
    {TBookUse::ExtractAll, "%s is not valid HHFS file."},
};

}  // namespace

std::string NotValidBookText(TBookUse use, const std::string& fileName) {
    for (const TNotValidRow& row : kNotValid)
        if (row.use == use) return plat::Format(row.text, {fileName});
    return {};
}

}  // namespace viewer
