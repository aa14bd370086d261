// Files in each format the store reads keep that format through appends and
// rewrites, and no value the program did not write changes.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <map>

#include "platform/cp1252.h"
#include "platform/regedit_parser.h"
#include "platform/regedit_store.h"
#include "platform/registry.h"
#include "tests/platform/registry_files.h"
#include "tests/platform/registry_test_access.h"
#include "tests/platform/registry_values.h"

namespace {

// Builds UTF-16 little-endian bytes behind an FF FE mark, writing the low then the high byte of
// each code unit; 'A' (0x0041) becomes 41 00. Surrogate halves go out as they stand, paired or
// not, which lets the Version 5 test plant unpaired ones.
std::string toUtf16(const QString& text) {
    std::string out = "\xff\xfe";
    for (QChar c : text) {
        out.push_back(char(c.unicode() & 0xff));
        out.push_back(char(c.unicode() >> 8));
    }
    return out;
}

// One table row: a name for the trace, the text in REGEDIT4 form that encode() turns into each
// Form, and a line the rewrite must still contain, or null when the row has none to check.
struct RoundTrip {
    const char* name;
    QString text;      // as REGEDIT4 text; the table runs it in each encoding
    const char* kept;  // a line a rewrite keeps (comment or deletion)
};

// One key with a default value and one value of each listed kind. It also holds a hex line
// continued with a backslash, escaped quotes and backslashes, and an é outside ASCII, and it ends
// with a blank line so text added after it starts a new section.
const QString kValues = QStringLiteral(
    "[HKEY_LOCAL_MACHINE\\Kinds]\n"
    "@=\"default\"\n"
    "\"Text\"=\"C:\\\\WINDOWS \\\"q\\\" caf\u00e9\"\n"
    "\"Dword\"=dword:0000002a\n"
    "\"Bin\"=hex:00,01,ff,\\\n  02\n"
    "\"Sz\"=hex(1):41,00,42,00,00,00\n"
    "\"Expand\"=hex(2):25,00,53,00,79,00,73,00,25,00,00,00\n"
    "\"Multi\"=hex(7):41,00,00,00,42,00,00,00,00,00\n"
    "\"None\"=hex(0):\n"
    "\"Qword\"=hex(b):01,00,00,00,00,00,00,00\n\n");

// CRLF rows come from replacing every LF, so a row is wholly LF or wholly CRLF; the line-end count
// in the first test depends on that. The last row leaves its final line without an end, so the
// test's appended value follows an unterminated line.
std::vector<RoundTrip> cases() {
    auto crlf = [](QString s) { return s.replace(QStringLiteral("\n"), QStringLiteral("\r\n")); };
    const QString h4 = QStringLiteral("REGEDIT4\n\n");
    return {
        {"every value kind, LF", h4 + kValues, nullptr},
        {"every value kind, CRLF", crlf(h4 + kValues), nullptr},
        {"comments",
         crlf(h4 + QStringLiteral("; exported by hand\n") + kValues +
              QStringLiteral("; trailing note\n")),
         "; trailing note"},
        {"deletion of a key the file lacks",
         h4 + kValues + QStringLiteral("[-HKEY_LOCAL_MACHINE\\Gone\\Away]\n\n"),
         "[-HKEY_LOCAL_MACHINE\\Gone\\Away]"},
        {"deleted then listed again",
         crlf(h4 + QStringLiteral("[HKEY_LOCAL_MACHINE\\D]\n\"a\"=\"1\"\n[-HKEY_LOCAL_MACHINE\\D]\n"
                                  "[HKEY_LOCAL_MACHINE\\D]\n\"b\"=\"2\"\n")),
         nullptr},
        {"no final line end",
         h4 + kValues + QStringLiteral("[HKEY_LOCAL_MACHINE\\Last]\n\"z\"=\"9\""), nullptr},
    };
}

enum class Form { Ansi, Utf8Bom, Utf16 };

// The Ansi result is dereferenced unchecked, so every row's text must fit Windows-1252, as é does.
// The UTF-8 form only adds EF BB BF. UTF-16 also swaps the REGEDIT4 header for the Version 5 one,
// which the rewrite check below expects to find first.
std::string encode(const QString& text, Form form) {
    switch (form) {
        case Form::Ansi:
            return *cp1252::encode(text);
        case Form::Utf8Bom:
            return "\xef\xbb\xbf" + text.toUtf8().toStdString();
        case Form::Utf16:
            return toUtf16(
                QString(text).replace(QStringLiteral("REGEDIT4"),
                                      QStringLiteral("Windows Registry Editor Version 5.00")));
    }
    return {};
}

const char* formName(Form f) {
    return f == Form::Ansi ? "REGEDIT4" : f == Form::Utf8Bom ? "UTF-8 mark" : "Version 5";
}

}  // namespace

