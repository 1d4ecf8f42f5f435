// The Python documentation as Debian ships it (python3.11-doc, installed by
// scripts/setup), packed by build-sample-book through the maker's window with
// its home page and a keyword index, and read page by page in the viewer's
// window. Run by ctest as walk_python_docs (label "real").
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QTest>
#include <memory>

#include "builder.h"
#include "tests/support/scriptedprompts.h"
#include "viewer/core/bookaccess.h"
#include "viewer/ui/mainwindow.h"
#include "walk.h"

namespace examples {
namespace {

const QString kPythonDocs = QStringLiteral("/usr/share/doc/python3.11/html");

// One keyword per HTML page: its file name without the extension.
QString WriteIndexFile(const QString& source, const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    QDirIterator it(source, {"*.html"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QString link = QDir(source).relativeFilePath(file);
        link.replace('/', '\\');
        f.write((QFileInfo(file).completeBaseName() + "\t" + link + "\r\n").toUtf8());
    }
    return path;
}

TEST(RealBook, EveryPageOfThePythonDocumentationResolves) {
    ASSERT_TRUE(QFileInfo(kPythonDocs + "/index.html").isFile()) << "python3.11-doc is missing: run scripts/setup";
    PrivateTemp temp;
    const QString base = QString::fromStdString(temp.Path());
    const QString index = WriteIndexFile(kPythonDocs, base + "/python.index");
    ASSERT_FALSE(index.isEmpty());
    const QString book = base + "/python.hhf";
    BuildOutcome built = BuildSampleBook(kPythonDocs, book, {"--title", "Python 3.11", "--index", index});
    ASSERT_TRUE(built.ran) << built.output.toStdString();
    ASSERT_EQ(built.exitCode, 0) << built.output.toStdString();

    viewer::HhfsBookAccess access;
    viewer::ScriptedPrompts prompts;
    auto form = std::make_unique<viewer::TForm1>(access, prompts);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->FormCreate(QString());
    const WalkSummary s = WalkBook(*form, prompts, book.toStdString(), kPythonDocs.toStdString());
    std::printf("%s\n", s.Line().c_str());
    EXPECT_GT(s.pages, 1000);
    EXPECT_GT(form->ListBox1()->count(), 500);
    EXPECT_TRUE(s.Ok()) << s.Report();
}

}  // namespace
}  // namespace examples
