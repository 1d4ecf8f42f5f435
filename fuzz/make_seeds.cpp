// Writes the seed corpus with the real writer: make_seeds FOLDER.
#include <fstream>
#include <string>

#include "container/hhfs.h"
#include "platform/datetime.h"

using namespace hhfs;

namespace {

// Deterministic filler text of n characters, stepping 7 through a 10-character pattern from
// position seed: seed 1 picks positions 1, 8, 5, ...
std::string Text(int n, int seed) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>("<p>abc de\n"[(i * 7 + seed) % 10]));
    return s;
}

// Makes SetTableFormat reachable, so that one seed can have a compressed table.
struct TableWriter : THHFSCustomWriter {
    using THHFSCustomWriter::THHFSCustomWriter;
    using THHFSCustomSource::SetTableFormat;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::string dir = argv[1];
    HHFS_Initialize();
    // A constant clock, so that whatever the writer takes from it is the same on every run.
    plat::SetClock([] { return 46000.25; });
    auto path = [&](const char* name) { return dir + "/" + name; };

    { THHFSFileWriter w(path("empty.hhf")); }
    {
        THHFSFileWriter w(path("stored-and-zlib.hhf"), false, 0, THHFSFileHeader().SetHeaderText1("Title").SetHeaderNumber1(3));
        w.BeginStream("user-data\\index.htm");
        std::string a = Text(300, 1);
        w.WriteBuffer(a.data(), static_cast<std::int64_t>(a.size()));
        w.BeginStream("user-data\\dir\\page.htm", 0, hhfs::hhfsFormatZLib, hhfs::hhfsLevelBest);
        std::string b = Text(2000, 2);
        w.WriteBuffer(b.data(), static_cast<std::int64_t>(b.size()));
        // An entry with no data.
        w.BeginStream("###INTERNAL\\empty");
        // Its name differs from the first entry's only in letter case.
        w.BeginStream("user-data\\INDEX.HTM", 0, hhfs::hhfsFormatZLib, hhfs::hhfsLevelFastest);
        w.WriteBuffer("dup", 3);
    }
    {
        // TableWriter writes to a stream, so the book is built in memory and then saved as a file.
        plat::TMemoryStream m;
        THHFSFileExtraInfoList extra;
        THHFSFileExtraInfoField f;
        f.Name = "note";
        f.Kind = eikText;
        f.ValueBuffer = {'h', 'i'};
        extra.SetField(f);
        TableWriter w(&m, false, 0, {}, &extra);
        for (int i = 0; i < 20; ++i) {
            w.BeginStream("p" + std::to_string(i) + ".htm", i, static_cast<std::uint8_t>(i % 2));
            std::string t = Text(i * 10, i);
            w.WriteBuffer(t.data(), static_cast<std::int64_t>(t.size()));
        }
        // Set before Close, which writes the table.
        w.SetTableFormat(hhfs::hhfsFormatZLib);
        w.Close();
        std::ofstream(path("compressed-table.hhf"), std::ios::binary)
            .write(reinterpret_cast<const char*>(m.Data().data()), static_cast<std::streamsize>(m.Data().size()));
    }
    for (std::uint8_t mode : {1, 2}) {
        std::string p = dir + "/appended-locator" + std::to_string(mode) + ".hhf";
        // The temporary stream writes 100 filler bytes and closes at the end of this statement,
        // before the writer opens the same file.
        std::ofstream(p, std::ios::binary) << Text(100, 5);
        {
            THHFSFileWriter w(p, true, mode);
            w.BeginStream("x.txt", 0, hhfs::hhfsFormatZLib);
            w.WriteBuffer("hello", 5);
        }
    }
    HHFS_Finalize();
    return 0;
}
