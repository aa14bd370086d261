#include "platform/ini_text.h"

#include <QString>
#include <algorithm>
#include <string_view>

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

// Walks the text line by line without keeping the lines, so a large file
// costs one pass and no copies.
class LineReader {
  public:
    explicit LineReader(QByteArrayView text, qsizetype from = 0) : text_(text), pos_(from) {}
    qsizetype pos() const { return pos_; }
    bool next(Line& line) {
        if (pos_ >= text_.size()) return false;
        const qsizetype nl = text_.indexOf('\n', pos_);
        qsizetype contentEnd = nl < 0 ? text_.size() : nl;
        const qsizetype end = nl < 0 ? text_.size() : nl + 1;
        if (nl >= 0 && contentEnd > pos_ && text_[contentEnd - 1] == '\r') --contentEnd;
        line = classify(text_, pos_, contentEnd, end);
        pos_ = end;
        return true;
    }

  private:
    QByteArrayView text_;
    qsizetype pos_;
};

// The line end of the file's first line that has one ("\n" for none).
QByteArray lineEndOf(QByteArrayView text) {
    const qsizetype nl = text.indexOf('\n');
    return nl > 0 && text[nl - 1] == '\r' ? QByteArray("\r\n") : QByteArray("\n");
}

// Moves the reader past the header of the first section named `section`;
// false when there is none.
bool seekSection(LineReader& lines, QByteArrayView section, Line& header, Encoding encoding) {
    while (lines.next(header))
        if (header.kind == Kind::Section && sameName(header.name, section, encoding)) return true;
    return false;
}

}  // namespace

QByteArrayView trimmed(QByteArrayView v) {
    while (!v.isEmpty() && isBlank(v.front())) v = v.sliced(1);
    while (!v.isEmpty() && isBlank(v.back())) v.chop(1);
    return v;
}

bool sameName(QByteArrayView a, QByteArrayView b, Encoding encoding) {
    a = trimmed(a);
    b = trimmed(b);
    const auto ascii = [](QByteArrayView v) {
        return std::all_of(v.begin(), v.end(), [](char c) { return uchar(c) < 0x80; });
    };
    // ASCII folds the same in both; other UTF-8 is compared as characters.
    if (encoding == Encoding::Utf8 && !(ascii(a) && ascii(b)))
        return QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
    return cp1252::equalsFolded(std::string_view(a.data(), std::size_t(a.size())),
                                std::string_view(b.data(), std::size_t(b.size())));
}

qsizetype sectionBody(QByteArrayView text, QByteArrayView section, Encoding encoding) {
    LineReader lines(text);
    Line header;
    return seekSection(lines, section, header, encoding) ? lines.pos() : -1;
}

std::optional<QByteArray> findValueIn(QByteArrayView text, qsizetype body, QByteArrayView key,
                                      Encoding encoding) {
    if (body < 0) return std::nullopt;
    LineReader lines(text, body);
    Line line;
    while (lines.next(line) && line.kind != Kind::Section)
        if (line.kind == Kind::Entry && sameName(line.name, key, encoding))
            return text.sliced(line.valueBegin, line.valueEnd - line.valueBegin).toByteArray();
    return std::nullopt;
}

std::optional<QByteArray> findValue(QByteArrayView text, QByteArrayView section, QByteArrayView key,
                                    Encoding encoding) {
    return findValueIn(text, sectionBody(text, section, encoding), key, encoding);
}

bool canStore(QByteArrayView section, QByteArrayView key, QByteArrayView value) {
    for (QByteArrayView v : {section, key, value})
        if (v.contains('\n') || v.contains('\r') || v.contains('\0')) return false;
    const QByteArrayView k = trimmed(key);
    if (k.contains('=') || k.startsWith('[') || k.startsWith(';')) return false;
    return !section.contains(']');
}

QByteArray setValue(QByteArrayView text, QByteArrayView section, QByteArrayView key,
                    QByteArrayView value, Encoding encoding) {
    const QByteArray eol = lineEndOf(text);
    const QByteArray entry = key.toByteArray() + '=' + value.toByteArray();
    QByteArray out = text.toByteArray();

    LineReader lines(text);
    Line anchor;
    if (!seekSection(lines, section, anchor, encoding)) {
        if (!out.isEmpty() && !out.endsWith('\n')) out += eol;
        out += '[' + section.toByteArray() + ']' + eol + entry + eol;
        return out;
    }
    // A missing key goes after the section's last line that is neither blank
    // nor a comment (its header when it has none).
    Line line;
    while (lines.next(line) && line.kind != Kind::Section) {
        if (line.kind == Kind::Entry && sameName(line.name, key, encoding)) {
            if (text.sliced(line.valueBegin, line.valueEnd - line.valueBegin) != trimmed(value))
                out.replace(line.valueBegin, line.valueEnd - line.valueBegin, value.toByteArray());
            return out;
        }
        if (line.kind != Kind::Blank && line.kind != Kind::Comment) anchor = line;
    }
    if (anchor.end == anchor.contentEnd)  // the file's last line, without a line end
        out.insert(anchor.end, eol + entry);
    else
        out.insert(anchor.end, entry + eol);
    return out;
}

}  // namespace ini
