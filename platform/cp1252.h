#pragma once
// Windows-1252, the code page of the registry file, the options file and RTF text.
#include <QString>
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace cp1252 {

// The character that a byte stands for. Bytes that the code page leaves
// undefined map to the control character of the same number, so every byte
// survives a round trip.
char16_t toUnicode(unsigned char byte);

// The byte for a character, or nothing when the code page cannot hold it.
std::optional<unsigned char> fromUnicode(char16_t ch);

QString decode(std::string_view bytes);
// Nothing when any character of `text` has no byte in the code page.
std::optional<std::string> encode(const QString& text);

// Letter-case folding for name matching: ASCII letters and the accented
// letters that have both cases in the code page fold to lower case.
extern const std::array<unsigned char, 256> kFoldTable;
inline unsigned char fold(unsigned char b) {
    return kFoldTable[b];
}

bool equalsFolded(std::string_view a, std::string_view b);

}  // namespace cp1252
