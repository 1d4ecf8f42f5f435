// Hand-made pages that would cost the layout engine much, and ordinary large
// pages and texts; shared by the viewer's tests and benchmarks.
#pragma once

#include <cstddef>
#include <string>

namespace bench {

inline std::string Repeat(const std::string& s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

// Tables nested depth deep, "deep" in the innermost cell.
inline std::string NestedTables(std::size_t depth) {
    return Repeat("<table><tr><td>", depth) + "deep" + Repeat("</td></tr></table>", depth);
}

// Elements nested depth deep, "deep" inside.
inline std::string NestedElements(const std::string& tag, std::size_t depth) {
    return Repeat("<" + tag + ">", depth) + "deep" + Repeat("</" + tag + ">", depth);
}

// One word of n letters without a blank, then "deep".
inline std::string LongWord(std::size_t n) { return "<p>" + std::string(n, 'w') + "deep</p>"; }

// Ordinary paragraphs of about size bytes, the last one "deep".
inline std::string Paragraphs(std::size_t size) {
    std::string p;
    p.reserve(size + 128);
    for (std::size_t i = 0; p.size() < size; ++i)
        p += "<p>Paragraph " + std::to_string(i) + " of ordinary words that wrap as text does.</p>\n";
    return p + "<p>deep</p>";
}

// One paragraph of about size bytes of words on a single line.
inline std::string OneLine(std::size_t size) {
    std::string p = "<p>";
    p.reserve(size + 16);
    while (p.size() < size) p += "lorem ipsum dolor sit amet ";
    return p + "deep</p>";
}

// A text file of about size bytes: lines of words, as a log or a listing.
inline std::string TextLines(std::size_t size) {
    std::string t;
    t.reserve(size + 128);
    for (std::size_t i = 0; t.size() < size; ++i)
        t += "line " + std::to_string(i) + ": some words of a text file, <tags> & \"quotes\" too\r\n";
    return t;
}

// A style sheet of @media rules that hold on a desktop screen nested depth
// deep, with one that does not hold and one rule inside.
inline std::string NestedMediaSheet(std::size_t depth) {
    return Repeat("@media (min-width: 1px) {", depth) + "@media (max-width: 1px) { q {} } p { color: red }" +
           Repeat("}", depth);
}

// A page that asks much of a selector matcher: elements nested depth deep,
// each with classes, holding many short paragraphs; in its own <style>,
// rules of descendant selectors that nearly match every element, and
// universal ones of many parts.
inline std::string SelectorHeavyPage(std::size_t depth, std::size_t rules) {
    std::string css;
    for (std::size_t i = 0; i < rules; ++i)
        css += "div div div div .c" + std::to_string(i % 50) + " p span.x" + std::to_string(i) + " { color: #123456 }\n";
    css += Repeat("* ", 30) + "q { color: #654321 }\n";
    return "<html><head><style>" + css + "</style></head><body>" + Repeat("<div class=\"c1 c2 c3\">", depth) +
           Repeat("<p><span class=\"x1\">text</span> <q>q</q></p>", 10000) + Repeat("</div>", depth) + "</body></html>";
}

// The same element (or text) over and over, about size bytes of it, then "deep".
inline std::string Repeated(const std::string& unit, std::size_t size) {
    return Repeat(unit, size / unit.size()) + "<p>deep</p>";
}

// count elements, each with attributes attributes of its own, then "deep".
inline std::string ManyAttributes(std::size_t count, std::size_t attributes) {
    std::string unit = "<span";
    for (std::size_t i = 0; i < attributes; ++i) unit += " a" + std::to_string(i) + "=\"v\"";
    unit += ">w</span> ";
    return Repeat(unit, count) + "<p>deep</p>";
}

// A page: the shape inside a body, titled.
inline std::string HtmlPage(const std::string& title, const std::string& body) {
    return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
}

}  // namespace bench
