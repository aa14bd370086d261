#include "platform/refresh_estimate.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

#include "platform/comma_text.h"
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

std::optional<double> readRangeNumber(const QString& text) {
    if (const auto decimal = readDecimal(text)) return decimal;
    int whole = 0;
    if (readWholeNumber(text, whole)) return whole;
    return std::nullopt;
}

double readEstimateNumber(const QString& text) {
    return readRangeNumber(text).value_or(0.0);
}

namespace {

// The bound after the first "-" of a range, or nothing when the text has no
// "-" or ends right after it.
bool upperBound(const QString& range, double& bound) {
    const qsizetype dash = range.indexOf(u'-');
    if (dash < 0 || dash + 1 == range.size()) return false;
    bound = readEstimateNumber(range.mid(dash + 1));
    return true;
}

// Both bounds of "low-high"; nothing unless both read as numbers, the
// higher is positive and the lower not above it.
std::optional<std::pair<double, double>> bothBounds(const QString& range) {
    const qsizetype dash = range.indexOf(u'-');
    if (dash < 0) return std::nullopt;
    const auto low = readRangeNumber(range.left(dash));
    const auto high = readRangeNumber(range.mid(dash + 1));
    if (!low || !high || *high <= 0 || *low > *high) return std::nullopt;
    return std::pair{*low, *high};
}

}  // namespace

double estimateMaxRefresh(const QString& hRange, const QString& vRange, int lines) {
    // Without an upper vertical bound the cap stays just below 1000.
    double cap = 999;
    upperBound(vRange, cap);

    double hmax = 0;
    if (!upperBound(hRange, hmax)) return 0;
    if (hmax > 1000) hmax = 1000;
    if (hmax <= 0) return 0;

    // The visible lines at the highest line rate, plus a fixed time per frame
    // for the vertical retrace.
    double limit = 1.0 / (lines / (hmax * 1000.0) + 0.00053);
    if (limit > cap) limit = cap;
    return limit;
}

std::optional<MonitorRanges> parseMonitorRanges(const QString& mode1) {
    const QStringList items = splitCommaText(mode1);
    if (items.size() < 2) return std::nullopt;
    const auto h = bothBounds(items[0]);
    const auto v = bothBounds(items[1]);
    if (!h || !v) return std::nullopt;
    return MonitorRanges{items[0], items[1], h->first, h->second, v->first, v->second};
}

bool MonitorRanges::allows(double hKHz, double vHz) const {
    // Ranges are written in whole numbers: a 59.94 Hz mode passes "60-85".
    constexpr double kHTolerance = 1.0, kVTolerance = 1.0;
    return hKHz >= hMin - kHTolerance && hKHz <= hMax + kHTolerance && vHz >= vMin - kVTolerance &&
           vHz <= vMax + kVTolerance;
}
