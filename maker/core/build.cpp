#include "build.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <set>
#include <utility>

#include "book/link.h"
#include "container/hhfs.h"
#include "gifconvert.h"
#include "sourcewalk.h"
#include "platform/cores.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/filestream.h"
#include "platform/format.h"
#include "platform/orderedpool.h"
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

// Content files are compressed, and GIFs converted, on a pool ahead of the
// writer; what the pool holds is bounded by bytes, this many per thread.
constexpr std::int64_t kPoolBytesPerThread = std::int64_t{4} << 20;
constexpr std::int64_t kPoolMinBytes = std::int64_t{16} << 20;
constexpr int kPoolMaxThreads = 32;
// What a piece of work holds beside its data.
constexpr std::int64_t kSlotBytes = 4096;
// A file listed as small that has grown past this by the time it is read is
// added by the writer itself rather than held whole in memory.
constexpr std::int64_t kPoolEntryLimit = std::int64_t{4} << 20;
// Large files whose pieces are on the pool keep a descriptor open each.
constexpr int kMaxPiecedFiles = 64;

// The book's internal entries are stored as they are, its content files
// compressed at zlib level 9; every failure raises.
const hhfs::THHFSAddOptions kStoredEntry{.Entry = {.CompressionFormat = hhfs::hhfsFormatStored,
                                                   .CompressionLevel = hhfs::hhfsLevelFastest,
                                                   .CompressionStrategy = hhfs::hhfsStrategyDefault},
                                         .RaiseErrors = true};
const hhfs::THHFSAddOptions kCompressedEntry{.Entry = {.CompressionFormat = hhfs::hhfsFormatZLib,
                                                       .CompressionLevel = hhfs::hhfsLevelBest,
                                                       .CompressionStrategy = hhfs::hhfsStrategyDefault},
                                             .RaiseErrors = true};

void AddStored(hhfs::THHFSCustomWriter& writer, const std::string& file, const char* entry, std::int64_t& count) {
    writer.AddFile(file, entry, kStoredEntry);
    ++count;
}

