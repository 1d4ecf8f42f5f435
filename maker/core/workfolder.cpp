#include "maker/core/workfolder.h"

#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/format.h"

namespace maker {

std::string CreateWorkFolder() {
    std::string folder = plat::CreateNumberedFolder(plat::SystemTempFolder(), "internal_files");
    std::string gif = folder + "gif";
    if (!plat::CreateFolder(gif)) {
        RemoveWorkFolder(folder);
        throw plat::EFCreateError(plat::Format(plat::SFCreateError, {gif}));
    }
    return folder;
}

void RemoveWorkFolder(const std::string& folder) noexcept {
    if (folder.empty()) return;
    try {
        plat::RemoveTree(folder);
    } catch (...) {
    }
}

}  // namespace maker
