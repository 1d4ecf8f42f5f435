// Make's work on the GUI thread before the worker starts: the list of files
// to pack and the staged files, from the values the window shows.
#pragma once

#include <string>
#include <vector>

#include "maker/core/booksettings.h"
#include "maker/core/build.h"
#include "platform/component.h"

namespace maker {

// The contents tree as Make stages it.
struct TStagedTree {
    plat::TTreeViewBounds Bounds;
    std::vector<plat::TTreeNodeData> Nodes;
    std::vector<std::string> Links;  // NodeLinks in depth-first order: link k belongs to node k
};

// A job for sourceFolder (the folder text as shown) with every file below it
// to pack, the work folder left out, and what the listing could not read.
BuildJob ListBuildFiles(const std::string& sourceFolder, const std::string& workFolder);

// Writes the staged tree, image list and text files into the job's work
// folder and completes the job with the book path, the settings and the
// converter's places. Raises when a staged file cannot be written.
void StageBuild(BuildJob& job, const std::string& bookPath, const TStagedTree& tree, const TBookSettings& settings);

}  // namespace maker