void AddCompressed(hhfs::THHFSCustomWriter& writer, const std::string& file, const std::string& rel,
                   std::int64_t& count) {
    writer.AddFile(file, bookfile::BookLink(rel).EntryName(), kCompressedEntry);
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
    // The book or its temporary file under any name.
    bool IsBookFile(const plat::TFileId& id) const { return files_.count(id) > 0; }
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

// What the pool makes of one file, or of one piece of a large one.
struct TPacked {
    hhfs::THHFSPreparedEntry Entry;  // a whole file, or a GIF's PNG
    hhfs::THHFSPreparedPiece Piece;
    bool Fits = false;  // Entry holds the file; otherwise the writer adds it itself
    GifConversion Gif = GifConversion::NoPng;
    std::string GifFailure;  // NoPng: why
};

// What the build does with one listed file, decided ahead of the writer.
struct TPlan {
    enum Kind : std::uint8_t { Skip, Whole, Pieces, Gif, GifMissing, PngExists, NameHeld };
    Kind kind = Skip;
    std::int64_t size = 0;   // as listed
    std::int64_t parts = 0;  // pieces of work on the pool
    std::shared_ptr<plat::TFileStream> file;  // Pieces: read by them all
};

// Plans the listed files and gives their work to the pool ahead of the
// writer, as far as the pool's bytes allow; the writer takes the results in
// list order, so the book is the one that a single thread writes.
class TPackAhead {
public:
    TPackAhead(const BuildJob& job, const std::string& source, Exclusions& exclusions,
               const TEntryNames& contentNames, const std::vector<const std::string*>& heldBy,
               const std::string& converter, TGifFolder& gifs)
        : job_(job),
          source_(source),
          exclusions_(exclusions),
          contentNames_(contentNames),
          heldBy_(heldBy),
          converter_(converter),
          gifs_(gifs),
          plans_(job.Files.size()),
          pool_(Threads(job), std::max(kPoolMinBytes, Threads(job) * kPoolBytesPerThread)) {}

    // The plan of file i.
    TPlan& PlanOf(std::int64_t i) {
        while (planned_ <= i) Plan(planned_++);
        return At(i);
    }

    // The result of part of file i (its plan's parts, in order).
    TPacked Take(std::int64_t i, std::int64_t part) {
        while (givenFile_ < i || (givenFile_ == i && givenPart_ <= part)) GiveNext(true);
        // Refilled in runs from half empty, so that the workers wake once per run.
        if (pool_.InFlight() <= pool_.MaxWeight() / 2) {
            while (GiveNext(false)) {
            }
        }
        TPacked r = pool_.Take();
        if (At(i).kind == TPlan::Pieces && part == At(i).parts - 1) --piecedOpen_;
        return r;
    }

private:
    // The compressing threads; with one, the writer compresses for itself.
    static int Threads(const BuildJob& job) {
        return std::clamp(job.Threads > 0 ? job.Threads : plat::UsableCores(), 1, kPoolMaxThreads);
    }

    TPlan& At(std::int64_t i) { return plans_[static_cast<std::size_t>(i)]; }
    const std::string& FileAt(std::int64_t i) const { return job_.Files[static_cast<std::size_t>(i)]; }
    std::string EntryName(const std::string& rel) const { return bookfile::BookLink(rel).EntryName(); }

    void Plan(std::int64_t i) {
        const std::string& f = FileAt(i);
        TPlan& p = At(i);
        if (exclusions_.InWorkFolder(f)) return;
        // A file that cannot be looked at is planned whole: opening it
        // raises what an add would, in its place in the list.
        struct stat st {};
        const bool regular = plat::StatPath(f, st) && S_ISREG(st.st_mode);
        if (regular &&
            exclusions_.IsBookFile({static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)}))
            return;
        p.size = regular ? static_cast<std::int64_t>(st.st_size) : 0;
        if (heldBy_[static_cast<std::size_t>(i)]) {
            p.kind = TPlan::NameHeld;
        } else if (IsGifPath(f)) {
            if (contentNames_.Holder(ChangeExtToPng(RelativeLink(f, source_)))) p.kind = TPlan::PngExists;
            else if (converter_.empty()) p.kind = TPlan::GifMissing;
            else p.kind = TPlan::Gif;
            p.parts = p.kind == TPlan::Gif ? 1 : 0;
        } else if (p.size > hhfs::HHFS_PieceSize) {
            p.kind = TPlan::Pieces;
            p.parts = (p.size + hhfs::HHFS_PieceSize - 1) / hhfs::HHFS_PieceSize;
        } else {
            p.kind = TPlan::Whole;
            p.parts = 1;
        }
    }

    // The bytes a part holds while it waits to be taken.
    static std::int64_t Weight(const TPlan& p, std::int64_t part) {
        if (p.kind == TPlan::Gif) return 2 * p.size + kSlotBytes;  // the GIF's PNG, compressed
        if (p.kind != TPlan::Pieces) return p.size + kSlotBytes;
        const std::int64_t at = part * hhfs::HHFS_PieceSize;
        return std::min(hhfs::HHFS_PieceSize, p.size - at) + std::min<std::int64_t>(at, 32768) + kSlotBytes;
    }

    // Gives the next part, when there is room for it (or force); false when
    // there is nothing more to give or no room.
    bool GiveNext(bool force) {
        while (givenFile_ < static_cast<std::int64_t>(plans_.size())) {
            TPlan& p = PlanOf(givenFile_);
            if (givenPart_ >= p.parts) {
                ++givenFile_;
                givenPart_ = 0;
                continue;
            }
            if (!force && (!pool_.Room(Weight(p, givenPart_)) ||
                           (p.kind == TPlan::Pieces && givenPart_ == 0 && piecedOpen_ >= kMaxPiecedFiles)))
                return false;
            Give(p, FileAt(givenFile_), givenPart_++);
            return true;
        }
        return false;
    }

    void Give(TPlan& p, const std::string& f, std::int64_t part) {
        const std::int64_t bytes = Weight(p, part);
        if (p.kind == TPlan::Whole) {
            pool_.Give(bytes, [f, name = EntryName(RelativeLink(f, source_))] {
                TPacked r;
                r.Fits = hhfs::HHFS_PrepareFile(f, name, kCompressedEntry.Entry, kPoolEntryLimit, r.Entry);
                return r;
            });
            return;
        }
        if (p.kind == TPlan::Gif) {
            pool_.Give(bytes, [this, f, name = EntryName(ChangeExtToPng(RelativeLink(f, source_)))] {
                TPacked r;
                GifConvertResult c = gifs_.Convert(f, converter_, job_.ConverterTimeoutMs, [&](const std::string& png) {
                    r.Fits = hhfs::HHFS_PrepareFile(png, name, kCompressedEntry.Entry, -1, r.Entry);
                });
                r.Gif = c.Status;
                r.GifFailure = std::move(c.Failure);
                return r;
            });
            return;
        }
        if (part == 0) {
            try {
                p.file = std::make_shared<plat::TFileStream>(f, plat::FileMode::OpenRead);
            } catch (...) {
                // Raised when the writer comes to it, as an add would raise it there.
                p.parts = 1;
                pool_.Give(kSlotBytes, [error = std::current_exception()]() -> TPacked { std::rethrow_exception(error); });
                return;
            }
            ++piecedOpen_;
        }
        const std::int64_t offset = part * hhfs::HHFS_PieceSize;
        const bool last = part == p.parts - 1;
        pool_.Give(bytes, [file = p.file, offset, length = std::min(hhfs::HHFS_PieceSize, p.size - offset), last] {
            TPacked r;
            hhfs::HHFS_PreparePiece(*file, offset, length, last, hhfs::hhfsLevelBest, hhfs::hhfsStrategyDefault,
                                    r.Piece);
            return r;
        });
        if (last) p.file.reset();  // its parts hold it from here
    }

    const BuildJob& job_;
    const std::string& source_;
    Exclusions& exclusions_;
    const TEntryNames& contentNames_;
    const std::vector<const std::string*>& heldBy_;  // for a file left out: the link holding its name
    const std::string& converter_;
    TGifFolder& gifs_;
    std::vector<TPlan> plans_;
    std::int64_t planned_ = 0;                    // files before this one are planned
    std::int64_t givenFile_ = 0, givenPart_ = 0;  // the next part to give
    int piecedOpen_ = 0;                          // large files open for their pieces
    // Last: destroyed first, so its work never outlives what it refers to.
    plat::TOrderedPool<TPacked> pool_;
};

