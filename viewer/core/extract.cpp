#include "viewer/core/extract.h"

#include <algorithm>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "book/link.h"
#include "platform/cores.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/orderedpool.h"
#include "platform/savefile.h"
#include "viewer/core/messages.h"

namespace viewer {

namespace {

[[noreturn]] void FailCreate(const std::string& path) {
    throw plat::EFCreateError(plat::Format(plat::SFCreateError, {path}));
}

// A folder of the run, open for the files made in it.
using TFolderRef = std::shared_ptr<plat::TOpenFolder>;

// The folders of one run below the chosen folder, each opened once from its
// parent's descriptor, never through a symbolic link, and made where
// missing. A folder that was there already loses our stale temporary files.
class TFolders {
public:
    explicit TFolders(const std::string& base) {
        // The chosen folder itself is the user's: its path is followed as given.
        bool made = false;
        TFolderRef root = std::make_shared<plat::TOpenFolder>(plat::TOpenFolder::Make(base, made));
        if (!root->IsOpen()) FailCreate(base);
        if (!made) plat::RemoveStaleTemps(root->Descriptor(), {});
        open_.emplace(std::string(), std::move(root));
    }

    // rel: "/"-separated below the chosen folder, "" for itself. display
    // names what fails in the message.
    TFolderRef Open(const std::string& rel, const std::string& display) {
        std::lock_guard<std::mutex> lock(m_);
        return OpenLocked(rel, display);
    }

private:
    TFolderRef OpenLocked(const std::string& rel, const std::string& display) {
        auto it = open_.find(rel);
        if (it != open_.end()) return it->second;
        const std::size_t slash = rel.rfind('/');
        TFolderRef parent = OpenLocked(slash == std::string::npos ? std::string() : rel.substr(0, slash), display);
        const std::string leaf = slash == std::string::npos ? rel : rel.substr(slash + 1);
        bool made = false;
        TFolderRef folder = std::make_shared<plat::TOpenFolder>(parent->MakeSub(leaf, made));
        if (!folder->IsOpen()) FailCreate(display);  // a link, a file, or no room
        if (!made) plat::RemoveStaleTemps(folder->Descriptor(), {});
        // A book of many folders must not run out of descriptors: those in
        // use stay open through their references.
        if (open_.size() >= kMaxOpen) {
            TFolderRef root = open_.at(std::string());
            open_.clear();
            open_.emplace(std::string(), std::move(root));
        }
        open_.emplace(rel, folder);
        return folder;
    }

