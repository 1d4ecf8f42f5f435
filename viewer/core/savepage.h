// Save Page [with image], Save File, Save Link As and Save Image As: the
// flow from an entry name to the file written, with the texts the window
// shows. Names are built by savename.h; the book is reached through
// BookAccess (bookaccess.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QByteArray>

#include "viewer/core/extract.h"

namespace viewer {

inline constexpr const char* SFileSaved = "File saved.";
inline constexpr const char* SFileSavedGif =
    "File saved.\rPossibly saved file contains image links to gif files which were converted to png.\r"
    "To view the images either convert the png to gif, or\redit the html links to png from gif";
inline constexpr const char* SCanNotFindFile = "Can not find file : ";
// Save Page never replaces a file of the user's without this one question;
// the names follow, one a line, then SSaveClashQuestionEnd.
inline constexpr const char* SSaveClashQuestion = "The folder already holds files of these names:";
inline constexpr const char* SSaveClashQuestionEnd = "Replace them with the page's images?";
// Lines after the final message, each followed by the names, comma-separated.
inline constexpr const char* SSaveClashReplaced = "Replaced: ";
inline constexpr const char* SSaveClashKept = "Not saved, the files of these names were kept: ";

struct TSaveUi {
    // The save dialog preset to defaultName; empty on cancel.
    std::function<std::string(const std::string& defaultName)> AskSaveFileName;
    std::function<void(const std::string& text)> Message;
    std::function<void(const std::string& text)> SetStatus;
    // A question with Yes and No; true for Yes.
    std::function<bool(const std::string& text)> Ask;
};

// Looks entryName up (as given, then decoded), asks where to save it and
// writes it there. Answers the path written, empty when nothing was.
// Extraction failures raise after the reader was freed.
std::string SaveThisFile(BookAccess& access, const std::string& bookFileName, const std::string& entryName,
                         const TSaveUi& ui);

// The SRC of every image of an HTML page, in document order, duplicates
// included, as the view's HTML parser reads them (entities decoded).
std::vector<std::string> ImageSourcesOfHtml(const QByteArray& html);

// Save Page: historyEntry is the tab's current history entry, currentFile
// the page the images resolve against. The page goes where the user says,
// its images flat beside it; then "File saved." (or the GIF note). An image
// whose name is taken, by a file that was there before or by another image
// of the page, is written over it only when the user says Yes to one
// question that lists them all; the final message names them. The page the
// user named is never written over by an image.
void SavePage(BookAccess& access, const std::string& bookFileName, const std::string& historyEntry,
              const std::string& currentFile, const TSaveUi& ui);

}  // namespace viewer

namespace viewer {

// Save File: one dialog per link, in list order, no message on success.
void SaveFiles(BookAccess& access, const std::string& bookFileName, const std::vector<std::string>& links,
               const TSaveUi& ui);
// Save Link As and Save Image As on the element under the pointer.
std::string SaveLinkAs(BookAccess& access, const std::string& bookFileName, const std::string& href,
                       const std::string& currentFile, const TSaveUi& ui);
std::string SaveImageAs(BookAccess& access, const std::string& bookFileName, const std::string& src,
                        const std::string& currentFile, const TSaveUi& ui);

}  // namespace viewer