// The book's own entries, staged in the work folder, before its content.
void AddInternalEntries(const BuildJob& job, const std::string& work, hhfs::THHFSCustomWriter& writer,
                        BuildResult& result) {
    auto staged = [&](const char* entry) { return work + bookfile::StagedName(entry); };
    auto addIfExists = [&](const char* entry) {
        if (plat::FileExists(staged(entry))) AddStored(writer, staged(entry), entry, result.EntriesWritten);
    };
    addIfExists(bookfile::MainLinkEntry);
    addIfExists(bookfile::ImageListEntry);
    addIfExists(bookfile::TreeEntry);
    if (job.Settings.Homepage.Link()) addIfExists(bookfile::HomepageEntry);
    if (job.Settings.IndexOn) {
        addIfExists(bookfile::IndexEntry);
        addIfExists(bookfile::IndexLinksEntry);
    }
    if (!job.Settings.Title.isEmpty()) {
        WriteTextListFile(staged(bookfile::TitleEntry), {job.Settings.Title.toStdString()});
        AddStored(writer, staged(bookfile::TitleEntry), bookfile::TitleEntry, result.EntriesWritten);
    }
    addIfExists(bookfile::AboutEntry);
}

// Writes the listed files' entries in list order, taking what the pool
// made for each; one function per kind of plan.
class TContentWriter {
public:
    TContentWriter(hhfs::THHFSCustomWriter& writer, TPackAhead& ahead, const std::vector<const std::string*>& heldBy,
                   const TEntryNames& taken, BuildResult& result)
        : writer_(writer), ahead_(ahead), heldBy_(heldBy), taken_(taken), result_(result) {}

