/*
 * Builds the find-in-page result and walks its hits. BuildFindResultPage splits the page's plain
 * text at blanks, escapes each word, and wraps the first folded match in each word with the shared
 * anchor and the enlarging tags. TFindInPage::FindIt builds that page only while a find is
 * pending; otherwise it steps through the hits with Rotate. Once the window shows the result page,
 * FindHitPositions gives the anchors' positions in order and LineTop gives the scroll target for
 * each one. Matching folds only ASCII letters in UTF-8 bytes, so every other letter must match
 * exactly.
 */
#include "viewer/core/findinpage.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextDocument>

#include "platform/text.h"

namespace viewer {

namespace {

using plat::AsciiUpper;

// The array is taken by value, so only this copy is upper-cased and the caller's bytes stay as
// they were.
QByteArray AsciiUpper(QByteArray s) {
    plat::AsciiUpperInPlace(s.data(), static_cast<std::size_t>(s.size()));
    return s;
}

// First position of needle in hay, ASCII letters folded; -1 when none.
qsizetype IndexOfFolded(const QByteArray& hay, const QByteArray& needleUpper) {
    // An empty needle never matches, and a needle longer than hay cannot fit, so both answer -1
    // before the scan starts.
    if (needleUpper.isEmpty() || needleUpper.size() > hay.size()) return -1;
    const qsizetype last = hay.size() - needleUpper.size();
    // Tries every start from 0 to hay.size() - needle.size(): for hay "xAb" and needle "AB", start
    // 1 matches both bytes and answers 1.
    for (qsizetype i = 0; i <= last; ++i) {
        qsizetype j = 0;
        while (j < needleUpper.size() && AsciiUpper(hay[i + j]) == needleUpper[j]) ++j;
        if (j == needleUpper.size()) return i;
    }
    return -1;
}

// The text-page conversion of one blank-free piece: a CR LF pair becomes
// CR <BR>, as the whole-text conversion makes it.
void AppendConverted(QByteArray& out, const char* p, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i) {
        // Only these five bytes change; every other byte, CR and non-ASCII UTF-8 bytes included,
        // is copied unchanged.
        switch (p[i]) {
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '\n': out += "<BR>"; break;
            default: out += p[i];
        }
    }
}

// Escaped too: a file name may hold "<" or "&" on this platform.
QByteArray FileNamePart(const QString& link) {
    // The name starts after the last "\" or "/"; with neither, both lookups give -1 and mid(0)
    // keeps the whole link.
    const qsizetype cut = std::max(link.lastIndexOf(u'\\'), link.lastIndexOf(u'/'));
    const QByteArray name = link.mid(cut + 1).toUtf8();
    QByteArray out;
    AppendConverted(out, name.constData(), name.size());
    return out;
}

}  // namespace

QString PageTextForFind(const QTextDocument& document) {
    return document.toPlainText();
}

std::vector<int> FindHitPositions(const QTextDocument& document) {
    const QString name = QString::fromLatin1(SFindAnchorName);
    std::vector<int> hits;
    // Blocks and then their fragments are walked in document order, so the positions come out
    // ascending and the n-th entry is hit n.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().anchorNames().contains(name))
                hits.push_back(fragment.position());
        }
    return hits;
}

qreal LineTop(const QTextDocument& document, int position) {
    const QTextBlock block = document.findBlock(position);
    // A position outside the document has no block and answers 0.
    if (!block.isValid()) return 0;
    // The block's box gives its top in document coordinates, and the line's y inside the block
    // layout is added; without a layout or a valid line, the block top alone is used.
    const QRectF box = document.documentLayout()->blockBoundingRect(block);
    const QTextLayout* layout = block.layout();
    const QTextLine line = layout ? layout->lineForTextPosition(position - block.position()) : QTextLine();
    return box.top() + (line.isValid() ? line.y() : 0);
}

