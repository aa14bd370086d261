#include "platform/regedit_parser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/cp1252.h"
#include "platform/regedit_scan.h"

namespace {

// Tests turn the shortcuts for common lines off to compare both readings.
bool gQuickLines = true;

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

[[gnu::always_inline]] inline std::string_view trimRight(std::string_view s) {
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

[[gnu::always_inline]] inline std::string_view skipBlanks(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && isBlank(s[i])) ++i;
    return s.substr(i);
}

// Whether any byte of `w` is `c`, eight bytes at a time.
inline bool hasByte(uint64_t w, unsigned char c) {
    const uint64_t x = w ^ (0x0101010101010101ull * c);
    return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
}

// Scans a quoted string starting just after its opening quote. Returns the
// index of the closing quote, or npos on a bad escape or a missing quote.
size_t scanQuoted(std::string_view s, size_t i, bool& escaped) {
    escaped = false;
    // Most names and texts hold neither quote nor backslash for long runs.
    while (i + 8 <= s.size()) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        if (hasByte(w, '"') || hasByte(w, '\\')) break;
        i += 8;
    }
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

// One line of text: its content without the carriage returns before its
// break (they all belong to the line end: a comment kept with a stray one
// would read back differently once printed with the file's own line end),
// and where the next line starts.
struct Line {
    std::string_view text;
    size_t next = 0;
    bool terminated = false;  // ends in a line break
};

[[gnu::always_inline]] inline Line lineAt(std::string_view text, size_t pos) {
    const char* nl =
        static_cast<const char*>(std::memchr(text.data() + pos, '\n', text.size() - pos));
    const size_t end = nl ? static_cast<size_t>(nl - text.data()) : text.size();
    Line l{text.substr(pos, end - pos), nl ? end + 1 : end, nl != nullptr};
    while (!l.text.empty() && l.text.back() == '\r') l.text.remove_suffix(1);
    return l;
}

// What a line is, by its first character after blanks.
enum class LineKind : uint8_t { Blank, Comment, Key, Value, Stray };

constexpr std::array<LineKind, 256> kLineKinds = [] {
    std::array<LineKind, 256> t{};
    t.fill(LineKind::Stray);
    t[';'] = LineKind::Comment;
    t['['] = LineKind::Key;
    t['"'] = LineKind::Value;
    t['@'] = LineKind::Value;
    return t;
}();

constexpr std::array<bool, 256> kHexDigits = [] {
    std::array<bool, 256> t{};
    for (const char* d = "0123456789abcdefABCDEF"; *d; ++d)
        t[static_cast<unsigned char>(*d)] = true;
    return t;
}();

// Comma-separated hex bytes; a trailing '\' asks for the next line.
const char* hexBytes(std::string_view s, bool& more) {
    more = false;
    const auto hex = [&](size_t k) { return kHexDigits[static_cast<unsigned char>(s[k])]; };
    size_t i = 0;
    while (true) {
        // The usual layout: two digits and a comma, no blanks.
        while (i + 3 <= s.size() && hex(i) && hex(i + 1) && s[i + 2] == ',') i += 3;
        while (i < s.size() && isBlank(s[i])) ++i;
        if (i >= s.size()) return nullptr;
        if (s[i] == '\\') {
            size_t j = i + 1;
            while (j < s.size() && isBlank(s[j])) ++j;
            if (j != s.size()) return "text after '\\' in hex data";
            more = true;
            return nullptr;
        }
        if (!hex(i)) return "bad hex byte";
        ++i;
        if (i < s.size() && hex(i)) ++i;
        while (i < s.size() && isBlank(s[i])) ++i;
        if (i >= s.size()) return nullptr;
        if (s[i] == ',') {
            ++i;
        } else if (s[i] != '\\') {
            return "bad hex byte";
        }
    }
}

// The forms a value's data takes after '=', tried in order. `check` gets
// the data after the prefix; hex forms may ask for continuation lines.
enum class ValueKind : uint8_t { Text, Deletion, Dword, Hex };

struct ValueForm {
    std::string_view prefix;
    bool whole;  // the prefix is the whole data
    ValueKind kind;
    const char* (*check)(std::string_view rest, bool& more);
};

const char* checkText(std::string_view rest, bool&) {
    bool esc;
    const size_t close = scanQuoted(rest, 0, esc);
    if (close == std::string_view::npos) return "bad text value (quote or escape)";
    if (close + 1 != rest.size()) return "text after the closing quote";
    return nullptr;
}

const char* checkNothing(std::string_view, bool&) {
    return nullptr;
}

const char* checkDword(std::string_view digits, bool&) {
    if (digits.empty() || digits.size() > 8) return "a dword needs 1 to 8 hex digits";
    for (char c : digits)
        if (!isHex(c)) return "bad hex digit in a dword";
    return nullptr;
}

const char* checkHexTyped(std::string_view rest, bool& more) {
    size_t t = 0;
    while (t < rest.size() && isHex(rest[t])) ++t;
    if (t == 0 || t > 8 || t >= rest.size() || rest[t] != ')') return "bad hex(type) value";
    if (t + 1 >= rest.size() || rest[t + 1] != ':') return "':' expected after hex";
    return hexBytes(rest.substr(t + 2), more);
}

const char* checkHex(std::string_view rest, bool& more) {
    if (rest.empty() || rest[0] != ':') return "':' expected after hex";
    return hexBytes(rest.substr(1), more);
}

constexpr ValueForm kValueForms[] = {
    {"\"", false, ValueKind::Text, checkText},       {"-", true, ValueKind::Deletion, checkNothing},
    {"dword:", false, ValueKind::Dword, checkDword}, {"hex(", false, ValueKind::Hex, checkHexTyped},
    {"hex", false, ValueKind::Hex, checkHex},
};

// The prefixes are ASCII; no code-page letter folds to an ASCII one.
bool startsWithAscii(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        const char c = s[i];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        if (lower != prefix[i]) return false;
    }
    return true;
}

