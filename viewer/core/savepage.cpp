/*
 * Carries out the save commands against a book. Each command resolves a reference to candidate
 * entry names, and SaveFirstOf finds the first one the book holds, asks where to write it and
 * extracts it. SavePage first saves the page itself this way; then, for an HTML page, it parses
 * the page for image sources and writes each image it finds beside the saved file. All images are
 * planned before any is written, so existing files and name clashes are known up front and settled
 * with at most one question.
 */
#include "viewer/core/savepage.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QVariant>

#include "platform/files.h"
#include "platform/filestream.h"
#include "platform/text.h"
#include "viewer/core/messages.h"
#include "viewer/core/pageload_markup.h"
#include "viewer/core/savename.h"

namespace viewer {

namespace fs = std::filesystem;

namespace {

// Parses only: a saved page must never make the parser read images from disk.
class TSilentDocument : public QTextDocument {
protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

std::string SameFileKey(const std::string& path) {
    std::error_code ec;
    // Paths are compared after weakly_canonical, so "d/./a.png" and "d/a.png" share a key; if that
    // fails, the path is used as given.
    fs::path p = fs::weakly_canonical(fs::path(path), ec);
    return ec ? path : p.string();
}

bool IsHtmlName(const std::string& name) {
    // Any extension that holds "HTM" after upper-casing, such as ".htm" or ".html", is parsed for
    // images.
    return plat::AsciiUpperCase(savename::ExtensionPart(name)).find("HTM") != std::string::npos;
}

}  // namespace

namespace {

// The first of names the book holds is saved; shortName is reported when none is.
std::string SaveFirstOf(BookAccess& access, const std::string& bookFileName, const std::vector<std::string>& names,
                        const std::string& shortName, const TSaveUi& ui) {
    std::unique_ptr<BookReader> book = OpenBookFor(access, bookFileName, TBookUse::SaveFile);
    if (!book) {
        ui.SetStatus(NotValidBookText(TBookUse::SaveFile, bookFileName));
        return {};
    }
    std::int32_t index = -1;
    std::string name;
    for (const std::string& candidate : names) {
        index = book->Find(candidate);
        if (index >= 0) {
            name = candidate;
            break;
        }
    }
    if (index < 0) {
        // The book is closed before the message is shown.
        book.reset();
        ui.Message(SCanNotFindFile + shortName);
        return {};
    }
    std::string dest = ui.AskSaveFileName(savename::FileNamePart(name));
    // An empty answer stops the save without extracting anything; an empty result is also what
    // every failure returns.
    if (dest.empty()) return {};
    book->Extract(index, dest);
    return dest;
}

}  // namespace

std::string SaveThisFile(BookAccess& access, const std::string& bookFileName, const std::string& entryName,
                         const TSaveUi& ui) {
    return SaveFirstOf(access, bookFileName, savename::LookupNames(entryName), savename::FileNamePart(entryName), ui);
}

std::vector<std::string> ImageSourcesOfHtml(const QByteArray& html) {
    TSilentDocument doc;
    doc.setHtml(PreparePageHtml(QString::fromStdString(plat::ToUtf8(std::string_view(html.constData(), html.size())))).html);
    std::vector<std::string> sources;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat()) continue;
            // One fragment holds one object character per image of equal format.
            std::string src = fragment.charFormat().toImageFormat().name().toStdString();
            // A source appears once per image, in page order, so repeats are expected; the plan in
            // SavePage sorts them out.
            for (int n = 0; n < fragment.length(); ++n) sources.push_back(src);
        }
    return sources;
}

namespace {

bool SomethingAt(const std::string& path) {
    std::error_code ec;
    // Because of symlink_status, a link that points nowhere counts as occupying the name; a status
    // error counts as nothing there.
    return fs::exists(fs::symlink_status(fs::path(path), ec));
}

std::string JoinNames(const std::vector<std::string>& names, const char* separator) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : separator) + n;
    return out;
}

// One image of the page: the entry to write and where.
struct TImageSave {
    std::int32_t index;
    std::string dest;
    std::string key;  // SameFileKey of dest
};

}  // namespace

