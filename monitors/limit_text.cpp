#include "monitors/limit_text.h"

#include <QByteArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>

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
