// libFuzzer target: the writer's round trip. The input drives a writer on
// memory (header texts, extra info, entries with their names, formats,
// levels, strategies and bytes, written directly or added from a stream,
// aborted adds, entries prepared away from the writer, a compressed table,
// a container after other data, a target that fails once); the
// container is closed and read back, and every entry must come back with its
// name, fields, bytes and MD5, found by its name.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "container/hhfs.h"
#include "container/src/formats.h"
#include "fuzz/fuzzinput.h"
#include "platform/datetime.h"
#include "platform/filestream.h"
#include "platform/files.h"
#include "platform/text.h"

using fuzz::Check;
using namespace hhfs;

namespace {

constexpr std::size_t kMaxTotal = 1 << 17;  // keeps one run in milliseconds, yet crosses every buffer
constexpr std::int32_t kChunk = 32768;

struct Expected {
    std::string name, userText, data;
    std::int32_t userNumber1 = 0, userNumber2 = 0;
    std::uint8_t format = 0, level = 0;
};

class MemoryReader : public THHFSCustomReader {
public:
    MemoryReader(TStream* s, const std::vector<std::uint8_t>& bytes, std::int64_t offset, bool unique,
                 THHFSFormatIDCheck check)
        : THHFSCustomReader(s, offset, nullptr, check, {}, unique, 0), bytes_(bytes) {}
    std::unique_ptr<TStream> CreateDataStream(std::uint8_t& Kind, std::int64_t, std::int64_t) override {
        Kind = 0;
        return std::make_unique<plat::TReadOnlyMemoryStream>(bytes_.data(), static_cast<std::int64_t>(bytes_.size()));
    }

private:
    const std::vector<std::uint8_t>& bytes_;
};

TGUID seenID;
void RecordID(THHFSCustomSource*, const TGUID& id, bool& accept) {
    seenID = id;
    accept = true;
}

struct TableWriter : THHFSCustomWriter {
    using THHFSCustomWriter::THHFSCustomWriter;
    using THHFSCustomSource::SetTableFormat;
};

// A memory target that fails once, at its failAt-th write: it takes half the
// bytes or raises, as a full disk or a failing device does.
class FaultyTarget : public TStream {
public:
    std::int32_t Read(void* buffer, std::int32_t count) override { return mem.Read(buffer, count); }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override { return mem.Seek(offset, origin); }
    void SetSize(std::int64_t size) override { mem.SetSize(size); }
    std::int32_t Write(const void* buffer, std::int32_t count) override {
        if (count > 0 && ++writes == failAt) {
            fired = true;
            if (raise) throw plat::EWriteError(plat::SWriteError);
            return mem.Write(buffer, count / 2);
        }
        return mem.Write(buffer, count);
    }

