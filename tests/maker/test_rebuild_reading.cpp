// A book rebuilt through the maker's window while the viewer's own code
// reads it, as a reader keeps the viewer open on a book being remade: every
// open, page, picture, search and save finds a valid book, the earlier one
// or the new one.
#include <QTreeWidget>

#include <chrono>
#include <thread>

#include "test_make_window.h"
#include "test_viewer_book.h"
#include "viewer/core/bookaccess.h"
#include "viewer/core/openbook.h"
#include "viewer/core/pageload.h"
#include "viewer/core/savepage.h"
#include "viewer/core/search.h"

namespace maker::test {
namespace {

using buildtest::ReadAll;
using buildtest::WriteAll;

class RebuildWhileReading : public MakeWindowTest {
protected:
    // One round of what the viewer does with the book; answers what went wrong.
    std::vector<std::string> ReadRound(const std::string& book) {
        std::vector<std::string> wrong;
        auto step = [&](const char* what, const std::function<bool()>& f) {
            try {
                if (!f()) wrong.push_back(std::string(what) + ": wrong result");
            } catch (const std::exception& e) {
                wrong.push_back(std::string(what) + ": " + e.what());
            }
        };
        viewer::BookModel model;
        step("open", [&] { return viewer::LoadBook(access, book, model) == viewer::OpenStatus::Ok; });
        step("page", [&] { return LoadPage(book, "a.htm").find("needle") != std::string::npos; });
        step("image", [&] {
            std::int64_t offset = 0;
            if (!access.CheckFile(book, offset)) return false;
            auto reader = access.Open(book, offset);
            viewer::FoundLink found =
                viewer::FindImageEntry(*reader, viewer::ReferenceCandidates("pic.png", "a.htm"));
            return found.exists && reader->ReadEntry(found.link) == picture;
        });
        step("search", [&] {
            viewer::TFullTextSearch search(access);
            viewer::TSearchRequest request;
            request.Text = "needle";
            request.BookFileName = book;
            request.MainLinks = model.mainLinks.ToStringList();
            request.MainCaptions = request.MainLinks;
            if (request.MainLinks.isEmpty()) return false;
            return search.Run(request, {}).Matches == 1;
        });
        step("save", [&] {
            const std::string dest = out / "saved.pdf";
            viewer::TSaveUi ui{[&](const std::string&) { return dest; }, [](const std::string&) {},
                               [](const std::string&) {}, [](const std::string&) { return false; }};
            return viewer::SaveThisFile(access, book, "user-data\\doc.pdf", ui) == dest && ReadAll(dest) == document;
        });
        return wrong;
    }

    viewer::HhfsBookAccess access;
    std::string picture = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(3000, 'p');
    std::string document = "%PDF-1.4 " + std::string(20000, 'd');
};

TEST_F(RebuildWhileReading, TheViewerNeverFindsTheBookInvalid) {
    buildtest::TempDir src;
    WriteAll(src / "a.htm", "<html><head><title>A</title></head><body><p>the needle</p><img src=\"pic.png\"></body></html>");
    WriteAll(src / "b.htm", "<html><head><title>B</title></head><body><p>hay</p></body></html>");
    WriteAll(src / "pic.png", picture);
    WriteAll(src / "doc.pdf", document);
    ChooseFolder(src.path());
    const std::string book = out / "book.hhf";
    MakeInto(book);
    ASSERT_EQ(prompts.Boxes().back(), "OK");

    constexpr int kRebuilds = 20;
    int started = 0, rounds = 0;
    std::vector<std::string> wrong;
    std::size_t mark = prompts.Boxes().size();
    while (started < kRebuilds || form->Build()) {
        if (!form->Build() && started < kRebuilds) {
            prompts.Answers.push_back(QString::fromStdString(book));
            form->Button1()->click();
            ++started;
        }
        for (const std::string& w : ReadRound(book)) wrong.push_back("round " + std::to_string(rounds) + ", " + w);
        ++rounds;
        // A reader leaves the book between actions; one that never does would
        // keep a writer from its lock on a loaded machine.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(wrong, std::vector<std::string>{});
    // Every rebuild replaced the book.
    QStringList boxes;
    for (const QString& b : BoxesSince(mark)) boxes << b;
    EXPECT_EQ(boxes.join(" | ").toStdString(), QStringList(QList<QString>(kRebuilds, "OK")).join(" | ").toStdString());
    EXPECT_GT(rounds, kRebuilds);
}

}  // namespace
}  // namespace maker::test
