// Feeds arbitrary INI text and entries to the profile text model. Besides not
// crashing, a write must read back, must be idempotent, must leave every other
// entry reading as before, and must leave every byte outside the written entry
// as it was: an existing value is replaced within its line, a new entry (and
// its section) is inserted whole at one place.
//
// Input: "section\x1Fkey\x1Fvalue\x1E" followed by the file's text; without
// the 0x1E byte the whole input is the text and the entry is a fixed one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "platform/ini_text.h"

namespace {

QByteArrayView part(QByteArrayView& rest) {
    const qsizetype cut = rest.indexOf('\x1F');
    const QByteArrayView head = cut < 0 ? rest : rest.first(cut);
    rest = cut < 0 ? QByteArrayView() : rest.sliced(cut + 1);
    return head;
}

using ini::sameName;
using ini::trimmed;

void check(bool ok) {
    if (!ok) std::abort();
}

qsizetype commonPrefix(QByteArrayView a, QByteArrayView b) {
    qsizetype n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return n;
}

qsizetype commonSuffix(QByteArrayView a, QByteArrayView b, qsizetype limit) {
    qsizetype n = 0;
    while (n < limit && a[a.size() - 1 - n] == b[b.size() - 1 - n]) ++n;
    return n;
}

qsizetype countOf(QByteArrayView v, char c) {
    qsizetype n = 0;
    for (char x : v) n += x == c;
    return n;
}

// out is text with one entry set: everything else byte for byte.
void checkOnlyTheEntryChanged(QByteArrayView text, QByteArrayView out, QByteArrayView section,
                              QByteArrayView key, QByteArrayView value) {
    const auto old = ini::findValue(text, section, key);
    const qsizetype prefix = commonPrefix(text, out);
    const qsizetype suffix = commonSuffix(text, out, std::min(text.size(), out.size()) - prefix);
    const QByteArrayView removed = text.sliced(prefix, text.size() - prefix - suffix);
    const QByteArrayView inserted = out.sliced(prefix, out.size() - prefix - suffix);
    if (old) {
        if (*old == trimmed(value)) {
            check(out == text);
            return;
        }
        // The old value's bytes gave way to the new value's, within one line.
        check(out.size() - text.size() == value.size() - old->size());
        check(!removed.contains('\n') && !inserted.contains('\n'));
        const qsizetype lineBegin = prefix == 0 ? 0 : out.lastIndexOf('\n', prefix - 1) + 1;
        qsizetype lineEnd = out.indexOf('\n', prefix);
        if (lineEnd < 0) lineEnd = out.size();
        const QByteArrayView line = out.sliced(lineBegin, lineEnd - lineBegin);
        const qsizetype eq = line.indexOf('=');
        check(eq >= 0 && sameName(line.first(eq), key) &&
              trimmed(line.sliced(eq + 1)) == trimmed(value));
        return;
    }
    // Nothing of the old text is lost: it is the new text without one block,
    // and that block holds one or two lines of the entry and its section.
    check(removed.isEmpty());
    const qsizetype eol = text.indexOf('\n') > 0 && text[text.indexOf('\n') - 1] == '\r' ? 2 : 1;
    const qsizetype entry = key.size() + 1 + value.size();
    const qsizetype header = section.size() + 2;
    const qsizetype grown = out.size() - text.size();
    const qsizetype newLines = countOf(out, '\n') - countOf(text, '\n');
    const bool asEntry = grown == entry + eol && newLines == 1;
    const bool asSection = newLines >= 2 && newLines <= 3 &&
                           grown == (newLines - 2) * eol + header + eol + entry + eol;
    check(asEntry || asSection);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView input(data, static_cast<qsizetype>(size));
    QByteArrayView text = input, section = "Options", key = "Selected tab", value = "3";
    if (const qsizetype end = input.indexOf('\x1E'); end >= 0) {
        QByteArrayView head = input.first(end);
        text = input.sliced(end + 1);
        section = part(head);
        key = part(head);
        value = head;
    }
    (void)ini::findValue(text, section, key);
    if (!ini::canStore(section, key, value)) return 0;

    const QByteArray out = ini::setValue(text, section, key, value);
    const auto back = ini::findValue(out, section, key);
    check(back && *back == trimmed(value));
    check(ini::setValue(out, section, key, value) == out);
    checkOnlyTheEntryChanged(text, out, section, key, value);

    const std::pair<QByteArrayView, QByteArrayView> probes[] = {
        {"Options", "Selected tab"},
        {"options", "selected driver"},
        {"Frequencies", "800,600"},
        {"A", "x"},
        {"", ""},
        {section, "x"},
        {"A", key},
    };
    for (const auto& [s, k] : probes) {
        if (sameName(s, section) && sameName(k, key)) continue;
        check(ini::findValue(out, s, k) == ini::findValue(text, s, k));
    }
    return 0;
}
