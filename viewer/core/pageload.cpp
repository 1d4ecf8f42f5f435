#include "pageload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/exceptions.h"
#include "platform/format.h"

namespace viewer {

FoundLink FindPageLink(BookReader& reader, const LinkCandidates& candidates) {
    if (!candidates.asGiven.empty() && reader.EntryExists(ContentEntry(candidates.asGiven)))
        return {candidates.asGiven, true};
    if (candidates.decoded != candidates.asGiven && !candidates.decoded.empty() &&
        reader.EntryExists(ContentEntry(candidates.decoded)))
        return {candidates.decoded, true};
    return {candidates.decoded, false};
}

FoundLink FindImageEntry(BookReader& reader, const LinkCandidates& candidates) {
    std::string first = ImageEntry(candidates.asGiven);
    if (!candidates.asGiven.empty() && reader.EntryExists(first)) return {first, true};
    std::string second = ImageEntry(candidates.decoded);
    if (second != first && !candidates.decoded.empty() && reader.EntryExists(second)) return {second, true};
    return {second, false};
}

void WriteFileAtomically(const std::string& path, const std::string& bytes) {
    std::string tmpl = path + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) throw plat::EFCreateError(plat::Format(plat::SFCreateError, {path}));
    std::string tmp(name.data());
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    // mkostemp makes the file 0600; a saved file gets the usual mode.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        ::unlink(tmp.c_str());
        throw plat::EWriteError(plat::SWriteError);
    }
}

}  // namespace viewer
