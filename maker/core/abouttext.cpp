/*
 * Splits edited about text into lines and builds the message shown once the text is saved.
 */
#include "maker/core/abouttext.h"

#include "platform/text.h"

namespace maker {

QStringList MemoLines(const QString& text) {
    QStringList lines;
    for (const std::string& l : plat::SplitTextList(text.toStdString())) lines << QString::fromStdString(l);
    return lines;
}

QString AboutSavedMessage(const QStringList& aboutText) {
    QString joined;
    for (const QString& line : aboutText) joined += line + "\r\n";
    // The cut counts line ends too: the lines "abcd" and "efgh" keep "abcd\r\nefgh".
    return "Information Saved As Bellow:\r" + joined.left(10) + "\r.....";
}

}  // namespace maker
