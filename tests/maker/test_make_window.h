// The maker's main window driven as a user drives it: a folder chosen in the
// folder dialog, Make pressed and the save dialog answered, the build waited for.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QComboBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <stdexcept>
#include <memory>
#include <string>

#include "maker/ui/abouttext.h"
#include "maker/ui/homepage.h"
#include "maker/ui/indexeditor.h"
#include "maker/ui/unit1.h"
#include "scripted_prompts.h"
#include "test_build_book.h"
#include "test_util.h"

namespace maker::test {

inline QTreeWidgetItem* NodeWithLink(QTreeWidget& tree, const std::string& link) {
    for (QTreeWidgetItem* node : PreOrderNodes(tree))
        if (TContentsTree::NodeLink(node).toStdString() == link) return node;
    throw std::runtime_error("no node " + link);
}

class MakeWindowTest : public ::testing::Test {
protected:
    void SetUp() override { form = std::make_unique<TForm1>(prompts); }

    void ChooseFolder(const QString& folder) {
        prompts.Answers.push_back(folder);
        form->BitBtn1()->click();
    }
    void ChooseFolder(const std::string& folder) { ChooseFolder(QString::fromStdString(folder)); }

    // Presses Make, answering the save dialog with book, and waits for the build.
    void MakeInto(const std::string& book) {
        prompts.Answers.push_back(QString::fromStdString(book));
        form->Button1()->click();
        QElapsedTimer t;
        t.start();
        while (form->Build() && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(form->Build(), nullptr) << "the build did not end";
    }
    // The same into a new book beside the earlier ones; answers its path.
    std::string Make() {
        const std::string book = out / ("b" + std::to_string(++books) + ".hhf");
        MakeInto(book);
        return book;
    }

    // "Set" in the index box, the editor confirmed as it was filled.
    void SetIndex() {
        prompts.Windows.push_back([](QDialog& w) {
            auto& editor = dynamic_cast<TForm3Index&>(w);
            editor.BitBtn4->click();
            return editor.result();
        });
        form->ComboBox1()->setCurrentIndex(1);
        emit form->ComboBox1()->activated(1);
    }

    // "Select" in the homepage box, the node of link picked.
    void PickHomepage(const std::string& link) {
        const std::vector<QTreeWidgetItem*> nodes = PreOrderNodes(*form->TreeView1());
        const std::size_t k = static_cast<std::size_t>(
            std::find(nodes.begin(), nodes.end(), NodeWithLink(*form->TreeView1(), link)) - nodes.begin());
        prompts.Windows.push_back([k](QDialog& w) {
            auto& picker = dynamic_cast<TForm3SelStart&>(w);
            PreOrderNodes(*picker.TreeView1).at(k)->setSelected(true);
            picker.BitBtn1->click();
            return picker.result();
        });
        form->ComboBox2()->setCurrentIndex(1);
        emit form->ComboBox2()->activated(1);
    }

    // The about editor, saved with text typed in it.
    void SaveAboutText(const QString& text) {
        prompts.Windows.push_back([text](QDialog& w) {
            auto& editor = dynamic_cast<TFormAbout&>(w);
            editor.Memo1->setPlainText(text);
            editor.BitBtn1->click();
            return editor.result();
        });
        form->BitBtn6()->click();
    }

    // The boxes shown since the mark.
    std::vector<QString> BoxesSince(std::size_t mark) const {
        std::vector<QString> all = prompts.Boxes();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(mark, all.size())), all.end()};
    }

    TempBase temp;
    ScriptedPrompts prompts;
    std::unique_ptr<TForm1> form;
    buildtest::TempDir out;
    int books = 0;
};

}  // namespace maker::test
