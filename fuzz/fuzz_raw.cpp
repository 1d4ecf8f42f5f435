// libFuzzer target: the reader on raw bytes.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ReadContainer(data, size);
    return 0;
}