    static constexpr std::size_t kMaxOpen = 256;
    std::mutex m_;
    std::unordered_map<std::string, TFolderRef> open_;
};

// One entry on its way: written and checked by a worker, renamed into place
// by the calling thread. The file goes before its folder.
struct TSlot {
    TFolderRef folder;
    std::unique_ptr<plat::TSaveFile> file;
};

// Every folder above path, below the chosen folder's own path.
void AddParents(const std::string& base, const std::string& path, std::unordered_set<std::string>& folders) {
    for (std::size_t at = path.rfind('/'); at != std::string::npos && at > base.size(); at = path.rfind('/', at - 1)) {
        if (!folders.insert(path.substr(0, at)).second) break;  // its parents are in already
        if (at == 0) break;
    }
}

bool ParentIsFile(const std::string& base, const std::string& path, const std::unordered_set<std::string>& files) {
    for (std::size_t at = path.rfind('/'); at != std::string::npos && at > base.size(); at = path.rfind('/', at - 1)) {
        if (files.count(path.substr(0, at))) return true;
        if (at == 0) break;
    }
    return false;
}

}  // namespace

TExtractPlan PlanExtraction(const std::string& folder, const std::vector<std::string>& entryNames) {
    TExtractPlan plan;
    plan.Items.reserve(entryNames.size());
    std::unordered_set<std::string> files, folders;
    std::string base;
    plat::TEntryPaths paths(folder);
    for (std::size_t i = 0; i < entryNames.size(); ++i) {
        TExtractItem item;
        item.Index = static_cast<std::int32_t>(i);
        item.Name = entryNames[i];
        bookfile::UseBackslashes(item.Name);
        std::string path;
        if (!paths.Resolve(item.Name, path)) {
            item.Skip = TSkipReason::UnsafeName;
            ++plan.UnsafeNames;
        } else {
            // The helper answers the folder, one "/" and the name with "/"
            // separators, which is as long as the name.
            if (base.empty()) base = path.substr(0, path.size() - item.Name.size() - 1);
            // A later entry never replaces an earlier one, nor needs one of
            // them to be a folder, nor would put a file where one needs a folder.
            if (files.count(path) || folders.count(path) || ParentIsFile(base, path, files)) {
                item.Skip = TSkipReason::PathTaken;
                ++plan.PathsTaken;
            } else {
                files.insert(path);
                AddParents(base, path, folders);
                item.Path = std::move(path);
            }
        }
        plan.Items.push_back(std::move(item));
    }
    return plan;
}

std::string ExtractProgressText(std::int32_t count, std::int32_t extracted) {
    return "Total files : " + std::to_string(count) + ". Extracted : " + std::to_string(extracted);
}

std::string ExtractDoneText(const TExtractPlan& plan) {
    std::string text = "ok";
    if (plan.Skipped() == 0) return text;
    text += "\r" + std::to_string(plan.Skipped()) + (plan.Skipped() == 1 ? " entry was" : " entries were") +
            " not extracted:";
    if (plan.UnsafeNames)
        text += "\r" + std::to_string(plan.UnsafeNames) + " with a name that is no safe path inside the folder";
    if (plan.PathsTaken)
        text += "\r" + std::to_string(plan.PathsTaken) + " landing on the path of an earlier entry";
    return text;
}

TExtractPlan ExtractAll(BookReader& book, const std::string& folder,
                        const std::function<void(const std::string&)>& setStatus, const TExtractHooks& hooks) {
    std::int32_t count = book.Count();
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (std::int32_t i = 0; i < count; ++i) names.push_back(book.Name(i));
    TExtractPlan plan = PlanExtraction(folder, names);
    if (hooks.Planned) hooks.Planned(plan);

    std::vector<const TExtractItem*> work;
    for (const TExtractItem& item : plan.Items)
        if (item.Skip == TSkipReason::None) work.push_back(&item);
    std::unique_ptr<TFolders> folders;
    if (!work.empty()) folders = std::make_unique<TFolders>(folder);

    // Entry k of the work into its temporary file, checked; not yet in place.
    auto write = [&](std::size_t k) {
        TSlot slot;
        const TExtractItem& item = *work[k];
        std::string rel = item.Name;
        std::replace(rel.begin(), rel.end(), '\\', '/');
        const std::size_t slash = rel.rfind('/');
        slot.folder = folders->Open(slash == std::string::npos ? std::string() : rel.substr(0, slash), item.Path);
        slot.file = std::make_unique<plat::TSaveFile>(
            slot.folder->Descriptor(), slash == std::string::npos ? rel : rel.substr(slash + 1), item.Path, false);
        book.ExtractTo(item.Index, slot.file->Stream());
        return slot;
    };
    const std::size_t threads = plat::PoolThreads(hooks.Threads, work.size());
    // Entries ahead of the one renamed next: enough to keep every worker busy
    // past a large entry, few enough to bound the open temporary files.
    plat::TOrderedList<TSlot> pool(work.size(), threads, threads * 4, write);

    for (const TExtractItem& item : plan.Items) {
        if (item.Skip == TSkipReason::None) pool.Take().file->Commit();
        if (setStatus) setStatus(ExtractProgressText(count, item.Index + 1));
    }
    return plan;
}

TExtractPlan ExtractCompleteFile(BookAccess& access, const std::string& bookFileName, const TExtractUi& ui,
                                 const TExtractHooks& hooks) {
    if (bookFileName.empty()) {
        ui.Message(SNoFileToExtract);
        return {};
    }
    std::string folder = ui.AskFolder(SSelectExtractFolder);
    if (folder.empty()) return {};
    TExtractPlan plan;
    {
        std::unique_ptr<BookReader> book = OpenBookFor(access, bookFileName, TBookUse::ExtractAll);
        if (!book) {
            ui.Warning(NotValidBookText(TBookUse::ExtractAll, bookFileName));
            return {};
        }
        if (ui.ProcessMessages) ui.ProcessMessages();
        plan = ExtractAll(*book, folder, ui.SetStatus, hooks);
    }
    if (ui.ProcessMessages) ui.ProcessMessages();
    ui.SetStatus((ui.Status ? ui.Status() : std::string()) + " Complete.");
    ui.Message(ExtractDoneText(plan));
    ui.SetStatus("");
    if (ui.ProcessMessages) ui.ProcessMessages();
    return plan;
}

}  // namespace viewer
