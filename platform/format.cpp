#include "format.h"

#include <cstring>

namespace plat {

std::string Format(std::string_view format, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(format.size() + 64);
    auto next = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c == '%' && i + 1 < format.size()) {
            char d = format[i + 1];
            if (d == 's') {
                if (next != args.end()) out.append(*next++);
                ++i;
                continue;
            }
            if (d == '%') {
                out.push_back('%');
                ++i;
                continue;
            }
        }
        out.push_back(c);
    }
    return out;
}

std::string SystemErrorText(int error) {
    char buffer[256];
    // The GNU form answers a pointer, to buffer or to a text of its own.
    return ::strerror_r(error, buffer, sizeof buffer);
}

}  // namespace plat
