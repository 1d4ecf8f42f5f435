/*
 * Walks a built book through the viewer's window the way a reader would and tallies every failure
 * into a WalkSummary. WalkBook makes a Walker whose Run opens the book, checks the home page and
 * each index link, then opens each leaf page of the contents tree once and checks its links,
 * pictures and style sheets. Anchor checks are queued while pages are walked and settled at the
 * end, once each target page's anchors are known. A missing reference whose file is also absent
 * from the source folder is counted apart as the author's slip. A small tag scanner reads the page
 * sources to learn what their authors wrote.
 */
#include "walk.h"

#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTreeWidgetItem>
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>

#include "book/entries.h"
#include "qtui/stdtext.h"
#include "tests/support/scriptedprompts.h"
#include "viewer/core/bookaccess.h"
#include "viewer/core/charset.h"
#include "viewer/core/links.h"
#include "viewer/core/openbook.h"
#include "viewer/core/pageload.h"
#include "viewer/ui/htmlpanel.h"
#include "viewer/ui/mainwindow.h"

namespace examples {

using qtui::Q;
using qtui::S;

namespace {

// Attribute names stop at whitespace, '=', '>' or '/'.
bool IsNameChar(QChar c) { return !c.isSpace() && c != '=' && c != '>' && c != '/'; }

// Character references in an attribute value, as the page's parser reads them.
QString DecodeEntities(const QString& v) {
    // A value without '&' is returned unchanged, with no copy built.
    if (!v.contains('&')) return v;
    QString out;
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] != '&') {
            out += v[i];
            continue;
        }
        const qsizetype semi = v.indexOf(';', i);
        // An '&' with no ';' within ten characters is kept as a literal, so text like "a & b"
        // survives.
        if (semi < 0 || semi - i > 10) {
            out += v[i];
            continue;
        }
        const QString name = v.mid(i + 1, semi - i - 1);
        bool ok = false;
        uint code = 0;
        // Numeric references are hexadecimal after #x or #X and decimal after a bare #. For
        // example "&#x41;" gives code 65, the letter A.
        if (name.startsWith("#x") || name.startsWith("#X")) code = name.mid(2).toUInt(&ok, 16);
        else if (name.startsWith('#')) code = name.mid(1).toUInt(&ok, 10);
        // Any named reference other than the five listed is left as written: the '&' is kept and
        // scanning goes on from the next character.
        if (ok) out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        else if (name == "amp") out += '&';
        else if (name == "lt") out += '<';
        else if (name == "gt") out += '>';
        else if (name == "quot") out += '"';
        else if (name == "apos") out += '\'';
        else {
            out += v[i];
            continue;
        }
        // Jumps to the ';' of a decoded reference; the loop's ++i then moves past it.
        i = semi;
    }
    return out;
}

// Every start tag outside comments and scripts, with its lower-cased name
// and its attributes (names lower-cased, values with references decoded).
template <typename Fn>
void ForEachTag(const QString& html, Fn fn) {
    const qsizetype n = html.size();
    qsizetype i = 0;
    QHash<QString, QString> attrs;
    while ((i = html.indexOf('<', i)) >= 0) {
        // A comment is skipped whole, and an unclosed comment ends the scan.
        if (html.mid(i, 4) == "<!--") {
            qsizetype e = html.indexOf("-->", i + 4);
            i = e < 0 ? n : e + 3;
            continue;
        }
        qsizetype p = i + 1;
        while (p < n && html[p].isLetterOrNumber()) ++p;
        const QString tag = html.mid(i + 1, p - i - 1).toLower();
        // A '<' not followed by letters or digits is not a start tag and is skipped. Examples are
        // "</p>" and "<!DOCTYPE".
        if (tag.isEmpty()) {
            i = p;
            continue;
        }
        attrs.clear();
        // Reads attributes up to '>'. Slashes and spaces between them are skipped, so "<br/>" and
        // "<img ... />" parse.
        while (p < n && html[p] != '>') {
            while (p < n && (html[p].isSpace() || html[p] == '/')) ++p;
            qsizetype b = p;
            while (p < n && IsNameChar(html[p])) ++p;
            const QString name = html.mid(b, p - b).toLower();
            while (p < n && html[p].isSpace()) ++p;
            QString value;
            if (p < n && html[p] == '=') {
                ++p;
                while (p < n && html[p].isSpace()) ++p;
                // A quoted value runs to the matching quote, or to the end of the text if it never
                // closes. An unquoted value stops at whitespace or '>'.
                if (p < n && (html[p] == '"' || html[p] == '\'')) {
                    const QChar quote = html[p++];
                    qsizetype e = html.indexOf(quote, p);
                    if (e < 0) e = n;
                    value = html.mid(p, e - p);
                    p = e + 1;
                } else {
                    qsizetype vb = p;
                    while (p < n && !html[p].isSpace() && html[p] != '>') ++p;
                    value = html.mid(vb, p - vb);
                }
            } else if (name.isEmpty()) {
                ++p;
            }
            // An attribute without a value gets an empty string, and a repeated name keeps its
            // last value.
            if (!name.isEmpty()) attrs.insert(name, DecodeEntities(value));
        }
        fn(tag, attrs);
        i = p;
        // A script body is skipped to its closing tag, so markup inside script strings is not read
        // as tags. The 8 is the length of "</script".
        if (tag == "script") {
            qsizetype e = html.indexOf("</script", i, Qt::CaseInsensitive);
            i = e < 0 ? n : e + 8;
        }
    }
}

