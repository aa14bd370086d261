// Feeds arbitrary INI text and entries to the profile text model. Besides not
// crashing, a write must read back, must be idempotent, and must leave every
// other entry reading as before.
//
// Input: "section\x1Fkey\x1Fvalue\x1E" followed by the file's text; without
// the 0x1E byte the whole input is the text and the entry is a fixed one.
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
