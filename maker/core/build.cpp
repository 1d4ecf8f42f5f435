#include "build.h"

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
#include <set>
#include <utility>

#include "book/entries.h"
#include "container/hhfs.h"
#include "compresspool.h"
#include "gifconvert.h"
#include "sourcewalk.h"
#include "platform/cores.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/filestream.h"
#include "platform/format.h"
#include "platform/savefile.h"
#include "platform/text.h"

namespace maker {

namespace {

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return "./";
    return path.substr(0, slash + 1);
}

void ListInto(std::vector<std::string>& list, TWalkFolder& folder, const std::string& mask) {
    for (const TSourceEntry& e : folder.Entries())
        if (!e.IsDirectory && plat::MatchesMask(mask, e.Name)) list.push_back(folder.Path() + e.Name);
    for (const TSourceEntry& e : folder.Entries()) {
        if (!e.IsDirectory || e.Name[0] == '.') continue;
        if (std::unique_ptr<TWalkFolder> sub = folder.Enter(e.Name)) ListInto(list, *sub, mask);
    }
}

// The message naming what was left out: its first lines, then how many more.
std::string NamedList(const std::string& heading, const std::vector<std::string>& names) {
    std::string text = heading;
    const std::size_t shown = std::min(names.size(), kMaxNamesInMessage);
    for (std::size_t i = 0; i < shown; ++i) text += "\r" + names[i];
    if (names.size() > shown) text += "\rand " + std::to_string(names.size() - shown) + " more.";
    return text;
}

// How long the final rename waits for a reader of the earlier book (the
// viewer opens it for each page) to let go; the viewer waits as long for us.
constexpr int kBookLockWaitMs = hhfs::HHFS_LockWaitMs;

// Larger files are compressed by the writer's own thread, as they are read,
// so the pool never holds more than a few of these per thread.
constexpr std::int64_t kPoolEntryLimit = std::int64_t{4} << 20;
// The pool holds at most two entries per thread: with this many threads,
// 128 MiB at the very most.
constexpr int kPoolMaxThreads = 16;

void AddStored(hhfs::THHFSCustomWriter& writer, const std::string& file, const char* entry, std::int64_t& count) {
    writer.AddFile(file, entry, {}, 0, hhfs::hhfsFormatStored, hhfs::hhfsLevelFastest, hhfs::hhfsStrategyDefault, {},
                   0, true);
    ++count;
}

void AddCompressed(hhfs::THHFSCustomWriter& writer, const std::string& file, const std::string& rel,
                   std::int64_t& count) {
    writer.AddFile(file, std::string(bookfile::UserDataPrefix) + rel, {}, 0, hhfs::hhfsFormatZLib, hhfs::hhfsLevelBest,
                   hhfs::hhfsStrategyDefault, {}, 0, true);
    ++count;
}

// Files the book must never hold: itself, its temporary file, the work folder.
class Exclusions {
public:
    Exclusions(const std::string& bookPath, const std::string& tempPath, const std::string& workFolder) {
        plat::TFileId id;
        if (plat::FileIdOf(bookPath, id)) files_.insert(id);
        if (plat::FileIdOf(tempPath, id)) files_.insert(id);
        const std::string real = plat::RealPath(workFolder);
        if (!real.empty()) work_ = plat::WithSlash(real);
    }
    bool Excluded(const std::string& path) { return IsBookFile(path) || InWorkFolder(path); }
    // The book or its temporary file under any name; safe on any thread.
    bool IsBookFile(const std::string& path) const {
        plat::TFileId id;
        return plat::FileIdOf(path, id) && files_.count(id);
    }
    bool InWorkFolder(const std::string& path) {
        if (work_.empty()) return false;
        // Files come folder by folder: resolve each folder once.
        std::string dir = FolderOf(path);
        if (dir != lastDir_) {
            lastDir_ = dir;
            const std::string real = plat::RealPath(dir);
            lastInside_ = !real.empty() && plat::WithSlash(real).starts_with(work_);
        }
        return lastInside_;
    }

private:
    std::set<plat::TFileId> files_;
    std::string work_;
    std::string lastDir_;
    bool lastInside_ = false;
};

void WriteBookInto(const BuildJob& job, plat::TSaveFile& book, const std::function<void(int)>& progress,
                   BuildResult& result) {
    const std::string work = plat::WithSlash(job.WorkFolder);
    const std::string source = SourceFolderWithSeparator(job.SourceFolder);
    Exclusions exclusions(job.BookPath, book.TempPath(), work);

    hhfs::THHFSCustomWriter writer(&book.Stream());
    writer.FileName = book.TempPath();
    try {
        auto staged = [&](const char* entry) { return work + bookfile::StagedName(entry); };
        auto addIfExists = [&](const char* entry) {
            if (plat::FileExists(staged(entry))) AddStored(writer, staged(entry), entry, result.EntriesWritten);
        };
        addIfExists(bookfile::MainLinkEntry);
        addIfExists(bookfile::ImageListEntry);
        addIfExists(bookfile::TreeEntry);
        if (job.HomepageChoice >= HomepageFirstLink) addIfExists(bookfile::HomepageEntry);
        if (job.IndexChoice == IndexChoiceSet) {
            addIfExists(bookfile::IndexEntry);
            addIfExists(bookfile::IndexLinksEntry);
        }
        if (!job.Title.empty()) {
            WriteTextListFile(staged(bookfile::TitleEntry), {job.Title});
            AddStored(writer, staged(bookfile::TitleEntry), bookfile::TitleEntry, result.EntriesWritten);
        }
        addIfExists(bookfile::AboutEntry);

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
        const int threads = std::min(job.Threads > 0 ? job.Threads : plat::UsableCores(), kPoolMaxThreads);
        std::optional<TCompressPool> pool;
        if (threads > 1 && n > 1)
            pool.emplace(threads, static_cast<std::size_t>(2 * threads), kPoolEntryLimit, hhfs::hhfsFormatZLib,
                         hhfs::hhfsLevelBest, hhfs::hhfsStrategyDefault,
                         [&exclusions](const std::string& f) { return exclusions.IsBookFile(f); });
        enum Kind : std::uint8_t { Skip, Content, Gif };
        std::vector<Kind> kinds(static_cast<std::size_t>(n));
        std::int64_t ahead = 0;  // files before this one are sorted out (and given to the pool)
        hhfs::THHFSPreparedEntry prepared;

        // The pool tells a content file that is the book itself; the others are told here.
        auto sortOut = [&] {
            const std::string& f = fileAt(ahead);
            Kind k = exclusions.InWorkFolder(f) ? Skip : IsGifPath(f) ? Gif : Content;
            if (k == Content && pool) pool->Give(f, std::string(bookfile::UserDataPrefix) + RelativeLink(f, source));
            else if (k != Skip && exclusions.IsBookFile(f)) k = Skip;
            kinds[static_cast<std::size_t>(ahead++)] = k;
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
                const TCompressPool::Taken taken = pool ? pool->Take(prepared) : TCompressPool::Taken::TooBig;
                if (taken == TCompressPool::Taken::Entry) {
                    writer.AddPrepared(prepared);
                    ++result.EntriesWritten;
                } else if (taken == TCompressPool::Taken::TooBig) {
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
    } catch (...) {
        writer.Abandon();
        throw;
    }
}

}  // namespace

bool IsValidSourceFolder(const std::string& text) { return !text.empty() && plat::DirectoryExists(text); }

void ListFilesRecursive(std::vector<std::string>& list, const std::string& folder, const std::string& mask,
                        const std::vector<std::string>& excludedFolders, std::vector<std::string>* leftOut) {
    if (folder.empty()) return;
    TWalkFolder top(folder, excludedFolders);
    if (!top.Opened()) return;
    ListInto(list, top, mask);
    if (leftOut)
        for (const std::string& rel : top.LeftOut()) leftOut->push_back(RelativeLink(rel, ""));
}

std::string SourceFolderWithSeparator(const std::string& folderText) { return plat::WithSlash(folderText); }

std::string RelativeLink(const std::string& fullPath, const std::string& sourceFolder) {
    std::string folder = plat::WithSlash(sourceFolder);
    std::string rel = fullPath;
    if (!folder.empty()) {
        std::size_t at = fullPath.find(folder);
        if (at != std::string::npos) rel = fullPath.substr(0, at) + fullPath.substr(at + folder.size());
    }
    rel = PathText(rel);
    std::replace(rel.begin(), rel.end(), '/', '\\');
    return rel;
}

void WriteTextListFile(const std::string& path, const std::vector<std::string>& lines) {
    plat::DeleteFile(path);
    plat::SaveFile(path, plat::JoinTextList(lines), false);
}

void StageTextFiles(const std::string& workFolder, const std::vector<std::string>& mainlinkLines,
                    const std::string* homepageLink, const std::vector<std::string>& aboutLines) {
    const std::string work = plat::WithSlash(workFolder);
    const std::string homepage = work + bookfile::StagedName(bookfile::HomepageEntry);
    const std::string about = work + bookfile::StagedName(bookfile::AboutEntry);
    plat::DeleteFile(homepage);
    if (homepageLink) WriteTextListFile(homepage, {*homepageLink});
    plat::DeleteFile(about);
    if (!aboutLines.empty()) WriteTextListFile(about, aboutLines);
    WriteTextListFile(work + bookfile::StagedName(bookfile::MainLinkEntry), mainlinkLines);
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
    result.LeftOut = job.LeftOut;
    try {
        if (job.BookPath.empty()) throw plat::EFCreateError(plat::Format(plat::SFCreateError, {job.BookPath}));
        // Beside the book, or beside its target when the book is a link of
        // ours. The earlier book stays untouched and readable until the rename.
        plat::TSaveFile book(job.BookPath);
        // Half books of builds that were killed go; a live one is another
        // build of this book, and only one of them may replace it.
        if (plat::RemoveStaleTemps(book.FolderFd(), book.Name(), book.TempName()) > 0)
            throw plat::EFCreateError(plat::Format(plat::SFCreateError, {job.BookPath}));
        WriteBookInto(job, book, progress, result);
        book.Commit(kBookLockWaitMs);
        result.Ok = true;
    } catch (...) {
        result.ErrorMessage = plat::CurrentExceptionText(SUnknownException);
    }
    return result;
}

std::vector<std::string> BuildMessages(const BuildResult& result, const std::string& makerFolder) {
    std::vector<std::string> out;
    out.push_back(result.Ok ? std::string(SBuildOK) : result.ErrorMessage);
    if (result.GifConverterMissing) out.push_back(ConverterNote(makerFolder));
    if (result.Ok && !result.LeftOut.empty())
        out.push_back(NamedList("These files and folders could not be read and were left out of the book:",
                                result.LeftOut));
    if (!result.GifsNotConverted.empty())
        out.push_back(NamedList("These GIF files could not be converted to PNG and were left out of the book:",
                                result.GifsNotConverted));
    if (!result.GifsPngExists.empty())
        out.push_back(NamedList(
            "These GIF files were left out of the book, because a PNG file of the same name exists:",
            result.GifsPngExists));
    return out;
}

}  // namespace maker
