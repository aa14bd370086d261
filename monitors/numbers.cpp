#include "monitors/numbers.h"

#include <QByteArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "app/kelvane.h"
#include "platform/int_text.h"

namespace {

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// A decimal number filling the whole text: blanks, sign, digits with an
// optional point and fraction, an optional exponent, blanks. The value must
// be finite.
std::optional<double> readDecimal(const QString& text) {
    qsizetype p = 0;
    const qsizetype n = text.size();
    while (p < n && text[p] == u' ') ++p;
    std::string ascii;
    if (p < n && (text[p] == u'+' || text[p] == u'-')) {
        if (text[p] == u'-') ascii += '-';
        ++p;
    }
    int mantissaDigits = 0;
    while (p < n && isDigit(text[p])) {
        ascii += char(text[p++].unicode());
        ++mantissaDigits;
    }
    if (p < n && text[p] == u'.') {
        ascii += '.';
        ++p;
        while (p < n && isDigit(text[p])) {
            ascii += char(text[p++].unicode());
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0) return std::nullopt;
    if (p < n && (text[p] == u'e' || text[p] == u'E')) {
        ascii += 'e';
        ++p;
        if (p < n && (text[p] == u'+' || text[p] == u'-')) ascii += char(text[p++].unicode());
        int exponentDigits = 0;
        while (p < n && isDigit(text[p])) {
            ascii += char(text[p++].unicode());
            ++exponentDigits;
        }
        if (exponentDigits == 0) return std::nullopt;
    }
    while (p < n && text[p] == u' ') ++p;
    if (p != n) return std::nullopt;

    double value = 0;
    const char* first = ascii.data();
    const char* last = first + ascii.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    // Too large to hold (or too small to tell from zero) is no number.
    if (ec != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

bool readWholeNumber(const QString& text, int& value) {
    std::int32_t v = 0;
    if (!readInt32(text, Int32Syntax::monitorNumber(), v)) return false;
    value = v;
    return true;
}

double readEstimateNumber(const QString& text) {
    if (const auto decimal = readDecimal(text)) return *decimal;
    int whole = 0;
    return readWholeNumber(text, whole) ? whole : 0.0;
}

QString limitText(double hz) {
    // Nothing finite to show: no estimate.
    if (hz == 0 || !std::isfinite(hz)) return QStringLiteral("N/A");

    // Round the shortest decimal form of the value, so that a rate that reads
    // as x.x5 rounds up although its binary value lies just below.
    char buf[64];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(hz), std::chars_format::scientific);
    const std::string sci(buf, res.ptr);
    const auto e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits += c;
    const int exponent = std::stoi(sci.substr(e + 1));  // place of the first digit

    // Keep four significant digits, but none below the first decimal place.
    const int keep = std::min(4, exponent + 2);
    const int lowestPlace = exponent - keep + 1;  // -1 unless four digits reach above it
    std::string kept = "0";
    int next = 0;  // the first digit dropped
    if (keep > 0) {
        kept = digits.substr(0, std::min<std::size_t>(keep, digits.size()));
        kept.resize(keep, '0');
        if (std::size_t(keep) < digits.size()) next = digits[keep] - '0';
    } else if (keep == 0) {
        next = digits[0] - '0';
    }
    if (next >= 5) {
        int i = int(kept.size()) - 1;
        while (i >= 0 && kept[i] == '9') kept[i--] = '0';
        if (i >= 0)
            ++kept[i];
        else
            kept.insert(kept.begin(), '1');
    }

    std::string out;
    if (lowestPlace >= 0) {
        out = kept + std::string(lowestPlace, '0') + ".0";
    } else {
        const std::string whole = kept.size() > 1 ? kept.substr(0, kept.size() - 1) : "0";
        out = whole + "." + kept.back();
    }
    const bool zero = out.find_first_not_of("0.") == std::string::npos;
    if (hz < 0 && !zero) out.insert(out.begin(), '-');
    return QString::fromLatin1(out.data(), qsizetype(out.size())) + QStringLiteral(" Hz");
}
