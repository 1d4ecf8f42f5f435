/*
 * Turns GIF files into PNG files by running an outside converter on a private copy of each GIF.
 * FindConverter picks the converter from the absolute search-path folders, then from the maker's
 * folder. ConvertGifToPng copies the GIF into the gif folder and runs the converter there with the
 * copy as its argument. It takes the PNG only if the process exited and the file exists; otherwise
 * it builds a one-line failure text. TGifFolder::Convert wraps this for threads that share one
 * folder: it reserves the copy's and the PNG's names under a mutex, waiting while another
 * conversion holds either, hands the PNG to a callback, then deletes both files and frees the
 * names.
 */
#include "gifconvert.h"

#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/filestream.h"
#include "platform/process.h"
#include "platform/text.h"

namespace maker {

namespace {

// The text after the last "/", or the whole path; unlike ChangeExtToPng, a backslash is not a
// separator here.
std::string FileNamePart(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Copies src to dst (replaced). False on any failure, with its message in
// error; a partial copy is removed.
bool CopyFile(const std::string& src, const std::string& dst, std::string& error) {
    try {
        plat::TFileStream in(src, plat::FileMode::OpenRead);
        plat::TFileStream out(dst, plat::FileMode::Create);
        out.CopyFrom(in, 0);
        return true;
    } catch (...) {
        error = plat::CurrentExceptionText("Stream write error");
        // This also removes a destination that Create had already made or truncated before the
        // failure.
        plat::DeleteFile(dst);
        return false;
    }
}

// text as one line for a list: control characters (line breaks, and any
// escape a converter might print) as blanks, runs of blanks as one, cut to
// kMaxFailureText bytes on a character boundary.
std::string OneLine(const std::string& text) {
    std::string line;
    for (char c : text) {
        // Bytes below 0x20, DEL and space count as blanks; bytes of 0x80 and above are kept, so
        // UTF-8 passes through whole.
        const bool blank = static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == ' ';
        if (blank) {
            // Only the first blank of a run is written, and none before the first visible
            // character, so "  a\r\n b" becomes "a b".
            if (!line.empty() && line.back() != ' ') line.push_back(' ');
        } else {
            line.push_back(c);
        }
    }
    // Drops the blank that a trailing run leaves.
    if (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.size() > kMaxFailureText) {
        std::size_t cut = kMaxFailureText;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xc0) == 0x80) --cut;
        line.resize(cut);
        // The result can therefore be up to kMaxFailureText + 3 bytes long.
        line += "...";
    }
    return line;
}

// What the converter said, and how it ended, for a GIF it gave no PNG for.
std::string ConverterFailure(const plat::TProcessOutput& output, plat::TProcessEnd end, int timeoutMs) {
    std::string how;
    // A timeout is tested first, so the signal or exit code of a process killed for running too
    // long is not reported.
    if (end == plat::TProcessEnd::TimedOut) how = "stopped after " + std::to_string(timeoutMs) + " ms";
    else if (output.Signal != 0) how = "ended by signal " + std::to_string(output.Signal);
    else how = "exit code " + std::to_string(output.ExitCode);
    std::string said = OneLine(output.Text);
    // A clean exit that printed nothing and wrote no PNG still gets a reason.
    if (said.empty() && end == plat::TProcessEnd::Exited && output.ExitCode == 0) said = "no PNG written";
    // For example "bad header; exit code 1", or just "exit code 1" when nothing was printed.
    return said.empty() ? how : said + "; " + how;
}

}  // namespace

bool IsGifPath(const std::string& path) {
    std::string name = FileNamePart(path);
    std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return false;
    // Only the text from the last dot of the file name is tested, case folded, so ".gif", ".GIF"
    // and ".xgifz" match, while "a.gif.bak" and a dot in a folder name do not.
    return plat::AsciiUpperCase(name.substr(dot)).find("GIF") != std::string::npos;
}

std::string ChangeExtToPng(const std::string& path) {
    // Both separators count here, so for "dir.v2/file" the dot lies before the separator and
    // ".png" is appended to the whole path.
    std::size_t sep = path.find_last_of("/\\");
    std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return path + ".png";
    return path.substr(0, dot) + ".png";
}

std::string FindConverter(const std::string& searchPath, const std::string& makerFolder) {
    std::size_t start = 0;
    // The "<=" lets the entry after the last ':' be read. When end reaches the size, start becomes
    // size + 1 and the loop ends; a trailing ':' gives one empty entry, which is skipped.
    while (start <= searchPath.size()) {
        std::size_t end = searchPath.find(':', start);
        if (end == std::string::npos) end = searchPath.size();
        std::string dir = searchPath.substr(start, end - start);
        // An empty or relative entry would mean the current folder.
        if (!dir.empty() && dir.front() == '/') {
            std::string candidate = plat::WithSlash(dir) + ConverterName;
            if (plat::IsExecutableFile(candidate)) return candidate;
        }
        start = end + 1;
    }
    // The maker's folder is tried only after every search-path entry has failed.
    if (!makerFolder.empty()) {
        std::string candidate = plat::WithSlash(makerFolder) + ConverterName;
        if (plat::IsExecutableFile(candidate)) return candidate;
    }
    return {};
}

