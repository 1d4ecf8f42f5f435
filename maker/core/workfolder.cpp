/*
 * Clears stale work folders in the system temporary folder, creates a new one held by this
 * instance, then adds its "gif" sub-folder, raising EFCreateError when that sub-folder cannot be
 * made.
 */
#include "maker/core/workfolder.h"

#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/format.h"

namespace maker {

namespace {
constexpr const char* kWorkFolderPrefix = "internal_files";
}

plat::TInstanceFolder CreateWorkFolder() {
    const std::string base = plat::SystemTempFolder();
    plat::RemoveStaleInstanceFolders(base, kWorkFolderPrefix);
    plat::TInstanceFolder folder(base, kWorkFolderPrefix);
    const std::string gif = folder.Path() + "gif";
    if (!plat::CreateFolder(gif)) throw plat::EFCreateError(plat::Format(plat::SFCreateError, {gif}));
    return folder;
}

}  // namespace maker
