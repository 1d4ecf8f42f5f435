// The maker's private work folder: staged entries and GIF copies of a build.
#pragma once

#include "platform/instancefolder.h"

namespace maker {

// <temporary folder>/internal_filesN/ with its "gif" sub-folder, N the
// smallest free number, created atomically with mode 0700 and held by this
// instance while the result lives (its Path has a trailing "/"). The work
// folders that killed makers left are removed first. Raises
// plat::EFCreateError when it cannot be made; nothing is left behind then.
plat::TInstanceFolder CreateWorkFolder();

}  // namespace maker
