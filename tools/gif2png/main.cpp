// gif2png FILE.gif: writes FILE.png beside it (first frame of an animation).
// Exit 0 on success; on any failure a message on stderr, a non-zero exit and
// no PNG written (the PNG is written to a temporary file and renamed).
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

#include <cstdio>

namespace {

enum Exit { kOK = 0, kUsage = 1, kRead = 2, kWrite = 3 };

int Fail(int code, const QString& text) {
    std::fprintf(stderr, "gif2png: %s\n", text.toLocal8Bit().constData());
    return code;
}

QString PngPathFor(const QString& gifPath) {
    QFileInfo info(gifPath);
    QString name = info.fileName();
    int dot = name.lastIndexOf('.');
    if (dot > 0) name.truncate(dot);
    return info.dir().filePath(name + ".png");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // image format plugins need it
    QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) return Fail(kUsage, "usage: gif2png FILE.gif");
    const QString gifPath = args.at(1);

    QImageReader reader(gifPath, "gif");
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull()) return Fail(kRead, gifPath + ": " + reader.errorString());

    QSaveFile out(PngPathFor(gifPath));
    if (!out.open(QIODevice::WriteOnly)) return Fail(kWrite, out.fileName() + ": " + out.errorString());
    QImageWriter writer(&out, "png");
    if (!writer.write(image)) {
        out.cancelWriting();
        return Fail(kWrite, out.fileName() + ": " + writer.errorString());
    }
    if (!out.commit()) return Fail(kWrite, out.fileName() + ": " + out.errorString());
    return kOK;
}
