// The programs as cmake --install lays them out in a prefix of one's own:
// build-sample-book run from there makes the sample book with its GIF
// converted by the gif2png beside it, with nothing on PATH to help.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>

#include "builder.h"
#include "viewer/core/bookaccess.h"
#include "viewer/core/openbook.h"

namespace examples {
namespace {

// Same fields as BuildOutcome, filled by Start below.
struct Outcome {
    bool ran = false;
    int exitCode = -1;
    QString output;
};

// Runs a program with a fixed timeout. If it fails to start or times out, the child is killed and
// ran comes back false with the error text appended. Otherwise the merged output, normal-exit flag
// and exit code come back.
Outcome Start(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setProcessEnvironment(env);
    p.start(program, args);
    Outcome out;
    if (!p.waitForStarted() || !p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished();
        out.output = QString::fromLocal8Bit(p.readAll()) + p.errorString();
        return out;
    }
    out.output = QString::fromLocal8Bit(p.readAll());
    out.ran = p.exitStatus() == QProcess::NormalExit;
    out.exitCode = p.exitCode();
    return out;
}

TEST(Install, TheInstalledProgramsMakeABookWithGifsFromTheirOwnBin) {
    PrivateTemp temp;
    // The prefix sits inside the private TEMP folder, so the whole installed tree is removed when
    // the test ends.
    const QString prefix = QString::fromStdString(temp.Path()) + "/prefix";
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const Outcome install = Start(QStringLiteral(LORVANE_CMAKE_COMMAND),
                              {"--install", QStringLiteral(LORVANE_BINARY_DIR), "--prefix", prefix}, env);
    ASSERT_TRUE(install.ran) << install.output.toStdString();
    ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();
    // Each of the four programs must be a regular, executable file directly under prefix/bin.
    for (const char* program : {"lorvane-maker", "lorvane-viewer", "gif2png", "build-sample-book"}) {
        const QFileInfo installed(prefix + "/bin/" + program);
        EXPECT_TRUE(installed.isFile() && installed.isExecutable()) << program;
    }

    // Only the converter beside the programs can be found.
    QProcessEnvironment bare = env;
    // With PATH pointing nowhere, build-sample-book can reach gif2png only through its own
    // location in prefix/bin.
    bare.insert("PATH", "/nonexistent");
    const QString source = QStringLiteral(LORVANE_SOURCE_DIR "/examples/sample-book");
    const QString book = QString::fromStdString(temp.Path()) + "/sample.hhf";
    const Outcome built = Start(prefix + "/bin/build-sample-book", {source, book}, bare);
    ASSERT_TRUE(built.ran) << built.output.toStdString();
    ASSERT_EQ(built.exitCode, 0) << built.output.toStdString();
    // A zero exit is not enough: the output must also lack the "Gif file found" message.
    EXPECT_FALSE(built.output.contains("Gif file found")) << built.output.toStdString();

    viewer::HhfsBookAccess access;
    viewer::BookModel model;
    // LoadBook checks that the book opens as a model. CheckFile then finds the container's offset
    // inside the file, which Open needs to read entries directly.
    ASSERT_EQ(viewer::LoadBook(access, book.toStdString(), model), viewer::OpenStatus::Ok);
    std::int64_t offset = 0;
    ASSERT_TRUE(access.CheckFile(book.toStdString(), offset));
    auto reader = access.Open(book.toStdString(), offset);
    // The GIF entry must be gone and a PNG with the same base name in its place. Entry names use
    // backslashes.
    EXPECT_FALSE(reader->EntryExists("user-data\\images\\logo.gif"));
    ASSERT_TRUE(reader->EntryExists("user-data\\images\\logo.png"));
    const std::string png = reader->ReadEntry("user-data\\images\\logo.png");
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG"));
    // The converted picture must keep the source GIF's width and height.
    EXPECT_EQ(picture.size(), QImageReader(source + "/images/logo.gif").size());
}

}  // namespace
}  // namespace examples
