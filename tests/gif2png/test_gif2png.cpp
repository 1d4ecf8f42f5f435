// The converter program: what it writes, and that a failure writes nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/fullfs.h"

namespace {

// The sample book's logo; tests only ever copy it into temporary folders and never convert it in
// place.
const QString kSampleGif = QStringLiteral(LORVANE_SOURCE_DIR "/examples/sample-book/images/logo.gif");

// Returns the program's exit code, -1 if it has not finished within 30 seconds, or -2 if it did
// not exit normally; with merged channels, output holds whatever the program wrote to either
// stream.
int RunConverter(const QStringList& args, QByteArray* output = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(GIF2PNG_PATH), args);
    if (!p.waitForFinished(30000)) return -1;
    if (output) *output = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
}

// Both sides are converted to one format so that comparisons are by pixels, not by how each file
// stored them.
QImage Argb(const QString& path) { return QImage(path).convertToFormat(QImage::Format_ARGB32); }

// An unreadable or absent file reads as empty, so a missing PNG fails a content check instead of
// throwing.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(Gif2Png, WritesThePngBesideTheGifWithTheSamePixels) {
    struct Case {
        const char* gifName;
        const char* pngName;
    };
    // The cases cover an upper-case extension and a space in the name; the PNG always takes the
    // lower-case ".png" beside the GIF.
    for (const Case& c : {Case{"logo.gif", "logo.png"}, Case{"picture.Gif", "picture.png"},
                          Case{"my logo.gif", "my logo.png"}}) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString gif = dir.filePath(c.gifName);
        ASSERT_TRUE(QFile::copy(kSampleGif, gif));
        EXPECT_EQ(RunConverter({gif}), 0) << c.gifName;
        const QString png = dir.filePath(c.pngName);
        EXPECT_EQ(ReadFile(png).left(8), QByteArray("\x89PNG\r\n\x1a\n", 8)) << c.gifName;
        QImage want = Argb(kSampleGif);
        ASSERT_FALSE(want.isNull());
        EXPECT_EQ(Argb(png), want) << c.gifName;
        // Two files, hidden ones included, means the conversion left no temporary file behind.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << c.gifName;
    }
}

