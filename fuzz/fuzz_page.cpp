// libFuzzer target: what a page's bytes and references go through before any
// window sees them: charset, markup bounds, style sheets, text pages, link
// resolution. Input: the page's link, NUL, a reference written in it,
// NUL, the page's bytes.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzzinput.h"
#include "book/entries.h"
#include "platform/text.h"
#include "viewer/core/charset.h"
#include "viewer/core/links.h"
#include "viewer/core/pageload.h"
#include "viewer/core/pageload_image.h"
#include "viewer/core/pageload_lower.h"
#include "viewer/core/pageload_markup.h"
#include "viewer/core/pageload_style.h"
#include "viewer/core/savename.h"
#include "viewer/core/textpage.h"

using fuzz::Check;
using bookfile::BookLink;
using namespace viewer;

namespace {

std::string Utf8(const QString& s) {
    QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// A book link as resolution promises it: "\" separators only, nothing that
// climbs, no empty or "." segment, nothing before the first segment.
void CheckBookLink(const std::string& link, const char* what) {
    if (link.empty()) return;
    Check(link.find('/') == std::string::npos, what);
    std::size_t start = 0;
    while (true) {
        std::size_t end = link.find('\\', start);
        std::string_view seg = std::string_view(link).substr(start, end == std::string::npos ? end : end - start);
        Check(!seg.empty() && seg != "." && seg != "..", what);
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

void Replace(std::string& s, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t pos = 0;
    for (std::size_t p; (p = s.find(from, pos)) != std::string::npos; pos = p + from.size()) {
        out.append(s, pos, p - pos);
        out.append(to);
    }
    out.append(s, pos);
    s = std::move(out);
}

// A text page keeps every character of the text, and none of them becomes markup.
void TextPage(const std::string& fileName, const std::string& text) {
    std::string body = ConvertTextToHtml(text);
    std::string markupFree = body;
    Replace(markupFree, "<BR>", "");
    Check(markupFree.find_first_of("<>\"") == std::string::npos, "text page holds markup");

    std::string back = body;
    Replace(back, " &nbsp;", " ");
    Replace(back, "<BR>", "\r\n");
    Replace(back, "&gt;", ">");
    Replace(back, "&lt;", "<");
    Replace(back, "&quot;", "\"");
    Replace(back, "&amp;", "&");
    std::string expected = text;
    Replace(expected, "\n", "\r\n");
    Check(back == expected, "text page lost or changed text");

    std::string page = TextPageHtml(fileName, text);
    std::size_t t = page.find("<title>"), e = page.find("</title>");
    Check(t != std::string::npos && e != std::string::npos && e > t, "text page has no title");
    Check(page.substr(t + 7, e - t - 7).find_first_of("<>") == std::string::npos, "title holds markup");
}

void Pictures(const TPreparedPage& page) {
    Check(static_cast<int>(page.pictures.size()) <= kMaxInlinePictures, "too many inline pictures");
    qint64 pixels = 0;
    for (const TInlinePicture& p : page.pictures) {
        Check(!p.size.isEmpty() && p.size.width() <= kMaxInlinePictureSide && p.size.height() <= kMaxInlinePictureSide,
              "inline picture out of bounds");
        pixels += static_cast<qint64>(p.size.width()) * p.size.height();
        Check(page.html.contains(p.name), "inline picture not in the page");
    }
    Check(pixels <= kMaxInlinePagePixels, "inline pictures past the page's pixels");
}

// The page's bytes as every style sheet it names, its imports too.
void Styled(const QString& html, const std::string& currentFile) {
    int fetches = 0;
    const QString sheet = PrepareStyleSheet(html, currentFile);
    TPreparedPage styled = PreparePageHtml(html, [&](const QString&) {
        ++fetches;
        return sheet;
    });
    Check(fetches <= 2 * kMaxStyleSheets, "style sheets fetched without end");
    Check(styled.html.size() <= 12 * html.size() + 64 + kMaxStyleText, "styled page grew out of bounds");
    Pictures(styled);
}

void Decoding(const std::string& bytes) {
    QString html = DecodePageBytes(bytes);
    QString plain = DecodePageBytes(bytes, false);
    // The markup pass keeps every character of the text it shows, and its
    // cost stays linear: each edit adds at most a few times the markup it
    // stands for (an end tag per element opened, an anchor per id, a break
    // per 1024 characters, a style attribute per element). What it takes
    // out is the page's style sheets, what they hide and inline SVG.
    TPreparedPage prepared = PreparePageHtml(html);
    bool takesOut = false;
    for (const char* s : {"<style", "stylesheet", "<svg", "display", "visibility"})
        takesOut = takesOut || html.contains(QLatin1String(s), Qt::CaseInsensitive);
    if (!prepared.simplified && !takesOut) Check(prepared.html.size() >= html.size(), "markup pass lost text");
    Check(prepared.html.size() <= 12 * html.size() + 64 + kMaxStyleText, "prepared page grew out of bounds");
    Pictures(prepared);
    (void)MetaCharsetName(bytes);
    (void)CutSvgReferences(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // Valid UTF-8 without a byte-order mark is taken as it stands, unless
    // its zero bytes make it UTF-16.
    if (!StartsWith(bytes, "\xEF\xBB\xBF") && plat::IsValidUtf8(bytes) && bytes.find('\0') == std::string::npos)
        Check(Utf8(plain) == bytes, "valid UTF-8 page changed by decoding");
    Check(plat::IsValidUtf8(plat::Cp1252ToUtf8(bytes)), "Windows-1252 conversion gave invalid UTF-8");
}

class SomeEntries : public BookReader {
public:
    explicit SomeEntries(std::uint8_t salt) : salt_(salt) {}
    bool Holds(const std::string& entryName) const {
        return ((std::hash<std::string>()(plat::AsciiLowerCase(entryName)) ^ salt_) & 1) != 0;
    }
    // The link lookups only ask whether an entry is there.
    std::int32_t Count() const override { return 0; }
    std::string Name(std::int32_t) const override { return {}; }
    std::int32_t Find(const std::string& entryName) const override { return Holds(entryName) ? 0 : -1; }
    std::int64_t Size(std::int32_t) const override { return 0; }
    std::string ReadEntry(const std::string&) override { return {}; }
    bool ScanUnchecked(const std::string&, const TPiece&) override { return false; }
    void ExtractTo(std::int32_t, plat::TStream&) override {}

private:
    std::uint8_t salt_;
};

// A lookup answers the first candidate the book holds, or the missing link.
void Found(const FoundLink& found, const SomeEntries& book, const std::vector<std::string>& entries,
           const std::string& missing, const char* what) {
    std::size_t first = entries.size();
    for (std::size_t i = 0; i < entries.size() && first == entries.size(); ++i)
        if (book.Holds(entries[i])) first = i;
    if (first < entries.size())
        Check(found.exists && found.link == entries[first], what);
    else
        Check(!found.exists && found.link == missing, what);
}

// Every candidate a safe book link, none empty, none twice.
void CheckCandidates(const LinkCandidates& c, const char* what) {
    CheckBookLink(c.missing, what);
    std::set<std::string> seen;
    for (const LinkTry& t : c.tries) {
        Check(!t.link.empty() && seen.insert(t.link).second, what);
        CheckBookLink(t.link, what);
    }
}

void References(const std::string& currentFile, const std::string& reference, std::uint8_t salt) {
    std::string decoded = UrlDecode(reference);
    if (plat::IsValidUtf8(reference)) Check(plat::IsValidUtf8(decoded), "decoding made invalid UTF-8");
    if (reference.find_first_of("%+") == std::string::npos) Check(decoded == reference, "nothing to decode changed");
    (void)HexToInt64(reference);
    Check(savename::UrlDecode(reference).size() <= 255, "short string decoder went past 255");

    CheckBookLink(BookLink::Normalised(reference).Text(), "normalised link");
    CheckBookLink(BookLink::Normalised(currentFile).Text(), "normalised page link");
    CheckBookLink(ResolveReference(reference, currentFile), "resolved reference");
    CheckBookLink(BookLink::Resolved(LinkFolder(currentFile), reference).Text(), "parent path");
    CheckCandidates(PageLinkCandidates(reference), "page link");
    LinkCandidates ref = ReferenceCandidates(reference, currentFile);
    CheckCandidates(ref, "reference");

    std::string stripped = StripFragment(reference);
    Check(StartsWith(reference, stripped) && stripped.find('#') == std::string::npos, "fragment left");
    Check(StartsWith(reference, StripFragmentFromExtension(reference)), "fragment cut changed the link");
    Check(StartsWith(reference, StripQuery(reference)), "query cut changed the link");
    (void)IsExternalReference(reference);
    (void)PageKindOf(reference);

    SomeEntries book(salt);
    std::vector<std::string> pages, images;
    for (const LinkTry& t : ref.tries) {
        pages.push_back(BookLink(t.link).EntryName());
        images.push_back(ImageEntry(t.link));
    }
    FoundLink page = FindPageLink(book, ref);
    Found({BookLink(page.link).EntryName(), page.anchor, page.exists}, book, pages, BookLink(ref.missing).EntryName(),
          "page lookup");
    Found(FindImageEntry(book, ref), book, images, ImageEntry(ref.missing), "image lookup");

    std::vector<std::string> saved{savename::SavePageEntryName(reference), savename::SaveFileEntryName(reference)};
    for (const savename::EntryNames& names :
         {savename::LinkEntryNames(reference, currentFile), savename::ImageEntryNames(reference, currentFile)}) {
        saved.insert(saved.end(), names.names.begin(), names.names.end());
        Check(names.shortName.find_first_of("\\/") == std::string::npos, "short name holds a folder");
    }
    for (const std::string& name : saved)
        Check(StartsWith(name, bookfile::UserDataPrefix), "saved entry outside the book's pages");
    (void)savename::LookupNames(reference);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::string currentFile = in.Field();
    const std::string reference = in.Field();
    const std::string bytes = in.Rest();

    References(currentFile, reference, size > 0 ? data[0] : 0);
    Decoding(bytes);
    const QString text = DecodePageBytes(bytes, false);
    TextPage(LinkFileName(BookLink(currentFile).EntryName()), Utf8(text));
    Styled(DecodePageBytes(bytes), currentFile);
    // The page's bytes as a style sheet at the page's place: each reference
    // gains at most its sheet's folder.
    const QString sheet = PrepareStyleSheet(text, currentFile);
    const qsizetype folder = static_cast<qsizetype>(LinkFolder(currentFile).size());
    Check(sheet.size() <= (text.size() + 1) * (folder + 3) + 64, "prepared style sheet grew out of bounds");
    return 0;
}
