// A book the maker wrote, opened with the viewer's own loading code, and
// every link in it checked against the book's entries.
#pragma once

#include <string>
#include <vector>

#include "viewer/core/openbook.h"

namespace maker::test {

struct TViewedBook {
    viewer::OpenStatus Status = viewer::OpenStatus::NotValid;
    viewer::BookModel Model;
    std::vector<std::string> PageLinks;  // the page nodes' links, in tree order
    // Page node, index and homepage links that name no entry, and a count
    // of links that does not match the tree or the keywords.
    std::vector<std::string> DeadLinks;
};

TViewedBook OpenWithViewer(const std::string& bookPath);

// The page as the viewer finds it for a tree or index link; raises when the
// book does not hold it.
std::string LoadPage(const std::string& bookPath, const std::string& link);

}  // namespace maker::test