// Load, write one unrelated value, reload: the old bytes are untouched and
// every other value reads the same; then a rewrite keeps encoding, mark,
// header, line ends, comments and deletions, and still every value.
TEST(RegistryRoundTrip, EachFormatKeepsItsBytesAndValues) {
    // Six rows times three forms give eighteen runs, each in its own temporary directory so no run
    // sees another's file.
    for (const RoundTrip& c : cases()) {
        for (Form form : {Form::Ansi, Form::Utf8Bom, Form::Utf16}) {
            SCOPED_TRACE(std::string(c.name) + " / " + formName(form));
            QTemporaryDir dir;
            const QString path = dir.filePath("system.reg");
            const std::string before = encode(c.text, form);
            writeAllBytes(path, before);
            // The baseline map of every value, read from the bytes by valuesOf rather than through
            // the store, so a store fault cannot hide in both sides of the comparison.
            const auto values = valuesOf(before);
            {
                RegStore store(path);
                ASSERT_TRUE(store.loadError().isEmpty()) << store.loadError().toStdString();
                TRegistry reg(store);
                // Creating a key the file lacks makes the write an addition only, never a change
                // to a value already present.
                ASSERT_TRUE(reg.OpenKey("\\Kelvane\\Written", true));
                reg.WriteString("RefreshRate", "75");
            }
            const std::string appended = readAllBytes(path);
            // The write must be an append: the first before.size() bytes stay byte for byte as
            // they were.
            ASSERT_EQ(appended.substr(0, before.size()), before) << "old bytes changed";
            auto after = valuesOf(appended);
            // Map keys are the lowercased key path and value name joined by '|'. Erasing returns 1
            // only if the new value was read back; what remains must equal the baseline.
            EXPECT_EQ(after.erase("\\hkey_local_machine\\kelvane\\written|refreshrate"), 1u);
            EXPECT_EQ(after, values);

            // True for the LF rows, whose text holds no CRLF at all.
            const bool lf = c.text.indexOf(QStringLiteral("\r\n")) < 0;
            {
                RegStore store(path);
                ASSERT_TRUE(store.loadError().isEmpty()) << store.loadError().toStdString();
                // The store leaves the clean rewrite to itself, so the test forces it through the
                // test-only access.
                compactStore(store);
            }
            const std::string rewritten = readAllBytes(path);
            EXPECT_EQ(rewritten.substr(0, 2) == "\xff\xfe", form == Form::Utf16);
            EXPECT_EQ(rewritten.substr(0, 3) == "\xef\xbb\xbf", form == Form::Utf8Bom);
            // The UTF-16 branch skips the two-byte mark: a 102-byte file holds 51 code units, less
            // one for the mark gives 50. The others drop the UTF-8 mark or decode the whole file
            // as Windows-1252.
            const QString text =
                form == Form::Utf16
                    ? QString::fromUtf16(reinterpret_cast<const char16_t*>(rewritten.data() + 2),
                                         qsizetype(rewritten.size() / 2 - 1))
                : form == Form::Utf8Bom ? QString::fromUtf8(rewritten.substr(3))
                                        : cp1252::decode(rewritten);
            EXPECT_TRUE(text.startsWith(form == Form::Utf16
                                            ? QStringLiteral("Windows Registry Editor Version 5.00")
                                            : QStringLiteral("REGEDIT4")));
            // In a CRLF row every newline must follow a carriage return, so the two counts match;
            // in an LF row there must be no CRLF.
            EXPECT_EQ(text.count(QStringLiteral("\r\n")), lf ? 0 : text.count(u'\n'));
            if (c.kept) {
                EXPECT_TRUE(text.contains(QString::fromLatin1(c.kept))) << c.kept;
            }
            EXPECT_FALSE(text.contains(QStringLiteral(";kelvane:")));
            auto again = valuesOf(rewritten);
            EXPECT_EQ(again.erase("\\hkey_local_machine\\kelvane\\written|refreshrate"), 1u);
            EXPECT_EQ(again, values);
        }
    }
}

