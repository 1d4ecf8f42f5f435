// GIF to PNG through the outside converter program.
#pragma once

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
};

// Empties gifFolder, copies the GIF there, runs the converter with the copy's
// absolute path as its one argument (no shell, output discarded, killed after
// timeoutMs) and takes the PNG it wrote beside the copy. A converter that
// cannot be started raises "Failed to execute %s : %s" with the command line
// and the system's reason.
GifConvertResult ConvertGifToPng(const std::string& gifPath, const std::string& gifFolder,
                                 const std::string& converter, int timeoutMs);

// The note shown after a build that found no converter.
std::string ConverterNote(const std::string& makerFolder);

}  // namespace maker