    void Add(std::int64_t i, const std::string& file, const std::string& source) {
        const TPlan& p = ahead_.PlanOf(i);
        if (p.kind == TPlan::Skip) return;
        const std::string rel = RelativeLink(file, source);
        switch (p.kind) {
            case TPlan::NameHeld: return NameHeld(i, rel);
            case TPlan::Whole: return Whole(i, file, rel);
            case TPlan::Pieces: return Pieces(i, rel, p);
            default: return Gif(i, rel, p.kind);
        }
    }

private:
    void NameHeld(std::int64_t i, const std::string& rel) {
        result_.NamesHeld.push_back({rel, *heldBy_[static_cast<std::size_t>(i)]});
    }

    void Whole(std::int64_t i, const std::string& file, const std::string& rel) {
        TPacked r = ahead_.Take(i, 0);
        if (r.Fits) {
            writer_.AddPrepared(r.Entry);
            ++result_.EntriesWritten;
        } else {
            AddCompressed(writer_, file, rel, result_.EntriesWritten);
        }
    }

    void Pieces(std::int64_t i, const std::string& rel, const TPlan& p) {
        bool open = false;
        for (std::int64_t part = 0; part < p.parts; ++part) {
            TPacked r = ahead_.Take(i, part);
            if (part == 0) {
                writer_.BeginPieces(bookfile::BookLink(rel).EntryName(), hhfs::hhfsLevelBest,
                                    hhfs::hhfsStrategyDefault);
                open = true;
            }
            // A file that ended early ended its entry: the pieces after it are empty.
            if (open) writer_.AddPiece(r.Piece);
            open = open && !r.Piece.Last;
        }
        ++result_.EntriesWritten;
    }

    // Gif, GifMissing and PngExists.
    void Gif(std::int64_t i, const std::string& rel, TPlan::Kind kind) {
        const std::string pngRel = ChangeExtToPng(rel);
        if (taken_.Holder(pngRel)) {
            // A content file has this name (nothing was converted), or an
            // earlier GIF gave this PNG (converted for nothing).
            if (kind == TPlan::Gif) {
                try {
                    ahead_.Take(i, 0);
                } catch (...) {
                    // That conversion would not have run at all.
                }
            }
            result_.GifsPngExists.push_back(rel);
            return;
        }
        if (kind == TPlan::GifMissing) {
            result_.GifConverterMissing = true;
            return;
        }
        TPacked r = ahead_.Take(i, 0);
        if (r.Gif == GifConversion::NoPng) {
            result_.GifsNotConverted.push_back({rel, std::move(r.GifFailure)});
        } else {
            writer_.AddPrepared(r.Entry);
            ++result_.EntriesWritten;
            taken_.Take(pngRel);
        }
    }

    hhfs::THHFSCustomWriter& writer_;
    TPackAhead& ahead_;
    const std::vector<const std::string*>& heldBy_;
    TEntryNames taken_;  // the content files' names, and the PNGs' as they are added
    BuildResult& result_;
};