    plat::TMemoryStream mem;
    int failAt = 0;
    bool raise = false;
    bool fired = false;

private:
    int writes = 0;
};

std::string ReadAll(TStream& s) {
    std::string out;
    char buf[kChunk];
    for (std::int32_t n; (n = s.Read(buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    return out;
}

bool Registered(std::uint8_t format) { return format != 0 && HHFS_FindCompressionFormat(format) != nullptr; }

// The entry's bytes: a piece of the input, now and then repeated so that
// entries cross the copy buffer and the compressor's buffers (a quarter of
// the repeat bytes do: large entries cost most of the time).
std::string EntryData(fuzz::Input& in, std::size_t& budget) {
    std::size_t n = in.U8() | (static_cast<std::size_t>(in.U8() & 0x0F) << 8);
    std::string piece = in.Bytes(n);
    const std::uint8_t r = in.U8();
    std::size_t repeat = r < 192 ? 1 : 1 + r % 64;
    std::string data;
    for (std::size_t i = 0; i < repeat && data.size() + piece.size() <= budget; ++i) data += piece;
    budget -= data.size();
    return data;
}

THHFSFileExtraInfoList ExtraInfo(fuzz::Input& in, std::vector<THHFSFileExtraInfoField>& expected) {
    THHFSFileExtraInfoList list;
    for (int i = in.U8() % 5; i > 0; --i) {
        THHFSFileExtraInfoField f;
        f.Name = in.Short();
        f.Kind = in.U8() % 5;
        std::string bytes = in.Short();
        f.ValueBuffer.assign(bytes.begin(), bytes.end());
        f.IntValue = static_cast<std::int64_t>(static_cast<std::uint64_t>(in.U32()) << (in.U8() % 33));
        f.DateValue = static_cast<double>(in.I32()) / 7.0;
        f.BoolValue = in.U8() & 1;
        list.SetField(f);
    }
    // As the reader will see them: text as UTF-8, and a name that reads back
    // like an earlier one replaces it, as a repeated name does.
    THHFSFileExtraInfoList read;
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        THHFSFileExtraInfoField f = list.GetField(i);
        f.Name = plat::ToUtf8(f.Name);
        if (f.Kind == eikText) {
            std::string t = plat::ToUtf8(std::string(f.ValueBuffer.begin(), f.ValueBuffer.end()));
            f.ValueBuffer.assign(t.begin(), t.end());
        }
        read.SetField(f);
    }
    for (std::int32_t i = 0; i < read.Count(); ++i) expected.push_back(read.GetField(i));
    return list;
}

void CheckExtraInfo(const THHFSFileExtraInfoList& read, const std::vector<THHFSFileExtraInfoField>& written) {
    Check(read.Count() == static_cast<std::int32_t>(written.size()), "extra-info count");
    for (std::int32_t i = 0; i < read.Count(); ++i) {
        const auto& r = read.GetField(i);
        const auto& w = written[static_cast<std::size_t>(i)];
        Check(r.Name == w.Name && r.Kind == w.Kind, "extra-info name or kind");
        std::string wrote(w.ValueBuffer.begin(), w.ValueBuffer.end()), got(r.ValueBuffer.begin(), r.ValueBuffer.end());
        switch (w.Kind) {
            case eikText:
            case eikBinary: Check(got == wrote, "extra-info bytes"); break;
            case eikInteger: Check(r.IntValue == w.IntValue, "extra-info integer"); break;
            case eikDate: Check(r.DateValue == w.DateValue, "extra-info date"); break;
            case eikBoolean: Check(r.BoolValue == w.BoolValue, "extra-info boolean"); break;
        }
    }
}

// The first written entry whose name, as read back, folds to the same name.
std::size_t FirstOfName(const std::vector<Expected>& entries, const std::string& name) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (plat::SameTextAscii(plat::ToUtf8(entries[i].name), name)) return i;
    return entries.size();
}

void ReadBack(const std::vector<std::uint8_t>& file, std::int64_t base, const std::vector<Expected>& entries,
              const std::string (&texts)[6], std::int32_t number1, std::int32_t number2, const TGUID& id,
              std::uint8_t tableFormat, const std::vector<THHFSFileExtraInfoField>& extra) {
    plat::TReadOnlyMemoryStream probe(file.data(), static_cast<std::int64_t>(file.size()));
    probe.Seek(base, plat::SeekOrigin::Beginning);
    std::int64_t offset = -1;
    TGUID probedID;
    Check(HHFS_CheckStream(&probe, offset, probedID) && offset == base, "closed container not detected");
    Check(probedID == id, "format ID");

    plat::TReadOnlyMemoryStream s(file.data(), static_cast<std::int64_t>(file.size()));
    seenID = {};
    MemoryReader r(&s, file, base, false, RecordID);
    Check(seenID == id, "format ID seen by the reader");
    Check(r.HeaderText1() == plat::ToUtf8(texts[0]) && r.HeaderText2() == plat::ToUtf8(texts[1]) &&
              r.HeaderText3() == plat::ToUtf8(texts[2]) && r.HeaderText4() == plat::ToUtf8(texts[3]) &&
              r.HeaderText5() == plat::ToUtf8(texts[4]) && r.HeaderText6() == plat::ToUtf8(texts[5]),
          "header texts");
    Check(r.HeaderNumber1() == number1 && r.HeaderNumber2() == number2, "header numbers");
    Check(r.CreationTime() == 46000.25, "creation time");
    Check(file[static_cast<std::size_t>(base) + 50] == tableFormat, "table format");
    CheckExtraInfo(r.ExtraInfo(), extra);

    Check(r.GetStreamCount() == static_cast<std::int32_t>(entries.size()), "entry count");
    std::int64_t dataEnd = r.MetadataOffset();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Expected& w = entries[i];
        const HHFS_FileEntryRecord& e = r.Entries()[static_cast<std::int32_t>(i)];
        Check(e.FileName == plat::ToUtf8(w.name) && e.StoredFileName == e.FileName, "entry name");
        Check(e.UserText == plat::ToUtf8(w.userText), "user text");
        Check(e.UserNumber1 == w.userNumber1 && e.UserNumber2 == w.userNumber2, "user numbers");
        Check(e.CompressionFormat == w.format && e.CompressionLevel == w.level, "format or level");
        Check(e.Size == static_cast<std::int64_t>(w.data.size()), "entry size");
        Check(e.DataMD5 == plat::MD5Of(w.data.data(), w.data.size()), "entry MD5");
        // Entries lie back to back behind the metadata, in the order written.
        Check(e.DataStart >= dataEnd && e.DataEnd >= e.DataStart && e.DataEnd <= r.TableStart(), "entry place");
        dataEnd = e.DataEnd;

        std::int64_t size = -1;
        auto st = r.OpenStreamByIndex(static_cast<std::int32_t>(i), size);
        Check(size == e.Size && ReadAll(*st) == w.data, "entry bytes");
        Check(r.ExtractEntry(static_cast<std::int32_t>(i), "", nullptr, true, true) == hhfsOK, "entry verify");

        std::size_t first = FirstOfName(entries, e.FileName);
        Check(r.Entries().IndexOfEntry(e.FileName) == static_cast<std::int32_t>(first), "lookup by name");
        size = -1;
        auto byName = r.OpenStream(e.FileName, size);
        Check(ReadAll(*byName) == entries[first].data, "entry bytes by name");
    }

    // Unique names must really be unique.
    plat::TReadOnlyMemoryStream u(file.data(), static_cast<std::int64_t>(file.size()));
    MemoryReader unique(&u, file, base, true, nullptr);
    Check(unique.GetStreamCount() == r.GetStreamCount(), "entry count with unique names");
    for (std::int32_t i = 0; i < unique.GetStreamCount(); ++i)
        Check(unique.Entries().IndexOfEntry(unique.Entries()[i].FileName) == i, "unique names collide");
}

// One writer session as the input describes it, and the entries it must list.
class Session {
public:
    Session(fuzz::Input& in, FaultyTarget& target, TableWriter& writer)
        : in_(in), target_(target), w_(writer) {}

