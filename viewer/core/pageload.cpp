/*
 * Maps a book link or image reference to an entry the book holds, trying candidates in order, and
 * decides whether that entry is shown in the view or offered for saving.
 */
#include "pageload.h"


namespace viewer {

FoundLink FindPageLink(BookReader& reader, const LinkCandidates& candidates) {
    for (const LinkTry& t : candidates.tries)
        if (reader.EntryExists(bookfile::BookLink(t.link).EntryName())) return {t.link, t.anchor, true};
    return {candidates.missing, {}, false};
}

FoundLink FindImageEntry(BookReader& reader, const LinkCandidates& candidates) {
    for (const LinkTry& t : candidates.tries) {
        std::string entry = ImageEntry(t.link);
        if (reader.EntryExists(entry)) return {entry, t.anchor, true};
    }
    return {ImageEntry(candidates.missing), {}, false};
}

PageKind ViewKindOf(const BookReader& reader, const std::string& entryName) {
    const PageKind kind = PageKindOf(entryName);
    if (kind == PageKind::Other) return kind;
    const std::int32_t index = reader.Find(entryName);
    // An entry the book does not hold (index below 0) keeps its PageKindOf kind; only a held entry
    // larger than ViewPageLimit turns into Other.
    return index >= 0 && reader.Size(index) > ViewPageLimit ? PageKind::Other : kind;
}

}  // namespace viewer
