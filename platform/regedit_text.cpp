/*
 * Converts between the tree's UTF-8 text and the file's encodings, Qt strings and printable error
 * quotes, and compares key and value names without regard to case. takeUtf8 decodes one code point
 * and putUtf8 encodes one. forEachUnit splits tree text into UTF-16 units for UTF-16 output,
 * QString building and size counting, and fromUnits joins units back into UTF-8. Lone surrogates
 * travel both ways as three-byte sequences, so a unit sequence that is not valid UTF-16 survives a
 * round trip unchanged. ANSI text goes through cp1252 instead.
 */
#include "platform/regedit_text.h"

#include <QChar>

#include "platform/cp1252.h"

namespace {

// Picks the length from the code point's range and has no surrogate check. Example: U+00E9 becomes
// 0xC0|3 and 0x80|0x29, that is C3 A9.
void putUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The code point at `i` (advanced past it); bytes that start no valid
// sequence stand for U+FFFD one at a time. Surrogates encoded on their own
// are accepted, as the UTF-16 conversion makes them.
char32_t takeUtf8(std::string_view s, size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    // Leads 0x80 to 0xC1 (continuation bytes and overlong two-byte leads) get length 0 and become
    // U+FFFD.
    size_t len = b0 >= 0xF0 && b0 <= 0xF4 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 && b0 < 0xE0 ? 2 : 0;
    // A sequence cut off by the end of the text costs only its lead byte, and the bytes after it
    // are decoded on their own.
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t c = b0 & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (b & 0x3F);
    }
    // Rejects overlong three- and four-byte forms and anything above U+10FFFF. Example: E0 80 80
    // decodes to 0, which is below 0x800, so it becomes U+FFFD.
    if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF))) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return c;
}

template <typename Sink>
void forEachUnit(std::string_view text, Sink sink) {
    for (size_t i = 0; i < text.size();) {
        char32_t c = takeUtf8(text, i);
        // Splits the code point into a surrogate pair. Example: U+1F600 leaves 0xF600, giving high
        // D83D and low DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            sink(static_cast<char16_t>(0xD800 | (c >> 10)));
            sink(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
        } else {
            sink(static_cast<char16_t>(c));
        }
    }
}

template <typename Unit>
std::string fromUnits(size_t n, Unit unit) {
    std::string out;
    out.reserve(n + n / 8);
    for (size_t i = 0; i < n; ++i) {
        char16_t u = unit(i);
        // Only a high unit directly followed by a low unit is joined. Any other unit is encoded on
        // its own.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < n) {
            char16_t low = unit(i + 1);
            if (low >= 0xDC00 && low < 0xE000) {
                putUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        putUtf8(out, u);
    }
    return out;
}

}  // namespace

RegEncoding regeditSniff(std::string_view bytes) {
    if (bytes.starts_with(kUtf16Bom)) return RegEncoding::Utf16;
    if (bytes.starts_with(kUtf8Bom)) return RegEncoding::Utf8Bom;
    return RegEncoding::Ansi;
}

std::string regeditFromUtf16(std::string_view bytes) {
    // ASCII runs, the bulk of any export, skip the general path.
    std::string out;
    out.reserve(bytes.size() / 2);
    size_t i = 0;
    // An odd trailing byte is ignored.
    const size_t n = bytes.size() / 2;
    auto unit = [&](size_t k) {
        return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * k]) |
                                     (static_cast<unsigned char>(bytes[2 * k + 1]) << 8));
    };
    while (i < n) {
        size_t j = i;
        // A unit with a zero high byte and a low byte below 0x80 is ASCII and is copied as its
        // single byte.
        while (j < n && bytes[2 * j + 1] == 0 && static_cast<unsigned char>(bytes[2 * j]) < 0x80)
            ++j;
        for (size_t k = i; k < j; ++k) out.push_back(bytes[2 * k]);
        if (j == n) break;
        // A run of other characters, up to the next ASCII one.
        size_t e = j;
        while (e < n && !(bytes[2 * e + 1] == 0 && static_cast<unsigned char>(bytes[2 * e]) < 0x80))
            ++e;
        // Every surrogate is above 0x80, so cutting runs at ASCII units never splits a pair.
        out += fromUnits(e - j, [&](size_t k) { return unit(j + k); });
        i = e;
    }
    return out;
}

std::string regeditToUtf16(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    forEachUnit(text, [&](char16_t u) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    });
    return out;
}

std::string regeditToFile(std::string_view text, RegEncoding e) {
    // Only UTF-16 changes the bytes. Byte-order marks are not added here.
    return e == RegEncoding::Utf16 ? regeditToUtf16(text) : std::string(text);
}

size_t regeditFileSize(std::string_view text, RegEncoding e) {
    if (e != RegEncoding::Utf16) return text.size();
    size_t n = 0;
    // Each unit costs two bytes, so a character above U+FFFF costs four.
    forEachUnit(text, [&](char16_t) { n += 2; });
    return n;
}

QString regeditToQString(std::string_view text, RegEncoding e) {
    if (!regUnicode(e)) return cp1252::decode(text);
    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    forEachUnit(text, [&](char16_t u) { out.append(QChar(u)); });
    return out;
}

std::optional<std::string> regeditFromQString(const QString& text, RegEncoding e) {
    if (!regUnicode(e)) return cp1252::encode(text);
    return fromUnits(static_cast<size_t>(text.size()),
                     [&](size_t k) { return text.at(static_cast<qsizetype>(k)).unicode(); });
}

QString regeditPrintable(const QString& text, int maxChars, bool cut) {
    QString out;
    for (QChar c : text) {
        // Escapes count toward maxChars by their full four characters. A `cut` passed in as true
        // adds the "..." even when the text fits.
        if (out.size() >= maxChars) {
            cut = true;
            break;
        }
        const char16_t u = c.unicode();
        // C0 controls, DEL and C1 controls are shown as escapes, for example a tab as \x09.
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0))
            out += QStringLiteral("\\x%1").arg(unsigned(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    if (cut) out += QStringLiteral("...");
    return out;
}

bool regeditNamesEqual(std::string_view a, std::string_view b, bool unicode) {
    if (!unicode) return cp1252::equalsFolded(a, b);
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[j]);
        // Two ASCII bytes are compared by folding them directly. Otherwise whole code points are
        // decoded and compared after Qt case folding. A match needs both names fully consumed.
        if (x < 0x80 && y < 0x80) {
            if (cp1252::fold(x) != cp1252::fold(y)) return false;
            ++i;
            ++j;
            continue;
        }
        char32_t c = takeUtf8(a, i);
        char32_t d = takeUtf8(b, j);
        if (c != d && QChar::toCaseFolded(c) != QChar::toCaseFolded(d)) return false;
    }
    return i == a.size() && j == b.size();
}
