// Books on disk, written with the container writer, for the window tests of
// find, search, saving and extraction.
#pragma once

#include <QTest>
#include <string>
#include <utility>
#include <vector>

#include "container/hhfs.h"
#include "test_window_support.h"
#include "viewer/core/bookaccess.h"

namespace viewer::testing {

inline void WriteRealBook(const std::string& path, const FakeFile& content) {
    hhfs::THHFSFileWriter writer(path);
    for (const auto& [name, bytes] : content.entries) {
        bool internal = name.rfind("###INTERNAL\\", 0) == 0;
        writer.BeginStream(name, 0, internal ? 0 : 1, internal ? 0 : 2);
        if (!bytes.empty()) writer.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        writer.EndStream();
    }
    writer.Close();
}

struct BookPage {
    std::string caption, link, bytes;  // an empty bytes: a folder node without an entry
};

// A flat book: one tree node per page, in order; the first page is the home
// page. A link listed again keeps the bytes it was first given.
inline FakeFile FlatBook(const std::vector<BookPage>& pages) {
    FakeFile f;
    std::string mainlink;
    std::vector<FakeNode> nodes;
    for (const auto& p : pages) {
        mainlink += p.link + "\r\n";
        nodes.push_back({p.caption, p.bytes.empty() ? 0 : 1, {}});
    }
    f.Add("###INTERNAL\\mainlink", mainlink);
    f.Add("###INTERNAL\\imagelist", ImageListEntryBytes(ThreeIcons()));
    f.Add("###INTERNAL\\tree", TreeEntryBytes(nodes));
    f.Add("###INTERNAL\\title", "Test Book\r\n");
    if (!pages.empty()) {
        std::string home = pages.front().link;
        for (char& c : home)
            if (c == '/') c = '\\';
        f.Add("###INTERNAL\\homepage", home + "\r\n");
    }
    for (const auto& p : pages) {
        if (p.bytes.empty()) continue;
        std::string name = "user-data\\" + p.link;
        for (char& c : name)
            if (c == '/') c = '\\';
        bool listed = false;
        for (const auto& e : f.entries) listed = listed || e.first == name;
        if (!listed) f.Add(name, p.bytes);
    }
    return f;
}

inline std::string Html(const std::string& title, const std::string& body) {
    return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
}

class RealWindowTest : public WindowTest {
protected:
    void StartOnBook(const FakeFile& book, const std::string& name = "book.hhf") {
        const std::string path = BookPath(name);
        WriteRealBook(path, book);
        form = std::make_unique<TForm1>(real, prompts);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        form->FormCreate(QString::fromStdString(path));
        ASSERT_EQ(form->BookFileName(), path);
    }
    HhfsBookAccess real;
};

}  // namespace viewer::testing