TEST(Gif2Png, FailuresExitNonZeroAndWriteNothing) {
    QByteArray gifBytes = ReadFile(kSampleGif);
    ASSERT_FALSE(gifBytes.isEmpty());
    // A screen over the reader's limit of 128 MiB of pixels, and a 1x1 frame.
    QByteArray huge("GIF89a\x00\x20\x01\x10\x80\x00\x00\x00\x00\x00\xff\xff\xff"
                    ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                    6 + 7 + 6 + 10 + 1 + 4 + 1);
    struct Case {
        const char* what;
        QByteArray content;
        QByteArray says;
    };
    // Each broken input must end with exit code 2, one line naming the file and the reason, and
    // the earlier PNG untouched.
    for (const Case& c : {Case{"not an image", "plain text, no picture", "Unsupported image format"},
                          Case{"empty file", "", "Unsupported image format"},
                          Case{"cut after the header", gifBytes.left(13), "Unable to read image data"},
                          Case{"too large", huge, "Image too large (more than 33554432 pixels)"}}) {
        QTemporaryDir dir;
        const QString gif = dir.filePath("broken.gif");
        QFile f(gif);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        // An existing PNG of that name stays as it was.
        QFile old(dir.filePath("broken.png"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier");
        old.close();
        QByteArray said;
        EXPECT_EQ(RunConverter({gif}, &said), 2) << c.what;
        // The expected line is "gif2png: ", the path as given, ": ", then the reason, ending in a
        // newline.
        EXPECT_EQ(said, "gif2png: " + gif.toLocal8Bit() + ": " + c.says + "\n") << c.what;
        EXPECT_EQ(ReadFile(dir.filePath("broken.png")), QByteArray("earlier")) << c.what;
        // Still two files: the broken GIF and the earlier PNG, so nothing partial was written
        // beside them.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << c.what;
    }
}

// Each GIF of the SQLite documentation, converted by the program, reads as
// Qt reads the GIF.
TEST(Gif2Png, TheSqliteDocumentationGifsConvertAsQtReadsThem) {
    QStringList gifs;
    QDirIterator it(QStringLiteral("/usr/share/doc/sqlite3"), {QStringLiteral("*.gif")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) gifs << it.next();
    // Without any of these GIFs on the system the test is skipped rather than passed.
    if (gifs.isEmpty()) GTEST_SKIP() << "sqlite3-doc is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (int i = 0; i < gifs.size(); ++i) {
        // Copies are numbered so that GIFs of the same name in different subfolders cannot
        // collide, and each PNG lands in the temporary folder.
        const QString copy = dir.filePath(QString::number(i) + ".gif");
        ASSERT_TRUE(QFile::copy(gifs[i], copy));
        ASSERT_EQ(RunConverter({copy}), 0) << gifs[i].toStdString();
        QImage want = Argb(gifs[i]);
        ASSERT_FALSE(want.isNull()) << gifs[i].toStdString();
        EXPECT_EQ(Argb(dir.filePath(QString::number(i) + ".png")), want) << gifs[i].toStdString();
    }
}

// No arguments, two arguments and a missing file must each fail, and none may create anything in
// the folder.
TEST(Gif2Png, WrongArgumentsOrMissingFileFail) {
    QTemporaryDir dir;
    EXPECT_NE(RunConverter({}), 0);
    EXPECT_NE(RunConverter({dir.filePath("a.gif"), dir.filePath("b.gif")}), 0);
    EXPECT_NE(RunConverter({dir.filePath("missing.gif")}), 0);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The folder itself stays writable; the failure comes from the PNG name being taken by a folder.
TEST(Gif2Png, UnwritableFolderFailsWithoutALeftover) {
    QTemporaryDir dir;
    const QString sub = dir.filePath("ro");
    ASSERT_TRUE(QDir().mkdir(sub));
    ASSERT_TRUE(QFile::copy(kSampleGif, sub + "/logo.gif"));
    // A PNG name that is a folder cannot be replaced, even by root.
    ASSERT_TRUE(QDir().mkdir(sub + "/logo.png"));
    EXPECT_NE(RunConverter({sub + "/logo.gif"}), 0);
    // Two entries remain, the GIF and the folder named logo.png, so no temporary file was left.
    EXPECT_EQ(QDir(sub).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
}

TEST(Gif2Png, OnAFullDiskItFailsAndLeavesNoShortPng) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    fullfs::TFullFolder full(dir.filePath("full").toStdString());
    const QString folder = QString::fromStdString(full.Path());
    ASSERT_TRUE(QFile::copy(kSampleGif, folder + "/logo.gif"));
    ASSERT_TRUE(QFile::copy(kSampleGif, folder + "/again.gif"));
    QFile old(folder + "/again.png");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an earlier png");
    old.close();
    // Filling comes after the copies and the earlier PNG, so that setup still has room to write.
    full.Fill();
    QByteArray said;
    EXPECT_NE(RunConverter({folder + "/logo.gif"}, &said), 0) << full.Kind();
    // The reason is the system's own wording for the refused write, which differs between the
    // tmpfs and the file size limit.
    EXPECT_EQ(said.toStdString(), "gif2png: Stream write error in \"" + full.Path() + "/logo.png\": " + full.Reason() + "\n");
    // A second conversion fails too, and must not replace the PNG that already exists.
    EXPECT_NE(RunConverter({folder + "/again.gif"}), 0) << full.Kind();
    full.Unfill();
    EXPECT_FALSE(QFile::exists(folder + "/logo.png")) << full.Kind();
    EXPECT_EQ(ReadFile(folder + "/again.png"), QByteArray("an earlier png")) << full.Kind();
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    // The tmpfs filler belongs to the folder, not the converter, so it is not counted.
    left.removeAll(".filler");
    EXPECT_EQ(left, (QStringList{"again.gif", "again.png", "logo.gif"}));
}
