#include "pageload.h"


namespace viewer {

FoundLink FindPageLink(BookReader& reader, const LinkCandidates& candidates) {
    for (const LinkTry& t : candidates.tries)
        if (reader.EntryExists(ContentEntry(t.link))) return {t.link, t.anchor, true};
    return {candidates.missing, {}, false};
}

FoundLink FindImageEntry(BookReader& reader, const LinkCandidates& candidates) {
    for (const LinkTry& t : candidates.tries) {
        std::string entry = ImageEntry(t.link);
        if (reader.EntryExists(entry)) return {entry, t.anchor, true};
    }
    return {ImageEntry(candidates.missing), {}, false};
}

}  // namespace viewer