    std::vector<Expected> entries;

    void Run() {
        for (int n = 0; in_.Left() > 0 && n < 64; ++n) Entry();
    }

private:
    static constexpr std::size_t kNone = SIZE_MAX;

    // Did the target fail during the step that began when it had not?
    bool FaultIn(bool firedBefore) const { return target_.fired && !firedBefore; }

    // The open entry's end failed: it is dropped and not listed.
    void DropOpen() {
        if (open_ != kNone) entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(open_));
        open_ = kNone;
    }

    void Entry() {
        const std::uint8_t op = in_.U8();
        Expected e;
        e.name = in_.Short();
        const std::uint8_t format = op & 0x01 ? 1 : (op & 0x02 ? 7 : 0);
        const std::uint8_t level = in_.U8() % 5;
        const std::uint8_t strategy = in_.U8() % 6;
        e.userNumber1 = in_.I32();
        e.userNumber2 = in_.I32();
        e.userText = in_.Short();
        e.data = EntryData(in_, budget_);
        // The compressor refuses a level above 3 and a strategy above 4.
        const bool refused = Registered(format) && (level > 3 || strategy > 4);
        e.format = Registered(format) ? format : 0;
        e.level = level;
        if ((op & 0x44) == 0x44)
            Prepared(std::move(e), format, strategy, refused);
        else if (op & 0x04)
            Add(op, std::move(e), format, strategy, refused);
        else
            Write(op, std::move(e), format, strategy, refused);
    }

