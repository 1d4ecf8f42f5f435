// The container's message table: every text it raises, in one place.
#include "container/hhfs.h"
#include "platform/format.h"
#include "values.h"

namespace hhfs {

namespace hhfs_consts {

namespace {
// Indexed directly by hhfs_consts::Id, so the order of these texts must follow the Id values, and
// every Id below hhfsMessageCount needs its text here. Each %s is filled in by plat::Format.
const std::string kTexts[hhfsMessageCount] = {
    "Invalid stream operation. Cannot write to a read-only stream.",
    "THHFSCustomReader.Read error: Can't read directly from this stream. Instead use the OpenStream method to get "
    "the data.",
    "Stream.SetSize Error: This stream is fixed in size.",
    "Error: SourceStream is NIL.",
    "Read error: Unknown compression format (ID : %s)",
    "Requested stream can't be opened because it does not exist.",
    "This file is not a HHFS file:\r\n\"%s\"",
    "The entry table of this HHFS file is invalid:\r\n\"%s\"",
    "The entry table of this HHFS file is corrupted (MD5 Error):\r\n\"%s\"",
    "The format of this HHFS file is not supported:\r\n\"%s\"",
    "This HHFS file is incomplete:\r\n\"%s\"",
    "MD5 Error in HHFS file:\r\n\"%s\",\r\nin stream \r\n\"%s\".",
    "Operation aborted by user.",
    "<STREAM PARSER - UNNAMED SOURCE>",
    "Invalid stream operation. Cannot read from a write-only stream.",
    "Invalid stream operation. Cannot seek in a write-only stream.",
    "Can't write data to HHFS file, because no stream is open.",
    "Can't write data to HHFS file, because the stream was closed.",
    "The entry \"%s\" of this HHFS file is too large to be read (%s bytes, at most %s):\r\n\"%s\"",
    "The entry \"%s\" of this HHFS file is damaged (its data is not the %s bytes it declares):\r\n\"%s\"",
};
}  // namespace

// There is no range check, so id must be below hhfsMessageCount.
const std::string& Text(Id id) { return kTexts[id]; }

}  // namespace hhfs_consts

// Never returns: it throws an EHHFSException whose message is message formatted with args by
// plat::Format.
void HHFS_RaiseErrorFmt(const std::string& message, std::initializer_list<std::string_view> args) {
    throw EHHFSException(plat::Format(message, args));
}

// A fixed 32768 bytes, which is 32 KiB.
std::int32_t HHFS_BufferSize() { return 32768; }

// Copies count raw bytes, embedded zero bytes included; a null buffer or a count of zero or less
// gives an empty string.
std::string HHFS_BufferToString(const void* buffer, std::int32_t count) {
    if (count <= 0 || buffer == nullptr) return {};
    return std::string(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
}

}  // namespace hhfs
