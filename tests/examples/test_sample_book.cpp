// The sample book exactly as scripts/run makes it (build-sample-book on
// examples/sample-book with the settings beside it), opened in the viewer's
// window: home page shown, Home enabled, the keyword index listed and usable.
#include <gtest/gtest.h>

#include <QFile>
#include <QListWidget>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "builder.h"
#include "walk.h"
#include "tests/support/scriptedprompts.h"
#include "viewer/core/bookaccess.h"
#include "viewer/ui/mainwindow.h"

namespace examples {
namespace {

const QString kSampleFolder = QStringLiteral(LORVANE_SOURCE_DIR "/examples/sample-book");

// The exchange file's rows as the user wrote them: keyword TAB link.
std::vector<std::pair<QString, QString>> ExchangeRows(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    std::vector<std::pair<QString, QString>> rows;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        rows.emplace_back(line.section('\t', 0, 0), line.section('\t', 1));
    return rows;
}

class SampleBook : public ::testing::Test {
protected:
    void SetUp() override {
        book = temp.Path() + "/sample-book.hhf";
        BuildOutcome built = BuildSampleBook(kSampleFolder, QString::fromStdString(book));
        ASSERT_TRUE(built.ran) << built.output.toStdString();
        ASSERT_EQ(built.exitCode, 0) << built.output.toStdString();
        form = std::make_unique<viewer::TForm1>(access, prompts);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->FormCreate(QString::fromStdString(book));
    }
    void TearDown() override { form.reset(); }

    PrivateTemp temp;
    std::string book;
    viewer::HhfsBookAccess access;
    viewer::ScriptedPrompts prompts;
    std::unique_ptr<viewer::TForm1> form;
};

TEST_F(SampleBook, OpensAtItsHomePageWithHomeEnabled) {
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(form->HtmlPanel1()->CurrentFile(), "index.html");
    EXPECT_EQ(form->HomePage(), "index.html");
    EXPECT_TRUE(form->SpeedButton4()->isEnabled());
    EXPECT_EQ(form->PageControlHtml()->tabText(0), "Sample Boo");
    EXPECT_TRUE(form->windowTitle().startsWith("Lorvane Sample Book"));
    EXPECT_FALSE(form->InfoList().empty());

    // Its pictures come from the book: the GIF through gif2png, none missing.
    viewer::TSimpleHtml* page = form->HtmlPanel1()->Document();
    ASSERT_NE(page, nullptr);
    ASSERT_GE(page->ImageSources().size(), 2);
    for (const QString& src : page->ImageSources()) {
        QVariant v = form->HTMLGetImageX(*page, src);
        QImage image = v.value<QImage>();
        EXPECT_FALSE(image.isNull()) << src.toStdString();
        EXPECT_NE(image, form->PlaceholderImage()) << src.toStdString();
    }
}

TEST_F(SampleBook, ListsTheKeywordsOfItsExchangeFileAndOpensThem) {
    const auto rows = ExchangeRows(kSampleFolder + ".index");
    ASSERT_GE(rows.size(), 4);
    ASSERT_EQ(form->ListBox1()->count(), static_cast<int>(rows.size()));
    ASSERT_EQ(form->IndexLinks().size(), static_cast<qsizetype>(rows.size()));
    int shared = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(form->ListBox1()->item(static_cast<int>(i))->text(), rows[i].first);
        EXPECT_EQ(form->IndexLinks()[static_cast<qsizetype>(i)], rows[i].second);
        if (i > 0 && rows[i].first == rows[i - 1].first) ++shared;
    }
    EXPECT_GE(shared, 1) << "one keyword should lead to two pages";

    // Every keyword opens its own page from the Index tab.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        form->ListBox1()->setCurrentRow(static_cast<int>(i));
        form->SpeedButton5()->click();
        EXPECT_EQ(QString::fromStdString(form->HtmlPanel1()->CurrentFile()), rows[i].second) << rows[i].first.toStdString();
        EXPECT_FALSE(form->StatusText().startsWith("Can not find")) << form->StatusText().toStdString();
    }
    EXPECT_TRUE(prompts.shown.empty());
}

// Every page, link, picture and style sheet of the sample book, as a reader
// would meet them.
TEST_F(SampleBook, EveryPageWalksClean) {
    const WalkSummary s = WalkBook(*form, prompts, book, kSampleFolder.toStdString());
    EXPECT_TRUE(s.Ok()) << s.Report();
    EXPECT_EQ(s.pages, 5);
    EXPECT_GE(s.references, 15);
    EXPECT_EQ(s.notInSource, 0);
}

}  // namespace
}  // namespace examples
