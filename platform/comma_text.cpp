/*
 * Splits comma text into items in one pass up to the first NUL. A quoted item runs to its closing
 * quote, and a doubled quote inside it stays as one quote. A bare item stops at a comma or at any
 * character up to code 32. Blanks around one comma are skipped.
 */
#include "platform/comma_text.h"

namespace {

bool isBlank(QChar c) {
    // Code 0 is excluded because a NUL has already ended the text.
    return c.unicode() >= 1 && c.unicode() <= 32;
}

}  // namespace

QStringList splitCommaText(const QString& text) {
    QStringList items;
    // A NUL ends the text, as it ends a C string.
    const int end = text.contains(QChar(0)) ? text.indexOf(QChar(0)) : text.size();
    int p = 0;
    while (p < end && isBlank(text[p])) ++p;
    while (p < end) {
        QString item;
        if (text[p] == '"') {
            ++p;
            while (p < end) {
                if (text[p] == '"') {
                    if (p + 1 < end && text[p + 1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            const int start = p;
            while (p < end && text[p].unicode() > 32 && text[p] != ',') ++p;
            item = text.mid(start, p - start);
        }
        items.append(item);
        while (p < end && isBlank(text[p])) ++p;
        // Only one comma is consumed, so in "a,,b" the second comma starts an empty item. A
        // trailing comma adds nothing: "30-70,50-120," gives two items.
        if (p < end && text[p] == ',') {
            ++p;
            while (p < end && isBlank(text[p])) ++p;
        }
    }
    return items;
}
