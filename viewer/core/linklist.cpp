/*
 * Builds and reads TLinkList. Both ways of making one pack every link as UTF-8 into one shared
 * text and record where each link starts and how long it is, as 32-bit numbers. The QStringList
 * constructor appends the links one after another. FromTextList takes a whole text and records the
 * lines that plat::ForEachTextLine finds in it. at, IndexOf, ToStringList and equality all read
 * through Utf8At, which does not check its index.
 */
#include "viewer/core/linklist.h"

#include <QAnyStringView>

#include <limits>
#include <stdexcept>
#include <utility>

#include "platform/text.h"

namespace viewer {

namespace {

// Narrows a size to a span field. Anything above 4294967295 throws std::length_error instead of
// wrapping.
std::uint32_t Offset(std::size_t n) {
    if (n > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("link list too long");
    return static_cast<std::uint32_t>(n);
}

}  // namespace

TLinkList::TLinkList(const QStringList& links) {
    auto d = std::make_shared<Data>();
    d->spans.reserve(static_cast<std::size_t>(links.size()));
    for (const QString& link : links) {
        const QByteArray utf8 = link.toUtf8();
        d->spans.push_back({Offset(d->text.size()), Offset(static_cast<std::size_t>(utf8.size()))});
        d->text.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        // Checked after appending, so the end of the last link fits in 32 bits and not only its
        // start.
        Offset(d->text.size());
    }
    d_ = std::move(d);
}

TLinkList TLinkList::FromTextList(std::string text, std::size_t lines) {
    // Checking the whole text first bounds the offset and length of every line, so the plain casts
    // below cannot lose bits.
    Offset(text.size());
    auto d = std::make_shared<Data>();
    d->text = std::move(text);
    d->spans.reserve(lines);
    const char* base = d->text.data();
    plat::ForEachTextLine(d->text, [&](std::string_view line) {
        // The offset is the line's distance from the start of d->text.
        d->spans.push_back({static_cast<std::uint32_t>(line.data() - base), static_cast<std::uint32_t>(line.size())});
    });
    TLinkList list;
    list.d_ = std::move(d);
    return list;
}

std::string_view TLinkList::Utf8At(qsizetype index) const {
    // No bounds check is made: an index outside 0..size()-1, or any index on a default-made list
    // whose d_ is null, is undefined.
    const Span s = d_->spans[static_cast<std::size_t>(index)];
    return {d_->text.data() + s.at, s.length};
}

QString TLinkList::at(qsizetype index) const {
    const std::string_view v = Utf8At(index);
    return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
}

int TLinkList::IndexOf(const QString& link) const {
    const qsizetype n = size();
    for (qsizetype i = 0; i < n; ++i) {
        const std::string_view v = Utf8At(i);
        // Compares the stored UTF-8 with the QString without first making a QString of each entry.
        // For the list ["A.htm","a.HTM"], "a.htm" answers 0.
        if (QAnyStringView::compare(QUtf8StringView(v.data(), static_cast<qsizetype>(v.size())), link,
                                    Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

QStringList TLinkList::ToStringList() const {
    QStringList out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i) out.append(at(i));
    return out;
}

// Compares raw UTF-8 bytes link by link, so letter case matters here, unlike in IndexOf. Two empty
// lists are equal even when one has a null d_.
bool operator==(const TLinkList& a, const TLinkList& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.Utf8At(i) != b.Utf8At(i)) return false;
    return true;
}

}  // namespace viewer