// Where the forms that a first character may start are in the table.
constexpr std::array<uint8_t, 256> kFormsFrom = [] {
    std::array<uint8_t, 256> t{};
    t.fill(std::size(kValueForms));
    for (size_t i = std::size(kValueForms); i-- > 0;) {
        const char c = kValueForms[i].prefix[0];
        t[static_cast<unsigned char>(c)] = static_cast<uint8_t>(i);
        if (c >= 'a' && c <= 'z') t[static_cast<unsigned char>(c - 32)] = static_cast<uint8_t>(i);
    }
    return t;
}();

const ValueForm* valueFormOf(std::string_view data) {
    // Forms that share a first character follow one another in the table.
    for (size_t i = kFormsFrom[static_cast<unsigned char>(data[0])]; i < std::size(kValueForms);
         ++i) {
        const ValueForm& f = kValueForms[i];
        if (f.whole ? data == f.prefix : startsWithAscii(data, f.prefix)) return &f;
        if (i + 1 < std::size(kValueForms) && kValueForms[i + 1].prefix[0] != f.prefix[0]) break;
    }
    return nullptr;
}

// Whether `p` starts with `word`, its letters in either case (`word` is
// lower-case ASCII; a byte matches a letter only as that letter).
inline bool startsFolded(const char* p, const char* end, std::string_view word) {
    if (static_cast<size_t>(end - p) < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        const char w = word[i];
        const char c = w >= 'a' && w <= 'z' ? static_cast<char>(p[i] | 0x20) : p[i];
        if (c != w) return false;
    }
    return true;
}

// The end of dword data written plainly at `d`, or null.
const char* quickDword(const char* d, const char* end) {
    if (!startsFolded(d, end, "dword:")) return nullptr;
    const char* p = d + 6;
    const char* digits = p;
#if defined(KELVANE_SSE2_SCAN)
    if (end - p >= 16) {
        p += __builtin_ctz(~regeditHexMask16(p));
    } else
#endif
        while (p < end && p - digits <= 8 && kHexDigits[static_cast<unsigned char>(*p)]) ++p;
    const ptrdiff_t n = p - digits;
    return n >= 1 && n <= 8 ? p : nullptr;
}

