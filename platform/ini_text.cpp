#include "platform/ini_text.h"

#include <string_view>
#include <vector>

#include "platform/cp1252.h"

namespace ini {
namespace {

// A carriage return without its line feed counts as a blank, so that it
// reads the same whether or not a line feed is later added after it.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

enum class Kind { Blank, Comment, Section, Entry, Other };

struct Line {
    qsizetype begin = 0;       // first byte
    qsizetype contentEnd = 0;  // before the line end
    qsizetype end = 0;         // after the line end
    Kind kind = Kind::Other;
    QByteArrayView name;       // section name or key, trimmed
    qsizetype valueBegin = 0;  // trimmed value, entries only
    qsizetype valueEnd = 0;
};

Line classify(QByteArrayView text, qsizetype begin, qsizetype contentEnd, qsizetype end) {
    Line line;
    line.begin = begin;
    line.contentEnd = contentEnd;
    line.end = end;
    const QByteArrayView content = text.sliced(begin, contentEnd - begin);
    const QByteArrayView t = trimmed(content);
    if (t.isEmpty()) {
        line.kind = Kind::Blank;
    } else if (t.front() == ';') {
        line.kind = Kind::Comment;
    } else if (t.front() == '[') {
        line.kind = Kind::Section;
        QByteArrayView name = t.sliced(1);
        const qsizetype close = name.indexOf(']');
        if (close >= 0) name = name.first(close);
        line.name = trimmed(name);
    } else if (const qsizetype eq = content.indexOf('='); eq >= 0) {
        line.kind = Kind::Entry;
        line.name = trimmed(content.first(eq));
        qsizetype vb = begin + eq + 1, ve = contentEnd;
        while (vb < ve && isBlank(text[vb])) ++vb;
        while (ve > vb && isBlank(text[ve - 1])) --ve;
        line.valueBegin = vb;
        line.valueEnd = ve;
    }
    return line;
}

std::vector<Line> splitLines(QByteArrayView text) {
    std::vector<Line> lines;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype nl = text.indexOf('\n', pos);
        qsizetype contentEnd = nl < 0 ? text.size() : nl;
        const qsizetype end = nl < 0 ? text.size() : nl + 1;
        if (nl >= 0 && contentEnd > pos && text[contentEnd - 1] == '\r') --contentEnd;
        lines.push_back(classify(text, pos, contentEnd, end));
        pos = end;
    }
    return lines;
}

QByteArray lineEndOf(QByteArrayView text, const std::vector<Line>& lines) {
    for (const Line& l : lines)
        if (l.end > l.contentEnd)
            return text.sliced(l.contentEnd, l.end - l.contentEnd).toByteArray();
    return "\n";
}

// Index of the first section named `section`, or lines.size().
std::size_t findSection(const std::vector<Line>& lines, QByteArrayView section) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == Kind::Section && sameName(lines[i].name, section)) return i;
    return lines.size();
}

// One past the last line of the section whose header is at `header`.
std::size_t sectionEnd(const std::vector<Line>& lines, std::size_t header) {
    std::size_t i = header + 1;
    while (i < lines.size() && lines[i].kind != Kind::Section) ++i;
    return i;
}

std::size_t findEntry(const std::vector<Line>& lines, std::size_t from, std::size_t to,
                      QByteArrayView key) {
    for (std::size_t i = from; i < to; ++i)
        if (lines[i].kind == Kind::Entry && sameName(lines[i].name, key)) return i;
    return to;
}

}  // namespace

QByteArrayView trimmed(QByteArrayView v) {
    while (!v.isEmpty() && isBlank(v.front())) v = v.sliced(1);
    while (!v.isEmpty() && isBlank(v.back())) v.chop(1);
    return v;
}

bool sameName(QByteArrayView a, QByteArrayView b) {
    a = trimmed(a);
    b = trimmed(b);
    return cp1252::equalsFolded(std::string_view(a.data(), std::size_t(a.size())),
                                std::string_view(b.data(), std::size_t(b.size())));
}

std::optional<QByteArray> findValue(QByteArrayView text, QByteArrayView section,
                                    QByteArrayView key) {
    const std::vector<Line> lines = splitLines(text);
    const std::size_t s = findSection(lines, section);
    if (s == lines.size()) return std::nullopt;
    const std::size_t end = sectionEnd(lines, s);
    const std::size_t e = findEntry(lines, s + 1, end, key);
    if (e == end) return std::nullopt;
    return text.sliced(lines[e].valueBegin, lines[e].valueEnd - lines[e].valueBegin).toByteArray();
}

bool canStore(QByteArrayView section, QByteArrayView key, QByteArrayView value) {
    for (QByteArrayView v : {section, key, value})
        if (v.contains('\n') || v.contains('\r') || v.contains('\0')) return false;
    const QByteArrayView k = trimmed(key);
    if (k.contains('=') || k.startsWith('[') || k.startsWith(';')) return false;
    return !section.contains(']');
}

QByteArray setValue(QByteArrayView text, QByteArrayView section, QByteArrayView key,
                    QByteArrayView value) {
    const std::vector<Line> lines = splitLines(text);
    const QByteArray eol = lineEndOf(text, lines);
    const QByteArray entry = key.toByteArray() + '=' + value.toByteArray();
    QByteArray out = text.toByteArray();

    const std::size_t s = findSection(lines, section);
    if (s == lines.size()) {
        if (!out.isEmpty() && !out.endsWith('\n')) out += eol;
        out += '[' + section.toByteArray() + ']' + eol + entry + eol;
        return out;
    }
    const std::size_t end = sectionEnd(lines, s);
    const std::size_t e = findEntry(lines, s + 1, end, key);
    if (e != end) {
        const Line& l = lines[e];
        if (text.sliced(l.valueBegin, l.valueEnd - l.valueBegin) != trimmed(value))
            out.replace(l.valueBegin, l.valueEnd - l.valueBegin, value.toByteArray());
        return out;
    }
    std::size_t anchor = end - 1;
    while (anchor > s && (lines[anchor].kind == Kind::Blank || lines[anchor].kind == Kind::Comment))
        --anchor;
    const Line& a = lines[anchor];
    if (a.end == a.contentEnd)  // the file's last line, without a line end
        out.insert(a.end, eol + entry);
    else
        out.insert(a.end, entry + eol);
    return out;
}

}  // namespace ini
