// gif2png FILE.gif: writes FILE.png beside it (first frame of an animation).
// Exit 0 on success; on any failure a message on stderr, a non-zero exit and
// no PNG written (the PNG is made in memory and saved through the save
// helper, so a full disk never leaves a short or empty PNG behind).
// The maker starts it once for every GIF of a book, so it links nothing it
// must load and set up before its work: no Qt, only zlib beside the C++
// runtime.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "gifdecode.h"
#include "platform/exceptions.h"
#include "platform/filestream.h"
#include "platform/savefile.h"
#include "pngencode.h"

namespace {

enum Exit { kOK = 0, kUsage = 1, kRead = 2, kWrite = 3 };

int Fail(int code, const std::string& text) {
    std::fprintf(stderr, "gif2png: %s\n", text.c_str());
    return code;
}

// The text of an exception on one line.
std::string OneLine(std::string text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        out.push_back(text[i] == '\r' || text[i] == '\n' ? ' ' : text[i]);
    }
    return out;
}

std::string PngPathFor(const std::string& gifPath) {
    const std::size_t slash = gifPath.find_last_of('/');
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    std::string name = gifPath.substr(nameAt);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return gifPath.substr(0, nameAt) + name + ".png";
}

// Reads the file only as far as its first frame goes.
gif2png::TDecodeResult Decode(const std::string& path, gif2png::TImage& image) {
    plat::TFileStream in(path, plat::FileMode::OpenRead);
    const std::int64_t size = in.Size();
    gif2png::TFirstFrameReader reader(static_cast<std::uint64_t>(size));
    std::vector<std::uint8_t> piece(64 * 1024);
    for (std::int64_t done = 0; done < size;) {
        const std::int32_t n = in.Read(piece.data(), static_cast<std::int32_t>(piece.size()));
        if (n <= 0) break;  // the file shrank as we read it
        done += n;
        if (!reader.Feed(piece.data(), static_cast<std::size_t>(n))) break;
    }
    return reader.Finish(image);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return Fail(kUsage, "usage: gif2png FILE.gif");
    const std::string gifPath = argv[1];
    if (!plat::FileExists(gifPath)) return Fail(kRead, gifPath + ": File not found");

    gif2png::TImage image;
    try {
        switch (Decode(gifPath, image)) {
        case gif2png::TDecodeResult::Ok:
            break;
        case gif2png::TDecodeResult::NotGif:
            return Fail(kRead, gifPath + ": Unsupported image format");
        case gif2png::TDecodeResult::TooLarge:
            return Fail(kRead, gifPath + ": Image too large (more than " +
                                   std::to_string(gif2png::kMaxImageBytes / 4) + " pixels)");
        case gif2png::TDecodeResult::Broken:
            return Fail(kRead, gifPath + ": Unable to read image data");
        }
    } catch (...) {
        return Fail(kRead, OneLine(plat::CurrentExceptionText("Unable to read image data")));
    }

    const std::string pngPath = PngPathFor(gifPath);
    try {
        plat::SaveFile(pngPath, gif2png::EncodePng(image), false);
    } catch (...) {
        // The text names the file; its line breaks make one line here.
        return Fail(kWrite, OneLine(plat::CurrentExceptionText(pngPath + ": cannot be written")));
    }
    return kOK;
}
