/*
 * Reads a whole number in one pass: skip leading blanks, take an optional sign, pick the base from
 * a prefix, then add digits into an unsigned 64-bit magnitude. After each digit the magnitude is
 * checked against a limit, so overlong text is refused before it can overflow. The syntax flags
 * only decide which blanks and prefixes count and which limit applies.
 */
#include "platform/int_text.h"

namespace {

int digitValue(char16_t c, int base) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (base == 16 && c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (base == 16 && c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

}  // namespace

bool readInt32(QStringView text, Int32Syntax syntax, std::int32_t& value) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && (text[i] == u' ' || (syntax.tabIsBlank && text[i] == u'\t'))) ++i;
    bool negative = false, sign = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        sign = true;
        negative = text[i++] == u'-';
    }

    int base = 10;
    if (i < n && (text[i] == u'$' || (syntax.bareX && (text[i] == u'x' || text[i] == u'X')))) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // Empty text, or a sign or prefix with no digits after it, is no number.
    if (i == n) return false;

    const bool pattern = base == 16 && syntax.hexBitPattern && (!sign || syntax.signNegatesPattern);
    // Example: "$FFFFFFFF" as a pattern gets limit 0xFFFFFFFF and casts to -1; "-2147483648" gets
    // limit 0x80000000, and 0u - 0x80000000 casts to INT32_MIN.
    const std::uint64_t limit = pattern ? 0xFFFFFFFFu : negative ? 0x80000000u : 0x7FFFFFFFu;
    std::uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const int d = digitValue(text[i].unicode(), base);
        if (d < 0) return false;
        magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        if (magnitude > limit) return false;
    }
    const auto bits = static_cast<std::uint32_t>(magnitude);
    value = static_cast<std::int32_t>(negative ? 0u - bits : bits);
    return true;
}
