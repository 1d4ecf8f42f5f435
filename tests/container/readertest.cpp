/*
 * Turns the outcome of a container call into a short string to compare, reads streams to their
 * end, and writes small containers for the reader tests.
 */
#include "container/src/parser.h"
#include "readertest.h"

namespace testutil {

std::string DescribeCurrentException() {
    try {
        // Rethrowing sorts the active exception by type, with the clauses tried in order. With no
        // exception active, this throw ends the program, and a type no clause catches passes on to
        // the caller.
        throw;
    } catch (const hhfs::EHHFSDecompressionError& e) {
        return std::string("Decompression: ") + e.what();
    } catch (const hhfs::EHHFSUserAbortedOperation& e) {
        return std::string("Aborted: ") + e.what();
    } catch (const hhfs::EHHFSException& e) {
        return std::string("HHFS: ") + e.what();
    } catch (const hhfs::EZDecompressionError& e) {
        return std::string("ZLib: ") + e.what();
    } catch (const plat::EReadError& e) {
        return std::string("Read: ") + e.what();
    } catch (const plat::EFOpenError& e) {
        return std::string("Open: ") + e.what();
    } catch (const plat::EFCreateError& e) {
        return std::string("Create: ") + e.what();
    } catch (const plat::EWriteError& e) {
        return std::string("Write: ") + e.what();
    } catch (const std::exception& e) {
        return std::string("Other: ") + e.what();
    }
}

std::string ParseOutcome(const Bytes& file, std::int64_t base) {
    // Only whether and how Parse throws matters; the parsed lists are discarded.
    return Outcome([&] {
        plat::TMemoryStream m(file);
        hhfs::THHFSCustomStreamParser p(&m, base, false);
        hhfs::THHFS_FileEntrys entries;
        hhfs::THHFSFileExtraInfoList extra;
        p.Parse(&extra, &entries, false, 0);
    });
}

Bytes ReadAll(hhfs::TStream& s) {
    Bytes out;
    std::uint8_t buf[4096];
    for (;;) {
        // Reading stops at the first call that returns zero or less.
        std::int32_t n = s.Read(buf, sizeof buf);
        if (n <= 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

Bytes ContainerOf(const std::vector<std::string>& files,
                  const std::function<void(hhfs::THHFSCustomWriter&, const std::string&, const std::string&)>& add) {
    FixedClock clock(45000.5);
    plat::TMemoryStream target;
    {
        hhfs::THHFSCustomWriter w(&target);
        // files needs at least one path, because its first file is also stored first as "first
        // stored".
        w.AddFile(files[0], "first stored", {.RaiseErrors = true});
        for (std::size_t i = 0; i < files.size(); ++i) add(w, files[i], "user-data\\f" + std::to_string(i));
        w.Close();
    }
    return target.Data();
}

}  // namespace testutil
