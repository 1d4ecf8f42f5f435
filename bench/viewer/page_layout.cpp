// page-layout FOLDER PAGE [WIDTH [PNG]]: a page of a documentation folder
// on disk laid out as the viewer lays it out (its preparation, its style
// sheets and pictures resolved as from a book), at WIDTH pixels (1024 when
// not given). Prints the top of the page's title heading (its first h1) and
// the document's height, in pixels, and the time the preparation, parse and
// layout took; PNG, when given, receives the top of the page as drawn.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cstdio>
#include <string>

#include "viewer/core/charset.h"
#include "viewer/core/links.h"
#include "viewer/core/pageload_image.h"
#include "viewer/ui/htmlpanel.h"

namespace {

std::string ReadFile(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

// The first file of the folder a reference of the page names, as the book
// would answer it; empty when there is none.
std::string Resolve(const std::string& folder, const QString& reference, const std::string& pageLink, std::string* link = nullptr) {
    for (const viewer::LinkTry& t : viewer::ReferenceCandidates(reference.toStdString(), pageLink).tries) {
        std::string path = t.link;
        std::replace(path.begin(), path.end(), '\\', '/');
        std::string bytes = ReadFile(folder + path);
        if (bytes.empty()) continue;
        if (link) *link = t.link;
        return bytes;
    }
    return {};
}

// Text as compared: blanks made single, no marks that draw nothing.
QString Comparable(QString text) {
    text.remove(QChar(0x200B)).remove(QChar(0xFEFF)).remove(QChar(0xAD)).remove(QChar::ObjectReplacementCharacter);
    text.remove(QChar(0xB6));  // a heading's permalink mark, which its style may hide
    return text.simplified();
}

// The text of the page's title heading in its source: its first <h1>, or
// its first heading of any level when it has none.
QString FirstHeadingText(const QString& page) {
    for (const char* levels : {"1", "1-6"}) {
        const QRegularExpression heading(QStringLiteral("<h([%1])\\b[^>]*>(.*?)</h\\1\\s*>").arg(QLatin1String(levels)),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch m = heading.match(page);
        if (m.hasMatch()) return Comparable(QTextDocumentFragment::fromHtml(m.captured(2)).toPlainText());
    }
    return {};
}

// The top of the block that shows the title heading, in document
// coordinates; -1 for none. The heading is found by its whole text, since
// the page's style may have made it a plain block; where a contents list
// repeats that text, the heading is the one in the largest type.
double FirstHeadingTop(QTextDocument& doc, const QString& heading) {
    if (heading.isEmpty()) return -1;
    double top = -1, largest = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (Comparable(b.text()) != heading) continue;
        const double size = b.layout()->lineCount() > 0 ? b.layout()->lineAt(0).ascent() : 0;
        if (size > largest) largest = size, top = doc.documentLayout()->blockBoundingRect(b).top();
    }
    return top;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: page-layout FOLDER PAGE [WIDTH [PNG]]\n");
        return 2;
    }
    QApplication app(argc, argv);
    std::string folder = argv[1];
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::string pageLink = argv[2];
    std::replace(pageLink.begin(), pageLink.end(), '/', '\\');
    const int width = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1024;
    const std::string bytes = ReadFile(folder + argv[2]);
    if (bytes.empty()) {
        std::fprintf(stderr, "page-layout: cannot read %s%s\n", folder.c_str(), argv[2]);
        return 1;
    }

    viewer::TSimpleHtml doc;
    doc.PageLink = pageLink;
    doc.OnGetStyleSheet = [&](viewer::TSimpleHtml& d, const QString& href) {
        std::string link;
        const std::string css = Resolve(folder, href, d.PageLink, &link);
        return css.empty() ? QString() : viewer::PrepareStyleSheet(viewer::DecodePageBytes(css, false), link);
    };
    doc.OnGetImage = [&](viewer::TSimpleHtml& d, const QString& src) -> QVariant {
        const QImage image = viewer::DecodePageImage(Resolve(folder, src, d.PageLink));
        return image.isNull() ? QVariant() : QVariant(image);
    };
    QElapsedTimer timer;
    timer.start();
    doc.LoadFromBytes(bytes);
    doc.setTextWidth(width);
    const QSizeF size = doc.documentLayout()->documentSize();
    const qint64 ms = timer.elapsed();
    const QString heading = FirstHeadingText(viewer::DecodePageBytes(bytes));
    std::printf("first_heading_top=%.0f height=%.0f width=%d ms=%lld\n", FirstHeadingTop(doc, heading), size.height(), width,
                static_cast<long long>(ms));
    if (argc > 4) {
        QImage image(QSize(width, static_cast<int>(std::min(size.height() + 1, 2400.0))), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        doc.drawContents(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
        painter.end();
        if (!image.save(QString::fromLocal8Bit(argv[4]))) {
            std::fprintf(stderr, "page-layout: cannot write %s\n", argv[4]);
            return 1;
        }
    }
    return 0;
}
