// Adding a disk file or a stream as one entry, in 32768-byte chunks.
#include <new>
#include <optional>

#include "container/hhfs.h"
#include "formats.h"
#include "platform/format.h"
#include "unknownformat.h"

namespace hhfs {

namespace {

// The copy of AddData and HHFS_PrepareFile, written once so that a prepared
// entry holds the bytes an add stores (its compressor sees the same calls):
// reads of HHFS_BufferSize bytes until one comes back short. A chunk that
// holds bytes goes to put; after(n) follows every chunk, a last one of 0
// bytes included, and answers false to stop.
template <typename Read, typename Put, typename After>
void CopyChunks(std::uint8_t* buffer, Read read, Put put, After after) {
    const std::int32_t chunk = HHFS_BufferSize();
    std::int32_t n;
    do {
        n = read(buffer, chunk);
        if (n > 0) put(buffer, n);
    } while (after(n) && n == chunk);
}

}  // namespace

std::int32_t THHFSCustomWriter::AddFile(const std::string& FileName, const std::string& StreamName,
                                        const THHFSAddOptions& Options) {
    return AddData(FileName, StreamName, nullptr, true, Options);
}

std::int32_t THHFSCustomWriter::AddData(const std::string& FileName, const std::string& StreamName,
                                        TStream* SourceStream_, bool FromFile, const THHFSAddOptions& Options) {
    const bool RaiseErrors = Options.RaiseErrors;
    const THHFSProgressEvent& OnProgress = Options.OnProgress;
    const THHFSEntryOptions& o = Options.Entry;
    // Fails with a code; with RaiseErrors the current exception goes on instead.
    auto fail = [&](std::int32_t code) -> std::int32_t {
        if (RaiseErrors) throw;
        return code;
    };

    if ((FromFile && !plat::FileExists(FileName)) || (!FromFile && !SourceStream_)) {
        if (RaiseErrors) throw plat::EFOpenError(plat::Format(plat::SFOpenError, {FileName}));
        return hhfsErrNotFound;
    }

    std::optional<plat::TFileStream> file;  // closed on every way out
    TStream* source = SourceStream_;
    if (FromFile) {
        try {
            file.emplace(FileName, plat::FileMode::OpenRead);
        } catch (...) {
            return fail(hhfsErrOpen);
        }
        source = &*file;
    }

    std::int64_t total;
    try {
        total = source->Size();
    } catch (...) {
        return fail(hhfsErrRead);
    }

    try {
        BeginStream(StreamName, o.UserNumber1, o.CompressionFormat, o.CompressionLevel, o.CompressionStrategy,
                    o.UserText, o.UserNumber2);
    } catch (...) {
        return fail(hhfsErrNotFound);
    }

    // From here on a failed copy must not be listed: its entry is dropped.
    std::vector<std::uint8_t> buffer;
    try {
        buffer.resize(static_cast<std::size_t>(HHFS_BufferSize()));
    } catch (...) {
        DiscardStream();
        return fail(hhfsErrNoMemory);
    }

    std::int64_t processed = 0;
    bool abort = false;
    // The code of the step that failed; a progress handler's own exception passes on as it is.
    std::int32_t failing = hhfsOK;
    try {
        CopyChunks(
            buffer.data(),
            [&](std::uint8_t* p, std::int32_t count) {
                failing = hhfsErrRead;
                return source->Read(p, count);
            },
            [&](const std::uint8_t* p, std::int32_t n) {
                failing = hhfsErrWrite;
                if (Write(p, n) != n) throw plat::EWriteError(plat::SWriteError);
            },
            [&](std::int32_t n) {
                failing = hhfsOK;
                processed += n;
                if (OnProgress) OnProgress(this, abort, processed, total, n, FileName, StreamName);
                return !abort;
            });
    } catch (...) {
        DiscardStream();
        if (failing == hhfsOK) throw;
        return fail(failing);
    }

    if (abort) {
        DiscardStream();
        if (RaiseErrors) throw EHHFSUserAbortedOperation(hhfs_consts::Text(hhfs_consts::hhfsabortedbyuser));
        return hhfsErrAborted;
    }
    return hhfsOK;
}

bool HHFS_PrepareFile(const std::string& FileName, const std::string& StreamName, const THHFSEntryOptions& Options,
                      std::int64_t MaxSize, THHFSPreparedEntry& Entry) {
    const std::uint8_t CompressionFormat = Options.CompressionFormat;
    Entry = THHFSPreparedEntry{};
    // A missing file, or one that is not a regular file, fails to open with
    // the message AddFile gives it.
    plat::TFileStream file(FileName, plat::FileMode::OpenRead);

    const HHFS_CompressionFormatItem* fmt = HHFS_FindCompressionFormat(CompressionFormat);
    if (fmt && !fmt->CompressorClass) RaiseUnknownFormat(CompressionFormat);
    plat::TMemoryStream data;
    std::unique_ptr<THHFSCompressor> compressor;
    if (fmt) compressor = fmt->CompressorClass(&data, Options.CompressionLevel, Options.CompressionStrategy);

    // One buffer per thread: a book's thousands of small files need no fresh one each.
    thread_local std::vector<std::uint8_t> buffer;
    buffer.resize(static_cast<std::size_t>(HHFS_BufferSize()));
    plat::TMD5 md5;
    md5.Init();
    std::int64_t size = 0;
    bool tooBig = false;
    CopyChunks(
        buffer.data(),
        [&](std::uint8_t* p, std::int32_t count) {
            std::int32_t n = file.Read(p, count);
            // Only a file that fills its first chunk can be too big: ask its size then, once.
            if (size == 0 && n == count && MaxSize >= 0 && file.Size() > MaxSize) {
                tooBig = true;
                return std::int32_t{0};
            }
            return n;
        },
        [&](const std::uint8_t* p, std::int32_t n) {
            if (compressor) {
                if (compressor->Write(p, n) != n) throw plat::EWriteError(plat::SWriteError);
            } else {
                data.WriteBuffer(p, n);
            }
            md5.Update(p, static_cast<std::size_t>(n));
            size += n;
        },
        [](std::int32_t) { return true; });
    if (tooBig) return false;
    if (compressor) {
        compressor->Finish();
        compressor.reset();
    }

    Entry.StreamName = StreamName;
    Entry.Data = std::move(data.Data());
    Entry.Size = size;
    Entry.DataMD5 = md5.Final();
    Entry.CompressionFormat = fmt ? CompressionFormat : 0;
    Entry.CompressionLevel = Options.CompressionLevel;
    Entry.UserNumber1 = Options.UserNumber1;
    Entry.UserText = Options.UserText;
    Entry.UserNumber2 = Options.UserNumber2;
    return true;
}

}  // namespace hhfs
