#pragma once
// Byte-to-text decoding for the RTF reader and for manuals that are not RTF.
#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <memory>

// Plain text of unknown origin: valid UTF-8 is read as UTF-8 (a byte-order
// mark is dropped), anything else as Windows-1252.
QString decodePlainText(const QByteArray& bytes);

// Maps an RTF \fcharset number to its Windows code page; 0 when the charset
// has none of its own (ANSI, default, symbol) and the document's applies.
int codePageForCharset(int charset);

// Decodes the bytes of one Windows code page. Unknown code pages fall back to
// Windows-1252, so every byte still turns into some character.
class CodePageDecoder {
  public:
    explicit CodePageDecoder(int codePage = 1252);
    int codePage() const { return codePage_; }
    QString decode(const QByteArray& bytes);

  private:
    int codePage_;
    std::unique_ptr<QStringDecoder> decoder_;  // null: Windows-1252 table
};