    // Added from a stream, maybe from a later position, maybe aborted.
    void Add(std::uint8_t op, Expected e, std::uint8_t format, std::uint8_t strategy, bool refused) {
        const std::size_t skip = e.data.empty() ? 0 : in_.U8() % (e.data.size() + 1);
        const int abortAt = (op & 0x08) ? 1 + in_.U8() % 4 : 0;
        plat::TMemoryStream src(std::vector<std::uint8_t>(e.data.begin(), e.data.end()));
        src.Seek(static_cast<std::int64_t>(skip), plat::SeekOrigin::Beginning);
        e.data.erase(0, skip);
        int calls = 0;
        THHFSProgressEvent progress = [&](THHFSCustomSource*, bool& abort, std::int64_t, std::int64_t total,
                                          std::int64_t, const std::string&, const std::string&) {
            Check(total == static_cast<std::int64_t>(e.data.size() + skip), "progress total");
            if (++calls == abortAt) abort = true;
        };
        // Under a fault only the code tells whether the entry before failed to end (15) or this one (19).
        const bool raise = (op & 0x10) && target_.failAt == 0;
        const bool firedBefore = target_.fired;
        std::int32_t rc;
        try {
            rc = w_.AddData("source", e.name, &src, false,
                            {.OnProgress = progress,
                             .Entry = {.UserNumber1 = e.userNumber1,
                                       .CompressionFormat = format,
                                       .CompressionLevel = e.level,
                                       .CompressionStrategy = strategy,
                                       .UserText = e.userText,
                                       .UserNumber2 = e.userNumber2},
                             .RaiseErrors = raise});
        } catch (const EHHFSUserAbortedOperation&) {
            Check(raise && abortAt > 0, "abort raised unasked");
            rc = hhfsErrAborted;
        } catch (const EZCompressionError&) {
            Check(raise && refused, "compressor refused unasked");
            rc = hhfsErrNotFound;
        }
        const int chunks = static_cast<int>(e.data.size() / kChunk) + 1;
        const bool aborted = abortAt > 0 && abortAt <= chunks;
        if (FaultIn(firedBefore)) {
            // 15: the entry before failed to end; 19: this copy failed; 21: the
            // fault hit only the dropped entry's tail, which is dead space.
            Check(rc == hhfsErrNotFound || rc == hhfsErrWrite || (rc == hhfsErrAborted && aborted),
                  "add result under a failing target");
            if (rc == hhfsErrNotFound) DropOpen();
            open_ = kNone;
            return;
        }
        Check(rc == (refused ? hhfsErrNotFound : aborted ? hhfsErrAborted : hhfsOK), "add result");
        open_ = kNone;
        if (rc == hhfsOK) Listed(std::move(e));
    }

    // What AddData stores for these bytes: a prepared entry must store the same.
    static std::string StoredByAdd(const Expected& e, std::uint8_t format, std::uint8_t strategy) {
        plat::TMemoryStream out, src(std::vector<std::uint8_t>(e.data.begin(), e.data.end()));
        THHFSCustomWriter w(&out);
        Check(w.AddData(
                  "", e.name, &src, false,
                  {.Entry = {.CompressionFormat = format, .CompressionLevel = e.level, .CompressionStrategy = strategy},
                   .RaiseErrors = true}) == hhfsOK,
              "add");
        w.EndStream();
        const HHFS_FileEntryRecord& r = w.Entries()[0];
        return std::string(out.Data().begin() + r.DataStart, out.Data().begin() + r.DataEnd);
    }

