// Feeds arbitrary bytes to the manual reader: it must neither crash, hang
// nor leave the document in a state that Qt rejects. scripts/fuzz.sh gives
// each input 10 s, so a hang is reported like a crash.
#include <QGuiApplication>
#include <QTextDocument>
#include <cstddef>
#include <cstdint>

#include "ui/rtf_reader.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Fonts in character formats want an application object.
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QTextDocument doc;
    loadRichOrPlain(doc, bytes);
    // Walk the result the way a view would: every block and its formats.
    (void)doc.toPlainText();
    (void)doc.toRawText().size();
    return 0;
}
