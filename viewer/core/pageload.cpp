#include "pageload.h"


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

}  // namespace viewer
