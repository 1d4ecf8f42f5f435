// Helpers shared by the container tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "tests/support/rawcontainer.h"
#include "tests/support/testfiles.h"

namespace testutil {

// A fresh folder removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    const std::filesystem::path& Dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

// Installs a fixed clock for the lifetime of the object.
class FixedClock {
public:
    explicit FixedClock(double value) { plat::SetClock([value] { return value; }); }
    ~FixedClock() { plat::SetClock({}); }
};

using testfiles::ReadBytes;
using testfiles::WriteFile;
Bytes FromHex(const std::string& hex);  // whitespace ignored
Bytes LoadHexFixture(const std::string& name);
std::string ToHex(const Bytes& b);
Bytes Pattern(std::size_t n, std::uint32_t seed = 1);  // repeatable, mildly compressible

}  // namespace testutil