// What the page's source holds: the style sheets it links (rel naming
// "stylesheet"), and every anchor name an author can link to (id anywhere,
// name on <a>).
struct SourceRefs {
    QStringList styleSheets;
    std::set<QString> anchors;
};

SourceRefs PageSourceRefs(const QString& html) {
    SourceRefs refs;
    ForEachTag(html, [&](const QString& tag, const QHash<QString, QString>& attrs) {
        // An id on any tag and a name on <a> both count as anchors.
        if (auto id = attrs.find("id"); id != attrs.end()) refs.anchors.insert(id.value());
        if (tag == "a")
            if (auto name = attrs.find("name"); name != attrs.end()) refs.anchors.insert(name.value());
        if (tag != "link") return;
        auto href = attrs.find("href");
        if (href == attrs.end()) return;
        // rel may hold several space-separated words, and "stylesheet" matches in any case.
        if (attrs.value("rel").split(' ', Qt::SkipEmptyParts).contains("stylesheet", Qt::CaseInsensitive))
            refs.styleSheets << href.value();
    });
    return refs;
}

struct PageRefs {
    QStringList links;
    std::set<QString> anchors;
};

// Links and anchor names as the viewer's document holds them: what a click
// gets and what a jump to an anchor can find.
PageRefs DocumentRefs(const QTextDocument& doc) {
    PageRefs refs;
    std::set<QString> seen;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // Anchor names can sit on a block's own format as well as on its fragments, so both are
        // gathered.
        for (const QString& a : b.charFormat().anchorNames()) refs.anchors.insert(a);
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            for (const QString& a : f.anchorNames()) refs.anchors.insert(a);
            if (!f.isAnchor()) continue;
            const QString href = f.anchorHref();
            // Each distinct href is kept once, in first-seen order, so a link repeated on a page
            // is checked only once.
            if (!href.isEmpty() && seen.insert(href).second) refs.links << href;
        }
    }
    return refs;
}

// Holds the form and prompts by reference, so both must outlive the walk. All other state builds
// up across Walk's steps and leaves only through Run's result.
class Walker {
public:
    Walker(viewer::TForm1& form, viewer::ScriptedPrompts& prompts, std::string book, std::string source)
        : form_(form), prompts_(prompts), book_(std::move(book)), source_(std::move(source)) {}

    WalkSummary Run() {
        // Times the whole walk with a steady clock, so a change of the wall clock cannot distort
        // the seconds reported.
        const auto t0 = std::chrono::steady_clock::now();
        Walk();
        sum_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        return std::move(sum_);
    }

private:
    void Miss(const std::string& kind, const std::string& page, const std::string& reference,
              const std::string& detail) {
        // Missing anchors and pictures have their own totals, so only the other kinds go into the
        // per-kind map. Every kind still gets an entry in misses for the report.
        if (kind != "anchor" && kind != "picture") ++sum_.missing[kind];
        sum_.misses.push_back({kind, page, reference, detail});
    }

    // Whether the source folder holds the file a book link names, read as a
    // path with any query string dropped; always true without a source.
    bool InSource(const std::string& link) const {
        // With no source folder, every missing reference counts as a book fault.
        if (source_.empty()) return true;
        std::string rel = link.substr(0, link.find('?'));
        for (char& c : rel)
            if (c == '\\') c = '/';
        const QString path = Q(source_) + "/" + Q(rel);
        if (QFileInfo(path).isFile()) return true;
        // A name on disk that is not UTF-8 reaches the book as Windows-1252.
        const QByteArray latin = Q(rel).toLatin1();
        // A character that does not survive the Latin-1 round trip cannot be part of a single-byte
        // name, so such a name cannot match. Otherwise its bytes are joined to the encoded folder
        // path and decoded back to look for the file.
        if (QString::fromLatin1(latin) != Q(rel)) return false;
        return QFileInfo(QFile::decodeName(QFile::encodeName(Q(source_)) + "/" + latin)).isFile();
    }

