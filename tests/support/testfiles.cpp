/*
 * Reads and writes whole files in binary for tests, and makes temporary folders that remove
 * themselves. Both readers go through one helper that gives no value when the file cannot be
 * opened or read; ReadFile turns that into a marker text, while ReadBytes raises. Both WriteFile
 * forms end in the string_view one, which creates any missing parent folders first.
 */
#include "tests/support/testfiles.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <system_error>

#include <stdlib.h>

namespace testfiles {

namespace {

// Binary mode keeps line endings byte for byte. A stream that hit an I/O error during the read
// gives no value rather than a partial file.
std::optional<std::string> Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

std::string ReadFile(const std::string& path) { return Contents(path).value_or("<missing>"); }

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::optional<std::string> bytes = Contents(path);
    if (!bytes) throw std::runtime_error("cannot read " + path);
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

void WriteFile(const std::string& path, std::string_view bytes) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ec;
    // A failure to create the folders is not raised here. If no folder results, the open below
    // fails and the check after close raises.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the check means a failed final flush is reported as well.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

TempDir::TempDir(std::string_view prefix) {
    std::string t = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp fills in the six X's in place, so afterwards t holds the name of the folder it made.
    if (!::mkdtemp(t.data())) throw std::runtime_error("cannot make a folder like " + t);
    p = t;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(p, ignored);
}

}  // namespace testfiles
