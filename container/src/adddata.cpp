// Adding a disk file or a stream as one entry, in 32768-byte chunks.
#include <new>
#include <optional>

#include "container/hhfs.h"
#include "platform/format.h"

namespace hhfs {

std::int32_t THHFSCustomWriter::AddFile(const std::string& FileName, const std::string& StreamName,
                                        const THHFSProgressEvent& OnProgress, std::int32_t UserNumber1,
                                        std::uint8_t CompressionFormat, std::uint8_t CompressionLevel,
                                        std::uint8_t CompressionStrategy, const std::string& UserText,
                                        std::int32_t UserNumber2, bool RaiseErrors) {
    return AddData(FileName, StreamName, nullptr, true, OnProgress, UserNumber1, CompressionFormat,
                   CompressionLevel, CompressionStrategy, UserText, UserNumber2, RaiseErrors);
}

std::int32_t THHFSCustomWriter::AddData(const std::string& FileName, const std::string& StreamName,
                                        TStream* SourceStream_, bool FromFile, const THHFSProgressEvent& OnProgress,
                                        std::int32_t UserNumber1, std::uint8_t CompressionFormat,
                                        std::uint8_t CompressionLevel, std::uint8_t CompressionStrategy,
                                        const std::string& UserText, std::int32_t UserNumber2, bool RaiseErrors) {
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
        BeginStream(StreamName, UserNumber1, CompressionFormat, CompressionLevel, CompressionStrategy, UserText,
                    UserNumber2);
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

    const std::int32_t chunk = HHFS_BufferSize();
    std::int64_t processed = 0;
    bool abort = false;
    std::int32_t n;
    do {
        try {
            n = source->Read(buffer.data(), chunk);
        } catch (...) {
            DiscardStream();
            return fail(hhfsErrRead);
        }
        processed += n;
        if (n > 0) {
            try {
                if (Write(buffer.data(), n) != n) throw plat::EWriteError(plat::SWriteError);
            } catch (...) {
                DiscardStream();
                return fail(hhfsErrWrite);
            }
        }
        if (OnProgress) {
            try {
                OnProgress(this, abort, processed, total, n, FileName, StreamName);
            } catch (...) {
                DiscardStream();
                throw;
            }
        }
    } while (n == chunk && !abort);

    if (abort) {
        DiscardStream();
        if (RaiseErrors) throw EHHFSUserAbortedOperation(hhfs_consts::Text(hhfs_consts::hhfsabortedbyuser));
        return hhfsErrAborted;
    }
    return hhfsOK;
}

}  // namespace hhfs