    void Unresolved(const std::string& kind, const std::string& page, const QString& ref, const std::string& link,
                    const std::string& detail) {
        // When the caller gives no detail, the detail becomes "no entry" plus the entry name the
        // link maps to.
        if (InSource(link)) Miss(kind, page, S(ref), detail.empty() ? "no entry " + bookfile::BookLink(link).EntryName() : detail);
        else ++sum_.notInSource;
    }

    void Walk() {
        prompts_.Clear();
        form_.OpenFN(book_);
        // The open counts as failed if no book name was taken or any prompt appeared. The first
        // prompt's text becomes the detail.
        if (form_.BookFileName().empty() || !prompts_.shown.empty()) {
            Miss("open", "", book_, prompts_.shown.empty() ? "not opened" : S(prompts_.shown.front().text));
            return;
        }
        std::int64_t offset = 0;
        // The viewer opened the book, but the walk also reads entries directly, which needs the
        // container's offset from CheckFile.
        if (!access_.CheckFile(book_, offset)) {
            Miss("open", "", book_, "not a complete container");
            return;
        }
        reader_ = access_.Open(book_, offset);
        // The homepage and index are checked before any page is opened. Only then is the page
        // shown still the one the book opened at.
        CheckHomepage();
        CheckIndex();

        for (qsizetype k = 0; k < form_.MainLinks().size(); ++k) {
            QTreeWidgetItem* node = form_.TreeItemAt(static_cast<int>(k));
            const std::string link = S(form_.MainLinks()[k]);
            // Only leaf nodes with a nonzero user-data number are walked; folders and items
            // without one are skipped.
            if (!node || node->childCount() > 0 || node->data(0, Qt::UserRole).toInt() == 0) continue;
            const viewer::FoundLink found = viewer::FindPageLink(*reader_, viewer::PageLinkCandidates(link));
            if (!found.exists) {
                Miss("tree", "", link, "no entry " + bookfile::BookLink(found.link).EntryName());
                continue;
            }
            // Entries of kind Other are found but not opened.
            if (viewer::PageKindOf(bookfile::BookLink(found.link).EntryName()) == viewer::PageKind::Other) continue;
            // Two tree items leading to the same entry are walked only once.
            if (!walked_.insert(found.link).second) continue;
            WalkPage(link, found.link);
        }
        // Anchors go last, after every walked page has recorded its anchor names.
        CheckAnchors();
    }

    void CheckHomepage() {
        if (!reader_->EntryExists(bookfile::HomepageEntry)) return;
        // The homepage entry is read and trimmed; an absent or empty entry means there is nothing
        // to check.
        const std::string home = viewer::TrimLink(reader_->ReadEntry(bookfile::HomepageEntry));
        if (home.empty()) return;
        if (form_.HomePage().empty()) Miss("homepage", "", home, "the Home button is off");
        else if (form_.ActivePanel()->CurrentFile() != form_.HomePage())
            Miss("homepage", "", home, "shown: " + form_.ActivePanel()->CurrentFile());
    }

    void CheckIndex() {
        for (const QString& indexLink : form_.IndexLinks()) {
            const std::string link = S(indexLink);
            const viewer::FoundLink found = viewer::FindPageLink(*reader_, viewer::PageLinkCandidates(link));
            if (!found.exists) {
                Miss("index", "", link, "no entry " + bookfile::BookLink(found.link).EntryName());
                continue;
            }
            // Display scrolls to the keyword's anchor: it must be in the page shown.
            if (!found.anchor.empty() && viewer::PageKindOf(bookfile::BookLink(found.link).EntryName()) == viewer::PageKind::Html)
                pendingAnchors_.push_back({"", found.link, link, found.anchor});
        }
    }

