// Extract Complete File: the plan of which entry goes to which path, and the
// run that carries it out, with the texts the window shows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "viewer/core/bookaccess.h"

namespace viewer {

// ------------------------------------------------------------------ plan

enum class TSkipReason { None, UnsafeName, PathTaken };

struct TExtractItem {
    std::int32_t Index = 0;
    std::string Name;  // "/" turned into "\"
    std::string Path;  // empty when skipped
    TSkipReason Skip = TSkipReason::None;
};

struct TExtractPlan {
    std::vector<TExtractItem> Items;  // one per entry, in table order
    int UnsafeNames = 0;              // refused by plat::EntryNameToPath
    int PathsTaken = 0;               // an earlier entry has the path (or a folder of it)
    int Skipped() const { return UnsafeNames + PathsTaken; }
};

// folder is the chosen folder. An entry becomes a path only through
// plat::EntryNameToPath; when two entries land on one path, the first stays.
TExtractPlan PlanExtraction(const std::string& folder, const std::vector<std::string>& entryNames);

// --------------------------------------------------------------- the run

inline constexpr const char* SNoFileToExtract = "No file is opened to extract.";
inline constexpr const char* SSelectExtractFolder = "Select a directory to extract files.";

struct TExtractUi {
    // The select-directory dialog with this caption; empty on cancel.
    std::function<std::string(const std::string& caption)> AskFolder;
    std::function<void(const std::string& text)> Message;
    std::function<void(const std::string& text)> Warning;
    std::function<std::string()> Status;
    std::function<void(const std::string& text)> SetStatus;
    std::function<void()> ProcessMessages;
};

// "Total files : N. Extracted : i"
std::string ExtractProgressText(std::int32_t count, std::int32_t extracted);
// "ok", and a line on the skipped entries when there were any.
std::string ExtractDoneText(const TExtractPlan& plan);

struct TExtractHooks {
    // Runs once the plan is made, before the first folder or file is written.
    std::function<void(const TExtractPlan&)> Planned;
    // Threads that inflate and check entries; 0: one per core we may run on,
    // at most 16. With 1 the calling thread does it all.
    unsigned Threads = 0;
};

// The whole command. An extraction failure raises out of here after the
// reader was freed; entries written before it stay, "ok" is not shown.
// Answers the plan that was carried out (empty when the run stopped early).
TExtractPlan ExtractCompleteFile(BookAccess& access, const std::string& bookFileName, const TExtractUi& ui,
                                 const TExtractHooks& hooks = {});

// The same run into a given folder, without dialogs: what bench/extract-book
// and the command share after the folder is known. Entries are inflated and
// checked on a pool of threads, each into a temporary file beside its
// target; the main thread renames them into place in table order and sets
// the status after each entry, so the first failure in order ends the run
// with every entry before it in place and none after it. Every folder is
// opened (or made) below the chosen folder one component at a time without
// following a symbolic link, and files are made relative to it; a link
// found there ends the run as a folder that cannot be created. Our stale
// temporary files in the folders it opens are removed.
TExtractPlan ExtractAll(BookReader& book, const std::string& folder,
                        const std::function<void(const std::string&)>& setStatus, const TExtractHooks& hooks = {});

}  // namespace viewer
