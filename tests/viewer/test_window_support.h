// Shared by the window tests: raw component-stream bytes for the tree and
// image list of books in memory, and a window started in a private
// temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fakebook.h"
#include "tests/support/scriptedprompts.h"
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
// The viewport y of the text that carries the anchor; -1 when there is none.
int AnchorTop(HtmlPanel* panel, const QString& name);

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
