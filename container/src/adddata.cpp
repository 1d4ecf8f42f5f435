// Adding a disk file or a stream as one entry, in 32768-byte chunks.
#include <new>
#include <optional>

#include "container/hhfs.h"
#include "platform/format.h"
#include "unknownformat.h"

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

bool HHFS_PrepareFile(const std::string& FileName, const std::string& StreamName, std::uint8_t CompressionFormat,
                      std::uint8_t CompressionLevel, std::uint8_t CompressionStrategy, std::int64_t MaxSize,
                      THHFSPreparedEntry& Entry, std::int32_t UserNumber1, const std::string& UserText,
                      std::int32_t UserNumber2) {
    Entry = THHFSPreparedEntry{};
    // A missing file, or one that is not a regular file, fails to open with
    // the message AddFile gives it.
    plat::TFileStream file(FileName, plat::FileMode::OpenRead);

    const HHFS_CompressionFormatItem* fmt = HHFS_FindCompressionFormat(CompressionFormat);
    if (fmt && !fmt->CompressorClass) RaiseUnknownFormat(CompressionFormat);
    plat::TMemoryStream data;
    std::unique_ptr<THHFSCompressor> compressor;
    if (fmt) compressor = fmt->CompressorClass(&data, CompressionLevel, CompressionStrategy);

    // The chunks AddData reads and writes, so the compressor sees the same calls.
    const std::int32_t chunk = HHFS_BufferSize();
    // One buffer per thread: a book's thousands of small files need no fresh one each.
    thread_local std::vector<std::uint8_t> buffer;
    buffer.resize(static_cast<std::size_t>(chunk));
    plat::TMD5 md5;
    md5.Init();
    std::int64_t size = 0;
    std::int32_t n;
    do {
        n = file.Read(buffer.data(), chunk);
        // Only a file that fills its first chunk can be too big: ask its size then, once.
        if (size == 0 && n == chunk && MaxSize >= 0 && file.Size() > MaxSize) return false;
        if (n > 0) {
            if (compressor) {
                if (compressor->Write(buffer.data(), n) != n) throw plat::EWriteError(plat::SWriteError);
            } else {
                data.WriteBuffer(buffer.data(), n);
            }
            md5.Update(buffer.data(), static_cast<std::size_t>(n));
            size += n;
        }
    } while (n == chunk);
    if (compressor) {
        compressor->Finish();
        compressor.reset();
    }

    Entry.StreamName = StreamName;
    Entry.Data = std::move(data.Data());
    Entry.Size = size;
    Entry.DataMD5 = md5.Final();
    Entry.CompressionFormat = fmt ? CompressionFormat : 0;
    Entry.CompressionLevel = CompressionLevel;
    Entry.UserNumber1 = UserNumber1;
    Entry.UserText = UserText;
    Entry.UserNumber2 = UserNumber2;
    return true;
}

}  // namespace hhfs
