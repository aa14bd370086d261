// Feeds arbitrary text to the two readers of a monitor's mode entry: the
// number reader of the refresh-limit estimate, and the comma-text split.
// Besides not crashing: the number is finite and keeps its meaning under a
// leading blank or sign, its limit text reads back close to it, and the split
// agrees with a plain pointer walk of the same rule and survives re-quoting.
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "monitors/limit_text.h"
#include "platform/comma_text.h"
#include "platform/refresh_estimate.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

bool blank(char16_t c) {
    return c >= 1 && c <= 32;
}

// The split rule walked over a NUL-terminated copy, as a C string would be.
QStringList referenceSplit(const QString& text) {
    std::u16string s(reinterpret_cast<const char16_t*>(text.constData()), std::size_t(text.size()));
    s.push_back(0);
    const char16_t* p = s.c_str();
    QStringList items;
    while (blank(*p)) ++p;
    while (*p != 0) {
        QString item;
        if (*p == u'"') {
            ++p;
            for (;;) {
                if (*p == 0) break;
                if (*p == u'"') {
                    if (p[1] == u'"') {
                        item += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += QChar(*p++);
            }
        } else {
            while (*p > 32 && *p != u',') item += QChar(*p++);
        }
        items << item;
        while (blank(*p)) ++p;
        if (*p == u',') {
            ++p;
            while (blank(*p)) ++p;
        }
    }
    return items;
}

QString quoted(const QStringList& items) {
    QStringList parts;
    for (QString item : items) parts << u'"' + item.replace(u'"', QStringLiteral("\"\"")) + u'"';
    return parts.join(u',');
}

void checkNumber(const QString& text) {
    const double value = readEstimateNumber(text);
    check(std::isfinite(value));
    check(readEstimateNumber(u' ' + text) == value);
    check(readEstimateNumber(u'+' + text) == value || text.startsWith(u'+') ||
          text.startsWith(u'-') || text.startsWith(u' '));
    if (value != 0 && !text.startsWith(u'+') && !text.startsWith(u'-') && !text.startsWith(u' '))
        check(readEstimateNumber(u'-' + text) == -value);

    static const QRegularExpression form(QStringLiteral("^-?[0-9]+\\.[0-9] Hz$"));
    const QString shown = limitText(value);
    if (value == 0) {
        check(shown == QStringLiteral("N/A"));
        return;
    }
    check(form.match(shown).hasMatch());
    // At most half a unit of the fourth significant digit or of the decimal.
    const double back = shown.chopped(3).toDouble();
    check(std::fabs(back - value) <= (std::fabs(value) * 0.0005 + 0.05) * (1 + 1e-12));
}

void checkSplit(const QString& text) {
    const QStringList items = splitCommaText(text);
    check(items == referenceSplit(text));
    for (const QString& item : items) check(!item.contains(QChar(0)));
    check(splitCommaText(quoted(items)) == items);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    checkNumber(text);
    checkSplit(text);
    return 0;
}
