// The folder a running program keeps under the temporary folder, and the
// removal of those that killed programs left behind.
#pragma once

#include <string>

namespace plat {

// <base>/<prefix>N for the smallest free N (as CreateNumberedFolder makes
// it), holding a lock file that this object keeps locked for as long as it
// lives. The lock outlives no process: a folder whose lock is free belongs
// to no live instance.
class TInstanceFolder {
public:
    TInstanceFolder() = default;
    // Raises EFCreateError when the folder or its lock cannot be made;
    // nothing is left behind then.
    TInstanceFolder(const std::string& base, const std::string& prefix);
    // Remove().
    ~TInstanceFolder();
    TInstanceFolder(TInstanceFolder&& other) noexcept;
    TInstanceFolder& operator=(TInstanceFolder&& other) noexcept;
    TInstanceFolder(const TInstanceFolder&) = delete;
    TInstanceFolder& operator=(const TInstanceFolder&) = delete;

    // With a trailing "/"; empty when there is none.
    const std::string& Path() const { return path_; }
    // Removes everything in it except its lock.
    void Empty() const;
    // Removes the folder with everything in it, then lets go of the lock. A
    // folder that cannot be removed is left without a word.
    void Remove() noexcept;

private:
    std::string path_;
    int lock_ = -1;
};

// Removes every folder <base>/<prefix>N (N in decimal digits) that is ours,
// a real folder of the user running us with our lock file in it, and whose
// lock no live instance holds. Anything else of such a name stays. Answers
// how many folders went.
int RemoveStaleInstanceFolders(const std::string& base, const std::string& prefix);

}  // namespace plat
