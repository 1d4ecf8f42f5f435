// Replays files (or every file of folders) through the target without
// libFuzzer. Built with LORVANE_REPLAY_REPAIR, each container is replayed as
// it is and again with its table digest repaired.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#ifdef LORVANE_REPLAY_REPAIR
#include "harness.h"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

int Replay(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    if (!f) {
        std::cerr << "cannot read " << p << "\n";
        return 1;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
#ifdef LORVANE_REPLAY_REPAIR
    fuzz::RepairTableMD5(bytes.data(), bytes.size());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
#endif
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int failed = 0, done = 0;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            for (const auto& e : std::filesystem::directory_iterator(p))
                if (e.is_regular_file()) failed += Replay(e.path()), ++done;
        } else {
            failed += Replay(p), ++done;
        }
    }
    std::cout << "replayed " << done << " inputs\n";
    return failed || done == 0 ? 1 : 0;
}
