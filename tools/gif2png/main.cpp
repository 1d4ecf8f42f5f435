// gif2png FILE.gif: writes FILE.png beside it (first frame of an animation).
// Exit 0 on success; on any failure a message on stderr, a non-zero exit and
// no PNG written (the PNG is made in memory and saved through the save
// helper, so a full disk never leaves a short or empty PNG behind).
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <cstdio>
#include <string_view>

#include "platform/savefile.h"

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

    const QString pngPath = PngPathFor(gifPath);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) return Fail(kWrite, pngPath + ": " + writer.errorString());
    try {
        plat::SaveFile(pngPath.toStdString(), std::string_view(png.constData(), static_cast<std::size_t>(png.size())),
                       false);
    } catch (const std::exception& e) {
        // The text names the file; its line breaks make one line here.
        return Fail(kWrite, QString::fromLocal8Bit(e.what()).replace("\r\n", " ").replace('\r', ' '));
    }
    return kOK;
}
