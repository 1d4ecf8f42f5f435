// Window state that no command reaches the way a test needs it: the open
// book's name pointed at another file, results without a search, a flag
// left set between commands.
#pragma once

#include <string>
#include <vector>

#include "viewer/ui/mainwindow.h"

namespace viewer {

struct TForm1Probe {
    static std::string& BookFileName(TForm1& form) { return form.BookFileName_; }
    static std::vector<std::string>& MainLinks(TForm1& form) { return form.MainLinks_; }
    static std::vector<std::string>& SearchLinks(TForm1& form) { return form.SearchLinks_; }
    static bool& InNewTab(TForm1& form) { return form.InNewTab_; }
};

}  // namespace viewer
