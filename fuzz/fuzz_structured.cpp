// libFuzzer target: mutations keep the table digest right, so they get past
// the MD5 check into the record parser and the entry streams.
#include <cstddef>
#include <cstdint>

#include "harness.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int) {
    size = LLVMFuzzerMutate(data, size, maxSize);
    return fuzz::RepairTableMD5(data, size);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ReadContainer(data, size);
    return 0;
}
