#include "viewer/core/extract.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "platform/files.h"

namespace viewer {

namespace {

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
        std::replace(item.Name.begin(), item.Name.end(), '/', '\\');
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

TExtractPlan ExtractAll(TBookEntries& book, const std::string& folder,
                        const std::function<void(const std::string&)>& setStatus) {
    std::int32_t count = book.Count();
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (std::int32_t i = 0; i < count; ++i) names.push_back(book.Name(i));
    TExtractPlan plan = PlanExtraction(folder, names);
    for (const TExtractItem& item : plan.Items) {
        if (item.Skip == TSkipReason::None) book.Extract(item.Index, item.Path);
        if (setStatus) setStatus(ExtractProgressText(count, item.Index + 1));
    }
    return plan;
}

TExtractPlan ExtractCompleteFile(TBookAccess& access, const std::string& bookFileName, const TExtractUi& ui) {
    if (bookFileName.empty()) {
        ui.Message(SNoFileToExtract);
        return {};
    }
    std::string folder = ui.AskFolder(SSelectExtractFolder);
    if (folder.empty()) return {};
    if (!access.CheckFile(bookFileName)) {
        ui.Warning(bookFileName + SNotValidHHFS);
        return {};
    }
    TExtractPlan plan;
    {
        std::unique_ptr<TBookEntries> book = access.Open(bookFileName);
        if (ui.ProcessMessages) ui.ProcessMessages();
        plan = ExtractAll(*book, folder, ui.SetStatus);
    }
    if (ui.ProcessMessages) ui.ProcessMessages();
    ui.SetStatus((ui.Status ? ui.Status() : std::string()) + " Complete.");
    ui.Message(ExtractDoneText(plan));
    ui.SetStatus("");
    if (ui.ProcessMessages) ui.ProcessMessages();
    return plan;
}

}  // namespace viewer
