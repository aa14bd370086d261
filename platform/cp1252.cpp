/*
 * Converts between Windows-1252 bytes and UTF-16, and compares byte strings without regard to
 * letter case. Only bytes 0x80–0x9F differ from Latin-1, and kHigh maps those 32 bytes. decode and
 * toUnicode read kHigh forward, while fromUnicode searches it backward. encode fails at the first
 * character that has no byte. equalsFolded compares the bytes through fold, and kFoldTable is
 * built once by makeFold.
 */
#include "platform/cp1252.h"

namespace cp1252 {
namespace {

// 0x80..0x9F; the rest of the page equals its Unicode code point.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

constexpr std::array<unsigned char, 256> makeFold() {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
    for (int i = 'A'; i <= 'Z'; ++i) t[i] = static_cast<unsigned char>(i + 32);
    // 0xC0–0xDE are the accented capitals, each 32 below its small letter. 0xD7 is the
    // multiplication sign; its +32 neighbour 0xF7 is the division sign, so 0xD7 is left as it is.
    for (int i = 0xC0; i <= 0xDE; ++i)
        if (i != 0xD7) t[i] = static_cast<unsigned char>(i + 32);
    t[0x8A] = 0x9A;  // S caron
    t[0x8C] = 0x9C;  // OE
    t[0x8E] = 0x9E;  // Z caron
    t[0x9F] = 0xFF;  // Y diaeresis
    return t;
}

}  // namespace

const std::array<unsigned char, 256> kFoldTable = makeFold();

char16_t toUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) return kHigh[byte - 0x80];
    return byte;
}

std::optional<unsigned char> fromUnicode(char16_t ch) {
    // Code points 0x80–0x9F fall through to the search, which maps back only those kHigh holds
    // unchanged, e.g. U+0081 to 0x81.
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<unsigned char>(ch);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == ch) return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

QString decode(std::string_view bytes) {
    // One byte always gives exactly one UTF-16 unit, so the string is sized up front and filled
    // through the pointer.
    QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* p = out.data();
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *p++ = (b & 0xE0) == 0x80 ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return out;
}

std::optional<std::string> encode(const QString& text) {
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (QChar c : text) {
        auto b = fromUnicode(c.unicode());
        if (!b) return std::nullopt;
        out.push_back(static_cast<char>(*b));
    }
    return out;
}

bool equalsFolded(std::string_view a, std::string_view b) {
    // Strings of different lengths never match, so no byte is folded for them.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace cp1252
