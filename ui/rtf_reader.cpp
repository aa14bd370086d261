/*
 * Turns RTF, or plain text when the data does not begin with {\rtf, into a QTextDocument through a
 * cursor, one slice at a time. Reader is a single pass over the bytes: step() sends each byte to
 * group, control-word or text handling. A stack of Group copies carries the formatting and
 * destination, and the font and colour tables fill maps that are consulted when formats are built.
 * Text bytes collect undecoded until a control word or brace, are decoded with the active font's
 * code page, and gather until the format changes, when they are inserted. DocumentLoader picks
 * Reader or PlainLoader, and turns undo off until the last step.
 */
#include "ui/rtf_reader.h"

#include <QColor>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ui/rtf_codepage.h"

namespace {

// Groups nested deeper than this are read as part of their enclosing group.
constexpr int kMaxDepth = 256;
// The format's own limit on control word length.
constexpr int kMaxWordLength = 32;
// Numeric parameters saturate at the largest int, so any string of digits converts without
// overflow.
constexpr qint64 kParamLimit = 0x7FFFFFFF;
constexpr int kMaxUcSkip = 16;
// Font names are cut at this many bytes.
constexpr int kMaxFontNameBytes = 256;
// Twips: 22 inches is beyond any page.
constexpr int kMaxTwips = 31680;
// The \fs range in half-points: 2 is 1 pt and 3276 is 1638 pt. \fs0 or less means the default
// size.
constexpr int kMinHalfPoints = 2;
constexpr int kMaxHalfPoints = 3276;

// Where a group's content goes. Text is inserted, FontTable and ColorTable fill the tables, and
// Skip drops everything, nested groups included, since they inherit it.
enum class Dest { Text, FontTable, ColorTable, Skip };

// Equal states share one cached QTextCharFormat and join one inserted run.
struct CharState {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int vAlign = 0;      // 0 normal, 1 superscript, 2 subscript
    int font = -1;       // font number, -1: the document's default font
    int halfPoints = 0;  // 0: the QTextDocument's default size
    int fg = -1;         // colour table index, -1: automatic
    int bg = -1;
    bool operator==(const CharState&) const = default;
};

// Applied to a block when that block ends.
struct ParaState {
    Qt::Alignment align = Qt::AlignLeft;
    int left = 0, right = 0, first = 0, before = 0, after = 0;  // twips
    bool operator==(const ParaState&) const = default;
};

// Pushed as a copy of its parent on '{' and popped on '}', which restores the enclosing group's
// state. ucSkip starts at one fallback character.
struct Group {
    CharState ch;
    ParaState para;
    Dest dest = Dest::Text;
    int ucSkip = 1;
};

struct Font {
    QString name;
    int codePage = 0;  // 0: the document's code page
};

enum class Kw {
    // header and tables
    Ansi,
    Mac,
    Pc,
    Pca,
    AnsiCpg,
    Deff,
    Uc,
    FontTbl,
    ColorTbl,
    SkipDest,
    F,
    FCharset,
    Red,
    Green,
    Blue,
    Bin,
    // text
    Par,
    Line,
    Tab,
    Cell,
    Char,
    U,
    // character formatting
    B,
    I,
    Ul,
    UlNone,
    Strike,
    Super,
    Sub,
    NoSuperSub,
    Plain,
    Fs,
    Cf,
    Cb,
    // paragraph formatting
    Pard,
    Ql,
    Qc,
    Qr,
    Qj,
    Li,
    Ri,
    Fi,
    Sa,
    Sb,
};

// Kw::Char entries carry in ch the character they stand for.
struct KwInfo {
    Kw kw;
    char16_t ch = 0;  // for Kw::Char
};

// Built on first use and kept from then on. Several names share one Kw: sect, page and row each
// end a paragraph, and highlight sets the background index as cb does.
const std::unordered_map<std::string_view, KwInfo>& keywords() {
    static const std::unordered_map<std::string_view, KwInfo> table = [] {
        std::unordered_map<std::string_view, KwInfo> t{
            {"ansi", {Kw::Ansi}},
            {"mac", {Kw::Mac}},
            {"pc", {Kw::Pc}},
            {"pca", {Kw::Pca}},
            {"ansicpg", {Kw::AnsiCpg}},
            {"deff", {Kw::Deff}},
            {"uc", {Kw::Uc}},
            {"fonttbl", {Kw::FontTbl}},
            {"colortbl", {Kw::ColorTbl}},
            {"f", {Kw::F}},
            {"fcharset", {Kw::FCharset}},
            {"red", {Kw::Red}},
            {"green", {Kw::Green}},
            {"blue", {Kw::Blue}},
            {"bin", {Kw::Bin}},
            {"par", {Kw::Par}},
            {"sect", {Kw::Par}},
            {"page", {Kw::Par}},
            {"row", {Kw::Par}},
            {"line", {Kw::Line}},
            {"tab", {Kw::Tab}},
            {"cell", {Kw::Cell}},
            {"u", {Kw::U}},
            {"b", {Kw::B}},
            {"i", {Kw::I}},
            {"ul", {Kw::Ul}},
            {"ulnone", {Kw::UlNone}},
            {"strike", {Kw::Strike}},
            {"striked", {Kw::Strike}},
            {"super", {Kw::Super}},
            {"sub", {Kw::Sub}},
            {"nosupersub", {Kw::NoSuperSub}},
            {"plain", {Kw::Plain}},
            {"fs", {Kw::Fs}},
            {"cf", {Kw::Cf}},
            {"cb", {Kw::Cb}},
            {"highlight", {Kw::Cb}},
            {"pard", {Kw::Pard}},
            {"ql", {Kw::Ql}},
            {"qc", {Kw::Qc}},
            {"qr", {Kw::Qr}},
            {"qj", {Kw::Qj}},
            {"li", {Kw::Li}},
            {"ri", {Kw::Ri}},
            {"fi", {Kw::Fi}},
            {"sa", {Kw::Sa}},
            {"sb", {Kw::Sb}},
        };
        const std::pair<const char*, char16_t> chars[] = {
            {"emdash", 0x2014},  {"endash", 0x2013},    {"bullet", 0x2022},    {"lquote", 0x2018},
            {"rquote", 0x2019},  {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", 0x2003},
            {"enspace", 0x2002}, {"qmspace", 0x2005},   {"zwj", 0x200D},       {"zwnj", 0x200C},
            {"ltrmark", 0x200E}, {"rtlmark", 0x200F},
        };
        // Named special characters become Kw::Char entries that carry their code point.
        for (const auto& [name, ch] : chars) t[name] = {Kw::Char, ch};
        // Underline styles all read as underline.
        for (const char* name :
             {"uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash", "ulth", "ulthd",
              "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw", "ulwave"})
            t[name] = {Kw::Ul};
        // Destinations whose content is not part of the text.
        for (const char* name : {"info",
                                 "stylesheet",
                                 "pict",
                                 "header",
                                 "headerl",
                                 "headerr",
                                 "headerf",
                                 "footer",
                                 "footerl",
                                 "footerr",
                                 "footerf",
                                 "footnote",
                                 "annotation",
                                 "atnid",
                                 "atnauthor",
                                 "atndate",
                                 "atnref",
                                 "object",
                                 "objdata",
                                 "objclass",
                                 "fldinst",
                                 "xe",
                                 "tc",
                                 "txe",
                                 "rxe",
                                 "bkmkstart",
                                 "bkmkend",
                                 "themedata",
                                 "colorschememapping",
                                 "latentstyles",
                                 "datastore",
                                 "listtable",
                                 "listoverridetable",
                                 "revtbl",
                                 "rsidtbl",
                                 "generator",
                                 "pn",
                                 "filetbl",
                                 "nonshppict",
                                 "shp",
                                 "shpinst",
                                 "sp",
                                 "sn",
                                 "sv",
                                 "pgdsctbl",
                                 "xmlnstbl",
                                 "userprops",
                                 "docvar",
                                 "template",
                                 "comment",
                                 "title",
                                 "subject",
                                 "author",
                                 "operator",
                                 "keywords",
                                 "company",
                                 "doccomm",
                                 "creatim",
                                 "revtim",
                                 "printim",
                                 "buptim",
                                 "falt",
                                 "panose",
                                 "fchars",
                                 "lchars",
                                 "pnseclvl",
                                 "pntxta",
                                 "pntxtb"})
            t[name] = {Kw::SkipDest};
        return t;
    }();
    return table;
}

bool isAlpha(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
// Returns -1 for any byte that is not a hex digit.
int hexValue(unsigned char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Returns the offset of the opening brace, skipping an optional UTF-8 byte-order mark and leading
// blanks, or -1. For example, a mark plus two spaces before {\rtf1 gives 5.
qsizetype rtfStart(const QByteArray& data) {
    qsizetype i = 0;
    if (data.startsWith("\xEF\xBB\xBF")) i = 3;
    while (i < data.size() &&
           (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return QByteArrayView(data).sliced(i).startsWith("{\\rtf") ? i : -1;
}

class Reader {
  public:
    // Reading starts at the brace that rtfStart found.
    Reader(QTextDocument& doc, QByteArray data, qsizetype start)
        : data_(std::move(data)), cursor_(&doc), pos_(start) {
        // One edit for the whole load: the document is laid out once at the
        // end instead of after every insertion.
        cursor_.beginEditBlock();
    }

    // Reads about `budget` more bytes; true once the document is complete.
    bool step(qsizetype budget) {
        const qsizetype n = data_.size();
        // A control word begun inside the slice is read whole, so the actual reading can end a few
        // bytes past sliceEnd_.
        sliceEnd_ = pos_ + std::min(budget, n - pos_);
        while (pos_ < sliceEnd_ && !done_) {
            const auto c = static_cast<unsigned char>(data_[pos_++]);
            switch (c) {
                case '{':
                    openGroup();
                    break;
                case '}':
                    closeGroup();
                    break;
                case '\\':
                    readControl();
                    break;
                case '\r':
                case '\n':
                // Line breaks and NUL bytes in RTF source belong to the file's layout, not to the
                // text.
                case '\0':
                    break;
                default:
                    textByte(c);
                    break;
            }
        }
        // If data remains, the caller queues another slice. Otherwise the data ran out or the
        // outermost group closed, and finish() runs exactly once.
        if (pos_ < n && !done_) return false;
        finish();
        cursor_.endEditBlock();
        return true;
    }

  private:
    Group& state() { return groups_.back(); }
    // Outside any group, before the first '{' or after the last '}', everything counts as skipped.
    Dest dest() const { return groups_.empty() ? Dest::Skip : groups_.back().dest; }

    // --- groups ---------------------------------------------------------
    void openGroup() {
        // Text before the brace is decoded with the font active before the group changes.
        flushBytes();
        skip_ = 0;
        if (groups_.empty()) {
            groups_.emplace_back();
        } else if (static_cast<int>(groups_.size()) >= kMaxDepth) {
            ++overflow_;
        } else {
            groups_.push_back(groups_.back());
        }
    }

    void closeGroup() {
        flushBytes();
        skip_ = 0;
        if (overflow_ > 0) {
            --overflow_;
            return;
        }
        if (groups_.empty()) return;
        // A font entry still open when its group closes is committed, as in {\f0 Arial} with no
        // ';'.
        if (dest() == Dest::FontTable) {
            // An entry may lack its ";"; blanks between entries are no entry.
            if (!fontBytes_.trimmed().isEmpty()) commitFont();
            fontBytes_.clear();
        }
        // Kept so finish() can format the last block after the stack is empty.
        if (groups_.size() == 1) lastPara_ = state().para;
        groups_.pop_back();
        // Whatever follows the outermost group is not part of the document.
        if (groups_.empty()) done_ = true;
    }

    // --- control words and symbols -------------------------------------
    void readControl() {
        const qsizetype n = data_.size();
        // A backslash as the last byte is dropped.
        if (pos_ >= n) return;
        const auto c = static_cast<unsigned char>(data_[pos_]);
        // A non-letter after the backslash makes a one-character control symbol, such as \~ or \{.
        if (!isAlpha(c)) {
            ++pos_;
            controlSymbol(c);
            return;
        }
        char word[kMaxWordLength];
        int len = 0;
        bool tooLong = false;
        while (pos_ < n && isAlpha(static_cast<unsigned char>(data_[pos_]))) {
            // Letters past the 32nd are still consumed, but the word is then looked up as unknown
            // and ignored.
            if (len < kMaxWordLength) {
                word[len++] = data_[pos_];
            } else {
                tooLong = true;
            }
            ++pos_;
        }
        bool hasParam = false;
        bool negative = false;
        qint64 value = 0;
        // A '-' counts only when a digit follows. \li-360 gives -360, while in \b- the '-' is left
        // as text.
        if (pos_ + 1 < n && data_[pos_] == '-' &&
            isDigit(static_cast<unsigned char>(data_[pos_ + 1]))) {
            negative = true;
            ++pos_;
        }
        while (pos_ < n && isDigit(static_cast<unsigned char>(data_[pos_]))) {
            hasParam = true;
            // For example, \fs99999999999 yields 2147483647 here, which \fs then clamps to 3276.
            value = std::min<qint64>(value * 10 + (data_[pos_] - '0'), kParamLimit);
            ++pos_;
        }
        // One space ends the word and is consumed; a second space is text.
        if (pos_ < n && data_[pos_] == ' ') ++pos_;
        const int param = static_cast<int>(negative ? -value : value);
        const std::string_view name = tooLong ? std::string_view{} : std::string_view(word, len);
        controlWord(name, hasParam, param);
    }

    void controlSymbol(unsigned char c) {
        // \'hh is a code-page byte and joins the undecoded text bytes.
        if (c == '\'') {
            hexByte();
            return;
        }
        // Escaped braces and backslashes are literal text.
        if (c == '\\' || c == '{' || c == '}') {
            textByte(c);
            return;
        }
        flushBytes();
        if (skipped()) return;
        switch (c) {
            case '~':
                emitChar(QChar(0x00A0));
                break;
            case '-':
                emitChar(QChar(0x00AD));
                break;
            case '_':
                emitChar(QChar(0x2011));
                break;
            case '\t':
                emitChar(QChar('\t'));
                break;
            case '\r':
            case '\n':
                paragraph();
                break;
            case '*':
                // \* marks an optional destination. The whole group is dropped, whether or not the
                // word that follows is known.
                if (!groups_.empty()) state().dest = Dest::Skip;
                break;
            default:
                break;
        }
    }

    void hexByte() {
        const qsizetype n = data_.size();
        int value = 0;
        int digits = 0;
        while (digits < 2 && pos_ < n) {
            const int h = hexValue(static_cast<unsigned char>(data_[pos_]));
            if (h < 0) break;
            value = value * 16 + h;
            ++digits;
            ++pos_;
        }
        // With fewer than two hex digits no byte is produced; the digits that were read are still
        // consumed.
        if (digits == 2) textByte(static_cast<unsigned char>(value));
    }

    void controlWord(std::string_view name, bool hasParam, int param) {
        const auto& table = keywords();
        const auto it = table.find(name);
        // \bin is checked before any skipping test, because its data must be passed over even in a
        // skipped group. For example, \bin4 steps over four bytes, clamped to what remains.
        if (it != table.end() && it->second.kw == Kw::Bin) {
            // Binary data counts as one character and is never text.
            flushBytes();
            const qsizetype left = data_.size() - pos_;
            pos_ += std::clamp<qsizetype>(param, 0, left);
            if (skip_ > 0) --skip_;
            return;
        }
        // Flushing before the word takes effect means that a font change, for instance, applies
        // only to text after it.
        flushBytes();
        if (skipped() || groups_.empty()) return;
        if (it == table.end()) return;
        const Kw kw = it->second.kw;
        const Dest d = dest();
        // In a skipped destination every further word is ignored.
        if (d == Dest::Skip) return;
        if (kw == Kw::SkipDest) {
            state().dest = Dest::Skip;
            return;
        }
        if (kw == Kw::FontTbl) {
            state().dest = Dest::FontTable;
            return;
        }
        if (kw == Kw::ColorTbl) {
            state().dest = Dest::ColorTable;
            // The first colour entry starts from zero.
            red_ = green_ = blue_ = 0;
            colourGiven_ = false;
            return;
        }
        // These words act the same in text, in the font table and in the colour table.
        if (documentWord(kw, hasParam, param)) return;
        if (d == Dest::FontTable) {
            // \f opens a new font-table entry and drops stray bytes read before it.
            if (kw == Kw::F) {
                fontNumber_ = param;
                fontBytes_.clear();
            }
            if (kw == Kw::FCharset) fontCharset_ = param;
            return;
        }
        if (d == Dest::ColorTable) {
            // Components are clamped to 0..255. colourGiven_ tells an explicit black apart from an
            // empty entry, which means automatic.
            const int v = std::clamp(param, 0, 255);
            if (kw == Kw::Red) red_ = v;
            if (kw == Kw::Green) green_ = v;
            if (kw == Kw::Blue) blue_ = v;
            if (kw == Kw::Red || kw == Kw::Green || kw == Kw::Blue) colourGiven_ = true;
            return;
        }
        // Everything else formats or inserts text in the current group.
        textWord(kw, it->second.ch, hasParam, param);
    }

    // Words that mean the same wherever they stand.
    bool documentWord(Kw kw, bool hasParam, int param) {
        switch (kw) {
            case Kw::Ansi:
                docCodePage_ = 1252;
                return true;
            case Kw::Mac:
                docCodePage_ = 10000;
                return true;
            case Kw::Pc:
                docCodePage_ = 437;
                return true;
            case Kw::Pca:
                docCodePage_ = 850;
                return true;
            case Kw::AnsiCpg:
                // \ansicpg without a number leaves the code page as it is.
                if (hasParam) docCodePage_ = param;
                return true;
            case Kw::Deff:
                if (hasParam) defaultFont_ = param;
                // Cached formats resolved font -1 with the old default, so they must be rebuilt.
                charFormats_.clear();
                return true;
            case Kw::Uc:
                state().ucSkip = std::clamp(param, 0, kMaxUcSkip);
                return true;
            default:
                return false;
        }
    }

    void textWord(Kw kw, char16_t ch, bool hasParam, int param) {
        CharState& c = state().ch;
        ParaState& p = state().para;
        // A bare word or a non-zero number turns a toggle on, as \b and \b1 do; \b0 turns it off.
        const bool on = !hasParam || param != 0;
        // Indents and spacing are in twips, clamped to ±31680.
        const auto twips = [param] { return std::clamp(param, -kMaxTwips, kMaxTwips); };
        switch (kw) {
            case Kw::Par:
                paragraph();
                break;
            case Kw::Line:
                emitChar(QChar(QChar::LineSeparator));
                break;
            case Kw::Tab:
            case Kw::Cell:
                // Table cells are flattened into tab-separated text.
                emitChar(QChar('\t'));
                break;
            case Kw::Char:
                emitChar(QChar(ch));
                break;
            case Kw::U:
                unicode(param);
                break;
            case Kw::B:
                c.bold = on;
                break;
            case Kw::I:
                c.italic = on;
                break;
            case Kw::Ul:
                c.underline = on;
                break;
            case Kw::UlNone:
                c.underline = false;
                break;
            case Kw::Strike:
                c.strike = on;
                break;
            case Kw::Super:
                c.vAlign = 1;
                break;
            case Kw::Sub:
                c.vAlign = 2;
                break;
            case Kw::NoSuperSub:
                c.vAlign = 0;
                break;
            case Kw::Plain:
                // \plain resets all character formatting to the document defaults, font and size
                // included.
                c = CharState{};
                break;
            case Kw::F:
                c.font = param;
                break;
            case Kw::Fs:
                // For example, \fs24 is 24 half-points and shows as 12 pt.
                c.halfPoints = param > 0 ? std::clamp(param, kMinHalfPoints, kMaxHalfPoints) : 0;
                break;
            case Kw::Cf:
                c.fg = param;
                break;
            case Kw::Cb:
                c.bg = param;
                break;
            case Kw::Pard:
                // \pard resets only paragraph formatting; the character state is kept.
                p = ParaState{};
                break;
            case Kw::Ql:
                p.align = Qt::AlignLeft;
                break;
            case Kw::Qc:
                p.align = Qt::AlignHCenter;
                break;
            case Kw::Qr:
                p.align = Qt::AlignRight;
                break;
            case Kw::Qj:
                p.align = Qt::AlignJustify;
                break;
            case Kw::Li:
                p.left = twips();
                break;
            case Kw::Ri:
                p.right = twips();
                break;
            case Kw::Fi:
                p.first = twips();
                break;
            case Kw::Sa:
                p.after = twips();
                break;
            case Kw::Sb:
                p.before = twips();
                break;
            default:
                break;
        }
    }

    void unicode(int param) {
        // Values above 32767 are written as negative 16-bit numbers.
        int code = param < 0 ? param + 65536 : param;
        code = std::clamp(code, 0, 0xFFFF);
        // The character goes only to text; in the tables it is dropped.
        if (dest() == Dest::Text) emitChar(QChar(static_cast<char16_t>(code)));
        // In the font table the fallback bytes are the name, so keep them.
        if (dest() != Dest::FontTable) skip_ = state().ucSkip;
    }

    // The fallback characters after \u are one token each.
    bool skipped() {
        // Each call uses up one pending fallback character. Callers call it once per token: a text
        // byte, a \'hh, a control symbol or a control word.
        if (skip_ == 0) return false;
        --skip_;
        return true;
    }

    // --- text -----------------------------------------------------------
    static bool plainTextByte(char c) {
        // The bytes that step() handles specially end a plain run.
        return c != '{' && c != '}' && c != '\\' && c != '\r' && c != '\n' && c != '\0';
    }

    void textByte(unsigned char c) {
        if (skipped()) return;
        switch (dest()) {
            case Dest::Text: {
                // Plain text comes in long runs: take the run in one go, up to
                // the end of the slice.
                qsizetype end = pos_;
                while (end < sliceEnd_ && plainTextByte(data_[end])) ++end;
                // Bytes stay undecoded until flushBytes(), so a multi-byte character written as
                // several \'hh escapes decodes as one character.
                bytes_.append(static_cast<char>(c));
                bytes_.append(data_.constData() + pos_, end - pos_);
                pos_ = end;
                break;
            }
            case Dest::FontTable:
                // ';' ends an entry. Bytes past kMaxFontNameBytes are dropped, which cuts a long
                // name.
                if (c == ';') {
                    commitFont();
                } else if (fontBytes_.size() < kMaxFontNameBytes) {
                    fontBytes_.append(static_cast<char>(c));
                }
                break;
            case Dest::ColorTable:
                if (c == ';') {
                    // An entry with no component, as in a leading ';', is an invalid QColor and
                    // means automatic colour. Cached formats are cleared because they looked their
                    // indices up in the shorter table.
                    colours_.push_back(colourGiven_ ? QColor(red_, green_, blue_) : QColor());
                    charFormats_.clear();
                    red_ = green_ = blue_ = 0;
                    colourGiven_ = false;
                }
                break;
            case Dest::Skip:
                break;
        }
    }

    void emitChar(QChar ch) {
        // Outside text the character is dropped.
        if (dest() != Dest::Text) return;
        // Pending bytes go first, so the character keeps its place after them.
        flushBytes();
        append(QString(ch));
    }

    void flushBytes() {
        if (bytes_.isEmpty()) return;
        // The code page comes from the run's font when its charset gives one, and from the
        // document otherwise. For example, a font with \fcharset204 decodes with 1251.
        const int font = state().ch.font >= 0 ? state().ch.font : defaultFont_;
        int cp = docCodePage_;
        if (const auto f = fonts_.find(font); f != fonts_.end() && f->second.codePage != 0)
            cp = f->second.codePage;
        QString text = decoder(cp).decode(bytes_);
        bytes_.resize(0);  // keeps the buffer for the next run
        append(text);
    }

    CodePageDecoder& decoder(int codePage) {
        auto it = decoders_.find(codePage);
        // One decoder per requested code page, made on first use and reused after that.
        if (it == decoders_.end()) it = decoders_.try_emplace(codePage, codePage).first;
        return it->second;
    }

    void append(const QString& text) {
        QString clean;
        // C0 control characters other than tab never reach the document; a stray \'07 byte, for
        // example, is removed.
        const auto control = [](QChar ch) { return ch.unicode() < 0x20 && ch != u'\t'; };
        if (std::none_of(text.begin(), text.end(), control)) {
            clean = text;
        } else {
            clean.reserve(text.size());
            for (QChar ch : text)
                if (!control(ch)) clean.append(ch);
        }
        if (clean.isEmpty()) return;
        // A run is inserted when the format changes, so each insertion carries a single format.
        if (!pending_.isEmpty() && !(pendingFormat_ == state().ch)) flushText();
        pendingFormat_ = state().ch;
        pending_ += clean;
        // Text after a \par means the document no longer ends with a break.
        endsWithBreak_ = false;
    }

    void flushText() {
        if (pending_.isEmpty()) return;
        // A surrogate without its partner would make the text invalid UTF-16.
        // Looked for without writing first: a write access checks for sharing.
        const QString& text = pending_;
        const auto surrogate =
            std::find_if(text.begin(), text.end(), [](QChar ch) { return ch.isSurrogate(); });
        // Starts at the first surrogate. When there is none, it starts at size() and the loop does
        // nothing.
        for (qsizetype i = surrogate - text.begin(); i < pending_.size(); ++i) {
            const QChar ch = pending_[i];
            if (ch.isHighSurrogate() && i + 1 < pending_.size() &&
                pending_[i + 1].isLowSurrogate()) {
                // A valid pair is kept and stepped over as a whole.
                ++i;
            } else if (ch.isSurrogate()) {
                pending_[i] = QChar(QChar::ReplacementCharacter);
            }
        }
        // pendingFormat_ is the format recorded when this run's text was appended.
        cursor_.insertText(pending_, cachedCharFormat(pendingFormat_));
        pending_.resize(0);  // keeps the buffer for the next run
    }

    void paragraph() {
        // Breaks in the tables or in skipped groups insert nothing.
        if (dest() != Dest::Text) return;
        flushBytes();
        flushText();
        // The block being ended gets the paragraph state in force at its \par.
        setBlockFormat(state().para);
        // The new block takes the format of the one it ends.
        cursor_.insertBlock();
        endsWithBreak_ = true;
    }

    void finish() {
        // Pending bytes and text go in before the last block is formatted.
        flushBytes();
        flushText();
        if (endsWithBreak_) {
            // A closing \par ends the last paragraph; it does not open another.
            cursor_.deletePreviousChar();
        } else {
            // Without a closing break the last block still needs a format. It takes the outermost
            // group's state saved at its close, or the open group's state when the data ended
            // early.
            setBlockFormat(groups_.empty() ? lastPara_ : state().para);
        }
    }

    // --- tables -----------------------------------------------------------
    void commitFont() {
        // The entry's own code page decodes its name; for example, \fcharset204 decodes with 1251.
        // Charsets without a code page use the document's.
        const int cp = codePageForCharset(fontCharset_);
        const QString name = decoder(cp != 0 ? cp : docCodePage_).decode(fontBytes_).trimmed();
        // A later entry with the same number replaces the earlier one.
        fonts_[fontNumber_] = Font{name, cp};
        charFormats_.clear();
        fontBytes_.clear();
        // The next entry starts with no charset.
        fontCharset_ = 0;
    }

    QColor colour(int index) const {
        // Out-of-range indices, -1 included, yield an invalid colour, so no colour is set.
        if (index < 0 || index >= static_cast<int>(colours_.size())) return {};
        return colours_[index];
    }

    // Most runs share a handful of formats; each is built once.
    const QTextCharFormat& cachedCharFormat(const CharState& c) {
        // A linear search: the list stays short, and CharState has no hash.
        for (const auto& [state, format] : charFormats_)
            if (state == c) return format;
        return charFormats_.emplace_back(c, charFormat(c)).second;
    }

    // The current block holds `blockPara_` already when the block before it
    // ended with the same paragraph state.
    void setBlockFormat(const ParaState& p) {
        if (blockPara_ && *blockPara_ == p) return;
        cursor_.setBlockFormat(blockFormat(p));
        blockPara_ = p;
    }

    QTextCharFormat charFormat(const CharState& c) const {
        QTextCharFormat f;
        if (c.bold) f.setFontWeight(QFont::Bold);
        if (c.italic) f.setFontItalic(true);
        if (c.underline) f.setFontUnderline(true);
        if (c.strike) f.setFontStrikeOut(true);
        if (c.vAlign == 1) f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        if (c.vAlign == 2) f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        // Font -1 means the \deff font. An unknown or unnamed font leaves the family unset.
        const int font = c.font >= 0 ? c.font : defaultFont_;
        if (const auto it = fonts_.find(font); it != fonts_.end() && !it->second.name.isEmpty())
            f.setFontFamilies({it->second.name});
        // Half-points to points; for example, 3 gives 1.5 pt.
        if (c.halfPoints > 0) f.setFontPointSize(c.halfPoints / 2.0);
        if (const QColor fg = colour(c.fg); fg.isValid()) f.setForeground(fg);
        if (const QColor bg = colour(c.bg); bg.isValid()) f.setBackground(bg);
        return f;
    }

    static QTextBlockFormat blockFormat(const ParaState& p) {
        // Twips to pixels at 96 dots per inch.
        constexpr double kTwipsPerPixel = 15.0;
        QTextBlockFormat f;
        f.setAlignment(p.align);
        // 1440 twips per inch divided by 96 pixels per inch gives 15; for example, \li720 is 48
        // pixels.
        f.setLeftMargin(p.left / kTwipsPerPixel);
        f.setRightMargin(p.right / kTwipsPerPixel);
        f.setTextIndent(p.first / kTwipsPerPixel);
        f.setTopMargin(p.before / kTwipsPerPixel);
        f.setBottomMargin(p.after / kTwipsPerPixel);
        return f;
    }

    const QByteArray data_;
    QTextCursor cursor_;
    // The next byte to read.
    qsizetype pos_ = 0;
    // The end of the current slice; plain text runs stop here.
    qsizetype sliceEnd_ = 0;
    // Set when the outermost group closes; any later bytes are ignored.
    bool done_ = false;

    std::vector<Group> groups_;
    qsizetype overflow_ = 0;  // groups opened past kMaxDepth and not yet closed
    int skip_ = 0;            // fallback characters still to drop after \u

    // Set by \ansi, \mac, \pc, \pca or \ansicpg, and used for bytes whose font has no charset.
    int docCodePage_ = 1252;
    // From \deff; -1 until one is given.
    int defaultFont_ = -1;
    std::unordered_map<int, CodePageDecoder> decoders_;
    std::unordered_map<int, Font> fonts_;
    std::vector<QColor> colours_;

    // The font-table entry being read: its number, charset and name bytes.
    int fontNumber_ = 0;
    int fontCharset_ = 0;
    QByteArray fontBytes_;
    // Colour components of the entry being read.
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colourGiven_ = false;

    QByteArray bytes_;  // code-page bytes not yet decoded
    QString pending_;   // decoded text not yet inserted, all in one format
    CharState pendingFormat_;
    // True right after a \par, until text follows it.
    bool endsWithBreak_ = false;
    ParaState lastPara_;  // the outermost group's, once it has closed
    // Formats built for this document; a change of the font or colour table
    // clears them.
    std::vector<std::pair<CharState, QTextCharFormat>> charFormats_;
    std::optional<ParaState> blockPara_;  // the current block's format, when set
};

// Plain text goes in as QTextDocument::setPlainText() puts it, a slice at a
// time.
class PlainLoader {
  public:
    // The whole text is decoded up front, so each step's budget counts characters of text_, not
    // bytes.
    PlainLoader(QTextDocument& doc, const QByteArray& data)
        : text_(decodePlainText(data)), cursor_(&doc) {
        cursor_.beginEditBlock();
    }
    bool step(qsizetype budget) {
        // For example, when a budget would end a slice between CR and LF, the slice takes one more
        // character.
        qsizetype end = pos_ + std::min(budget, text_.size() - pos_);
        // A CR LF line end or a surrogate pair is never cut in two.
        if (end < text_.size() &&
            (text_[end - 1].isHighSurrogate() || (text_[end - 1] == u'\r' && text_[end] == u'\n')))
            ++end;
        cursor_.insertText(QStringView(text_).sliced(pos_, end - pos_).toString());
        pos_ = end;
        // Each call inserts at least one character until the text runs out; empty text completes
        // on the first call.
        if (pos_ < text_.size()) return false;
        cursor_.endEditBlock();
        return true;
    }

  private:
    QString text_;
    QTextCursor cursor_;
    qsizetype pos_ = 0;
};

}  // namespace

// State kept across steps: the document, its undo setting before loading, the loader in use, and
// whether loading has finished.
struct DocumentLoader::Impl {
    QTextDocument& doc;
    bool undo;
    std::optional<Reader> rich;
    std::optional<PlainLoader> plain;
    bool done = false;
};

DocumentLoader::DocumentLoader(QTextDocument& doc, const QByteArray& data)
    : d_(std::make_unique<Impl>(Impl{doc, doc.isUndoRedoEnabled(), {}, {}})) {
    // With undo off the insertions build no undo history; the setting returns when the last step
    // completes.
    doc.setUndoRedoEnabled(false);
    // Any previous content is removed before loading.
    doc.clear();
    const qsizetype start = rtfStart(data);
    if (start >= 0)
        d_->rich.emplace(doc, data, start);
    else
        d_->plain.emplace(doc, data);
}

DocumentLoader::~DocumentLoader() = default;

bool DocumentLoader::step(qsizetype bytes) {
    // Calls after completion do nothing.
    if (d_->done) return true;
    // A budget below 1 is raised to 1, so each call makes progress.
    d_->done = d_->rich ? d_->rich->step(std::max<qsizetype>(bytes, 1))
                        : d_->plain->step(std::max<qsizetype>(bytes, 1));
    if (d_->done) d_->doc.setUndoRedoEnabled(d_->undo);
    return d_->done;
}

bool looksLikeRtf(const QByteArray& data) {
    return rtfStart(data) >= 0;
}

// Data without {\rtf leaves the document untouched and sets the error text when asked. Otherwise
// the document is replaced, and no error text is written.
bool loadRtf(QTextDocument& doc, const QByteArray& data, QString* error) {
    if (rtfStart(data) < 0) {
        if (error) *error = QStringLiteral("The data does not begin with {\\rtf.");
        return false;
    }
    DocumentLoader loader(doc, data);
    // Steps until the document is complete.
    while (!loader.step(data.size())) {
    }
    return true;
}

void loadRichOrPlain(QTextDocument& doc, const QByteArray& data) {
    // Rich or plain text is chosen from the start of the data, as DocumentLoader does.
    DocumentLoader loader(doc, data);
    while (!loader.step(data.size())) {
    }
}