    void WalkPage(const std::string& link, const std::string& page) {
        ++sum_.pages;
        prompts_.Clear();
        form_.OpenHTMLFile(link, true, nullptr);
        viewer::HtmlPanel* panel = form_.ActivePanel();
        const QString status = form_.StatusText();
        const std::string entry = bookfile::BookLink(page).EntryName();
        // Any prompt while opening means the viewer complained. The page is counted but not
        // checked further.
        if (!prompts_.shown.empty()) {
            Miss("page", page, link, S(prompts_.shown.front().caption + ": " + prompts_.shown.front().text));
            return;
        }
        // The page counts as shown only if the panel holds that very entry and the status bar
        // shows neither not-found message.
        if (panel->CurrentFile() != page || status.startsWith("File not found") ||
            status == Q("Can not find the requested file: " + entry)) {
            Miss("page", page, link, "status: " + S(status));
            return;
        }
        // Only HTML pages have links, pictures and style sheets to follow.
        if (viewer::PageKindOf(entry) != viewer::PageKind::Html) return;
        viewer::TSimpleHtml* doc = panel->Document();
        if (!doc) {
            Miss("page", page, link, "no document");
            return;
        }
        PageRefs refs = DocumentRefs(*doc);
        // The entry's raw bytes are decoded and scanned as well. Style sheets and anchors the
        // author wrote may not appear in the viewer's document.
        SourceRefs written = PageSourceRefs(viewer::DecodePageBytes(reader_->ReadEntry(entry)));
        // Both anchor sets are stored for CheckAnchors, keyed by the book link the page was found
        // under.
        anchors_[page] = {std::move(refs.anchors), std::move(written.anchors)};
        for (const QString& href : refs.links) CheckLink(page, href);
        // Picture sources are deduplicated, so a picture used twice on a page is checked once.
        std::set<QString> images(doc->ImageSources().begin(), doc->ImageSources().end());
        for (const QString& src : images) CheckImage(*doc, page, src);
        std::set<QString> sheets;
        for (const QString& href : written.styleSheets)
            if (sheets.insert(href).second) CheckStyleSheet(*doc, page, href);
    }

    void CheckLink(const std::string& page, const QString& href) {
        ++sum_.references;
        const std::string raw = S(href);
        // A link is external if it reads so either as written or after URL decoding.
        if (viewer::IsExternalReference(raw) || viewer::IsExternalReference(viewer::UrlDecode(raw))) {
            ++sum_.external;
            return;
        }
        const viewer::LinkCandidates c = viewer::ReferenceCandidates(raw, page);
        // A link within the same page resolves at once; only its anchor is queued for later.
        if (c.inPage) {
            ++sum_.resolved;
            pendingAnchors_.push_back({page, page, raw, c.anchor});
            return;
        }
        // A reference that yields no candidates to try is counted as resolved.
        if (c.tries.empty()) {
            ++sum_.resolved;
            return;
        }
        const viewer::FoundLink found = viewer::FindPageLink(*reader_, c);
        if (!found.exists) {
            Unresolved("link", page, href, found.link, {});
            return;
        }
        ++sum_.resolved;
        if (!found.anchor.empty() && viewer::PageKindOf(bookfile::BookLink(found.link).EntryName()) == viewer::PageKind::Html)
            pendingAnchors_.push_back({page, found.link, raw, found.anchor});
    }

    void CheckImage(viewer::TSimpleHtml& doc, const std::string& page, const QString& src) {
        ++sum_.references;
        if (viewer::IsExternalReference(S(src))) {
            ++sum_.external;
            return;
        }
        const viewer::LinkCandidates c = viewer::ReferenceCandidates(S(src), page);
        const viewer::FoundLink found = viewer::FindImageEntry(*reader_, c);
        const QImage image = form_.HTMLGetImageX(doc, src).value<QImage>();
        // Unresolved receives c.missing as the link, so the source check looks for the candidate
        // the lookup reports as missing.
        if (!found.exists) {
            Unresolved("image", page, src, c.missing, "no entry " + found.link);
            return;
        }
        ++sum_.resolved;
        // A found entry can still fail. A null image means it did not decode, and the form's
        // placeholder means the viewer fell back to it.
        if (image.isNull() || image == form_.PlaceholderImage()) {
            ++sum_.imagesMissing;
            Miss("picture", page, S(src), image.isNull() ? "not decoded: " + found.link : "placeholder: " + found.link);
        }
    }

    void CheckStyleSheet(viewer::TSimpleHtml& doc, const std::string& page, const QString& href) {
        ++sum_.references;
        if (viewer::IsExternalReference(S(href))) {
            ++sum_.external;
            return;
        }
        const QString sheet = form_.HTMLGetStyleSheet(doc, href);
        // An empty sheet from the form is treated as not found.
        if (sheet.isEmpty()) {
            Unresolved("style", page, href, viewer::ReferenceCandidates(S(href), page).missing, {});
            return;
        }
        ++sum_.resolved;
        // A sheet the form can supply still fails if the document never requested it.
        if (!doc.StyleSheetRequests().contains(href)) Miss("style", page, S(href), "found but never applied");
    }

