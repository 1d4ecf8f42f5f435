/*
 * Loads pages for the window without touching widgets. LoadPage opens the book through
 * OpenBookFor, picks a link among the candidates with FindPageLink and sorts the outcome into a
 * TPageLoad kind. It reads the bytes only for an HTML page the book holds. A save offer keeps its
 * reader inside the TPageLoad, so SaveTo extracts through the reader that found the entry.
 * LoadTextPage reads a text entry and wraps it as HTML.
 */
#include "viewer/core/loadpage.h"

#include <exception>

#include "book/link.h"
#include "viewer/core/charset.h"
#include "viewer/core/pageload.h"
#include "viewer/core/textpage.h"

namespace viewer {

std::string TPageLoad::SaveName() const { return LinkFileName(Entry); }

std::string TPageLoad::SaveTitle() const { return "Save the file : " + SaveName() + " on disk?"; }

// Uses reader_, which only a SaveOffer result has; for any other kind it is null.
void TPageLoad::SaveTo(const std::string& path) { reader_->Extract(reader_->Find(Entry), path); }

TPageLoad LoadPage(BookAccess& access, const std::string& bookFileName, const LinkCandidates& candidates,
                   const std::string& shownFile) {
    TPageLoad page;
    std::unique_ptr<BookReader> reader = OpenBookFor(access, bookFileName, TBookUse::PageLoad);
    if (!reader) {
        page.Kind = TPageLoad::NotValid;
        page.Message = NotValidBookText(TBookUse::PageLoad, bookFileName);
        return page;
    }
    FoundLink found = FindPageLink(*reader, candidates);
    page.Link = found.link;
    page.Anchor = found.anchor;
    // Checked before the entry kind or its existence: a page already shown needs only a scroll to
    // its anchor.
    if (shownFile == found.link) {
        page.Kind = TPageLoad::Shown;
        return page;
    }
    page.Entry = bookfile::BookLink(found.link).EntryName();

    switch (ViewKindOf(*reader, page.Entry)) {
    case PageKind::Text: page.Kind = TPageLoad::Text; return page;
    case PageKind::Other:
        // A non-page file is offered for saving only when it exists. A missing one answers
        // Nothing, with no message.
        page.Kind = found.exists ? TPageLoad::SaveOffer : TPageLoad::Nothing;
        if (found.exists) page.reader_ = std::move(reader);
        return page;
    case PageKind::Html: break;
    }
    // Text pages return before this check, and LoadTextPage reports a missing entry itself.
    if (!found.exists) {
        page.Kind = TPageLoad::Missing;
        page.Message = "Can not find the requested file: " + page.Entry;
        return page;
    }
    page.Kind = TPageLoad::Html;
    try {
        // A read failure of an existing HTML entry is kept in Error instead of thrown, and the
        // reader is freed on return.
        page.Bytes = reader->ReadEntry(page.Entry);
    } catch (const std::exception& e) {
        page.Error = e.what();
    }
    return page;
}

TTextPage LoadTextPage(BookAccess& access, const std::string& bookFileName, const std::string& entryName) {
    TTextPage page;
    std::unique_ptr<BookReader> reader = OpenBookFor(access, bookFileName, TBookUse::TextPage);
    if (!reader) {
        page.Status = NotValidBookText(TBookUse::TextPage, bookFileName);
        return page;
    }
    std::string e = entryName;
    // The caller may use "/", but entries are looked up with backslashes.
    bookfile::UseBackslashes(e);
    if (!reader->EntryExists(e)) {
        const std::optional<bookfile::BookLink> link = bookfile::BookLink::FromEntryName(e);
        page.Status = "File not found: " + (link ? link->Text() : e);
        return page;
    }
    std::string bytes = reader->ReadEntry(e);
    // The reader is released before decoding, so the book is not held open while the page is
    // built.
    reader.reset();
    page.Html = TextPageHtml(LinkFileName(e), DecodePageBytes(bytes, false).toStdString());
    return page;
}

}  // namespace viewer
