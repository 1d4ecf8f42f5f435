// The maker's main window driven as a user drives it: a folder chosen in the
// folder dialog, Make pressed and the save dialog answered, the build waited for.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <memory>
#include <string>

#include "maker/ui/unit1.h"
#include "scripted_prompts.h"
#include "test_build_book.h"
#include "test_util.h"

namespace maker::test {

class MakeWindowTest : public ::testing::Test {
protected:
    void SetUp() override { form = std::make_unique<TForm1>(prompts); }

    void ChooseFolder(const QString& folder) {
        prompts.Answers.push_back(folder);
        form->BitBtn1->click();
    }
    void ChooseFolder(const std::string& folder) { ChooseFolder(QString::fromStdString(folder)); }

    // Presses Make, answering the save dialog with book, and waits for the build.
    void MakeInto(const std::string& book) {
        prompts.Answers.push_back(QString::fromStdString(book));
        form->Button1->click();
        QElapsedTimer t;
        t.start();
        while (form->Build && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(form->Build, nullptr) << "the build did not end";
    }
    // The same into a new book beside the earlier ones; answers its path.
    std::string Make() {
        const std::string book = out / ("b" + std::to_string(++books) + ".hhf");
        MakeInto(book);
        return book;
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
