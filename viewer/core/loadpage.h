// Page loading without the window: which entry a link names, what kind of
// page it is and its bytes, or what to say instead. The window shows what
// this answers; nothing here touches a widget.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "viewer/core/bookaccess.h"
#include "viewer/core/links.h"

namespace viewer {

class TPageLoad {
public:
    enum TKind {
        NotValid,   // no book is open or it is no complete container: Message is the warning
        Shown,      // the panel shows this page already: only scroll to Anchor
        Missing,    // an HTML page the book does not hold: Message is the status
        Text,       // a text page: LoadTextPage reads Entry
        SaveOffer,  // another file the book holds: SaveTitle and SaveName ask, SaveTo saves
        Nothing,    // another file the book does not hold: nothing is said
        Html,       // an HTML page: Bytes hold it, or Error says why it could not be read
    };
    TKind Kind = NotValid;
    std::string Link;    // the link the book holds (or the last tried): the panel's page
    std::string Anchor;
    std::string Entry;   // the entry name of Link
    std::string Bytes;
    std::string Message;
    std::optional<std::string> Error;

    std::string SaveName() const;
    std::string SaveTitle() const;
    // Writes Entry to path; raises on every failure.
    void SaveTo(const std::string& path);

private:
    friend TPageLoad LoadPage(BookAccess&, const std::string&, const LinkCandidates&, const std::string&);
    // Open only for a save offer: the dialog is answered on the reader that found the entry.
    std::unique_ptr<BookReader> reader_;
};

// The page that candidates name in the book bookFileName, for a panel that
// shows shownFile. The reader is freed before it answers (but for a save
// offer). Errors while the reader is made or the entry is looked up raise;
// an error reading an HTML page is answered in Error.
TPageLoad LoadPage(BookAccess& access, const std::string& bookFileName, const LinkCandidates& candidates,
                   const std::string& shownFile);

// A text page's HTML, or (no Html) the status that says why there is none:
// the book changed since page loading checked it, or the entry is missing.
struct TTextPage {
    std::optional<std::string> Html;
    std::string Status;
};
// entryName may use "/"; a container error raises.
TTextPage LoadTextPage(BookAccess& access, const std::string& bookFileName, const std::string& entryName);

}  // namespace viewer
