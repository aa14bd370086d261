/*
 * Turns bytes into text for the RTF reader. decodePlainText tries strict UTF-8 and falls back to
 * Windows-1252, and codePageForCharset maps RTF charset numbers to code pages. CodePageDecoder
 * uses Qt's decoders for UTF-8, Latin-1 and named code pages, and the program's own Windows-1252
 * table otherwise, so a code page Qt cannot decode still yields text.
 */
#include "ui/rtf_codepage.h"

#include "platform/cp1252.h"

namespace {

// Gives the Qt codec name for a code page, or nothing when none is known. Code pages 874 through
// 1258 that are not listed become "windows-" followed by the number; for example, 1251 gives
// "windows-1251".
QByteArray decoderName(int codePage) {
    switch (codePage) {
        case 10000:
            return "macintosh";
        case 437:
            return "IBM437";
        case 850:
            return "IBM850";
        case 932:
            return "Shift_JIS";
        case 936:
            return "GBK";
        case 949:
            return "windows-949";
        case 950:
            return "Big5";
        case 20932:
            return "EUC-JP";
        default:
            if (codePage >= 874 && codePage <= 1258)
                return "windows-" + QByteArray::number(codePage);
            return {};
    }
}

// Windows-1252 from the one table the program has.
QString decodeCp1252(const QByteArray& bytes) {
    return cp1252::decode(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

}  // namespace

QString decodePlainText(const QByteArray& bytes) {
    // Stateless: a sequence cut off at the end counts as invalid.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // One invalid or cut-off sequence anywhere sends the whole text to Windows-1252, not only the
    // bad bytes.
    if (!utf8.hasError()) return text;
    return decodeCp1252(bytes);
}

int codePageForCharset(int charset) {
    switch (charset) {
        case 77:
            return 10000;
        case 128:
            return 932;
        case 129:
            return 949;
        case 134:
            return 936;
        case 136:
            return 950;
        case 161:
            return 1253;
        case 162:
            return 1254;
        case 163:
            return 1258;
        case 177:
            return 1255;
        case 178:
            return 1256;
        case 186:
            return 1257;
        case 204:
            return 1251;
        case 222:
            return 874;
        case 238:
            return 1250;
        case 254:
            return 437;
        default:
            return 0;
    }
}

// 65001 and 28591 are UTF-8 and Latin-1, and 1252 always uses the table. Any other code page keeps
// a decoder only when Qt knows its name and accepts it; otherwise codePage() reports 1252.
CodePageDecoder::CodePageDecoder(int codePage) : codePage_(codePage) {
    if (codePage == 65001) {
        decoder_ = std::make_unique<QStringDecoder>(QStringDecoder::Utf8);
    } else if (codePage == 28591) {
        decoder_ = std::make_unique<QStringDecoder>(QStringDecoder::Latin1);
    } else if (codePage != 1252) {
        const QByteArray name = decoderName(codePage);
        if (!name.isEmpty()) {
            auto d = std::make_unique<QStringDecoder>(name.constData());
            if (d->isValid()) decoder_ = std::move(d);
        }
    }
    if (!decoder_) codePage_ = 1252;
}

QString CodePageDecoder::decode(const QByteArray& bytes) {
    // The table path keeps no state between runs, so there is nothing to reset.
    if (!decoder_) return decodeCp1252(bytes);
    // Each run is decoded whole; a multi-byte character cut by a control word
    // must not leak its half into the next run.
    decoder_->resetState();
    return decoder_->decode(bytes);
}
