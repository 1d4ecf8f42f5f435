// search-book BOOK TEXT: the viewer's full-text search, headless, over every
// page of the book's tree links; prints the number of matching pages.
#include <QCoreApplication>
#include <cstdio>
#include <exception>
#include <memory>

#include "book/link.h"
#include "container/hhfs.h"
#include "container/src/values.h"
#include "platform/text.h"
#include "viewer/core/search.h"

namespace {

// The tree's links; a book made without a tree (bench/make-book writes no
// internal entries) is searched over every content entry in table order.
QStringList MainLinks(const std::string& book) {
    hhfs::THHFSFileReader reader(book);
    if (!reader.Entries().EntryExists(bookfile::MainLinkEntry)) {
        QStringList links;
        for (std::int32_t i = 0; i < reader.GetStreamCount(); ++i)
            if (auto link = bookfile::BookLink::FromEntryName(reader.Entries().GetEntry(i).FileName))
                links << QString::fromStdString(link->Text());
        return links;
    }
    std::int64_t size = 0;
    auto stream = reader.OpenStream(bookfile::MainLinkEntry, size);
    QStringList links;
    for (const std::string& line : plat::SplitTextList(plat::ToUtf8(hhfs::HHFS_ReadBytes(*stream, size))))
        links << QString::fromStdString(line);
    return links;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: search-book BOOK TEXT\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    hhfs::HHFS_Initialize();
    int rc = 0;
    try {
        viewer::TSearchRequest request;
        request.BookFileName = argv[1];
        request.Text = QString::fromLocal8Bit(argv[2]);
        request.MainLinks = MainLinks(request.BookFileName);
        request.MainCaptions = request.MainLinks;
        viewer::HhfsBookAccess access;
        viewer::TFullTextSearch search(access);
        QString status;
        viewer::TSearchView view;
        view.SetStatus = [&](const QString& s) { status = s; };
        const viewer::TSearchOutcome out = search.Run(request, view);
        if (out.Kind == viewer::TSearchOutcome::Done) {
            std::printf("%d\n", out.Matches);
        } else {
            std::fprintf(stderr, "search-book: %s\n",
                         (out.Kind == viewer::TSearchOutcome::Failed ? out.ErrorMessage : status).toLocal8Bit().constData());
            rc = 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "search-book: %s\n", e.what());
        rc = 1;
    }
    hhfs::HHFS_Finalize();
    return rc;
}
