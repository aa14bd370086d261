#include "platform/regedit_parser.h"

#include <cstring>
#include <vector>

#include "platform/cp1252.h"

namespace {

constexpr std::string_view kHeader4 = "REGEDIT4";
constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kRoots[] = {
    "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_CONFIG", "HKEY_CURRENT_USER",     "HKEY_CLASSES_ROOT",
    "HKEY_USERS",         "HKEY_DYN_DATA",       "HKEY_PERFORMANCE_DATA",
};

inline bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
inline bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string_view trimRight(std::string_view s) {
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool startsWithFolded(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && cp1252::equalsFolded(s.substr(0, prefix.size()), prefix);
}

// Scans a quoted string starting just after its opening quote. Returns the
// index of the closing quote, or npos on a bad escape or a missing quote.
// Names and texts are short: a plain loop beats repeated memchr calls.
size_t scanQuoted(std::string_view s, size_t i, bool& escaped) {
    escaped = false;
    for (; i < s.size(); ++i) {
        if (s[i] == '"') return i;
        if (s[i] == '\\') {
            if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"'))
                return std::string_view::npos;
            escaped = true;
            ++i;
        }
    }
    return std::string_view::npos;
}

class Parser {
  public:
    // `scratch`: checking the unfinished tail of a framed change in a tree of
    // its own; the last line may then be cut anywhere.
    Parser(RegTree& tree, std::string_view text, RegParseCursor& cursor, bool scratch = false)
        : tree_(tree), text_(text), cur_(cursor), scratch_(scratch) {}

    RegParseResult run() {
        size_t pos = 0;
        size_t line = cur_.line;
        commit(pos, line);
        if (line == 0) {
            auto [first, next] = lineAt(0);
            std::string_view h = trimRight(first);
            if (h != kHeader4 && h != kHeader5)
                return fail(1, first, "the first line is not a REGEDIT4 header");
            pos = next;
            line = 1;
            commit(pos, line);
        }
        while (pos < text_.size()) {
            size_t stmtLine = line;
            auto [ln, next] = lineAt(pos);
            ++line;
            pos = next;
            const bool terminated = text_[next - 1] == '\n';
            size_t i = 0;
            while (i < ln.size() && isBlank(ln[i])) ++i;
            std::string_view body = trimRight(ln.substr(i));
            if (body.empty()) {
                commit(pos, line);
                continue;
            }
            if (body[0] == ';') {
                if (!scratch_ && body == kRecordBegin && !recordComplete(pos))
                    return tornRecord(pos, line);
                // A framing line cut short: the start of an interrupted change.
                if (!scratch_ && !terminated && body.size() < kRecordBegin.size() &&
                    kRecordBegin.starts_with(body)) {
                    RegParseResult r;
                    r.tornTail = true;
                    return r;
                }
                // A framed change names its own keys: whether it is read whole
                // or found cut short, no value line in it falls to a key before.
                if (body == kRecordBegin) cur_.current = nullptr;
                if (body != kRecordBegin && body != kRecordEnd) tree_.addExtra(ln, {});
                commit(pos, line);
                continue;
            }
            const char* why = nullptr;
            if (body[0] == '[') {
                why = keyLine(body, ln);
            } else if (body[0] == '"' || body[0] == '@') {
                why = valueLine(body, pos, line);
            } else {
                why = "not a key, value or comment line";
            }
            if (why) {
                if (scratch_ && pos >= text_.size() && !terminated) return {};
                return fail(stmtLine + 1, ln, why);
            }
            commit(pos, line);
        }
        return {};
    }

  private:
    std::pair<std::string_view, size_t> lineAt(size_t pos) const {
        const char* nl =
            static_cast<const char*>(std::memchr(text_.data() + pos, '\n', text_.size() - pos));
        size_t end = nl ? static_cast<size_t>(nl - text_.data()) : text_.size();
        size_t next = nl ? end + 1 : end;
        std::string_view ln = text_.substr(pos, end - pos);
        // Every carriage return before the break belongs to the line end: a
        // comment kept with a stray one would read back differently once
        // printed with the file's own line end.
        while (!ln.empty() && ln.back() == '\r') ln.remove_suffix(1);
        return {ln, next};
    }

    // Whether a closing framing line, with its line break, follows `pos`.
    bool recordComplete(size_t pos) const {
        for (size_t at = text_.find(kRecordEnd, pos); at != std::string_view::npos;
             at = text_.find(kRecordEnd, at + 1)) {
            if (at != pos && text_[at - 1] != '\n') continue;
            std::string_view rest = text_.substr(at + kRecordEnd.size());
            if (rest.starts_with("\n") || rest.starts_with("\r\n")) return true;
        }
        return false;
    }

    // The text from the opening framing line on is an interrupted change,
    // as long as all of it but a cut last line reads as one.
    RegParseResult tornRecord(size_t pos, size_t line) {
        RegTree scratch(tree_.unicode());
        RegParseCursor c;
        c.line = line;
        RegParseResult r = Parser(scratch, text_.substr(pos), c, true).run();
        if (!r.ok) return r;
        r.tornTail = true;
        return r;
    }

    void commit(size_t pos, size_t line) {
        cur_.offset = pos;
        cur_.line = line;
    }

    RegParseResult fail(size_t line, std::string_view text, const char* reason) {
        RegParseResult r;
        r.ok = false;
        r.error.line = line;
        r.error.text = std::string(text);
        r.error.reason = reason;
        return r;
    }

    const char* keyLine(std::string_view body, std::string_view ln) {
        if (body.size() < 2 || body.back() != ']') return "a key line must end with ']'";
        std::string_view path = body.substr(1, body.size() - 2);
        bool del = !path.empty() && path[0] == '-';
        if (del) path.remove_prefix(1);
        // Split into components, checking each before anything changes.
        comps_.clear();
        size_t start = 0;
        while (true) {
            const char* b = static_cast<const char*>(
                std::memchr(path.data() + start, '\\', path.size() - start));
            size_t end = b ? static_cast<size_t>(b - path.data()) : path.size();
            if (end == start) return "empty key name in the key path";
            comps_.push_back(path.substr(start, end - start));
            if (!b) break;
            start = end + 1;
        }
        // The root usually repeats the previous key line's, already checked.
        std::string_view root = comps_[0];
        bool knownRoot = !prevNodes_.empty() && prevPath_.starts_with(root) &&
                         (prevPath_.size() == root.size() || prevPath_[root.size()] == '\\');
        for (auto r : kRoots) knownRoot = knownRoot || cp1252::equalsFolded(root, r);
        if (!knownRoot) return "the key path does not start with a known root key";

        if (del) {
            RegNode* n = tree_.top();
            for (auto c : comps_) {
                n = tree_.child(n, c);
                if (!n) break;
            }
            if (n) tree_.removeChild(n->parent, n);
            tree_.addExtra(ln, path);
            tree_.addGarbage(body.size() + 2);
            prevPath_ = {};
            prevNodes_.clear();
            cur_.current = nullptr;
            return nullptr;
        }
        // Consecutive sections mostly share their leading keys: reuse the
        // nodes of the previous key line as far as the text is the same.
        size_t reuse = 0;
        size_t off = 0;
        while (reuse < prevNodes_.size() && reuse < comps_.size()) {
            std::string_view c = comps_[reuse];
            if (prevPath_.size() < off + c.size() ||
                std::memcmp(prevPath_.data() + off, c.data(), c.size()) != 0)
                break;
            size_t after = off + c.size();
            if (after != prevPath_.size() && prevPath_[after] != '\\') break;
            off = after + 1;
            ++reuse;
        }
        prevNodes_.resize(reuse);
        RegNode* n = reuse ? prevNodes_.back() : tree_.top();
        bool created = false;
        for (size_t k = reuse; k < comps_.size(); ++k) {
            n = tree_.childOrAdd(n, comps_[k], created);
            prevNodes_.push_back(n);
        }
        if (!created) tree_.addGarbage(body.size() + 2);
        prevPath_ = path;
        n->listed = true;
        tree_.anchorExtras(n);
        cur_.current = n;
        return nullptr;
    }

    // `pos` and `line` follow the line; a hex value may take more lines.
    const char* valueLine(std::string_view body, size_t& pos, size_t& line) {
        std::string_view name;
        size_t i;
        if (body[0] == '@') {
            i = 1;
        } else {
            bool esc;
            size_t close = scanQuoted(body, 1, esc);
            if (close == std::string_view::npos) return "bad value name (quote or escape)";
            name = body.substr(1, close - 1);
            if (esc) name = tree_.keep(regeditUnescape(name));
            i = close + 1;
        }
        while (i < body.size() && isBlank(body[i])) ++i;
        if (i >= body.size() || body[i] != '=') return "'=' expected after the value name";
        ++i;
        while (i < body.size() && isBlank(body[i])) ++i;
        std::string_view data = body.substr(i);
        if (!cur_.current) return "a value line outside a key";
        if (data.empty()) return "value data expected after '='";
        if (data[0] == '"') {
            bool esc;
            size_t close = scanQuoted(data, 1, esc);
            if (close == std::string_view::npos) return "bad text value (quote or escape)";
            if (close + 1 != data.size()) return "text after the closing quote";
            tree_.setValue(cur_.current, name, data.substr(1, close - 1), true);
            return nullptr;
        }
        if (data == "-") {
            tree_.removeValue(cur_.current, name);
            tree_.addGarbage(body.size() + 2);
            return nullptr;
        }
        if (startsWithFolded(data, "dword:")) {
            std::string_view digits = data.substr(6);
            if (digits.empty() || digits.size() > 8) return "a dword needs 1 to 8 hex digits";
            for (char c : digits)
                if (!isHex(c)) return "bad hex digit in a dword";
            tree_.setValue(cur_.current, name, data, false);
            return nullptr;
        }
        if (startsWithFolded(data, "hex")) {
            size_t k = 3;
            if (k < data.size() && data[k] == '(') {
                size_t t = k + 1;
                while (t < data.size() && isHex(data[t])) ++t;
                if (t == k + 1 || t - k - 1 > 8 || t >= data.size() || data[t] != ')')
                    return "bad hex(type) value";
                k = t + 1;
            }
            if (k >= data.size() || data[k] != ':') return "':' expected after hex";
            const char* dataBegin = data.data();
            std::string_view rest = data.substr(k + 1);
            while (true) {
                bool more = false;
                if (const char* why = hexBytes(rest, more)) return why;
                if (!more) break;
                if (pos >= text_.size()) return "hex data continues past the end of the file";
                auto [ln, next] = lineAt(pos);
                pos = next;
                ++line;
                rest = trimRight(ln);
            }
            const char* dataEnd = rest.data() + rest.size();
            tree_.setValue(cur_.current, name,
                           std::string_view(dataBegin, static_cast<size_t>(dataEnd - dataBegin)),
                           false);
            return nullptr;
        }
        return "unknown value type";
    }

    // Comma-separated bytes; a trailing '\' continues on the next line.
    static const char* hexBytes(std::string_view s, bool& more) {
        size_t i = 0;
        while (true) {
            while (i < s.size() && isBlank(s[i])) ++i;
            if (i >= s.size()) return nullptr;
            if (s[i] == '\\') {
                size_t j = i + 1;
                while (j < s.size() && isBlank(s[j])) ++j;
                if (j != s.size()) return "text after '\\' in hex data";
                more = true;
                return nullptr;
            }
            if (!isHex(s[i])) return "bad hex byte";
            ++i;
            if (i < s.size() && isHex(s[i])) ++i;
            while (i < s.size() && isBlank(s[i])) ++i;
            if (i >= s.size()) return nullptr;
            if (s[i] == ',') {
                ++i;
            } else if (s[i] != '\\') {
                return "bad hex byte";
            }
        }
    }

    RegTree& tree_;
    std::string_view text_;
    RegParseCursor& cur_;
    bool scratch_;
    std::vector<std::string_view> comps_;
    std::string_view prevPath_;
    std::vector<RegNode*> prevNodes_;
};

}  // namespace

RegParseResult regeditParse(RegTree& tree, std::string_view text, RegParseCursor& cursor) {
    return Parser(tree, text, cursor).run();
}

namespace {

// File bytes after `from` as tree text. A UTF-16 file cut inside a character
// keeps its odd byte out (`odd`).
std::string_view adoptText(RegTree& tree, std::string&& bytes, RegEncoding e, size_t from,
                           int& odd) {
    odd = -1;
    if (e != RegEncoding::Utf16) {
        if (from) bytes.erase(0, from);
        return tree.adopt(std::move(bytes));
    }
    std::string_view b(bytes);
    b.remove_prefix(from);
    if (b.size() % 2 != 0) {
        odd = static_cast<unsigned char>(b.back());
        b.remove_suffix(1);
    }
    return tree.adopt(regeditFromUtf16(b));
}

// Half of the first character of a framed change (its opening ';', or the
// line break that ends an unterminated last line before it) is a torn append.
bool tornHalf(std::string_view text, int odd) {
    const bool lineStart = text.empty() || text.back() == '\n';
    return lineStart ? odd == ';' : odd == '\r' || odd == '\n';
}

// The offending line for an error at the end of `text`.
RegParseError halfCharacter(std::string_view text, size_t line) {
    // The cut character starts a line of its own after a line break.
    if (text.empty() || text.back() == '\n') ++line;
    size_t start = text.empty() || text.back() == '\n' ? text.size() : text.rfind('\n');
    start = start == std::string_view::npos ? 0 : start == text.size() ? start : start + 1;
    return {line, std::string(text.substr(start)), "the UTF-16 text ends in half a character"};
}

}  // namespace

RegLoad regeditLoad(std::string bytes) {
    RegLoad load;
    const RegEncoding e = regeditSniff(bytes);
    const size_t mark = e == RegEncoding::Utf16     ? kUtf16Bom.size()
                        : e == RegEncoding::Utf8Bom ? kUtf8Bom.size()
                                                    : 0;
    load.format.encoding = e;
    load.tree = std::make_unique<RegTree>(regUnicode(e));
    int odd;
    std::string_view text = adoptText(*load.tree, std::move(bytes), e, mark, odd);
    // The file's own line end and header, as its first line has them.
    size_t nl = text.find('\n');
    load.format.nl = nl != std::string_view::npos && nl > 0 && text[nl - 1] == '\r' ? "\r\n"
                     : nl != std::string_view::npos                                 ? "\n"
                                                                                    : "\r\n";
    std::string_view first = text.substr(0, nl == std::string_view::npos ? text.size() : nl);
    while (!first.empty() && (first.back() == '\r' || first.back() == ' ' || first.back() == '\t'))
        first.remove_suffix(1);
    load.format.header = std::string(first);
    load.result = regeditParse(*load.tree, text, load.cursor);
    if (load.result.ok && odd >= 0 && !load.result.tornTail) {
        if (tornHalf(text, odd)) {
            load.result.tornTail = true;
        } else {
            load.result.ok = false;
            load.result.error = halfCharacter(text, load.cursor.line);
        }
    }
    load.appliedBytes = mark + regeditFileSize(text.substr(0, load.cursor.offset), e);
    return load;
}

RegParseResult regeditLoadMore(RegLoad& load, std::string bytes) {
    int odd;
    std::string_view text = adoptText(*load.tree, std::move(bytes), load.format.encoding, 0, odd);
    RegParseCursor cursor = load.cursor;
    RegParseResult r = regeditParse(*load.tree, text, cursor);
    if (r.ok && odd >= 0 && !r.tornTail) {
        if (tornHalf(text, odd)) {
            r.tornTail = true;
        } else {
            r.ok = false;
            r.error = halfCharacter(text, cursor.line);
        }
    }
    if (!r.ok) return r;
    load.cursor = cursor;
    load.appliedBytes += regeditFileSize(text.substr(0, cursor.offset), load.format.encoding);
    return r;
}

std::string regeditUnescape(std::string_view escaped) {
    std::string out;
    out.reserve(escaped.size());
    for (size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '\\' && i + 1 < escaped.size()) ++i;
        out.push_back(escaped[i]);
    }
    return out;
}

RegParseResult regeditParseBuffer(RegTree& tree, std::string text) {
    RegParseCursor cursor;
    std::string_view adopted = tree.adopt(std::move(text));
    return regeditParse(tree, adopted, cursor);
}
