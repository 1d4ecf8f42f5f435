// What every fuzz target and the seed replay run on one input.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Detection, parse, every entry opened and read, verify-only extraction.
// Anything but the container's own exceptions escapes and is a finding.
void ReadContainer(const std::uint8_t* data, std::size_t size);

// Rewrites the header's table digest to match the table as it now stands,
// so that mutations reach the record parser. Answers size.
std::size_t RepairTableMD5(std::uint8_t* data, std::size_t size);

}  // namespace fuzz
