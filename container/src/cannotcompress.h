// The writer's refusal of a registered format that has no compressor.
#pragma once

#include <cstdint>
#include <string>

#include "container/hhfs.h"
#include "platform/format.h"

namespace hhfs {

// A registered format that cannot compress is refused for writing, with the
// message of an unknown format: a null compressor class would be called.
[[noreturn]] inline void RaiseCannotCompress(std::uint8_t id) {
    static const char* d = "0123456789ABCDEF";
    throw EHHFSDecompressionError(plat::Format(hhfs_consts::Text(hhfs_consts::hhfsunknowncompressionformat),
                                               {std::string{'0', d[id >> 4], d[id & 15]}}));
}

}  // namespace hhfs