void SavePage(BookAccess& access, const std::string& bookFileName, const std::string& historyEntry,
              const std::string& currentFile, const TSaveUi& ui) {
    if (historyEntry.empty()) return;
    const std::string pageEntry = savename::SavePageEntryName(historyEntry);
    std::vector<std::string> sources;
    const std::string saved = SaveThisFile(access, bookFileName, pageEntry, ui);
    // If the page itself was not saved, or its file is gone, no images are written.
    if (saved.empty() || !plat::FileExists(saved)) return;
    if (IsHtmlName(pageEntry)) {
        QFile page(QString::fromStdString(saved));
        // Only an HTML page that opens is scanned; any other page is saved alone and ends with the
        // plain saved message.
        if (page.open(QIODevice::ReadOnly)) sources = ImageSourcesOfHtml(page.readAll());
    }

    // Images go in the saved page's folder, under their file-name part only.
    const std::string folder = fs::path(saved).parent_path().string();
    const std::string savedKey = SameFileKey(saved);
    bool gifSeen = false;
    std::unique_ptr<BookReader> book = access.Open(bookFileName, 0);

    // Every image is placed first, so that one question lists every clash;
    // what stood in the folder is seen before anything of them is written.
    std::vector<TImageSave> plan;
    std::vector<std::string> clashes;   // names to ask about, in page order
    std::vector<std::string> overPage;  // names the saved page holds
    std::map<std::string, std::int32_t> firstClaim;  // dest key: the entry planned first
    std::set<std::string> existed;
    auto note = [](std::vector<std::string>& list, const std::string& name) {
        if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
    };
    for (const std::string& src : sources) {
        const savename::EntryNames names = savename::ImageEntryNames(src, currentFile);
        gifSeen = gifSeen || names.gif;
        std::int32_t index = -1;
        std::string entry;
        for (const std::string& candidate : names.names)
            if ((index = book->Find(candidate)) >= 0) {
                entry = candidate;
                break;
            }
        // An image the book lacks under every candidate is skipped without mention.
        if (index < 0) continue;
        const std::string name = savename::FileNamePart(entry);
        std::string dest;
        // The file-name part alone goes through the one path helper: an
        // empty name, "." or ".." is no file beside the page.
        if (!plat::EntryNameToPath(folder, name, dest)) continue;
        const std::string key = SameFileKey(dest);
        // An image whose destination is the saved page is never written over it and is reported as
        // kept.
        if (key == savedKey) {
            note(overPage, name);
            continue;
        }
        auto claim = firstClaim.find(key);
        // The first entry to claim a destination clashes only if something already stood there;
        // any different entry that later aims at the same file clashes with it.
        if (claim == firstClaim.end()) {
            firstClaim.emplace(key, index);
            if (SomethingAt(dest)) {
                existed.insert(key);
                note(clashes, name);
            }
        } else if (claim->second == index) {
            continue;  // the same image again: the same bytes to the same file
        } else {
            note(clashes, name);
        }
        // Every claim that reaches this point is planned, even a clashing one; the write loop
        // makes the decision.
        plan.push_back({index, dest, key});
    }

    bool replace = false;
    // Without an Ask callback, no question is put and every clash keeps what is there.
    if (!clashes.empty() && ui.Ask) {
        std::string question = SSaveClashQuestion;
        for (const std::string& n : clashes) question += "\r" + n;
        question += "\r";
        question += SSaveClashQuestionEnd;
        replace = ui.Ask(question);
    }
    std::set<std::string> written;
    for (const TImageSave& image : plan) {
        // A destination is taken if it existed before or an earlier planned entry has written it.
        // When keeping, only the first new writer of each file is extracted; when replacing, each
        // later entry overwrites, so the last one wins. For "a\x.png" and "b\x.png" in an empty
        // folder, x.png holds a's bytes when keeping and b's when replacing.
        const bool taken = existed.count(image.key) > 0 || written.count(image.key) > 0;
        if (taken && !replace) continue;
        book->Extract(image.index, image.dest);
        written.insert(image.key);
    }
    book.reset();

    std::string message = gifSeen ? SFileSavedGif : SFileSaved;
    // Clashing names are listed as replaced or kept according to the answer; names matching the
    // page itself are always listed as kept.
    if (!clashes.empty())
        message += std::string("\r") + (replace ? SSaveClashReplaced : SSaveClashKept) + JoinNames(clashes, ", ");
    if (!overPage.empty()) message += std::string("\r") + SSaveClashKept + JoinNames(overPage, ", ");
    ui.Message(message);
}

}  // namespace viewer

namespace viewer {

void SaveFiles(BookAccess& access, const std::string& bookFileName, const std::vector<std::string>& links,
               const TSaveUi& ui) {
    // Each link is saved on its own, with its own destination question; what was written is not
    // returned.
    for (const std::string& link : links) {
        const savename::EntryNames names = savename::ListEntryNames(link);
        SaveFirstOf(access, bookFileName, names.names, names.shortName, ui);
    }
}

std::string SaveLinkAs(BookAccess& access, const std::string& bookFileName, const std::string& href,
                       const std::string& currentFile, const TSaveUi& ui) {
    const savename::EntryNames names = savename::LinkEntryNames(href, currentFile);
    return SaveFirstOf(access, bookFileName, names.names, names.shortName, ui);
}

std::string SaveImageAs(BookAccess& access, const std::string& bookFileName, const std::string& src,
                        const std::string& currentFile, const TSaveUi& ui) {
    const savename::EntryNames names = savename::ImageEntryNames(src, currentFile);
    return SaveFirstOf(access, bookFileName, names.names, names.shortName, ui);
}

}  // namespace viewer