// The end of hex data written plainly at `d` ("hex:" and two-digit bytes
// between commas, continued after a '\\' that ends its line), or null.
// `lines`: how many lines it continues onto.
const char* quickHex(const char* d, const char* end, size_t& lines) {
    if (!startsFolded(d, end, "hex:")) return nullptr;
    const auto hex = [](char c) { return kHexDigits[static_cast<unsigned char>(c)]; };
    const char* p = d + 4;
    while (true) {
#if defined(KELVANE_SSE2_SCAN)
        while (end - p >= 16 && regeditFiveHexBytes(p)) p += 15;
#endif
        while (end - p >= 3 && hex(p[0]) && hex(p[1]) && p[2] == ',') p += 3;
        if (end - p < 2 || p[0] != '\\') break;
        if (p[1] == '\n') {
            p += 2;
        } else if (p[1] == '\r' && end - p >= 3 && p[2] == '\n') {
            p += 3;
        } else {
            return nullptr;
        }
        ++lines;
        while (p < end && *p == ' ') ++p;
    }
    if (end - p >= 2 && hex(p[0]) && hex(p[1])) p += 2;
    return p;
}

// The end of a quoted text at `q` (its opening quote), its escapes checked,
// or null; the text does not run past the line.
const char* quickText(const char* q, const char* end) {
    const char* p = q + 1;
#if defined(KELVANE_SSE2_SCAN)
    // Sixteen bytes at a time, the escapes in them taken from the same mask.
    const __m128i quote = _mm_set1_epi8('"'), escape = _mm_set1_epi8('\\'),
                  nl = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        unsigned m = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(w, quote), _mm_cmpeq_epi8(w, escape)),
                         _mm_cmpeq_epi8(w, nl))));
        ptrdiff_t step = 16;
        while (m) {
            const int i = __builtin_ctz(m);
            if (p[i] == '"') return p + i + 1;
            if (p[i] == '\n' || end - (p + i) < 2 || (p[i + 1] != '\\' && p[i + 1] != '"'))
                return nullptr;
            if (i + 2 >= 16) {
                step = i + 2;
                break;
            }
            m &= ~0u << (i + 2);
        }
        p += step;
    }
#endif
    for (; p < end; ++p) {
        if (*p == '"') return p + 1;
        if (*p == '\n') return nullptr;
        if (*p == '\\') {
            if (end - p < 2 || (p[1] != '\\' && p[1] != '"')) return nullptr;
            ++p;
        }
    }
    return nullptr;
}

// A value line written as exports write it: a plain name, '=' right after
// it, and text, dword or hex data (see above) right up to the line break.
// Where the next line starts, or null for any other line, well-formed or
// not; `more` counts the lines hex data continued onto.
const char* quickValue(const char* p, const char* end, size_t& more) {
    const char* d = p + 1;
    if (*p == '"') {
        d = regeditFindAny(d, end, '"', '\\', '\n');
        if (d == end || *d != '"') return nullptr;
        ++d;
    }
    if (end - d < 2 || *d != '=') return nullptr;
    ++d;
    const char* e = *d == '"'            ? quickText(d, end)
                    : (*d | 0x20) == 'd' ? quickDword(d, end)
                    : (*d | 0x20) == 'h' ? quickHex(d, end, more)
                                         : nullptr;
    if (!e) return nullptr;
    if (e < end && *e == '\n') return e + 1;
    if (end - e >= 2 && e[0] == '\r' && e[1] == '\n') return e + 2;
    return nullptr;
}

// A value line up to its data: the name (still escaped) and what follows '='.
struct ValueHead {
    std::string_view name;
    bool escapedName = false;
    std::string_view data;
};

const char* valueHead(std::string_view body, ValueHead& out) {
    size_t i;
    if (body[0] == '@') {
        i = 1;
        out.name = {};
        out.escapedName = false;
    } else {
        const size_t close = scanQuoted(body, 1, out.escapedName);
        if (close == std::string_view::npos) return "bad value name (quote or escape)";
        out.name = body.substr(1, close - 1);
        i = close + 1;
    }
    while (i < body.size() && isBlank(body[i])) ++i;
    if (i >= body.size() || body[i] != '=') return "'=' expected after the value name";
    ++i;
    while (i < body.size() && isBlank(body[i])) ++i;
    out.data = body.substr(i);
    return nullptr;
}

