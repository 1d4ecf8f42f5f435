// The maker's private work folder: staged entries and GIF copies of a build.
#pragma once

#include <string>

namespace maker {

// <temporary folder>/internal_filesN/ with its "gif" sub-folder, N the
// smallest free number, created atomically with mode 0700. Answers the path
// with a trailing "/". Raises plat::EFCreateError when it cannot be made;
// nothing is left behind then.
std::string CreateWorkFolder();
// Removes the folder and everything in it; a folder that cannot be removed
// is left without a message.
void RemoveWorkFolder(const std::string& folder) noexcept;

}  // namespace maker
