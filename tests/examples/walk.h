// Reads a whole book as a reader would: every page of its contents tree
// through the viewer's page loader, every link through the resolution a
// click uses, every image and style sheet through the viewer's own requests.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace viewer {
class ScriptedPrompts;
class TForm1;
}  // namespace viewer

namespace examples {

struct WalkMiss {
    std::string kind;       // "open", "page", "tree", "index", "homepage", "link", "image", "style", "anchor", "picture"
    std::string page;       // the page it was met on; empty for the book's lists
    std::string reference;  // as written
    std::string detail;
};

struct WalkSummary {
    int pages = 0;
    int references = 0;  // links, images and style sheets, each once per page
    int resolved = 0;
    int external = 0;
    int notInSource = 0;  // references to files the source folder does not hold either
    std::map<std::string, int> missing;  // by kind
    int anchorsMissing = 0;
    int imagesMissing = 0;  // found but shown as the placeholder or the default picture
    double seconds = 0;
    std::vector<WalkMiss> misses;

    bool Ok() const { return misses.empty(); }
    // "walk: 12 pages, 80 references, ..."
    std::string Line() const;
    // The summary line, then the first `count` misses, one a line.
    std::string Report(std::size_t count = 10) const;
};

// Opens book in form (shown or not) and walks it. source is the folder the
// book was made from: a reference the book cannot resolve is a miss only
// when that folder holds the file; with an empty source every unresolved
// reference is one. prompts must be the ones form answers with.
WalkSummary WalkBook(viewer::TForm1& form, viewer::ScriptedPrompts& prompts, const std::string& book,
                     const std::string& source);

}  // namespace examples