    // Compressed from a file away from the writer, as the maker's build does,
    // then stored.
    void Prepared(Expected e, std::uint8_t format, std::uint8_t strategy, bool refused) {
        static const struct TempFile {
            std::string path = plat::SystemTempFolder() + "/lorvane-fuzz-" + std::to_string(getpid());
            ~TempFile() { unlink(path.c_str()); }
        } file;
        const std::string& path = file.path;
        {
            plat::TFileStream f(path, plat::FileMode::Create);
            f.WriteBuffer(e.data.data(), static_cast<std::int64_t>(e.data.size()));
        }
        THHFSPreparedEntry prepared;
        try {
            Check(HHFS_PrepareFile(path, e.name,
                                   {.UserNumber1 = e.userNumber1,
                                    .CompressionFormat = format,
                                    .CompressionLevel = e.level,
                                    .CompressionStrategy = strategy,
                                    .UserText = e.userText,
                                    .UserNumber2 = e.userNumber2},
                                   -1, prepared),
                  "file not prepared");
        } catch (const EZCompressionError&) {
            // Nothing touched the writer: the open entry stays open.
            Check(refused, "compressor refused a valid level");
            return;
        }
        Check(!refused, "compressor took a level it should refuse");
        Check(prepared.Size == static_cast<std::int64_t>(e.data.size()) &&
                  prepared.DataMD5 == plat::MD5Of(e.data.data(), e.data.size()) &&
                  prepared.CompressionFormat == e.format,
              "prepared entry");
        Check(std::string(prepared.Data.begin(), prepared.Data.end()) == StoredByAdd(e, format, strategy),
              "prepared bytes differ from added ones");
        const bool firedBefore = target_.fired;
        try {
            w_.AddPrepared(prepared);
        } catch (const plat::Exception&) {
            Check(FaultIn(firedBefore), "prepared entry refused without a fault");
            // Either the open entry failed to end, or this one failed to be written.
            if (open_ != kNone && w_.Entries().Count() < static_cast<std::int32_t>(entries.size())) DropOpen();
            open_ = kNone;
            return;
        }
        entries.push_back(std::move(e));
        open_ = kNone;
    }

    // Begun and written directly, in pieces, maybe ended at once.
    void Write(std::uint8_t op, Expected e, std::uint8_t format, std::uint8_t strategy, bool refused) {
        const std::size_t piece = 1 + (static_cast<std::size_t>(in_.U8()) << (in_.U8() % 9));
        bool firedBefore = target_.fired;
        try {
            w_.BeginStream(e.name, e.userNumber1, format, e.level, strategy, e.userText, e.userNumber2);
        } catch (const plat::Exception& x) {
            if (FaultIn(firedBefore)) {
                DropOpen();
                return;
            }
            Check(refused && dynamic_cast<const EZCompressionError*>(&x), "compressor refused a valid level");
            open_ = kNone;
            return;
        }
        Check(!refused, "compressor took a level it should refuse");
        open_ = kNone;
        firedBefore = target_.fired;
        try {
            for (std::size_t at = 0; at < e.data.size(); at += piece) {
                const std::size_t k = std::min(piece, e.data.size() - at);
                Check(w_.Write(e.data.data() + at, static_cast<std::int32_t>(k)) == static_cast<std::int32_t>(k),
                      "short write to memory");
            }
            Listed(std::move(e));
            if (op & 0x20) {
                firedBefore = target_.fired;
                w_.EndStream();
                open_ = kNone;
            }
        } catch (const plat::Exception&) {
            // The entry is dropped, the writer goes on.
            Check(FaultIn(firedBefore), "write raised without a fault");
            DropOpen();
        }
    }

    void Listed(Expected e) {
        entries.push_back(std::move(e));
        open_ = entries.size() - 1;
    }

