// build-sample-book ended by SIGTERM while it writes the book: as the maker's
// window ends on a signal, the build stops, the earlier book stays, and
// neither the hidden copy of the book nor the work folder is left behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <filesystem>
#include <random>

#include "builder.h"
#include "tests/support/testfiles.h"

namespace examples {
namespace {

namespace fs = std::filesystem;

// What a folder holds, hidden names too, as one line.
std::string Names(const fs::path& folder) {
    return QDir(QString::fromStdString(folder.string()))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
        .join(u' ')
        .toStdString();
}

TEST(SampleBookSignal, TermWhileWritingKeepsTheEarlierBookAndLeavesNothing) {
    PrivateTemp temp;
    const fs::path base = temp.Path();
    // Pages that do not compress, so that writing them takes a while.
    std::mt19937 random(7);
    std::string bytes(256 * 1024, '\0');
    for (int i = 0; i < 400; ++i) {
        for (char& c : bytes) c = static_cast<char>(random());
        WriteFile(base / "src" / ("p" + std::to_string(i) + ".htm"), bytes);
    }
    const fs::path out = base / "out";
    WriteFile(out / "b.hhf", "the earlier book");
    const fs::path work = base / "work";
    fs::create_directories(work);

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TEMP"), QString::fromStdString(work.string()));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(LORVANE_BUILD_SAMPLE_BOOK),
            {QString::fromStdString((base / "src").string()), QString::fromStdString((out / "b.hhf").string())});
    ASSERT_TRUE(p.waitForStarted());
    // Once the hidden copy of the new book is there, the book is being written.
    QElapsedTimer t;
    t.start();
    while (Names(out) == "b.hhf" && p.state() == QProcess::Running && t.elapsed() < 60000) QThread::msleep(5);
    ASSERT_NE(Names(out), "b.hhf") << "no hidden copy seen while building";
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(p.readAll());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(p.exitCode(), 1) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("stopped by a signal"))) << output.toStdString();
    EXPECT_EQ(Names(out), "b.hhf");
    EXPECT_EQ(testfiles::ReadFile((out / "b.hhf").string()), "the earlier book");
    EXPECT_EQ(Names(work), "");
}

}  // namespace
}  // namespace examples
