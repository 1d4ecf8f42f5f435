// A short wait for files a writer holds, for tests of a file held past the
// wait: they need not sit out the whole of it. The default again once gone.
#pragma once

#include "container/hhfs.h"

namespace testfiles {

class ShortLockWait {
public:
    explicit ShortLockWait(int ms = 100) { hhfs::HHFS_SetLockWait(ms); }
    ~ShortLockWait() { hhfs::HHFS_SetLockWait(hhfs::HHFS_LockWaitMs); }
    ShortLockWait(const ShortLockWait&) = delete;
    ShortLockWait& operator=(const ShortLockWait&) = delete;
};

}  // namespace testfiles
