// Process-wide lists: entries, open readers, compression formats; unit start-up.
#include <algorithm>

#include "container/hhfs.h"
#include "formats.h"
#include "platform/format.h"
#include "platform/text.h"
#include "registry.h"

namespace hhfs {

// Stays null until HHFS_Initialize sets it to HHFS_DefaultFormatIDCheck; HHFS_Finalize leaves it
// set.
THHFSFormatIDCheck HHFS_DefaultFormatIDCheckProc = nullptr;
// HHFS_Initialize creates the list only if there is none, and HHFS_Finalize deletes it, which
// frees every reader still listed.
THHFS_ActiveReaders* HHFS_ActiveReaderList = nullptr;
// Created by the first HHFS_CreateFormatsList call; while it is null, HHFS_FindCompressionFormat
// finds nothing.
THHFSCompressionFormatsList* HHFS_CompressionFormats = nullptr;

// Sender and ID are ignored, so every format ID is accepted.
void HHFS_DefaultFormatIDCheck(THHFSCustomSource*, const TGUID&, bool& Accept) { Accept = true; }

THHFSCustomSource::THHFSCustomSource(TStream* sourceStream, std::int64_t offset) {
    // A null source throws before any field is set.
    if (!sourceStream) throw EHHFSNilSourceStream(hhfs_consts::Text(hhfs_consts::hhfsnilstream));
    sourceStream_ = sourceStream;
    baseOffset_ = offset;
}

// The raw pointer is checked and stored by the delegated constructor first; ownership is taken
// only after that succeeds, so a null pointer throws with nothing owned.
THHFSCustomSource::THHFSCustomSource(std::unique_ptr<TStream> sourceStream, std::int64_t offset)
    : THHFSCustomSource(sourceStream.get(), offset) {
    ownedSource_ = std::move(sourceStream);
}

THHFS_ActiveReaders::~THHFS_ActiveReaders() { FreeReaders(); }

std::int32_t THHFS_ActiveReaders::AddReader(THHFSCustomSource* reader) {
    // A null reader is not listed, and -1 signals that.
    if (!reader) return -1;
    cells_.push_back(reader);
    // The index of the new cell, e.g. the third reader added gets 2. Duplicates are not checked,
    // so a reader added twice has two cells.
    return Count() - 1;
}

void THHFS_ActiveReaders::RemoveReader(THHFSCustomSource* reader) {
    // Only the first matching cell is removed; a reader not listed is ignored.
    auto it = std::find(cells_.begin(), cells_.end(), reader);
    if (it != cells_.end()) cells_.erase(it);
}

THHFSCustomSource* THHFS_ActiveReaders::FindByFileName(const std::string& fileName) const {
    // Exact: on this system two names that differ by case are two files.
    for (auto* r : cells_)
        if (r->FileName() == fileName) return r;
    return nullptr;
}

THHFSCustomSource* THHFS_ActiveReaders::GetReader(std::int32_t index) const {
    // An out-of-range index gives nullptr instead of throwing.
    if (index < 0 || index >= Count()) return nullptr;
    return cells_[static_cast<std::size_t>(index)];
}

void THHFS_ActiveReaders::FreeReaders() {
    // Each reader's destructor removes its own cell.
    while (!cells_.empty()) {
        THHFSCustomSource* r = cells_.back();
        delete r;
        // If deleting r left its cell at the back, it is popped here so the loop still ends.
        if (!cells_.empty() && cells_.back() == r) cells_.pop_back();
    }
}

// IDs are not checked for duplicates; FindByID returns the earliest added.
std::int32_t THHFSCompressionFormatsList::AddFormat(const HHFS_CompressionFormatItem& item) {
    items_.push_back(item);
    return Count() - 1;
}

// The returned pointer points into items_, so a later AddFormat may invalidate it.
const HHFS_CompressionFormatItem* THHFSCompressionFormatsList::FindByID(std::uint8_t id) const {
    for (const auto& it : items_)
        if (it.ID == id) return &it;
    return nullptr;
}

void HHFS_CreateFormatsList() {
    if (!HHFS_CompressionFormats) HHFS_CompressionFormats = new THHFSCompressionFormatsList();
}

std::int32_t HHFS_RegisterCompressionFormat(const std::string& name, std::uint8_t id,
                                            THHFSCompressorClass compressorClass,
                                            THHFSDecompressorClass decompressorClass) {
    HHFS_CreateFormatsList();
    if (!HHFS_CompressionFormats) return -1;
    return HHFS_CompressionFormats->AddFormat({name, id, compressorClass, decompressorClass});
}

// ID 0 is never looked up and always means no format.
const HHFS_CompressionFormatItem* HHFS_FindCompressionFormat(std::uint8_t id) {
    if (id == 0 || !HHFS_CompressionFormats) return nullptr;
    return HHFS_CompressionFormats->FindByID(id);
}

// Safe to call again: each step creates or registers only what is missing, so the ZLib format is
// added once.
void HHFS_Initialize() {
    HHFS_DefaultFormatIDCheckProc = HHFS_DefaultFormatIDCheck;
    HHFS_CreateFormatsList();
    if (!HHFS_ActiveReaderList) HHFS_ActiveReaderList = new THHFS_ActiveReaders();
    if (!HHFS_FindCompressionFormat(hhfsFormatZLib))
        HHFS_RegisterCompressionFormat("ZLib (Deflate)", hhfsFormatZLib, THHFSZLibCompressor::Create,
                                       THHFSZLibDecompressor::Create);
}

void HHFS_Finalize() {
    delete HHFS_ActiveReaderList;  // frees every reader still alive
    HHFS_ActiveReaderList = nullptr;
    delete HHFS_CompressionFormats;
    HHFS_CompressionFormats = nullptr;
}

}  // namespace hhfs
