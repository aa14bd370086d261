#pragma once
// The encodings a registry file comes in, and the text the tree holds for
// each: code-page bytes for a plain file, UTF-8 for a file with a UTF-8
// byte-order mark, and for UTF-16LE text a UTF-8 form that also carries
// unpaired surrogates (so any UTF-16 text converts back to the same bytes).
#include <QString>
#include <optional>
#include <string>
#include <string_view>

enum class RegEncoding { Ansi, Utf8Bom, Utf16 };

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
inline constexpr std::string_view kUtf16Bom = "\xFF\xFE";

// Whether the tree text of an encoding is UTF-8 (else code-page bytes).
inline bool regUnicode(RegEncoding e) {
    return e != RegEncoding::Ansi;
}

// The encoding that a file's first bytes announce.
RegEncoding regeditSniff(std::string_view bytes);

// UTF-16LE bytes (even count, no mark) to tree text, and back.
std::string regeditFromUtf16(std::string_view bytes);
std::string regeditToUtf16(std::string_view text);

// Tree text to file bytes (no mark) in `e`.
std::string regeditToFile(std::string_view text, RegEncoding e);
// How many file bytes `text` takes in `e`.
size_t regeditFileSize(std::string_view text, RegEncoding e);

// Tree text as shown to the program, and the program's text in tree form;
// nothing when the file's encoding cannot hold a character.
QString regeditToQString(std::string_view text, RegEncoding e);
std::optional<std::string> regeditFromQString(const QString& text, RegEncoding e);

// Text from a file or a caller as an error message shows it: control
// characters as escapes ("\x00"), so that none can cut the message short or
// garble it; at most `maxChars` of it, then "..." (also when `cut`).
QString regeditPrintable(const QString& text, int maxChars = 1024, bool cut = false);

// Name matching ignoring letter case, in the tree text of `unicode` or not.
bool regeditNamesEqual(std::string_view a, std::string_view b, bool unicode);
