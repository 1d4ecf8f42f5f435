// Whole files in and out, for tests that set up or check what is on disk.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testfiles {

// The bytes of the file at path; "<missing>" when it cannot be opened, so
// that a file which must not be there is checked like any content.
std::string ReadFile(const std::string& path);
// The same as bytes; raises std::runtime_error when it cannot be read.
std::vector<std::uint8_t> ReadBytes(const std::string& path);

// Makes the file at path hold exactly bytes, making the folders above it;
// raises std::runtime_error naming the path when that fails.
void WriteFile(const std::string& path, std::string_view bytes);
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// A new folder under the system's temporary one, removed with all it holds
// when the object goes; p is its path.
struct TempDir {
    explicit TempDir(std::string_view prefix = "lorvane");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string operator/(const std::string& name) const { return p + "/" + name; }
    std::string p;
};

}  // namespace testfiles
