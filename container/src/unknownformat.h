// The error for a compression format that cannot be used.
#pragma once

#include <cstdint>
#include <string>

#include "container/hhfs.h"
#include "platform/format.h"

namespace hhfs {

// An unregistered format, and for writing also a registered one that cannot
// compress (a null compressor class would be called): the format ID as three
// upper-case hexadecimal digits.
[[noreturn]] inline void RaiseUnknownFormat(std::uint8_t id) {
    static const char* d = "0123456789ABCDEF";
    throw EHHFSDecompressionError(plat::Format(hhfs_consts::Text(hhfs_consts::hhfsunknowncompressionformat),
                                               {std::string{'0', d[id >> 4], d[id & 15]}}));
}

}  // namespace hhfs