    void CheckAnchors() {
        for (const auto& a : pendingAnchors_) {
            // "#" alone is the top of the page.
            if (a.name.empty()) continue;
            // A target not walked from the tree, such as one reached only by an index keyword, has
            // no recorded anchors yet.
            auto it = anchors_.find(a.target);
            if (it == anchors_.end()) {
                // A page outside the tree: load it for its anchors.
                form_.OpenHTMLFile(a.target, false, nullptr);
                viewer::HtmlPanel* panel = form_.ActivePanel();
                Anchors names;
                // If the page does not open, both sets stay empty, so every anchor into it counts
                // as the author's slip.
                if (panel->CurrentFile() == a.target && panel->Document()) {
                    names.shown = DocumentRefs(*panel->Document()).anchors;
                    names.written =
                        PageSourceRefs(viewer::DecodePageBytes(reader_->ReadEntry(bookfile::BookLink(a.target).EntryName())))
                            .anchors;
                }
                it = anchors_.emplace(a.target, std::move(names)).first;
            }
            // Anchor names are tried as written and URL-decoded, so "a%20b" matches an anchor
            // named "a b".
            const QString name = Q(a.name), decoded = Q(viewer::UrlDecode(a.name));
            if (it->second.shown.count(name) || it->second.shown.count(decoded)) continue;
            // A name that is present in the source but absent from the viewer's document means the
            // viewer lost it. That is the failure the walk reports.
            if (!it->second.written.count(name) && !it->second.written.count(decoded)) {
                // The page's author links to an anchor the page does not have.
                ++sum_.notInSource;
                continue;
            }
            ++sum_.anchorsMissing;
            Miss("anchor", a.page, a.reference, "\"" + a.name + "\" in " + a.target + " is not in the page shown");
        }
    }

    struct Anchors {
        std::set<QString> shown;    // in the viewer's document: where a jump can go
        std::set<QString> written;  // in the page's source
    };
    // An anchor to check later: the page holding the reference (empty for index links), the page
    // it targets, the reference as written, and the anchor name.
    struct PendingAnchor {
        std::string page, target, reference, name;
    };

    viewer::TForm1& form_;
    viewer::ScriptedPrompts& prompts_;
    const std::string book_, source_;
    viewer::HhfsBookAccess access_;
    std::unique_ptr<viewer::BookReader> reader_;
    std::set<std::string> walked_;
    // Keyed by book link. WalkPage fills it, and so does CheckAnchors for pages outside the tree.
    std::map<std::string, Anchors> anchors_;
    std::vector<PendingAnchor> pendingAnchors_;
    WalkSummary sum_;
};

}  // namespace

std::string WalkSummary::Line() const {
    std::ostringstream o;
    o << "walk: " << pages << " pages, " << references << " references, " << resolved << " resolved, " << external
      << " external, " << notInSource << " not in the source; missing:";
    // Kinds are printed in a fixed order, with zero for absent ones, so the line always has the
    // same shape. Anchor and picture kinds never enter this map.
    for (const char* kind : {"tree", "index", "homepage", "page", "link", "image", "style", "open"}) {
        auto it = missing.find(kind);
        o << " " << kind << " " << (it == missing.end() ? 0 : it->second);
        if (std::string(kind) != "open") o << ",";
    }
    char t[32];
    // One decimal place; 12.34 seconds prints as 12.3.
    std::snprintf(t, sizeof t, "%.1f", seconds);
    o << "; anchors missing " << anchorsMissing << "; images missing " << imagesMissing << "; " << t << " s";
    return o.str();
}

std::string WalkSummary::Report(std::size_t count) const {
    std::string out = Line() + "\n";
    // At most count misses are listed, in the order they were found, and the rest are summed on
    // one line.
    for (std::size_t i = 0; i < misses.size() && i < count; ++i) {
        const WalkMiss& m = misses[i];
        out += "  " + m.kind + ": " + (m.page.empty() ? std::string() : m.page + ": ") + m.reference + " (" + m.detail +
               ")\n";
    }
    if (misses.size() > count) out += "  ... and " + std::to_string(misses.size() - count) + " more\n";
    return out;
}

WalkSummary WalkBook(viewer::TForm1& form, viewer::ScriptedPrompts& prompts, const std::string& book,
                     const std::string& source) {
    // A fresh Walker per call, so no state carries over from one walk to the next.
    return Walker(form, prompts, book, source).Run();
}

}  // namespace examples
