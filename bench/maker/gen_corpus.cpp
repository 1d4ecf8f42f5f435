// gen-corpus FOLDER [MIB] [FILES] [FILE_BYTES]: writes a repeatable corpus of
// HTML and text pages (words of a fixed, Zipf-like vocabulary) and a few
// incompressible blobs in nested folders, until both the size and the file
// count are reached. With FILE_BYTES every file is cut to exactly that size
// (and the pages are made only as long as that needs).
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// splitmix64: the same numbers on every machine.
struct Rng {
    // Each Next adds a fixed step to this state and mixes the sum, so the seed fixes every number
    // drawn.
    std::uint64_t s;
    std::uint64_t Next() {
        std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Inclusive bounds: Between(1, 4) returns 1 plus Next() % 4, so 1 to 4.
    int Between(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1)); }
    // The top 53 bits divided by 2^53 give a double in [0, 1), every value exact.
    double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }
};

// False if opening, any write or the close fails; a file that was opened is always closed.
bool WriteFile(const std::string& path, const std::string& data) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gen-corpus FOLDER [MIB] [FILES] [FILE_BYTES]\n");
        return 2;
    }
    const std::string root = argv[1];
    // MiB shifted left by 20 gives bytes; text that is not a number parses as 0.
    const std::uint64_t targetBytes = (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 110) << 20;
    const std::uint64_t targetFiles = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 6000;
    const std::size_t fileBytes = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 0;
    Rng rng{20261215};

    const char* syll[] = {"ka", "lo", "ver", "an", "te", "mi", "sor", "du", "el", "ra", "qui", "no", "bas", "ti", "on", "pre"};
    std::vector<std::string> words(6000);
    for (auto& w : words)
        for (int n = rng.Between(1, 4); n > 0; --n) w += syll[rng.Next() % 16];
    // Zipf-like: word i drawn with weight 1/(i+1), through the cumulative sums.
    std::vector<double> cum(words.size());
    double sum = 0;
    // cum[i] is 1 + 1/2 + ... + 1/(i+1); the total ends near 9.28 for 6000 words, so word 0 comes
    // out about one draw in nine.
    for (std::size_t i = 0; i < words.size(); ++i) cum[i] = (sum += 1.0 / static_cast<double>(i + 1));
    auto word = [&]() -> const std::string& {
        double u = rng.Unit() * sum;
        std::size_t lo = 0, hi = cum.size() - 1;
        // Finds the first index whose cumulative sum reaches u: for u = 1.2, cum[0] = 1 is below
        // it and cum[1] = 1.5 is not, so word 1 is drawn.
        while (lo < hi) {
            std::size_t mid = (lo + hi) / 2;
            if (cum[mid] < u) lo = mid + 1;
            else hi = mid;
        }
        return words[lo];
    };
    auto sentence = [&]() {
        std::string s;
        for (int n = rng.Between(6, 18); n > 0; --n) {
            if (!s.empty()) s += ' ';
            s += word();
        }
        // Every syllable starts with a lowercase letter and a sentence has six words or more, so
        // this upper-cases a real first letter.
        s[0] = static_cast<char>(s[0] - 'a' + 'A');
        return s + ".";
    };

    ::mkdir(root.c_str(), 0755);
    std::uint64_t total = 0, files = 0;
    char name[64];
    // Runs until both targets are met, so whichever is reached later decides when it ends.
    while (total < targetBytes || files < targetFiles) {
        // 12 and 97 share no factor, so files 0 to 1163 each land in a different part and chapter
        // pair before any pair repeats.
        std::string dir = root + "/part" + std::to_string(files % 12);
        ::mkdir(dir.c_str(), 0755);
        dir += "/chapter" + std::to_string(files % 97);
        ::mkdir(dir.c_str(), 0755);
        std::string data;
        // Numbers 0, 50, 100... are blobs, 1 to 7 past each multiple of 50 are text notes, and the
        // other 42 in every 50 are HTML pages.
        int kind = static_cast<int>(files % 50);
        if (kind == 0) {
            for (int n = fileBytes ? static_cast<int>(fileBytes) : rng.Between(100000, 500000); n > 0; --n)
                data += static_cast<char>(rng.Next());
            std::snprintf(name, sizeof name, "figure%05llu.jpg", static_cast<unsigned long long>(files));
        } else if (kind < 8) {
            // With FILE_BYTES set, sentences stop once the text reaches it; the resize below trims
            // the overshoot.
            for (int n = rng.Between(20, 300); n > 0 && (!fileBytes || data.size() < fileBytes); --n)
                data += sentence() + "\r\n";
            std::snprintf(name, sizeof name, "notes %05llu.txt", static_cast<unsigned long long>(files));
        } else {
            data = "<html><head><title>Page " + std::to_string(files) +
                   "</title><link rel=\"stylesheet\" href=\"../../style.css\"></head>\n<body><h1>" + sentence() +
                   "</h1>\n";
            for (int p = rng.Between(5, 60); p > 0 && (!fileBytes || data.size() < fileBytes); --p) {
                data += "<p>";
                for (int n = rng.Between(2, 8); n > 0; --n) data += sentence() + " ";
                data += "</p>\n";
            }
            data += "<p><a href=\"page" + std::to_string(files + 1) + ".html\">next</a></p></body></html>\n";
            std::snprintf(name, sizeof name, "page%05llu.html", static_cast<unsigned long long>(files));
        }
        // Cuts longer data and pads shorter data with spaces, so every file is exactly FILE_BYTES.
        if (fileBytes) data.resize(fileBytes, ' ');
        // Folder creation errors are not checked, so a folder that could not be made shows up here
        // as a failed write.
        if (!WriteFile(dir + "/" + name, data)) {
            std::fprintf(stderr, "gen-corpus: cannot write %s/%s\n", dir.c_str(), name);
            return 1;
        }
        total += data.size();
        ++files;
    }
    if (!WriteFile(root + "/style.css", "body { font-family: sans-serif; }\n")) return 1;
    // files + 1 counts style.css, whose bytes are left out of total.
    std::fprintf(stderr, "corpus: %llu files, %.1f MiB\n", static_cast<unsigned long long>(files + 1),
                 static_cast<double>(total) / 1048576.0);
    return 0;
}
