// Window state that no command reaches the way a test needs it: the open
// book's name pointed at another file, tree links or results without a book
// or a search.
#pragma once

#include <QStringList>
#include <string>
#include <vector>

#include "viewer/ui/mainwindow.h"
#include "viewer/ui/panels.h"

namespace viewer {

struct TForm1Probe {
    static std::string& BookFileName(TForm1& form) { return form.BookFileName_; }
    static void SetMainLinks(TForm1& form, const std::vector<std::string>& links) {
        QStringList list;
        for (const std::string& l : links) list << QString::fromStdString(l);
        form.contents_->order_.SetMainLinks(list);
    }
    static QStringList& SearchLinks(TForm1& form) { return form.search_->links_; }
    // The highlighting of side-panel list n (1 to 4).
    static const TListHighlight& ListHighlight(TForm1& form, int n) {
        const TListTab* lists[] = {form.index_, form.search_, form.bookmarks_, form.history_};
        return lists[n - 1]->Highlight();
    }
};

}  // namespace viewer