TFindResultPage BuildFindResultPage(const QString& pageText, const QString& findText, const QString& currentLink) {
    const QByteArray text = pageText.toUtf8();
    const QByteArray find = findText.toUtf8();
    // The find text is folded once for matching and escaped once for output, so each marked hit
    // shows the find text as typed rather than the page's own letters.
    const QByteArray findUpper = AsciiUpper(find);
    QByteArray findConverted;
    AppendConverted(findConverted, find.constData(), find.size());

    TFindResultPage page;
    QByteArray& out = page.Html;
    out.reserve(text.size() * 2 + 256);
    out += "<html><head><title> found in page: ";
    out += FileNamePart(currentLink);
    out += "</title></head><body bgcolor=\"#e9eff4\"><font color=\"#000000\"><BR>";

    // Words are the pieces between blanks; each but the first begins with
    // the non-breaking space its blank gained.
    qsizetype start = 0;
    bool first = true;
    for (;;) {
        qsizetype end = text.indexOf(' ', start);
        if (end < 0) end = text.size();
        const char* word = text.constData() + start;
        const qsizetype len = end - start;
        if (!first) out += "&nbsp;";
        // Only the first match in a word is marked and counted, so MatchCount counts words, not
        // occurrences: "ab cab abab" with find "ab" gives 3.
        const qsizetype hit = IndexOfFolded(QByteArray::fromRawData(word, len), findUpper);
        if (hit < 0) {
            AppendConverted(out, word, len);
        } else {
            ++page.MatchCount;
            AppendConverted(out, word, hit);
            out += SFindHitOpen;
            out += findConverted;
            out += SFindHitClose;
            // The rest of the word after the match: for word "cab" and find "ab", the hit is at 1
            // and 3 - 1 - 2 = 0 bytes remain.
            AppendConverted(out, word + hit + find.size(), len - hit - find.size());
        }
        out += "\r\n";
        first = false;
        // The last word runs to the end of text; a trailing blank gives one more empty word, and
        // the loop ends after it.
        if (end >= text.size()) break;
        start = end + 1;
    }
    out += "</body></html>";
    return page;
}

TFindInPage::TStep TFindInPage::FindIt(const std::function<QString()>& pageText, const QString& findText,
                                       const QString& currentLink, bool backward) {
    // With no find pending, the result page is already shown, so Enter only walks to the next or
    // previous hit.
    if (!findPending_) return Rotate(backward);
    matchCount_ = 0;
    matchIndex_ = 0;
    TStep step;
    const QString text = pageText ? pageText() : QString();
    // An empty page gives a step with TAction::None and leaves findPending_ set.
    if (text.isEmpty()) return step;
    const QByteArray findUpper = AsciiUpper(findText.toUtf8());
    // This check covers the whole folded page, so a find text holding a blank can pass it yet
    // match no single word, giving a result page with MatchCount 0 and Hit 0.
    if (findUpper.isEmpty() || !AsciiUpper(text.toUtf8()).contains(findUpper)) {
        step.Action = TAction::NotFound;
        step.Message = SFindNotFound;
        return step;
    }
    // Cleared before the window shows the page, so the next Enter walks the hits; PageShown sets
    // it again when another page loads.
    findPending_ = false;
    TFindResultPage page = BuildFindResultPage(text, findText, currentLink);
    matchCount_ = page.MatchCount;
    step.Action = TAction::ShowResult;
    step.Page = std::move(page.Html);
    if (matchCount_ > 0) {
        matchIndex_ = 1;
        step.Hit = 1;
    }
    return step;
}

TFindInPage::TStep TFindInPage::Rotate(bool backward) {
    TStep step;
    step.Action = TAction::Walk;
    // With no hits the index stays 0 and Status reads "Match # 0 of 0".
    if (matchCount_ <= 0) {
        matchIndex_ = 0;
    } else if (!backward) {
        // Wraps around: with 3 hits, forward from 3 goes to 1 and backward from 1 goes to 3; an
        // index outside 1..count is reset the same way.
        if (++matchIndex_ > matchCount_ || matchIndex_ < 1) matchIndex_ = 1;
    } else {
        if (--matchIndex_ < 1 || matchIndex_ > matchCount_) matchIndex_ = matchCount_;
    }
    step.Hit = matchIndex_;
    step.Status = QStringLiteral("Match # %1 of %2").arg(matchIndex_).arg(matchCount_);
    return step;
}

QString TFindInPage::ResultStatus(const QString& procStatus) const {
    // For example, "3 Matches " followed by procStatus.
    return QString::number(matchCount_) + QLatin1String(" Matches ") + procStatus;
}

}  // namespace viewer
