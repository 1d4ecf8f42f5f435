// What the viewer says when its book is not (or no longer) a complete
// container. Each command words it its own way; every wording is kept in
// one table, so that a command cannot drift from its own text.
#pragma once

#include <string>

namespace viewer {

// What a command reads the book for. Each use has its own text for a book
// that is no complete container, and its own start offset for the reader.
enum class TBookUse {
    OpenFile,        // Open File: a warning box
    PageLoad,        // a page asked for by a link, a list or a command: a warning box
    TextPage,        // a text page, once page loading found the book valid: the status bar
    PageResource,    // an image or style sheet while a page is laid out: the status bar
    FullTextSearch,  // the status bar
    SaveFile,        // Save File, Save Link As, Save Image As, Save Page: the status bar
    ExtractAll,      // Extract Complete File: a warning box
};

// The text for the book fileName at that use, when it is no complete
// container or (fileName empty) no book is open.
std::string NotValidBookText(TBookUse use, const std::string& fileName);

}  // namespace viewer
