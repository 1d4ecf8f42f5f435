// Reading CSS text: where a comment, a string or a block ends. Shared by the
// sheet preparation and the cascade.
#pragma once

#include <QStringView>
#include <algorithm>

namespace viewer::css {

// Past a comment or string that starts at i; i itself when none does. A
// string ends at its quote, or unclosed at the line's end.
inline qsizetype SkipCommentOrString(QStringView s, qsizetype i) {
    if (i + 1 < s.size() && s[i] == u'/' && s[i + 1] == u'*') {
        const qsizetype e = s.indexOf(u"*/", i + 2);
        return e < 0 ? s.size() : e + 2;
    }
    if (i < s.size() && (s[i] == u'"' || s[i] == u'\'')) {
        qsizetype e = i + 1;
        while (e < s.size() && s[e] != s[i] && s[e] != u'\n') e += s[e] == u'\\' ? 2 : 1;
        return std::min(e + 1, s.size());
    }
    return i;
}

// Just past the "}" that closes the block whose "{" is at open; the end of
// the text when nothing closes it.
inline qsizetype BlockEnd(QStringView s, qsizetype open) {
    int depth = 0;
    for (qsizetype i = open; i < s.size();) {
        const qsizetype skipped = SkipCommentOrString(s, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        if (s[i] == u'\\') {
            i += 2;
            continue;
        }
        if (s[i] == u'{') ++depth;
        else if (s[i] == u'}' && --depth == 0) return i + 1;
        ++i;
    }
    return s.size();
}

}  // namespace viewer::css
