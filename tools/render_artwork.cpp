// Build-time tool: draws every picture of the program and writes them as a C++
// table (see ui/artwork_data.h), so the program starts without drawing.
#include <QGuiApplication>
#include <QSaveFile>
#include <cstdio>

#include "ui/artwork_draw.h"

namespace {

// Names a generated array: identifier(3, "Palette") gives kPalette3. The same call names the array
// and its table entry, so the two always match.
QByteArray identifier(int i, const char* what) {
    return QByteArray("k") + what + QByteArray::number(i);
}

// Writes each byte as a decimal number followed by a comma, and breaks the line after every 24th
// byte (indices 23, 47, ...).
void appendBytes(QByteArray& out, const uchar* bytes, qsizetype count) {
    for (qsizetype i = 0; i < count; ++i) {
        out += QByteArray::number(bytes[i]);
        out += (i % 24 == 23) ? ",\n" : ",";
    }
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // Exactly one argument, the output path; anything else exits with code 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    const QStringList names = artwork::pictureNames();
    QByteArray out =
        "// Generated at build time by render_artwork from ui/artwork_draw.cpp.\n"
        "#include \"ui/artwork_data.h\"\n\nnamespace artwork::data {\nnamespace {\n";
    QByteArray table;
    for (int i = 0; i < names.size(); ++i) {
        const QImage image = artwork::drawnPicture(names[i]);
        // Only 8-bit indexed images fit the palette-plus-pixels layout. Any other picture stops
        // the tool with code 1 before anything is written.
        if (image.isNull() || image.format() != QImage::Format_Indexed8) {
            std::fprintf(stderr, "picture %s did not draw\n", qPrintable(names[i]));
            return 1;
        }
        const QList<QRgb> palette = image.colorTable();
        out += "const std::uint32_t " + identifier(i, "Palette") + "[] = {\n";
        for (qsizetype c = 0; c < palette.size(); ++c)
            out += "0x" + QByteArray::number(palette[c], 16) + "u,\n";
        out += "};\nconst unsigned char " + identifier(i, "Pixels") + "[] = {\n";
        // Copies width bytes of each scanline, so padding at the end of a line is left out and the
        // rows pack tightly.
        for (int y = 0; y < image.height(); ++y)
            appendBytes(out, image.constScanLine(y), image.width());
        out += "};\n";
        // Entry fields in order: name, width, height, palette size, palette array, pixel array.
        table += "    {\"" + names[i].toLatin1() + "\", " + QByteArray::number(image.width()) +
                 ", " + QByteArray::number(image.height()) + ", " +
                 QByteArray::number(palette.size()) + ", " + identifier(i, "Palette") + ", " +
                 identifier(i, "Pixels") + "},\n";
    }
    out += "}  // namespace\n\nconst Picture kPictures[] = {\n" + table + "};\n";
    out += "const int kPictureCount = " + QByteArray::number(names.size()) + ";\n";
    out += "}  // namespace artwork::data\n";

    // QSaveFile replaces the output only when the whole text is written and committed, so a failed
    // run leaves the previous file in place.
    QSaveFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit()) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
