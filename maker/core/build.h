// The book build: what Make stages on the GUI thread, and the worker's job
// that writes the book from values copied when Make started it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "maker/core/booksettings.h"
#include "platform/component.h"

namespace maker {

inline constexpr const char* SInvalidDirectory = "Invalid directory.";
inline constexpr const char* SBuildOK = "OK";
// A build of a book whose temporary file another live build holds.
inline constexpr const char* SAnotherBuildRunning =
    "Unable to create file \"%s\":\r\nAnother build of this book is running.";
// Added to the message of a failed build when there is an earlier book.
inline constexpr const char* SEarlierBookKept = "\r\nThe earlier book is kept.";
// Shown for an exception of no known kind, by the build and by the window.
inline constexpr char SUnknownException[] = "Unknown error";

inline constexpr int DefaultConverterTimeoutMs = 120000;
// A message naming files lists this many, then says how many more.
inline constexpr std::size_t kMaxNamesInMessage = 20;

// True when text names an existing folder (and is not empty).
bool IsValidSourceFolder(const std::string& text);

// Appends the full path of every regular file below folder: first the files
// of a folder (hidden ones too) matching mask, then each sub-folder not
// starting with "." the same way. Sub-folders are entered as the contents
// tree enters them (TWalkFolder): through symbolic links, but never a loop
// back up nor a folder in excludedFolders. What could not be read, and what
// is neither a regular file nor a folder (TWalkFolder::LeftOut), is added
// to leftOut as "\"-separated paths below folder, a folder with a trailing
// "\". A missing folder adds nothing.
void ListFilesRecursive(std::vector<std::string>& list, const std::string& folder, const std::string& mask,
                        const std::vector<std::string>& excludedFolders = {},
                        std::vector<std::string>* leftOut = nullptr);

// The folder text with one trailing "/", against which relative paths are formed.
std::string SourceFolderWithSeparator(const std::string& folderText);

// A file's path relative to the source folder, "\"-separated: the first
// occurrence of the folder (with its trailing separator) removed, and each
// name as NameText gives it, so that it equals the tree's NodeLink.
std::string RelativeLink(const std::string& fullPath, const std::string& sourceFolder);

// Deletes path, then writes lines to it as a CR LF text list. Raises on failure.
void WriteTextListFile(const std::string& path, const std::vector<std::string>& lines);

// Make's staged component streams in the work folder: the tree and its
// image list. Each is deleted first.
void StageTreeFiles(const std::string& workFolder, const plat::TTreeViewBounds& bounds,
                    const std::vector<plat::TTreeNodeData>& nodes, const std::vector<plat::TImage16>& images);

// Make's staged text files in the work folder: mainlink always; homepage
// only with a chosen link; about only with text. Each is deleted first.
void StageTextFiles(const std::string& workFolder, const std::vector<std::string>& mainlinkLines,
                    const TBookSettings& settings);

// The percentage shown before file i of n (rounded half to even; 100 for one file).
int ProgressPercent(std::int64_t i, std::int64_t n);

// Everything the worker needs, copied on the GUI thread when Make starts.
struct BuildJob {
    std::vector<std::string> Files;   // full paths, in packing order
    std::vector<std::string> LeftOut; // what the listing could not read (ListFilesRecursive)
    std::string SourceFolder;         // the folder text as shown
    std::string BookPath;
    TBookSettings Settings;           // as shown when Make was pressed
    std::string WorkFolder;           // holds the staged files and "gif/"
    std::string SearchPath;           // PATH, for the converter
    std::string MakerFolder;          // the maker's own folder, the converter's second place
    int ConverterTimeoutMs = DefaultConverterTimeoutMs;
    int Threads = 0;                  // compressing threads; 0: one per usable core, 1: the writer's own only
};

// Fills SearchPath from the environment and MakerFolder from the running program.
void TakeConverterPlaces(BuildJob& job);

// A file left out because an earlier one holds its entry name.
struct TNameHeld {
    std::string Link;  // relative path of the file left out
    std::string By;    // relative path of the file in the book
};

// A GIF the converter gave no PNG for.
struct TGifNotConverted {
    std::string Link;  // relative path
    std::string Why;   // one line: what the converter said and how it ended, or what kept it from running
    bool operator==(const TGifNotConverted&) const = default;
};

struct BuildResult {
    bool Ok = false;
    std::string ErrorMessage;
    bool GifConverterMissing = false;
    std::vector<TGifNotConverted> GifsNotConverted;  // the converter gave no PNG
    std::vector<std::string> GifsPngExists;     // relative paths: their ".png" is packed already
    std::vector<std::string> LeftOut;           // the job's LeftOut
    std::vector<TNameHeld> NamesHeld;           // in list order
    std::int64_t EntriesWritten = 0;
};

// Writes the book to a temporary file beside BookPath (beside its target
// when BookPath is a symbolic link of ours) and renames it over the book only
// once it is complete and on disk, with the earlier book's mode. The earlier
// book stays readable throughout; it is locked only for the rename. Stale
// temporary files of killed builds of this book are removed first; a live
// one (another build of the same book) refuses this build with
// SAnotherBuildRunning. Never throws: every failure is the result's message
// (with SEarlierBookKept when an earlier book is there), the earlier book
// stays as it was and the temporary file is removed. progress (may be
// empty) runs before every file; an exception from it ends the build so.
BuildResult WriteBook(const BuildJob& job, const std::function<void(int)>& progress);

// The termination texts, in the order they are shown: "OK" or the error,
// the converter note when the converter was missing, what the listing left
// out and the files whose entry name was held (after "OK" only), then the
// GIFs left out (those not converted each with why). Lists name their first
// kMaxNamesInMessage entries and count the rest.
std::vector<std::string> BuildMessages(const BuildResult& result, const std::string& makerFolder);

}  // namespace maker
