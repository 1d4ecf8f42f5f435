// Shared by the window tests: books in memory behind the viewer's book
// interface, raw component-stream bytes for their tree and image list, and a
// window started in a private temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/scriptedprompts.h"
#include "viewer/core/pageload.h"
#include "viewer/ui/mainwindow.h"

namespace viewer::testing {

struct FakeNode {
    std::string caption;
    int image = 1;
    std::vector<FakeNode> children;
    bool expanded = false;
};

// The tree entry's bytes: resource envelope, component stream, node data.
std::string TreeEntryBytes(const std::vector<FakeNode>& nodes);
// The image-list entry's bytes for 16 x 16 images.
std::string ImageListEntryBytes(const std::vector<QImage>& images);
// Three distinct 16 x 16 icons.
std::vector<QImage> ThreeIcons();
std::string PngBytes(const QImage& image);
std::string SolidPng(int w, int h, QColor color);
// The pixels of one colour in the panel as it paints now.
int CountPixels(HtmlPanel* panel, QColor color);

struct FakeFile {
    bool complete = true;
    bool damaged = false;  // opening a reader raises
    std::vector<std::pair<std::string, std::string>> entries;
    std::vector<std::string> corrupt;  // entries whose reading raises

    void Add(const std::string& name, const std::string& bytes) { entries.emplace_back(name, bytes); }
    void Remove(const std::string& name);
};

class FakeBookAccess : public BookAccess {
public:
    bool CheckFile(const std::string& fileName, std::int64_t& offset) override;
    std::unique_ptr<BookReader> Open(const std::string& fileName, std::int64_t offset) override;

    std::map<std::string, FakeFile> files;
    int opens = 0;
    int live = 0;  // readers not yet freed
    std::map<std::string, int> reads;  // by entry name as asked
    int ReadsOf(const std::string& entryName) const;
};

// A small book: a tree of two pages and a folder, a home page, a title.
FakeFile SampleBook();

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the window and runs start-up with the argument.
    void Start(const QString& argument = QString());
    std::string BookPath(const std::string& name) const { return tempRoot + "/" + name; }
    void AddBook(const std::string& name, FakeFile file);

    // The window point over the link with this href in the panel.
    QPoint LinkPosition(HtmlPanel* panel, const QString& href);
    void ClickLink(HtmlPanel* panel, const QString& href);
    QString TabText(int index) const;

    std::string tempRoot;  // TEMP of this test, and the books' folder
    std::string oldTemp;
    bool hadTemp = false;
    FakeBookAccess access;
    ScriptedPrompts prompts;
    std::unique_ptr<TForm1> form;
};

}  // namespace viewer::testing