// A Version 5 file may hold anything UTF-16 can: characters beyond the code
// page, beyond the basic plane, and unpaired halves of surrogate pairs. None
// of it stops the store or changes through a rewrite.
TEST(RegistryRoundTrip, Version5HoldsAnyUtf16) {
    // The key name is two characters beyond the basic plane, each a surrogate pair; the value name
    // and data lie outside Windows-1252.
    QString text = QStringLiteral(
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\\U0001F600\U0001F4A9]\r\n\"\u4e2d\"=\"\u0100\u20ac\"\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Junk]\r\n\"Bad\"=\"");
    // High half, 'x', low half: three code units, neither half forming a pair, so the read below
    // sees exactly three with 0xD800 first.
    text.append(QChar(0xD800)).append(u'x').append(QChar(0xDC01));
    text.append(QStringLiteral("\"\r\n\r\n"));
    QTemporaryDir dir;
    const QString path = dir.filePath("system.reg");
    const std::string bytes = toUtf16(text);
    writeAllBytes(path, bytes);
    {
        RegStore store(path);
        ASSERT_TRUE(store.loadError().isEmpty()) << store.loadError().toStdString();
        TRegistry reg(store);
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\\U0001F600\U0001F4A9"), false));
        EXPECT_EQ(reg.ReadString(QStringLiteral("\u4e2d")), QStringLiteral("\u0100\u20ac"));
        reg.WriteString(QStringLiteral("\u0101"), QStringLiteral("\U0001F600"));
        compactStore(store);
    }
    const std::string rewritten = readAllBytes(path);
    // The rewrite is the clean form of the same text plus the written value.
    QString expected = text;
    // The written value goes last in the first key's section, before the blank line that precedes
    // Junk; the comparison is byte for byte.
    expected.insert(expected.indexOf(QStringLiteral("\r\n\r\n[HKEY_LOCAL_MACHINE\\Junk]")),
                    QStringLiteral("\r\n\"\u0101\"=\"\U0001F600\""));
    EXPECT_EQ(rewritten, toUtf16(expected));
    RegStore store(path);
    TRegistry reg(store);
    ASSERT_TRUE(reg.OpenKey("\\Junk", false));
    // The file names the value "Bad"; reading "bad" finds it, as the test expects names to match
    // regardless of case.
    EXPECT_EQ(reg.ReadString("bad").size(), 3);
    EXPECT_EQ(reg.ReadString("bad").at(0).unicode(), 0xD800);
}

// Only what the program itself writes must fit the file's encoding.
TEST(RegistryRoundTrip, WritesMustFitTheFilesEncoding) {
    struct Case {
        Form form;
        bool accepted;
    };
    // Only the REGEDIT4 file, kept in Windows-1252, must refuse a CJK character; both Unicode
    // forms take it.
    for (Case c : {Case{Form::Ansi, false}, Case{Form::Utf8Bom, true}, Case{Form::Utf16, true}}) {
        SCOPED_TRACE(formName(c.form));
        QTemporaryDir dir;
        const QString path = dir.filePath("system.reg");
        const std::string before =
            encode(QStringLiteral("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\K]\r\n"), c.form);
        writeAllBytes(path, before);
        RegStore store(path);
        ASSERT_TRUE(store.loadError().isEmpty()) << store.loadError().toStdString();
        TRegistry reg(store);
        ASSERT_TRUE(reg.OpenKey("\\K", false));
        if (c.accepted) {
            reg.WriteString("v", QStringLiteral("\u4e2d"));
            EXPECT_EQ(reg.ReadString("v"), QStringLiteral("\u4e2d"));
        } else {
            try {
                reg.WriteString("v", QStringLiteral("\u4e2d"));
                ADD_FAILURE() << "accepted";
            } catch (const ERegistryException& e) {
                EXPECT_TRUE(QString(e.what()).contains("Windows-1252")) << e.what();
            }
            // A refused write must leave the file byte for byte as it was.
            EXPECT_EQ(readAllBytes(path), before);
        }
    }
}

// The file ends on one odd byte after whole UTF-16 code units, so its last character is cut in
// half.
TEST(RegistryRoundTrip, Utf16CutInsideACharacterIsMalformed) {
    QTemporaryDir dir;
    const QString path = dir.filePath("system.reg");
    const std::string bytes =
        toUtf16(QStringLiteral(
            "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\A]\r\n")) +
        "X";
    writeAllBytes(path, bytes);
    RegStore store(path);
    EXPECT_TRUE(store.loadError().contains(QStringLiteral("line 4")))
        << store.loadError().toStdString();
    EXPECT_TRUE(store.loadError().contains(QStringLiteral("half a character")));
    TRegistry reg(store);
    // After the load error, creating a key throws and the file stays byte for byte as written.
    EXPECT_THROW(reg.OpenKey("\\B", true), ERegistryException);
    EXPECT_EQ(readAllBytes(path), bytes);
}
