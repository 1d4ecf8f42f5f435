// page-layout FOLDER PAGE [WIDTH [PNG]]: a page of a documentation folder
// on disk laid out as the viewer lays it out (its preparation, its style
// sheets and pictures resolved as from a book), at WIDTH pixels (1024 when
// not given). Prints the top of the first heading the page shows and the
// document's height, in pixels, and the time the preparation, parse and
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

// The text of the page's first heading in its source, blanks made single.
QString FirstHeadingText(const QString& page) {
    static const QRegularExpression heading(QStringLiteral("<h([1-6])\\b[^>]*>(.*?)</h\\1\\s*>"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = heading.match(page);
    if (!m.hasMatch()) return {};
    return QTextDocumentFragment::fromHtml(m.captured(2)).toPlainText().simplified();
}

// The top of the block that shows the first heading, in document
// coordinates; -1 for none. The heading is found by its text, since the
// page's style may have made it a plain block.
double FirstHeadingTop(QTextDocument& doc, const QString& heading) {
    if (heading.isEmpty()) return -1;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.text().simplified().startsWith(heading)) return doc.documentLayout()->blockBoundingRect(b).top();
    return -1;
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
