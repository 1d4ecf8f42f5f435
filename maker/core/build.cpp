#include "build.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <set>
#include <utility>

#include "container/hhfs.h"
#include "compresspool.h"
#include "gifconvert.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/filestream.h"
#include "platform/format.h"
#include "platform/text.h"

namespace maker {

namespace {

using FileId = std::pair<dev_t, ino_t>;

bool StatId(const std::string& path, FileId& id) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return "./";
    return path.substr(0, slash + 1);
}

std::string NamePart(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct Entry {
    std::string name;
    bool dir;
};

// Regular files and folders of one folder, hidden ones included, sorted as
// plat::ListFolder sorts (case folded, then exact) so builds are repeatable.
std::vector<Entry> ListAll(const std::string& folder) {
    std::vector<Entry> out;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return out;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (::stat((folder + name).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) out.push_back({name, true});
        else if (S_ISREG(st.st_mode)) out.push_back({name, false});
    }
    ::closedir(d);
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        std::string la = plat::AsciiLowerCase(a.name), lb = plat::AsciiLowerCase(b.name);
        if (la != lb) return la < lb;
        return a.name < b.name;
    });
    return out;
}

void ListInto(std::vector<std::string>& list, const std::string& folder, const std::string& mask,
              std::set<FileId>& seen) {
    std::vector<Entry> entries = ListAll(folder);
    for (const Entry& e : entries)
        if (!e.dir && ::fnmatch(mask.c_str(), e.name.c_str(), 0) == 0) list.push_back(folder + e.name);
    for (const Entry& e : entries) {
        if (!e.dir || e.name[0] == '.') continue;
        std::string sub = folder + e.name + "/";
        FileId id;
        if (!StatId(sub, id) || !seen.insert(id).second) continue;  // excluded, or a link loop
        ListInto(list, sub, mask, seen);
    }
}

// The temporary file beside the book: created here (exclusive, so never
// someone else's file), with the usual permissions under the umask.
std::string CreateTempBeside(const std::string& bookPath) {
    std::string base = FolderOf(bookPath) + "." + NamePart(bookPath) + ".";
    std::random_device rd;
    std::mt19937 gen(rd());
    const char* alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = base;
        for (int i = 0; i < 8; ++i) name += alphabet[gen() % 36];
        name += ".tmp";
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST) break;
    }
    throw plat::EFCreateError(plat::Format(plat::SFCreateError, {bookPath}));
}

void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// An existing book that a reader has open is not replaced, as creating it
// would have been refused. The lock is held until the rename is done.
class BookLock {
public:
    explicit BookLock(const std::string& bookPath) {
        fd_ = ::open(bookPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0) return;  // no earlier book
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd_);
            fd_ = -1;
            throw plat::EFCreateError(plat::Format(plat::SFCreateError, {bookPath}));
        }
    }
    ~BookLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    BookLock(const BookLock&) = delete;
    BookLock& operator=(const BookLock&) = delete;

private:
    int fd_ = -1;
};

// Larger files are compressed by the writer's own thread, as they are read,
// so the pool never holds more than a few of these per thread.
constexpr std::int64_t kPoolEntryLimit = std::int64_t{4} << 20;

void AddStored(hhfs::THHFSFileWriter& writer, const std::string& file, const std::string& staged,
               std::int64_t& count) {
    writer.AddFile(file, std::string(InternalPrefix) + staged, {}, 0, 0, 0, 0, {}, 0, true);
    ++count;
}

void AddCompressed(hhfs::THHFSFileWriter& writer, const std::string& file, const std::string& rel,
                   std::int64_t& count) {
    writer.AddFile(file, std::string(UserDataPrefix) + rel, {}, 0, 1, 2, 0, {}, 0, true);
    ++count;
}

// Files the book must never hold: itself, its temporary file, the work folder.
class Exclusions {
public:
    Exclusions(const std::string& bookPath, const std::string& tempPath, const std::string& workFolder) {
        FileId id;
        if (StatId(bookPath, id)) files_.insert(id);
        if (StatId(tempPath, id)) files_.insert(id);
        char* real = ::realpath(workFolder.c_str(), nullptr);
        if (real) {
            work_ = WithSlash(real);
            std::free(real);
        }
    }
    bool Excluded(const std::string& path) {
        FileId id;
        if (StatId(path, id) && files_.count(id)) return true;
        if (work_.empty()) return false;
        // Files come folder by folder: resolve each folder once.
        std::string dir = FolderOf(path);
        if (dir != lastDir_) {
            lastDir_ = dir;
            char* real = ::realpath(dir.c_str(), nullptr);
            lastInside_ = real && WithSlash(real).starts_with(work_);
            std::free(real);
        }
        return lastInside_;
    }

private:
    std::set<FileId> files_;
    std::string work_;
    std::string lastDir_;
    bool lastInside_ = false;
};