GifConvertResult ConvertGifToPng(const std::string& gifPath, const std::string& gifFolder,
                                 const std::string& converter, int timeoutMs) {
    GifConvertResult result;
    // An empty converter is what FindConverter returns when it finds none.
    if (converter.empty()) {
        result.Status = GifConversion::ConverterMissing;
        return result;
    }
    if (!plat::FileExists(gifPath)) {
        // A missing GIF gives NoPng with the open-error text, and the gif folder is left
        // untouched.
        result.Failure = OneLine(plat::Format(plat::SFOpenError, {gifPath}));
        return result;
    }

    std::string folder = plat::WithSlash(gifFolder);
    plat::CreateFolder(folder);  // someone may have removed it
    // The copy keeps the GIF's file name, so GIFs with the same name from different folders
    // compete for the same names here.
    std::string copy = folder + FileNamePart(gifPath);
    // Only what this conversion writes: others may be at work beside it.
    plat::DeleteFile(copy);
    // Removing an old PNG first means that a PNG found afterwards can only be this run's output.
    plat::DeleteFile(ChangeExtToPng(copy));
    std::string copyError;
    if (!CopyFile(gifPath, copy, copyError)) {
        result.Failure = OneLine("the copy for the converter failed: " + copyError);
        return result;
    }

    plat::TProcessOutput output;
    // The converter runs in folder, so it writes its PNG beside the copy, which is where
    // ChangeExtToPng(copy) looks for it.
    const plat::TProcessEnd end = plat::RunProcessWithOutput(converter, {copy}, folder, timeoutMs, output);
    std::string png = ChangeExtToPng(copy);
    // Whatever one that timed out left half-written is not taken.
    if (end == plat::TProcessEnd::Exited && plat::FileExists(png)) {
        result.Status = GifConversion::Converted;
        result.PngPath = png;
    } else {
        result.Failure = ConverterFailure(output, end, timeoutMs);
    }
    return result;
}

GifConvertResult TGifFolder::Convert(const std::string& gifPath, const std::string& converter, int timeoutMs,
                                     const std::function<void(const std::string&)>& usePng) {
    // These names are built exactly as ConvertGifToPng builds them, so they are the files it
    // deletes and writes.
    const std::string copy = plat::WithSlash(folder_) + FileNamePart(gifPath);
    const std::string png = ChangeExtToPng(copy);
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Both names are taken in one locked step once neither is held. A thread never holds one
        // name while it waits for the other, so two conversions cannot block each other.
        freed_.wait(lock, [&] { return !held_.count(copy) && !held_.count(png); });
        held_.insert(copy);
        held_.insert(png);
    }
    // Whatever happens, the names are given up with nothing left under them.
    struct Release {
        TGifFolder& f;
        const std::string &copy, &png;
        // Runs on a normal return and on an exception from ConvertGifToPng or usePng. The files
        // are deleted before the names are freed, so a thread that wakes never finds leftovers.
        ~Release() {
            plat::DeleteFile(copy);
            plat::DeleteFile(png);
            {
                std::lock_guard<std::mutex> lock(f.mutex_);
                f.held_.erase(copy);
                f.held_.erase(png);
            }
            // notify_all, because the waiting threads may be waiting for different names.
            f.freed_.notify_all();
        }
    } release{*this, copy, png};
    GifConvertResult result = ConvertGifToPng(gifPath, folder_, converter, timeoutMs);
    // usePng sees the PNG while it still exists; it is deleted when the function returns.
    if (result.Status == GifConversion::Converted) usePng(result.PngPath);
    return result;
}

std::string ConverterNote(const std::string& makerFolder) {
    // Lines are separated by a lone CR, and makerFolder is shown with a trailing slash.
    return std::string("Gif file found. To view the gif file it has to be converted to png format.\r"
                       "Either convert it to png by yourself or keep the gif2png file in your bin path, usually -\r"
                       "/usr/local/bin/\r"
                       "Or keep gif2png in the same folder of this executable, which is -\r") +
           plat::WithSlash(makerFolder) + "\r\r" + "gif2png is a freeware and can be downloaded from the web" + "\r" +
           "No need to convert the gif link reference of the html file." + "\r\r" +
           "Now the file has built without gif pictures.";
}

}  // namespace maker