// Puts a checked value line into the tree; `data` runs to the end of its
// last line.
void applyValue(RegTree& tree, RegNode* key, const ValueHead& v, ValueKind kind,
                std::string_view data) {
    const std::string_view name = v.escapedName ? tree.keep(regeditUnescape(v.name)) : v.name;
    switch (kind) {
        case ValueKind::Text:
            tree.setValue(key, name, data.substr(1, data.size() - 2), true);
            break;
        case ValueKind::Deletion:
            tree.removeValue(key, name);
            break;
        case ValueKind::Dword:
        case ValueKind::Hex:
            tree.setValue(key, name, data, false);
            break;
    }
}

// An error naming a bad line by its number and its start; a line may be
// as long as the file, and only a short piece of it is kept.
RegParseError regeditBadLine(size_t line, std::string_view text, bool unicode, const char* reason) {
    RegParseError e;
    e.line = line;
    e.reason = reason;
    e.cut = text.size() > kRegQuoteBytes;
    if (e.cut) {
        size_t n = kRegQuoteBytes;
        // Not within a UTF-8 sequence.
        while (unicode && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
        text = text.substr(0, n);
    }
    e.text = std::string(text);
    return e;
}

// The reader, as a machine: each state has a handler that consumes what it
// needs of the text and names the next state.
enum class State : uint8_t { Header, Line, Comment, Key, Value, HexMore, Done };

class Parser {
  public:
    // `scratch`: checking the unfinished tail of a framed change in a tree of
    // its own; the last line may then be cut anywhere.
    Parser(RegTree& tree, std::string_view text, RegParseCursor& cursor, bool scratch = false)
        : tree_(tree), text_(text), cur_(cursor), scratch_(scratch) {}

    RegParseResult run() {
        line_ = cur_.line;
        // A crash after an append's new size reached the disk but before its
        // data did leaves zeros from there to the end: the text before them
        // is read as if the file ended there, and the zeros are a torn
        // append. A file of nothing but zeros has no header to keep.
        size_t end = text_.size();
        while (end > 0 && text_[end - 1] == '\0') --end;
        const bool zeros = !scratch_ && end < text_.size() && (end > 0 || line_ > 0);
        if (zeros) text_ = text_.substr(0, end);
        commit();
        enterSection(RegTree::live(cur_.current));
        State s = line_ == 0 ? State::Header : State::Line;
        while (s != State::Done) s = kHandlers[static_cast<size_t>(s)](*this);
        if (zeros && result_.ok) result_.tornTail = true;
        return result_;
    }

  private:
    State header() {
        const Line l = lineAt(text_, 0);
        const std::string_view h = trimRight(l.text);
        if (h != kHeader4 && h != kHeader5)
            return fail(1, l.text, "the first line is not a REGEDIT4 header");
        pos_ = l.next;
        line_ = 1;
        commit();
        return State::Line;
    }

    // Reads the next line and hands it to the state of its kind.
    State nextLine() {
        if (gQuickLines) quickLines();
        if (pos_ >= text_.size()) return State::Done;
        stmtLine_ = line_;
        stmtStart_ = pos_;
        ln_ = lineAt(text_, pos_);
        ++line_;
        pos_ = ln_.next;
        body_ = trimRight(skipBlanks(ln_.text));
        if (body_.empty()) {
            commit();
            return State::Line;
        }
        switch (kLineKinds[static_cast<unsigned char>(body_[0])]) {
            case LineKind::Comment:
                return State::Comment;
            case LineKind::Key:
                return State::Key;
            case LineKind::Value:
                return State::Value;
            case LineKind::Blank:
            case LineKind::Stray:
                break;
        }
        return bad("not a key, value or comment line");
    }

    // Blank lines, and the value lines of a section whose values wait when
    // written as exports write them (see quickValue). The first other line
    // is left to the general steps.
    void quickLines() {
        const char* const begin = text_.data();
        const char* const end = begin + text_.size();
        const char* p = begin + pos_;
        size_t line = line_;
        const char* first = nullptr;  // the value lines read
        const char* last = nullptr;
        while (p < end) {
            if (*p == '"' || *p == '@') {
                size_t more = 0;
                const char* next = lazy_ ? quickValue(p, end, more) : nullptr;
                if (!next) break;
                if (!first) first = p;
                last = next;
                line += 1 + more;
                p = next;
            } else if (*p == '\n') {
                ++line;
                ++p;
            } else if (*p == '\r' && end - p >= 2 && p[1] == '\n') {
                ++line;
                p += 2;
            } else {
                break;
            }
        }
        if (first) {
            RegNode* k = cur_.current;
            if (!k->lazy) k->lazy = first;
            k->lazySize = static_cast<uint32_t>(last - k->lazy);
        }
        pos_ = static_cast<size_t>(p - begin);
        line_ = line;
        commit();
    }

    State comment() {
        if (!scratch_ && body_ == kRecordBegin && !recordComplete(pos_)) return tornRecord();
        // A framing line cut short: the start of an interrupted change.
        if (!scratch_ && !ln_.terminated && body_.size() < kRecordBegin.size() &&
            kRecordBegin.starts_with(body_)) {
            result_.tornTail = true;
            return State::Done;
        }
        // A framed change names its own keys: whether it is read whole or
        // found cut short, no value line in it falls to a key before.
        if (body_ == kRecordBegin) enterSection(nullptr);
        if (body_ != kRecordBegin && body_ != kRecordEnd) tree_.addExtra(ln_.text, {});
        commit();
        return State::Line;
    }

    State key() {
        if (body_.size() < 2 || body_.back() != ']') return bad("a key line must end with ']'");
        std::string_view path = body_.substr(1, body_.size() - 2);
        const bool del = !path.empty() && path[0] == '-';
        if (del) path.remove_prefix(1);
        // Consecutive sections mostly share their leading keys: the keys of
        // the previous key line are reused as far as the text is the same,
        // and were checked then.
        size_t reuse = 0;
        if (!del) {
            const size_t common = regeditCommonLength(path.data(), prevPath_.data(),
                                                      std::min(path.size(), prevPath_.size()));
            while (reuse < prevEnds_.size() && prevEnds_[reuse] <= common &&
                   (prevEnds_[reuse] == path.size() || path[prevEnds_[reuse]] == '\\'))
                ++reuse;
        }
        // Split the rest into components, checking each before anything changes.
        comps_.clear();
        size_t start = reuse ? prevEnds_[reuse - 1] + 1 : 0;
        while (start <= path.size()) {
            const char* b = regeditFindByte(path.data() + start, path.data() + path.size(),
                                            text_.data() + text_.size(), '\\');
            const size_t end = static_cast<size_t>(b - path.data());
            if (end == start) return bad("empty key name in the key path");
            comps_.push_back(path.substr(start, end - start));
            start = end + 1;
        }
        if (reuse == 0) {
            bool knownRoot = false;
            for (auto r : kRoots) knownRoot = knownRoot || cp1252::equalsFolded(comps_[0], r);
            if (!knownRoot) return bad("the key path does not start with a known root key");
        }

        if (del) {
            RegNode* n = tree_.top();
            for (auto c : comps_) {
                n = tree_.child(n, c);
                if (!n) break;
            }
            enterSection(nullptr);
            if (n) tree_.removeChild(n->parent, n);
            tree_.addExtra(ln_.text, path);
            tree_.addGarbage(body_.size() + 2);
            prevPath_ = {};
            prevNodes_.clear();
            prevEnds_.clear();
            commit();
            return State::Line;
        }
        prevNodes_.resize(reuse);
        prevEnds_.resize(reuse);
        RegNode* n = reuse ? prevNodes_.back() : tree_.top();
        bool created = false;
        for (std::string_view c : comps_) {
            n = tree_.childOrAdd(n, c, created);
            prevNodes_.push_back(n);
            prevEnds_.push_back(static_cast<size_t>(c.data() + c.size() - path.data()));
        }
        if (!created) tree_.addGarbage(body_.size() + 2);
        if (created) n->madeByKeyLine = true;
        prevPath_ = path;
        n->listed = true;
        tree_.anchorExtras(n);
        enterSection(n);
        commit();
        return State::Line;
    }

    State value() {
        if (const char* why = valueHead(body_, head_)) return bad(why);
        if (!cur_.current) return bad("a value line outside a key");
        if (head_.data.empty()) return bad("value data expected after '='");
        form_ = valueFormOf(head_.data);
        if (!form_) return bad("unknown value type");
        bool more = false;
        if (const char* why = form_->check(head_.data.substr(form_->prefix.size()), more))
            return bad(why);
        if (more) return State::HexMore;
        return storeValue(head_.data.data() + head_.data.size());
    }

    // A line that continues hex data after a trailing '\'.
    State hexMore() {
        if (pos_ >= text_.size()) return bad("hex data continues past the end of the file");
        const Line l = lineAt(text_, pos_);
        pos_ = l.next;
        ++line_;
        const std::string_view rest = trimRight(l.text);
        bool more = false;
        if (const char* why = hexBytes(rest, more)) return bad(why);
        if (more) return State::HexMore;
        return storeValue(rest.data() + rest.size());
    }

    // The value line (and its continuation lines) read well: into the tree
    // now, or, for a key seen first in this section, left in the key's span
    // of lines until the key is used.
    State storeValue(const char* dataEnd) {
        if (form_->kind == ValueKind::Deletion) tree_.addGarbage(body_.size() + 2);
        if (lazy_) {
            RegNode* k = cur_.current;
            if (!k->lazy) k->lazy = text_.data() + stmtStart_;
            k->lazySize = static_cast<uint32_t>(text_.data() + pos_ - k->lazy);
        } else {
            const std::string_view data(head_.data.data(),
                                        static_cast<size_t>(dataEnd - head_.data.data()));
            applyValue(tree_, cur_.current, head_, form_->kind, data);
        }
        commit();
        return State::Line;
    }

    // Value lines that follow go to `key`. They wait in the key's span while
    // it has no values yet and the span stays within this text and short
    // enough to measure; otherwise they apply at once, after what was there.
    void enterSection(RegNode* key) {
        cur_.current = key;
        lazy_ = false;
        if (!key) return;
        if (RegTree::hasValues(key)) {
            key = tree_.settle(key);
            cur_.current = key;
            tree_.useValues(key);
            // The keys of the line just read may have merged into others.
            if (!prevNodes_.empty()) {
                size_t k = prevNodes_.size();
                for (RegNode* n = key; n && k > 0; n = n->parent) prevNodes_[--k] = n;
            }
            return;
        }
        lazy_ = text_.size() < RegNode::kLazyLimit;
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
    State tornRecord() {
        RegTree scratch(tree_.unicode());
        RegParseCursor c;
        c.line = line_;
        RegParseResult r = Parser(scratch, text_.substr(pos_), c, true).run();
        if (r.ok) r.tornTail = true;
        result_ = std::move(r);
        return State::Done;
    }

    void commit() {
        cur_.offset = pos_;
        cur_.line = line_;
    }

    // The statement that started at `stmtLine_` is malformed.
    State bad(const char* reason) {
        // In a scratch read the cut last line of a torn change is expected.
        if (scratch_ && pos_ >= text_.size() && !ln_.terminated) return State::Done;
        return fail(stmtLine_ + 1, ln_.text, reason);
    }

    State fail(size_t line, std::string_view text, const char* reason) {
        result_.ok = false;
        result_.error = regeditBadLine(line, text, tree_.unicode(), reason);
        return State::Done;
    }

    RegTree& tree_;
    std::string_view text_;
    RegParseCursor& cur_;
    bool scratch_;
    RegParseResult result_;
    size_t pos_ = 0;         // where the next line starts
    size_t line_ = 0;        // lines read so far
    size_t stmtLine_ = 0;    // lines before the statement being read
    size_t stmtStart_ = 0;   // where it starts
    Line ln_;                // its first line
    std::string_view body_;  // that line without blanks around it
    ValueHead head_;
    const ValueForm* form_ = nullptr;
    bool lazy_ = false;  // value lines wait in the current key's span
    std::vector<std::string_view> comps_;
    std::string_view prevPath_;
    std::vector<RegNode*> prevNodes_;
    std::vector<size_t> prevEnds_;  // where each of their names ends in prevPath_

    // By State, up to Done. Plain functions rather than member pointers:
    // some sanitizer builds mishandle arrays of those.
    using Handler = State (*)(Parser&);
    static const Handler kHandlers[6];
};

const Parser::Handler Parser::kHandlers[6] = {
    [](Parser& p) { return p.header(); },  [](Parser& p) { return p.nextLine(); },
    [](Parser& p) { return p.comment(); }, [](Parser& p) { return p.key(); },
    [](Parser& p) { return p.value(); },   [](Parser& p) { return p.hexMore(); },
};

}  // namespace

void regeditApplyValueLines(RegTree& tree, RegNode* key, std::string_view lines) {
    // The lines were checked when read: only value lines count here, and
    // every one of them has a known form.
    size_t pos = 0;
    while (pos < lines.size()) {
        Line l = lineAt(lines, pos);
        pos = l.next;
        const std::string_view body = trimRight(skipBlanks(l.text));
        if (body.empty() || kLineKinds[static_cast<unsigned char>(body[0])] != LineKind::Value)
            continue;
        ValueHead v;
        valueHead(body, v);
        const ValueForm* form = valueFormOf(v.data);
        if (!form) continue;
        bool more = false;
        form->check(v.data.substr(form->prefix.size()), more);
        std::string_view last = body;
        while (more && pos < lines.size()) {
            l = lineAt(lines, pos);
            pos = l.next;
            last = trimRight(l.text);
            hexBytes(last, more);
        }
        const char* end = last.data() + last.size();
        applyValue(tree, key, v, form->kind,
                   std::string_view(v.data.data(), static_cast<size_t>(end - v.data.data())));
    }
}

void regeditSetQuickLines(bool on) {
    gQuickLines = on;
}

RegParseResult regeditParse(RegTree& tree, std::string_view text, RegParseCursor& cursor) {
    return Parser(tree, text, cursor).run();
}

namespace {

// File bytes after `from` as tree text. A UTF-16 file cut inside a character
// keeps its odd byte out (`odd`).
template <typename Bytes>
std::string_view adoptText(RegTree& tree, Bytes&& bytes, RegEncoding e, size_t from, int& odd) {
    odd = -1;
    if (e != RegEncoding::Utf16) return tree.adopt(std::move(bytes)).substr(from);
    std::string_view b(bytes.data(), bytes.size());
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
    // Or the first of the zeros a crash leaves instead of an append's data.
    if (odd == 0 && !text.empty()) return true;
    return lineStart ? odd == ';' : odd == '\r' || odd == '\n';
}

// The offending line for an error at the end of `text`.
RegParseError halfCharacter(std::string_view text, size_t line) {
    // The cut character starts a line of its own after a line break.
    if (text.empty() || text.back() == '\n') ++line;
    size_t start = text.empty() || text.back() == '\n' ? text.size() : text.rfind('\n');
    start = start == std::string_view::npos ? 0 : start == text.size() ? start : start + 1;
    return regeditBadLine(line, text.substr(start), true,
                          "the UTF-16 text ends in half a character");
}

}  // namespace

RegLoad regeditLoad(std::string_view bytes) {
    return regeditLoad(RegBytes(bytes));
}

RegLoad regeditLoad(RegBytes bytes) {
    RegLoad load;
    const RegEncoding e = regeditSniff(bytes.view());
    const size_t mark = e == RegEncoding::Utf16     ? kUtf16Bom.size()
                        : e == RegEncoding::Utf8Bom ? kUtf8Bom.size()
                                                    : 0;
    load.format.encoding = e;
    load.tree = std::make_unique<RegTree>(regUnicode(e));
    int odd;
    std::string_view text = adoptText(*load.tree, std::move(bytes), e, mark, odd);
    // The file's own line end and header, as its first line has them; zeros
    // a crash left at the end are none of it.
    std::string_view head = text;
    while (!head.empty() && head.back() == '\0') head.remove_suffix(1);
    size_t nl = head.find('\n');
    load.format.nl = nl != std::string_view::npos && nl > 0 && text[nl - 1] == '\r' ? "\r\n"
                     : nl != std::string_view::npos                                 ? "\n"
                                                                                    : "\r\n";
    std::string_view first = head.substr(0, nl == std::string_view::npos ? head.size() : nl);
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