void WriteBookInto(const BuildJob& job, const std::string& tempPath, const std::function<void(int)>& progress,
                   BuildResult& result) {
    const std::string work = WithSlash(job.WorkFolder);
    const std::string source = SourceFolderWithSeparator(job.SourceFolder);
    Exclusions exclusions(job.BookPath, tempPath, work);

    hhfs::THHFSFileWriter writer(tempPath);
    try {
        auto staged = [&](const char* name) { return work + name; };
        auto addIfExists = [&](const char* name) {
            if (plat::FileExists(staged(name))) AddStored(writer, staged(name), name, result.EntriesWritten);
        };
        addIfExists(StagedMainlink);
        addIfExists(StagedImagelist);
        addIfExists(StagedTree);
        if (job.HomepageChoice >= HomepageFirstLink) addIfExists(StagedHomepage);
        if (job.IndexChoice == IndexChoiceSet) {
            addIfExists(StagedIndex);
            addIfExists(StagedIndexLinks);
        }
        if (!job.Title.empty()) {
            WriteTextListFile(staged(StagedTitle), {job.Title});
            AddStored(writer, staged(StagedTitle), StagedTitle, result.EntriesWritten);
        }
        addIfExists(StagedAbout);

        // Entry names the content files take, so that a GIF never gives a
        // second entry of a name that is packed already.
        std::set<std::string> taken;
        for (const std::string& f : job.Files)
            if (!IsGifPath(f)) taken.insert(RelativeLink(f, source));

        const std::string converter = FindConverter(job.SearchPath, job.MakerFolder);
        const std::string gifFolder = work + "gif/";
        const std::int64_t n = static_cast<std::int64_t>(job.Files.size());
        auto fileAt = [&](std::int64_t i) -> const std::string& { return job.Files[static_cast<std::size_t>(i)]; };

        // Content files are compressed on a pool ahead of the writer, which
        // still adds every entry in list order; GIFs are converted in order here.
        const int threads = job.Threads > 0 ? job.Threads : UsableCores();
        std::optional<TCompressPool> pool;
        if (threads > 1 && n > 1)
            pool.emplace(threads, static_cast<std::size_t>(2 * threads), kPoolEntryLimit, 1, 2, 0);
        enum Kind : std::uint8_t { Skip, Content, Gif };
        std::vector<Kind> kinds(static_cast<std::size_t>(n));
        std::int64_t ahead = 0;  // files before this one are sorted out (and given to the pool)
        hhfs::THHFSPreparedEntry prepared;

        auto sortOut = [&] {
            const std::string& f = fileAt(ahead);
            Kind k = exclusions.Excluded(f) ? Skip : IsGifPath(f) ? Gif : Content;
            kinds[static_cast<std::size_t>(ahead++)] = k;
            if (k == Content && pool) pool->Give(f, std::string(UserDataPrefix) + RelativeLink(f, source));
        };
        for (std::int64_t i = 0; i < n; ++i) {
            if (ahead <= i) sortOut();
            // Refilled in runs from half empty, so the workers wake once per run.
            if (pool && pool->Outstanding() <= pool->Window() / 2) {
                while (ahead < n && pool->Outstanding() < pool->Window()) sortOut();
                pool->Start();
            }
            const std::string& file = fileAt(i);
            if (progress) progress(ProgressPercent(i, n));
            const Kind kind = kinds[static_cast<std::size_t>(i)];
            if (kind == Skip) continue;
            std::string rel = RelativeLink(file, source);
            if (kind == Content) {
                if (pool && pool->Take(prepared)) {
                    writer.AddPrepared(prepared);
                    ++result.EntriesWritten;
                } else {
                    AddCompressed(writer, file, rel, result.EntriesWritten);
                }
                continue;
            }
            std::string pngRel = ChangeExtToPng(rel);
            if (taken.count(pngRel)) {
                result.GifsPngExists.push_back(rel);
                continue;
            }
            GifConvertResult conv = ConvertGifToPng(file, gifFolder, converter, job.ConverterTimeoutMs);
            if (conv.Status == GifConversion::ConverterMissing) {
                result.GifConverterMissing = true;
            } else if (conv.Status == GifConversion::NoPng) {
                result.GifsNotConverted.push_back(rel);
            } else {
                AddCompressed(writer, conv.PngPath, pngRel, result.EntriesWritten);
                taken.insert(pngRel);
                plat::EmptyFolder(gifFolder);  // the add has read the PNG in full
            }
        }
        writer.Close();
        writer.Flush();
    } catch (...) {
        writer.Abandon();
        throw;
    }
}

}  // namespace

