// The maker keeps no settings between runs: choosing the folder and Make's
// save dialog through Qt's own dialogs leave the user's folders as they were.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <fstream>
#include <memory>

#include "maker/ui/prompts.h"
#include "maker/ui/unit1.h"
#include "tests/support/realdialogs.h"

namespace {

// Set only in the child process. The disabled test asserts it, so run by hand outside the child it
// fails at once.
constexpr const char* kChildVariable = "LORVANE_SETTINGS_CHILD";

// Runs in the child only.
TEST(SettingsChild, DISABLED_RealDialogs) {
    ASSERT_NE(std::getenv(kChildVariable), nullptr);
    QTemporaryDir source, out;
    ASSERT_TRUE(source.isValid() && out.isValid());
    std::ofstream(QDir(source.path()).filePath("a.htm").toStdString()) << "<html><body>a</body></html>";
    const QString book = QDir(out.path()).filePath("b.hhf");
    maker::QtPrompts prompts;
    auto form = std::make_unique<maker::TForm1>(prompts);
    form->show();
    // Answers the real Qt dialogs in order: the source folder for the directory chooser, then the
    // book path for the save dialog.
    testsupport::DialogAnswers answers({source.path(), book});
    form->BitBtn1()->click();
    ASSERT_EQ(QDir::cleanPath(form->Edit1SelDir()->text()).toStdString(), source.path().toStdString());
    form->Button1()->click();
    QElapsedTimer t;
    t.start();
    while (form->Build() && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(form->Build(), nullptr) << "the build did not end";
    // The dialogs must come in this order: directory chooser, save dialog, then the OK box.
    EXPECT_EQ(answers.seen.join(u'|').toStdString(), "file dialog: Select a directory to convert|file dialog: Save file as|box: OK");
    EXPECT_TRUE(QFileInfo(book).isFile());
    form.reset();
}

TEST(Settings, RealDialogsWriteNothingIntoTheUsersFolders) {
    // Runs the disabled test by its full name in a child with kChildVariable set, and collects
    // what it wrote under an empty home. Any path listed fails the test.
    const QStringList written = testsupport::LeftInAnEmptyHome("SettingsChild.DISABLED_RealDialogs", kChildVariable);
    EXPECT_TRUE(written.isEmpty()) << written.join(u' ').toStdString();
}

}  // namespace