    fuzz::Input& in_;
    FaultyTarget& target_;
    TableWriter& w_;
    std::size_t budget_ = kMaxTotal;
    std::size_t open_ = kNone;  // index in entries of the open entry
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        HHFS_Initialize();
        plat::SetClock([] { return 46000.25; });
        return true;
    }();
    (void)ready;

    fuzz::Input in(data, size);
    const std::uint8_t flags = in.U8();
    const bool append = flags & 1;
    const std::uint8_t locatorMode = (flags >> 1) & 3;
    // 7 names no registered format: the writer must fall back to a stored table.
    const std::uint8_t tableFormat = (flags & 0x08) ? ((flags & 0x10) ? 7 : 1) : 0;
    std::string prefix = append ? in.Bytes(in.U8()) : std::string();

    std::string texts[6];
    for (auto& t : texts) t = in.Short();
    const std::int32_t number1 = in.I32(), number2 = in.I32();
    TGUID id{};
    const bool withID = flags & 0x20;
    if (withID)
        for (auto& b : id) b = in.U8();
    std::vector<THHFSFileExtraInfoField> extra;
    THHFSFileExtraInfoList extraList = ExtraInfo(in, extra);
    if (!(flags & 0x40)) extra.clear();

    FaultyTarget target;
    target.mem.Write(prefix.data(), static_cast<std::int32_t>(prefix.size()));
    if (flags & 0x80) {
        target.failAt = 1 + in.U8();
        target.raise = in.U8() & 1;
    }
    std::optional<TableWriter> writer;
    try {
        THHFSFileHeader header;
        header.SetHeaderText1(texts[0])
            .SetHeaderText2(texts[1])
            .SetHeaderText3(texts[2])
            .SetHeaderNumber1(number1)
            .SetHeaderText4(texts[3])
            .SetHeaderNumber2(number2)
            .SetHeaderText5(texts[4])
            .SetHeaderText6(texts[5]);
        if (withID) header.SetFormatID(id);
        writer.emplace(&target, append, locatorMode, header, (flags & 0x40) ? &extraList : nullptr);
    } catch (const plat::Exception&) {
        Check(target.fired, "writer not made without a fault");
        return 0;
    }
    TableWriter& w = *writer;
    Session session(in, target, w);
    session.Run();
    const std::vector<Expected>& entries = session.entries;
    w.SetTableFormat(tableFormat);
    const bool firedBefore = target.fired;
    bool complete = true;
    try {
        w.Close();
    } catch (const plat::Exception&) {
        Check(target.fired && !firedBefore, "close raised without a fault");
        complete = false;
    }

    // A closed writer takes nothing more and changes nothing.
    const std::vector<std::uint8_t> closed = target.mem.Data();
    try {
        w.Write("x", 1);
        Check(false, "write after close accepted");
    } catch (const EHHFSException&) {
    }
    w.Close();
    Check(target.mem.Data() == closed, "closed container changed");

    const std::vector<std::uint8_t>& file = target.mem.Data();
    const std::int64_t base = static_cast<std::int64_t>(prefix.size());
    // What came before the container stays, but for a locator at 46.
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (!(locatorMode == 1 && prefix.size() >= 58 && i >= 46 && i < 58))
            Check(file[i] == static_cast<std::uint8_t>(prefix[i]), "data before the container changed");
    if (!complete) {
        // A failed close never leaves a container that passes for complete.
        plat::TReadOnlyMemoryStream probe(file.data(), static_cast<std::int64_t>(file.size()));
        probe.Seek(base, plat::SeekOrigin::Beginning);
        std::int64_t offset = -1;
        TGUID found;
        Check(!HHFS_CheckStream(&probe, offset, found) || offset != base, "failed close left a complete container");
        return 0;
    }
    ReadBack(file, base, entries, texts, number1, number2, withID ? id : TGUID{}, tableFormat == 1 ? 1 : 0, extra);
    // A prefix that looks like a container itself would be found first.
    if (append && base > 0 && (locatorMode == 1 || locatorMode == 2) &&
        !plat::SameTextAscii(prefix.substr(0, 5), ".HHFS")) {
        // Found from the start of the file through its locator.
        plat::TReadOnlyMemoryStream s(file.data(), static_cast<std::int64_t>(file.size()));
        std::int64_t offset = -1;
        TGUID found;
        Check(HHFS_CheckStream(&s, offset, found) && offset == base, "locator not found");
    }
    return 0;
}
