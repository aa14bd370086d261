#pragma once
// A machine whose first display driver lists the given modes and whose
// screen starts in the given mode, for the mode list and mode change tests.
#include <QComboBox>
#include <QStringList>
#include <utility>
#include <vector>

#include "tests/support/harness.h"
#include "ui/timage.h"

// Depth key ("16") and its resolution keys ("1024,768").
using DriverModes = std::vector<std::pair<QString, QStringList>>;

inline QString modesMachine(const DriverModes& modes, const QString& current = "1024,768",
                            const QString& bpp = "16") {
    const QString driver = "HKEY_LOCAL_MACHINE" + kDisplay0;
    QString body = "[" + driver + "]\r\n\"DriverDesc\"=\"Test adapter\"\r\n";
    body += "[" + driver + "\\MODES]\r\n";
    for (const auto& [depth, sizes] : modes) {
        body += "[" + driver + "\\MODES\\" + depth + "]\r\n";
        for (const QString& size : sizes)
            body += "[" + driver + "\\MODES\\" + depth + "\\" + size + "]\r\n";
    }
    body += "[HKEY_LOCAL_MACHINE" + kMonitor0 + "]\r\n\"DriverDesc\"=\"Test monitor\"\r\n";
    body += "[HKEY_CURRENT_CONFIG\\Display\\Settings]\r\n\"Resolution\"=\"" + current +
            "\"\r\n\"BitsPerPixel\"=\"" + bpp + "\"\r\n";
    return body;
}

// Started on that machine, with start-up's own dialogs and changes forgotten.
inline void startOn(Harness& h, const QString& registry) {
    h.writeRegistry(registry);
    h.start();
    h.script.clear();
    h.display->changes.clear();
}

inline QStringList items(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

// The selected text, empty with nothing selected.
inline QString selected(const QComboBox* box) {
    return box->currentIndex() < 0 ? QString() : box->itemText(box->currentIndex());
}

// "W × H" with the multiplication sign.
inline QString res(int w, int h) {
    return QString("%1 \u00D7 %2").arg(w).arg(h);
}

// Three sizes at 8, 16 and 32 bpp; the screen shows 1024 × 768 at 16.
inline const DriverModes kThreeSizes = {{"8", {"640,480", "800,600", "1024,768"}},
                                        {"16", {"640,480", "800,600", "1024,768"}},
                                        {"32", {"640,480", "800,600", "1024,768"}}};
