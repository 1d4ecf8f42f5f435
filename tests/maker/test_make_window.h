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

    void ChooseFolder(const std::string& folder) {
        prompts.Answers.push_back(QString::fromStdString(folder));
        form->BitBtn1->click();
    }

    // Presses Make, answers the save dialog and waits for the build; answers
    // the book's path.
    std::string Make() {
        const std::string book = out / ("b" + std::to_string(++books) + ".hhf");
        prompts.Answers.push_back(QString::fromStdString(book));
        form->Button1->click();
        QElapsedTimer t;
        t.start();
        while (form->Build && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(form->Build, nullptr) << "the build did not end";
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
