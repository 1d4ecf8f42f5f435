// GIF to PNG through the outside converter program.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <set>
#include <string>

namespace maker {

inline constexpr const char* ConverterName = "gif2png";

// True when the upper-cased extension of path contains "GIF".
bool IsGifPath(const std::string& path);
// path with its extension (from the last "." of the file name) replaced by ".png".
std::string ChangeExtToPng(const std::string& path);

// The converter: an executable file on searchPath (absolute folders only,
// never the current folder), else beside the maker. Empty when none.
std::string FindConverter(const std::string& searchPath, const std::string& makerFolder);

enum class GifConversion { Converted, ConverterMissing, NoPng };

struct GifConvertResult {
    GifConversion Status = GifConversion::NoPng;
    std::string PngPath;  // set when Converted
    // NoPng: why, on one line: what the converter said (at most
    // kMaxFailureText bytes of it, then "...") and how it ended, or what kept
    // it from running.
    std::string Failure;
};
inline constexpr std::size_t kMaxFailureText = 200;

// Copies the GIF into gifFolder (removing the copy's and the PNG's names
// there first), runs the converter with the copy's absolute path as its one
// argument (no shell, its output kept for Failure, killed after timeoutMs)
// and takes the PNG it wrote beside the copy. A converter that cannot be
// started raises "Failed to execute %s : %s" with the command line and the
// system's reason.
GifConvertResult ConvertGifToPng(const std::string& gifPath, const std::string& gifFolder,
                                 const std::string& converter, int timeoutMs);

// Conversions on several threads at once in one gif folder. Each holds the
// names of its copy and its PNG there while it runs (one that needs a name
// that is held waits for it), and removes both when it is done.
class TGifFolder {
public:
    explicit TGifFolder(std::string folder) : folder_(std::move(folder)) {}
    // ConvertGifToPng; a PNG it gives is handed to usePng before it goes
    // (the result's PngPath names it, but it is gone).
    GifConvertResult Convert(const std::string& gifPath, const std::string& converter, int timeoutMs,
                             const std::function<void(const std::string& pngPath)>& usePng);

private:
    const std::string folder_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::set<std::string> held_;
};

// The note shown after a build that found no converter.
std::string ConverterNote(const std::string& makerFolder);

}  // namespace maker
