// A book in memory for the save and extract flows, and a recording UI.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "container/hhfs.h"
#include "fakebook.h"
#include "platform/stream.h"
#include "viewer/core/extract.h"
#include "viewer/core/savepage.h"

namespace testbook {

struct Entry {
    std::string name, bytes;
    bool damaged = false;  // its digest does not match: extraction fails, nothing replaced
};

// The book of these entries, in memory at "/b/book.hhf"; a damaged entry
// fails its MD5 check.
inline void Book(viewer::testing::FakeBookAccess& access, const std::vector<Entry>& entries) {
    viewer::testing::FakeFile file;
    for (const Entry& e : entries) {
        file.Add(e.name, e.bytes);
        if (e.damaged) file.corrupt.push_back(e.name);
    }
    access.files["/b/book.hhf"] = file;
}

// Records every prompt in order as "kind: text" and answers from a queue.
struct Recorder {
    std::vector<std::string> log;
    std::vector<std::string> answers;  // save dialog / folder dialog answers, in order
    std::vector<bool> yes;             // questions, in order; none left answers No
    std::string status;

    std::string Next() {
        if (answers.empty()) return {};
        std::string a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    viewer::TSaveUi SaveUi() {
        return {[this](const std::string& d) { log.push_back("dialog: " + d); return Next(); },
                [this](const std::string& t) { log.push_back("message: " + t); },
                [this](const std::string& t) { log.push_back("status: " + t); status = t; },
                [this](const std::string& t) {
                    log.push_back("question: " + t);
                    if (yes.empty()) return false;
                    const bool answer = yes.front();
                    yes.erase(yes.begin());
                    return answer;
                }};
    }
    viewer::TExtractUi ExtractUi() {
        return {[this](const std::string& c) { log.push_back("folder: " + c); return Next(); },
                [this](const std::string& t) { log.push_back("message: " + t); },
                [this](const std::string& t) { log.push_back("warning: " + t); },
                [this] { return status; },
                [this](const std::string& t) { log.push_back("status: " + t); status = t; },
                [this] { log.push_back("process"); }};
    }
};

// A real book file: each entry stored (damaged == false) or zlib level 9 as
// the maker writes content. A damaged entry is stored and gets its first
// data byte flipped after the book is written, so only its digest fails.
inline void WriteBook(const std::string& path, const std::vector<Entry>& entries, bool compress = true) {
    {
        hhfs::THHFSFileWriter w(path);
        for (const Entry& e : entries) {
            bool zlib = compress && !e.damaged;
            w.BeginStream(e.name, 0, zlib ? 1 : 0, zlib ? 2 : 0, 0);
            if (!e.bytes.empty()) w.WriteBuffer(e.bytes.data(), static_cast<std::int32_t>(e.bytes.size()));
            w.EndStream();
        }
        w.Close();
    }
    for (const Entry& e : entries) {
        if (!e.damaged || e.bytes.empty()) continue;
        QFile f(QString::fromStdString(path));
        if (!f.open(QIODevice::ReadWrite)) throw std::runtime_error("cannot reopen " + path);
        QByteArray all = f.readAll();
        qsizetype at = all.indexOf(QByteArray::fromStdString(e.bytes));
        if (at < 0) throw std::runtime_error("entry bytes not found in " + path);
        f.seek(at);
        char c = static_cast<char>(all.at(at) ^ 0x20);
        f.write(&c, 1);
    }
}

// A fresh folder with room for book.hhf and an empty folder out, the
// viewer's own book access, and a recording UI.
class BookFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path().toStdString();
        book = root + "/book.hhf";
        out = root + "/out";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(out)));
    }
    QTemporaryDir tmp;
    std::string root, book, out;
    viewer::HhfsBookAccess access;
    Recorder ui;
};

}  // namespace testbook
