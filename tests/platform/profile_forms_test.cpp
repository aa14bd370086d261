// Options files in the forms an editor may leave them in: UTF-16 or UTF-8
// behind a byte-order mark, CR-only line ends. Each is read as what it is and
// written back in its own form; a file in no such form is left untouched.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <string>

#include "platform/errors.h"
#include "platform/profile.h"

namespace {

// Ansi is single-byte Latin-1 with no mark; the other three forms start with their byte-order
// mark.
enum class Enc { Ansi, Utf8Bom, Utf16LE, Utf16BE };

QByteArray encode(const QString& text, Enc enc) {
    switch (enc) {
        case Enc::Ansi:
            // toLatin1 can't hold text outside Latin-1, so only the Unicode forms get the Cyrillic
            // check below.
            return text.toLatin1();
        case Enc::Utf8Bom:
            return "\xEF\xBB\xBF" + text.toUtf8();
        case Enc::Utf16LE:
            return "\xFF\xFE" + QStringEncoder(QStringEncoder::Utf16LE)(text);
        case Enc::Utf16BE:
            return "\xFE\xFF" + QStringEncoder(QStringEncoder::Utf16BE)(text);
    }
    // Reached only if enc holds a value outside the enum.
    return {};
}

struct FormCase {
    const char* name;
    Enc enc;
    const char* eol;
};

class ProfileForms : public ::testing::TestWithParam<FormCase> {
  protected:
    QString path() const { return dir.filePath("Kelvane.ini"); }
    void put(const QByteArray& bytes) {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QByteArray get() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

// Lines joined with the case's line end.
QString lines(std::initializer_list<const char*> ls, const QString& eol) {
    QString out;
    for (const char* l : ls) out += QString::fromUtf8(l) + eol;
    return out;
}

TEST_P(ProfileForms, ReadsAndWritesBackInItsOwnForm) {
    const FormCase& c = GetParam();
    const QString eol = QString::fromLatin1(c.eol);
    const bool unicode = c.enc != Enc::Ansi;
    // The lower-case [options] and the spaces around = check that names match regardless of case
    // and that an existing line's spacing survives a rewrite.
    put(encode(lines({"; kept by hand \xC3\xA9", "[Frequencies]", "640,480=85 Hz", "", "[options]",
                      "Selected tab = 2"},
                     eol),
               c.enc));

    const TIniFile perEntry(path());
    EXPECT_EQ(perEntry.ReadInteger("Options", "Selected tab", 0), 2);
    EXPECT_EQ(perEntry.ReadString("Frequencies", "640,480", ""), "85 Hz");
    {
        TMemIniFile ini(path());
        EXPECT_EQ(ini.ReadInteger("Options", "Selected tab", 0), 2);
        ini.WriteInteger("Options", "Selected tab", 3);
        ini.WriteInteger("Options", "Selected monitor", -1);
        ini.WriteBool("Enabled bitdepths", "8-bit", true);
        ASSERT_NO_THROW(ini.UpdateFile());
    }
    // Changed keys keep their place and spacing, a new key joins the end of its section as
    // key=value, a new section goes last, and true is written as 1.
    const QString expected =
        lines({"; kept by hand \xC3\xA9", "[Frequencies]", "640,480=85 Hz", "", "[options]",
               "Selected tab = 3", "Selected monitor=-1", "[Enabled bitdepths]", "8-bit=1"},
              eol);
    EXPECT_EQ(get(), encode(expected, c.enc));

    // A Unicode file takes any text; its names match whatever their case.
    if (unicode) {
        TIniFile ini(path());
        ini.WriteString(QString::fromUtf8("Заметки"), "Name",
                        QString::fromUtf8("Ёлка \xF0\x9F\x98\x80"));
        EXPECT_EQ(TIniFile(path()).ReadString(QString::fromUtf8("ЗАМЕТКИ"), "name", ""),
                  QString::fromUtf8("Ёлка \xF0\x9F\x98\x80"));
        EXPECT_EQ(get(), encode(expected + lines({"[Заметки]", "Name=Ёлка \xF0\x9F\x98\x80"}, eol),
                                c.enc));
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, ProfileForms,
                         ::testing::Values(FormCase{"utf16le_crlf", Enc::Utf16LE, "\r\n"},
                                           FormCase{"utf16be_crlf", Enc::Utf16BE, "\r\n"},
                                           FormCase{"utf16le_lf", Enc::Utf16LE, "\n"},
                                           FormCase{"utf16le_cr", Enc::Utf16LE, "\r"},
                                           FormCase{"utf8_bom_crlf", Enc::Utf8Bom, "\r\n"},
                                           FormCase{"ansi_cr", Enc::Ansi, "\r"},
                                           FormCase{"ansi_crlf", Enc::Ansi, "\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct UnreadableCase {
    const char* name;
    QByteArray bytes;
};

class UnreadableForms : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableForms, ReadAsEmptyAndLeftUntouchedWithAReason) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Kelvane.ini");
    // Each case's bytes have no readable form, so reads return defaults, both writers refuse, and
    // every byte stays.
    const QByteArray bytes = GetParam().bytes;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    EXPECT_EQ(TIniFile(path).ReadInteger("Options", "Selected tab", 7), 7);
    TMemIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("Options", "Selected tab", 7), 7);
    ini.WriteInteger("Options", "Selected tab", 3);
    std::string error = "no error";
    try {
        ini.UpdateFile();
    } catch (const KError& e) {
        error = e.what();
    }
    // rfind from position 0 checks that the text starts with the prefix; the reason must say the
    // file was left as it is.
    EXPECT_EQ(error.rfind("Unable to write to ", 0), 0u) << error;
    EXPECT_NE(error.find("left as it is"), std::string::npos) << error;
    TIniFile perEntry(path);
    // The per-entry writer refuses as well, by throwing KError.
    EXPECT_THROW(perEntry.WriteInteger("Options", "Selected tab", 3), KError);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
}

// UTF-16LE text with no byte-order mark, the base of all three UTF-16 cases.
const QByteArray kUtf16NoMark =
    QStringEncoder(QStringEncoder::Utf16LE)(QStringLiteral("[Options]\r\nSelected tab=2\r\n"));

// The length 4 is given so the zero bytes in the literal don't end it early; the trailing x leaves
// an odd byte count.
INSTANTIATE_TEST_SUITE_P(
    Forms, UnreadableForms,
    ::testing::Values(UnreadableCase{"utf16_without_mark", kUtf16NoMark},
                      UnreadableCase{"utf16_cut_in_a_character", "\xFF\xFE" + kUtf16NoMark + "x"},
                      UnreadableCase{"utf16_lone_surrogate",
                                     "\xFF\xFE" + kUtf16NoMark + QByteArray("\x00\xD8\x41\x00", 4)},
                      UnreadableCase{"utf8_mark_broken_text",
                                     "\xEF\xBB\xBF[Options]\r\nSelected tab=2 \xC3\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
