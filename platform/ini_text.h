#pragma once
// The text of an INI file as bytes: looking an entry up and setting one while
// every other byte of the file stays as it was.
//
// A line "[name]" opens a section; "key=value" is an entry; a line whose first
// non-blank character is ";" is a comment. Names match ignoring letter case
// and the blanks (spaces, tabs, stray carriage returns) around them; values
// lose their surrounding blanks, and quotes are kept as written. The first matching section and the
// first matching entry in it count. Lines before any section belong to none.
#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace ini {

// How the text's names are spelled: Windows-1252 bytes, or UTF-8 (the text of
// a Unicode file).
enum class Encoding { Ansi, Utf8 };

// The text without the blanks around it.
QByteArrayView trimmed(QByteArrayView v);
// Two section or key names that name the same thing.
bool sameName(QByteArrayView a, QByteArrayView b, Encoding encoding = Encoding::Ansi);

std::optional<QByteArray> findValue(QByteArrayView text, QByteArrayView section, QByteArrayView key,
                                    Encoding encoding = Encoding::Ansi);
// The same in two steps, so that several keys of one section cost one search
// for the section: the offset just past the header line of the first section
// named `section` (-1 when there is none), and the entry `key` of the section
// whose lines start there.
qsizetype sectionBody(QByteArrayView text, QByteArrayView section,
                      Encoding encoding = Encoding::Ansi);
std::optional<QByteArray> findValueIn(QByteArrayView text, qsizetype body, QByteArrayView key,
                                      Encoding encoding = Encoding::Ansi);

// False for names or values that could not be read back as written: line
// breaks or NULs anywhere, "=" in the key or a key starting with "[" or ";",
// "]" in the section.
bool canStore(QByteArrayView section, QByteArrayView key, QByteArrayView value);

// The text with section/key set to value (canStore must hold). An existing
// entry gets its value replaced in place, unless it already reads as value; a
// missing key goes after the last line of its section, before the blank lines
// that end it; a missing section goes at the end. New lines use the line end
// of the file's first line ("\n" for a file without one).
QByteArray setValue(QByteArrayView text, QByteArrayView section, QByteArrayView key,
                    QByteArrayView value, Encoding encoding = Encoding::Ansi);

}  // namespace ini
