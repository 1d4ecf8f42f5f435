// The book's main links: one per tree node, in pre-order, "\"-separated.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

// Held as one UTF-8 text with where each link lies in it: a book of hundreds
// of thousands of nodes keeps one buffer, not a string per link. Copies
// share it; a list never changes once made.
class TLinkList {
public:
    TLinkList() = default;
    TLinkList(const QStringList& links);  // implicit: any list of links is one
    TLinkList(std::initializer_list<QString> links) : TLinkList(QStringList(links)) {}
    // The lines of a text list in UTF-8, as plat::ForEachTextLine finds
    // them, taken as they are; lines is how many it holds.
    static TLinkList FromTextList(std::string text, std::size_t lines);

    qsizetype size() const { return d_ ? static_cast<qsizetype>(d_->spans.size()) : 0; }
    bool empty() const { return size() == 0; }
    bool isEmpty() const { return empty(); }
    // index must be within the list.
    QString at(qsizetype index) const;
    QString operator[](qsizetype index) const { return at(index); }
    std::string_view Utf8At(qsizetype index) const;

    // First link equal to link without regard to letter case; -1 if none.
    int IndexOf(const QString& link) const;
    QStringList ToStringList() const;

    friend bool operator==(const TLinkList& a, const TLinkList& b);

private:
    struct Span {
        std::uint32_t at;
        std::uint32_t length;
    };
    struct Data {
        std::string text;
        std::vector<Span> spans;
    };
    std::shared_ptr<const Data> d_;
};

}  // namespace viewer
