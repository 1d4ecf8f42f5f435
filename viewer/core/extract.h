// Extract Complete File: the plan of which entry goes to which path, and the
// run that carries it out, with the texts the window shows. Also the access
// to the book that the save commands share.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace viewer {

// One open reader on the book, freed when this is destroyed.
class TBookEntries {
public:
    virtual ~TBookEntries() = default;
    virtual std::int32_t Count() const = 0;
    // Entry name as stored, by index in table order.
    virtual std::string Name(std::int32_t index) const = 0;
    // First entry whose name equals name ignoring ASCII letter case; -1 if none.
    virtual std::int32_t Find(const std::string& name) const = 0;
    // Writes entry index to path (a full path; missing folders are created)
    // through a temporary file renamed over path only after its MD5 check
    // passed. Raises on every failure and leaves an existing file as it was.
    virtual void Extract(std::int32_t index, const std::string& path) = 0;
};

class TBookAccess {
public:
    virtual ~TBookAccess() = default;
    // True when the file holds a complete container.
    virtual bool CheckFile(const std::string& bookFileName) = 0;
    // Raises when the book cannot be opened as a container.
    virtual std::unique_ptr<TBookEntries> Open(const std::string& bookFileName) = 0;
};

// The book files on disk, through the container reader: HHFS_CheckFile and
// a THHFSFileReader at offset 0 for every action.
std::unique_ptr<TBookAccess> BookFileAccess();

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
inline constexpr const char* SNotValidHHFS = " is not valid HHFS file.";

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

// The whole command. An extraction failure raises out of here after the
// reader was freed; entries written before it stay, "ok" is not shown.
// Answers the plan that was carried out (empty when the run stopped early).
TExtractPlan ExtractCompleteFile(TBookAccess& access, const std::string& bookFileName, const TExtractUi& ui);

// The same run into a given folder, without dialogs: what bench/extract-book
// and the command share after the folder is known.
TExtractPlan ExtractAll(TBookEntries& book, const std::string& folder,
                        const std::function<void(const std::string&)>& setStatus);

}  // namespace viewer