bool IsValidSourceFolder(const std::string& text) { return !text.empty() && plat::DirectoryExists(text); }

void ListFilesRecursive(std::vector<std::string>& list, const std::string& folder, const std::string& mask,
                        const std::vector<std::string>& excludedFolders) {
    if (!plat::DirectoryExists(folder)) return;
    std::set<FileId> seen;
    for (const std::string& ex : excludedFolders) {
        FileId id;
        if (StatId(ex, id)) seen.insert(id);
    }
    std::string start = WithSlash(folder);
    FileId id;
    if (!StatId(start, id) || !seen.insert(id).second) return;
    ListInto(list, start, mask, seen);
}

std::string SourceFolderWithSeparator(const std::string& folderText) { return WithSlash(folderText); }

std::string RelativeLink(const std::string& fullPath, const std::string& sourceFolder) {
    std::string folder = WithSlash(sourceFolder);
    std::string rel = fullPath;
    if (!folder.empty()) {
        std::size_t at = fullPath.find(folder);
        if (at != std::string::npos) rel = fullPath.substr(0, at) + fullPath.substr(at + folder.size());
    }
    std::replace(rel.begin(), rel.end(), '/', '\\');
    return rel;
}

void WriteTextListFile(const std::string& path, const std::vector<std::string>& lines) {
    ::unlink(path.c_str());
    std::string text = plat::JoinTextList(lines);
    plat::TFileStream out(path, plat::FileMode::Create);
    out.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

void StageTextFiles(const std::string& workFolder, const std::vector<std::string>& mainlinkLines,
                    const std::string* homepageLink, const std::vector<std::string>& aboutLines) {
    const std::string work = WithSlash(workFolder);
    ::unlink((work + StagedHomepage).c_str());
    if (homepageLink) WriteTextListFile(work + StagedHomepage, {*homepageLink});
    ::unlink((work + StagedAbout).c_str());
    if (!aboutLines.empty()) WriteTextListFile(work + StagedAbout, aboutLines);
    WriteTextListFile(work + StagedMainlink, mainlinkLines);
}

int ProgressPercent(std::int64_t i, std::int64_t n) {
    if (n <= 1) return 100;
    // nearbyint rounds half to even in the default rounding mode.
    return static_cast<int>(std::nearbyint(static_cast<double>(i) / static_cast<double>(n - 1) * 100.0));
}

void TakeConverterPlaces(BuildJob& job) {
    const char* path = std::getenv("PATH");
    job.SearchPath = path ? path : "";
    if (QCoreApplication::instance()) job.MakerFolder = QCoreApplication::applicationDirPath().toStdString();
}

BuildResult WriteBook(const BuildJob& job, const std::function<void(int)>& progress) {
    BuildResult result;
    std::string tempPath;
    try {
        if (job.BookPath.empty()) throw plat::EFCreateError(plat::Format(plat::SFCreateError, {job.BookPath}));
        BookLock lock(job.BookPath);
        tempPath = CreateTempBeside(job.BookPath);
        WriteBookInto(job, tempPath, progress, result);
        if (::rename(tempPath.c_str(), job.BookPath.c_str()) != 0)
            throw plat::EFCreateError(plat::Format(plat::SFCreateError, {job.BookPath}));
        tempPath.clear();
        SyncFolder(FolderOf(job.BookPath));
        result.Ok = true;
    } catch (const std::bad_alloc&) {
        result.ErrorMessage = "Out of memory";
    } catch (const std::exception& e) {
        result.ErrorMessage = e.what();
    } catch (...) {
        result.ErrorMessage = "Unknown error";
    }
    if (!tempPath.empty()) ::unlink(tempPath.c_str());
    return result;
}

std::vector<std::string> BuildMessages(const BuildResult& result, const std::string& makerFolder) {
    std::vector<std::string> out;
    out.push_back(result.Ok ? std::string(SBuildOK) : result.ErrorMessage);
    if (result.GifConverterMissing) out.push_back(ConverterNote(makerFolder));
    if (!result.GifsNotConverted.empty()) {
        std::string text = "These GIF files could not be converted to PNG and were left out of the book:";
        for (const std::string& g : result.GifsNotConverted) text += "\r" + g;
        out.push_back(text);
    }
    if (!result.GifsPngExists.empty()) {
        std::string text = "These GIF files were left out of the book, because a PNG file of the same name exists:";
        for (const std::string& g : result.GifsPngExists) text += "\r" + g;
        out.push_back(text);
    }
    return out;
}

}  // namespace maker