void WriteBookInto(const BuildJob& job, plat::TSaveFile& book, const std::function<void(int)>& progress,
                   BuildResult& result) {
    const std::string work = plat::WithSlash(job.WorkFolder);
    const std::string source = SourceFolderWithSeparator(job.SourceFolder);
    Exclusions exclusions(job.BookPath, book.TempPath(), work);

    hhfs::THHFSCustomWriter writer(&book.Stream());
    writer.SetFileName(book.TempPath());
    try {
        AddInternalEntries(job, work, writer, result);

        // Entry names the content files take: the first file of a name has
        // it, and a GIF never gives a second entry of a name that is packed.
        TEntryNames contentNames;
        std::vector<const std::string*> heldBy(job.Files.size());
        for (std::size_t i = 0; i < job.Files.size(); ++i) {
            if (IsGifPath(job.Files[i])) continue;
            const std::string rel = RelativeLink(job.Files[i], source);
            if (!contentNames.Take(rel)) heldBy[i] = contentNames.Holder(rel);
        }

        const std::string converter = FindConverter(job.SearchPath, job.MakerFolder);
        TGifFolder gifs(work + "gif/");
        TPackAhead ahead(job, source, exclusions, contentNames, heldBy, converter, gifs);
        TContentWriter content(writer, ahead, heldBy, contentNames, result);
        const std::int64_t n = static_cast<std::int64_t>(job.Files.size());
        for (std::int64_t i = 0; i < n; ++i) {
            if (progress) progress(ProgressPercent(i, n));
            content.Add(i, job.Files[static_cast<std::size_t>(i)], source);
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
    return bookfile::BookLink::Backslashed(PathText(rel)).Text();
}

void WriteTextListFile(const std::string& path, const std::vector<std::string>& lines) {
    plat::DeleteFile(path);
    plat::SaveFile(path, plat::JoinTextList(lines), false);
}

void StageTreeFiles(const std::string& workFolder, const plat::TTreeViewBounds& bounds,
                    const std::vector<plat::TTreeNodeData>& nodes, const std::vector<plat::TImage16>& images) {
    const std::string work = plat::WithSlash(workFolder);
    const std::string tree = work + bookfile::StagedName(bookfile::TreeEntry),
                      imageList = work + bookfile::StagedName(bookfile::ImageListEntry);
    plat::DeleteFile(tree);
    {
        plat::TSaveFile out(tree, false);
        plat::WriteTreeViewResource(out.Stream(), bounds, nodes);
        out.Commit();
    }
    plat::DeleteFile(imageList);
    plat::TSaveFile out(imageList, false);
    plat::WriteImageListResource(out.Stream(), images);
    out.Commit();
}

void StageTextFiles(const std::string& workFolder, const std::vector<std::string>& mainlinkLines,
                    const TBookSettings& settings) {
    const std::string work = plat::WithSlash(workFolder);
    const std::string homepage = work + bookfile::StagedName(bookfile::HomepageEntry);
    const std::string about = work + bookfile::StagedName(bookfile::AboutEntry);
    plat::DeleteFile(homepage);
    if (const QString* link = settings.Homepage.Link()) WriteTextListFile(homepage, {link->toStdString()});
    plat::DeleteFile(about);
    if (!settings.AboutText.isEmpty()) {
        std::vector<std::string> lines;
        lines.reserve(static_cast<std::size_t>(settings.AboutText.size()));
        for (const QString& line : settings.AboutText) lines.push_back(line.toStdString());
        WriteTextListFile(about, lines);
    }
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
        // Half books of builds that were killed go as it is made; a live one
        // is another build of this book, and only one of them may replace it.
        plat::TSaveFile book(job.BookPath);
        if (book.OthersLive() > 0)
            throw plat::EFCreateError(plat::Format(SAnotherBuildRunning, {job.BookPath}));
        WriteBookInto(job, book, progress, result);
        // The rename waits for a reader of the earlier book (the viewer opens
        // it for each page) to let go; the viewer waits as long for us.
        book.Commit(hhfs::HHFS_LockWait());
        result.Ok = true;
    } catch (...) {
        result.ErrorMessage = plat::CurrentExceptionText(SUnknownException);
        // Only a book the build would have replaced (not one behind someone else's link).
        std::string target;
        if (plat::FollowOwnLinks(job.BookPath, target) && plat::FileExists(target))
            result.ErrorMessage += SEarlierBookKept;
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
    if (result.Ok && !result.NamesHeld.empty()) {
        std::vector<std::string> lines;
        for (const TNameHeld& held : result.NamesHeld) lines.push_back(held.Link + " (the book holds " + held.By + ")");
        out.push_back(NamedList(
            "These files were left out of the book, because it holds a file of the same name, apart from letter case:",
            lines));
    }
    if (!result.GifsNotConverted.empty()) {
        std::vector<std::string> lines;
        for (const TGifNotConverted& gif : result.GifsNotConverted)
            lines.push_back(gif.Why.empty() ? gif.Link : gif.Link + " (" + gif.Why + ")");
        out.push_back(NamedList("These GIF files could not be converted to PNG and were left out of the book:", lines));
    }
    if (!result.GifsPngExists.empty())
        out.push_back(NamedList(
            "These GIF files were left out of the book, because a PNG file of the same name exists:",
            result.GifsPngExists));
    return out;
}

}  // namespace maker
