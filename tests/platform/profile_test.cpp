/*
 * Tests an INI-style profile: readProfileInteger's integer rule, TIniFile reads with their
 * defaults and case-blind section and key matching, and writes that change as few bytes as they
 * can. The ProfileFile fixture keeps one file in a temporary folder. put and get set and read its
 * raw bytes, and writeError turns a failed write into its KError message. Each write case runs
 * twice: once through TIniFile, which writes at once, and once through TMemIniFile, which writes
 * only on UpdateFile. Both runs must leave the same bytes. Tests that make the folder or file
 * read-only rely on TearDown to give write access back.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <climits>
#include <optional>

#include "platform/errors.h"

namespace {

class ProfileFile : public ::testing::Test {
  protected:
    // Runs after every test, whatever it changed. On a test that never made the file, the second
    // chmod just fails and its result is ignored. Without this, a read-only folder could stop the
    // temporary folder from removing itself.
    void TearDown() override {
        // Let the temporary folder clean up after the read-only cases.
        ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
        ::chmod(QFile::encodeName(path()).constData(), 0600);
    }
    QString path() const { return dir.filePath("Kelvane.ini"); }
    // The raw chmod and stat calls take the path in the local 8-bit encoding, not as a QString.
    QByteArray pathBytes() const { return QFile::encodeName(path()); }
    // WriteOnly truncates, so put replaces the whole file. An ASSERT failure here returns from put
    // only, not from the calling test.
    void put(const QByteArray& text) {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // nullopt, as against an empty array, tells a missing or unopenable file apart from an empty
    // one. The read-only tests compare with nullopt to prove no file was made.
    std::optional<QByteArray> get() const {
        QFile f(path());
        if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
        return f.readAll();
    }
    // Returns the message text so tests can compare it with EXPECT_EQ. A write that wrongly
    // succeeds shows up as the mismatch "no error".
    std::string writeError(TIniFile& ini) {
        try {
            ini.WriteInteger("Options", "Selected tab", 2);
        } catch (const KError& e) {
            return e.what();
        }
        return "no error";
    }

    // Destroyed after TearDown has run, which is when the folder and its contents are removed.
    QTemporaryDir dir;
};

// The options file's entries, as a close writes them.
void writeOptions(TIniFile& ini, int tab) {
    // The order of the writes sets the order of sections and keys in a new file: each new section
    // goes at the end, and each new key at the end of its section.
    ini.WriteBool("Enabled bitdepths", "8-bit", true);
    ini.WriteBool("Enabled bitdepths", "16-bit", true);
    ini.WriteBool("Enabled bitdepths", "24-bit", false);
    ini.WriteBool("Enabled bitdepths", "32-bit", true);
    ini.WriteBool("Change resolution", "Instant switch", false);
    ini.WriteBool("Change resolution", "Confirm change", true);
    ini.WriteBool("Change resolution", "Set as default", false);
    ini.WriteInteger("Options", "Selected driver", 0);
    ini.WriteInteger("Options", "Selected monitor", -1);
    // Only the tab varies, so a second call with the same tab must change no byte.
    ini.WriteInteger("Options", "Selected tab", tab);
}

TEST(ProfileInteger, FollowsTheIntegerRule) {
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    // A nullopt value means the text must be refused; any other value is what it must read as.
    const Case cases[] = {
        {"0", 0},
        {"2", 2},
        {"+7", 7},
        {"-8", -8},
        {" 5", 5},
        {"\t 5", 5},
        {"007", 7},
        {"0000000000000000000042", 42},
        {"$1F", 31},
        {"$1f", 31},
        {"0X1f", 31},
        {"0x0", 0},
        {"0x1", 1},
        {"-$10", -16},
        {"-0x10", -16},
        {"+$10", 16},
        {"0x000000000001", 1},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"0x7FFFFFFF", INT_MAX},
        // Hex digits are a 32-bit pattern; a minus sign negates that pattern.
        {"$FFFFFFFF", -1},
        {"$80000000", INT_MIN},
        {"-$80000000", INT_MIN},
        {"-$FFFFFFFF", 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"$100000000", std::nullopt},
        {"0x1FFFFFFFF", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"yes", std::nullopt},
        {"12abc", std::nullopt},
        {"5 ", std::nullopt},
        {"1.5", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"- 5", std::nullopt},
        {"+-5", std::nullopt},
        {"--5", std::nullopt},
        {"$-1", std::nullopt},
        {"$0x1", std::nullopt},
        {"0x$1", std::nullopt},
        {"1e3", std::nullopt},
        {"$1G", std::nullopt},
        {"\xef\xbc\x91", std::nullopt},  // a full-width digit one
    };
    for (const Case& c : cases) {
        // 12345 is a sentinel. What is left in value after a refusal is not checked, so it is no
        // part of the rule.
        int value = 12345;
        const bool ok = readProfileInteger(QString::fromUtf8(c.text), value);
        EXPECT_EQ(ok, c.value.has_value()) << '"' << c.text << '"';
        // Worked example: "$FFFFFFFF" gives the pattern 0xFFFFFFFF, that is -1; "-$FFFFFFFF"
        // negates that -1 and gives 1. "$100000000" needs more than 32 bits and is refused.
        if (ok && c.value) {
            EXPECT_EQ(value, *c.value) << '"' << c.text << '"';
        }
    }
}

TEST_F(ProfileFile, ReadsValuesWithTheirDefaults) {
    // ReadBool takes any integer: nonzero is true and zero false. A non-integer such as "yes"
    // falls back on the default, which is why the two "yes" lines read as their opposite defaults.
    // Section and key names match without regard to case or surrounding blanks.
    put("[Enabled bitdepths]\n"
        "8-bit=yes\n"
        "24-bit=yes\n"
        "16-bit=2\n"
        "32-bit=0x0\n"
        "[options]\n"
        "selected monitor=0x1\n"
        "  Selected TAB  =  3  \n"
        "Selected driver=12abc\n"
        "no equals sign here\n"
        "Empty=\n"
        "[Frequencies]\n"
        "800,600 =  85 Hz \t\n");
    // Reads work on a const object.
    const TIniFile ini(path());
    EXPECT_TRUE(ini.ReadBool("Enabled bitdepths", "8-bit", true));
    EXPECT_FALSE(ini.ReadBool("Enabled bitdepths", "24-bit", false));
    EXPECT_TRUE(ini.ReadBool("Enabled bitdepths", "16-bit", false));
    EXPECT_FALSE(ini.ReadBool("Enabled bitdepths", "32-bit", true));
    EXPECT_EQ(ini.ReadInteger("Options", "Selected monitor", 0), 1);
    EXPECT_EQ(ini.ReadInteger("OPTIONS", "selected tab", 0), 3);
    EXPECT_EQ(ini.ReadInteger("Options", "Selected driver", 7), 7);
    // A present but empty value is no integer and gives the default for ReadInteger, yet
    // ReadString returns it as "". A line without '=' is no entry at all.
    EXPECT_EQ(ini.ReadInteger("Options", "Empty", 7), 7);
    EXPECT_EQ(ini.ReadString("Options", "Empty", "*"), "");
    EXPECT_EQ(ini.ReadString("Options", "no equals sign here", "*"), "*");
    EXPECT_EQ(ini.ReadString("Frequencies", "800,600", "*"), "85 Hz");
    EXPECT_EQ(ini.ReadString("Frequencies", "640,480", "*"), "*");
    EXPECT_EQ(ini.ReadInteger("Change resolution", "Instant switch", -3), -3);
    EXPECT_TRUE(ini.ReadBool("Change resolution", "Confirm change", true));
}

TEST_F(ProfileFile, FirstMatchingSectionAndEntryCount) {
    // "k=0" comes before any section and belongs to none. "[A]" and "[a]" name the same section,
    // but only the first one is searched, so "j" in the second is never found. The write of
    // "a"/"K" replaces the first matching entry, k=1, and leaves K=2 and the second section alone.
    put("k=0\n"
        "[A]\n"
        "k=1\n"
        "K=2\n"
        "[a]\n"
        "k=3\n"
        "j=4\n");
    const TIniFile ini(path());
    EXPECT_EQ(ini.ReadString("a", "k", "*"), "1");
    EXPECT_EQ(ini.ReadString("A", "j", "*"), "*");
    // A temporary TIniFile is enough, because its write happens inside the call.
    TIniFile(path()).WriteString("a", "K", "9");
    EXPECT_EQ(get(), "k=0\n[A]\nk=9\nK=2\n[a]\nk=3\nj=4\n");
}

TEST_F(ProfileFile, MissingFolderOrFileOrDirectoryReadsAsDefaults) {
    // A path in a missing folder, a missing file, and a path that is a directory must all read as
    // all defaults.
    for (const QString& p : {dir.filePath("none/Kelvane.ini"), path(), dir.path()}) {
        const TIniFile ini(p);
        EXPECT_EQ(ini.ReadInteger("Options", "Selected tab", 5), 5) << p.toStdString();
        EXPECT_TRUE(ini.ReadBool("Enabled bitdepths", "8-bit", true)) << p.toStdString();
    }
}

TEST_F(ProfileFile, WriteChangesOnlyWhatItMust) {
    struct Case {
        const char* name;
        QByteArray before;
        const char *section, *key, *value;
        QByteArray after;
    };
    const Case cases[] = {
        {"value replaced in place, blanks and CRLF kept",
         "; kept\r\n[Options]\r\nSelected tab = 2 \r\n[Frequencies]\r\n640,480=85 Hz\r\n",
         "Options", "Selected tab", "3",
         "; kept\r\n[Options]\r\nSelected tab = 3 \r\n[Frequencies]\r\n640,480=85 Hz\r\n"},
        {"names in another letter case", "[options]\nselected TAB=1\n", "Options", "Selected tab",
         "0", "[options]\nselected TAB=0\n"},
        {"same value leaves the line alone", "[S]\n  k  =   1   \n", "s", "K", "1",
         "[S]\n  k  =   1   \n"},
        {"a value that reads the same is not rewritten", "[S]\nk= 2\t\n", "S", "k", " 2 ",
         "[S]\nk= 2\t\n"},
        {"empty value filled", "[S]\nk=\nj=2\n", "S", "k", "1", "[S]\nk=1\nj=2\n"},
        {"missing key goes to its section, before blank lines",
         "[Enabled bitdepths]\r\n8-bit=1\r\n\r\n[Frequencies]\r\n640,480=85 Hz\r\n",
         "Enabled bitdepths", "16-bit", "0",
         "[Enabled bitdepths]\r\n8-bit=1\r\n16-bit=0\r\n\r\n[Frequencies]\r\n640,480=85 Hz\r\n"},
        {"missing key after a line without '=' but before a closing comment",
         "[S]\nnote\n; about T\n[T]\n", "S", "k", "v", "[S]\nnote\nk=v\n; about T\n[T]\n"},
        {"missing key in an empty section", "[S]\n\n[T]\nx=1\n", "S", "k", "v",
         "[S]\nk=v\n\n[T]\nx=1\n"},
        {"missing key at the end of a file without a final line end", "[A]\nx=1", "A", "y", "2",
         "[A]\nx=1\ny=2"},
        {"missing section appended with the file's line ends", "[A]\r\nx=1\r\n\r\n", "B", "y", "2",
         "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"},
        {"missing section after a last line without a line end", "[A]\nx=1", "B", "y", "2",
         "[A]\nx=1\n[B]\ny=2\n"},
        {"lines before the first section belong to none", "k=1\n[S]\n", "S", "k", "2",
         "k=1\n[S]\nk=2\n"},
        {"empty file", "", "S", "k", "v", "[S]\nk=v\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // put resets the file before each run, so the second run starts from the same bytes.
        put(c.before);
        TIniFile(path()).WriteString(c.section, c.key, c.value);
        EXPECT_EQ(get(), c.after);
        // The file read once and written once in the end does the same.
        put(c.before);
        // TMemIniFile reads the file when it is made, and writes it only in UpdateFile.
        TMemIniFile mem(path());
        mem.WriteString(c.section, c.key, c.value);
        mem.UpdateFile();
        EXPECT_EQ(get(), c.after);
    }
}

TEST_F(ProfileFile, CreatesTheFileAndRewritesItUnchanged) {
    TIniFile ini(path());
    writeOptions(ini, 0);
    // A new file gets LF line ends, and booleans are stored as 1 and 0.
    EXPECT_EQ(get(),
              "[Enabled bitdepths]\n8-bit=1\n16-bit=1\n24-bit=0\n32-bit=1\n"
              "[Change resolution]\nInstant switch=0\nConfirm change=1\nSet as default=0\n"
              "[Options]\nSelected driver=0\nSelected monitor=-1\nSelected tab=0\n");
    // A read on the same object sees what it has just written.
    EXPECT_EQ(ini.ReadInteger("Options", "Selected monitor", 0), -1);
}

TEST_F(ProfileFile, SecondIdenticalWriteKeepsEveryByte) {
    const QByteArray handWritten =
        "[Frequencies]\r\n640,480 = 85 Hz\r\n; mine\r\n\r\n[options]\r\nselected TAB=3\r\n";
    put(handWritten);
    TIniFile ini(path());
    writeOptions(ini, 1);
    const auto first = get();
    ASSERT_TRUE(first);
    // The existing mixed-case "[options]" and "selected TAB" lines are reused, and the other
    // sections are appended after the user's own lines and comment.
    EXPECT_TRUE(first->startsWith(
        "[Frequencies]\r\n640,480 = 85 Hz\r\n; mine\r\n\r\n[options]\r\nselected TAB=1\r\n"))
        << first->toStdString();
    EXPECT_FALSE(first->contains("\n\n")) << "every new line ends in CRLF";
    // Same values a second time: no line is rewritten and nothing is appended.
    writeOptions(ini, 1);
    EXPECT_EQ(get(), first);
}

// A read-only folder with a writable file in it is written in place (see
// profile_faults_test.cpp); without a file, or with a read-only one, it fails.
TEST_F(ProfileFile, ReadOnlyFolderFailsWithThePath) {
    for (bool fileExists : {false, true}) {
        SCOPED_TRACE(fileExists ? "read-only file" : "no file");
        ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
        ::chmod(pathBytes().constData(), 0600);
        QFile::remove(path());
        if (fileExists) {
            put("[Options]\nSelected tab=1\n");
            ASSERT_EQ(::chmod(pathBytes().constData(), 0444), 0);
        }
        // The folder is made read-only in both passes, so no new file or temporary file can be
        // made in it.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
        TIniFile ini(path());
        EXPECT_EQ(writeError(ini), "Unable to write to " + path().toStdString());
        TMemIniFile mem(path());
        mem.WriteInteger("Options", "Selected tab", 2);
        // TMemIniFile accepts the change in memory and fails only when it writes the file.
        EXPECT_THROW(mem.UpdateFile(), KError);
        EXPECT_EQ(get(), fileExists ? std::optional<QByteArray>("[Options]\nSelected tab=1\n")
                                    : std::nullopt);
        // Apart from the file itself, nothing is left in the folder.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(),
                  fileExists ? 1 : 0);
    }
}

// A read-only file in a writable folder: the write fails, and both the bytes and what reads back
// stay as they were.
TEST_F(ProfileFile, ReadOnlyFileFailsAndStaysReadable) {
    put("[Options]\nSelected tab=1\n");
    ASSERT_EQ(::chmod(pathBytes().constData(), 0444), 0);
    TIniFile ini(path());
    EXPECT_EQ(writeError(ini), "Unable to write to " + path().toStdString());
    EXPECT_EQ(get(), "[Options]\nSelected tab=1\n");
    EXPECT_EQ(ini.ReadInteger("Options", "Selected tab", 0), 1);
}

TEST_F(ProfileFile, MissingFolderOrFolderInTheWayFails) {
    // The missing folder is not made, and the directory that stands in the file's place is left a
    // directory.
    TIniFile missing(dir.filePath("none/Kelvane.ini"));
    EXPECT_EQ(writeError(missing),
              "Unable to write to " + dir.filePath("none/Kelvane.ini").toStdString());
    ASSERT_TRUE(QDir(dir.path()).mkdir("Kelvane.ini"));
    TIniFile folder(path());
    EXPECT_EQ(writeError(folder), "Unable to write to " + path().toStdString());
    EXPECT_TRUE(QFileInfo(path()).isDir());
}

TEST_F(ProfileFile, RelativeNameReportsTheFullPath) {
    const QString old = QDir::currentPath();
    // If changing folder fails, the test returns before it makes the folder read-only.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    ::chmod(QFile::encodeName(dir.path()).constData(), 0555);
    TIniFile ini("Kelvane.ini");
    const std::string error = writeError(ini);
    // The old working folder is restored before any check, so a failure does not leave later tests
    // in this folder.
    QDir::setCurrent(old);
    EXPECT_EQ(error, "Unable to write to " + QFileInfo(path()).absoluteFilePath().toStdString());
}

// The write goes through the link to its target, the link stays a link, and the target keeps its
// 0640 mode.
TEST_F(ProfileFile, KeepsModeAndFollowsLinks) {
    put("[S]\nk=1\n");
    ASSERT_EQ(::chmod(pathBytes().constData(), 0640), 0);
    const QString link = dir.filePath("link.ini");
    ASSERT_TRUE(QFile::link(path(), link));
    TIniFile(link).WriteString("S", "k", "2");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(get(), "[S]\nk=2\n");
    struct stat st {};
    ASSERT_EQ(::stat(pathBytes().constData(), &st), 0);
    // The mask drops the file-type bits and keeps only the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(ProfileFile, RefusesTextThatWouldNotReadBack) {
    const QByteArray before = "[S]\nk=1\n";
    struct Case {
        const char *section, *key, *value;
    };
    // Each case would change the file's shape when read back: a line break or carriage return in a
    // value, a key holding '=' or starting with '[' or ';', or a section holding ']' or a line
    // break.
    const Case cases[] = {{"S", "k", "2\n[Evil]"}, {"S", "k", "2\r"}, {"S", "a=b", "1"},
                          {"S", "[T]", "1"},       {"S", ";k", "1"},  {"S]x", "k", "1"},
                          {"S\nT", "k", "1"},      {"S", "k", "a\nb"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " " + c.key + " " + c.value);
        put(before);
        TIniFile ini(path());
        EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), KError);
        EXPECT_EQ(get(), before);
        // As with the read-only folder, TMemIniFile keeps the bad entry in memory and refuses it
        // only in UpdateFile.
        TMemIniFile mem(path());
        mem.WriteString(c.section, c.key, c.value);
        EXPECT_THROW(mem.UpdateFile(), KError);
        EXPECT_EQ(get(), before);
    }
    TIniFile ini(path());
    // No byte of the code page holds this character.
    EXPECT_THROW(ini.WriteString("S", "k", QString::fromUtf8("\xe2\x86\x92")), KError);
    EXPECT_EQ(get(), before);
}

TEST_F(ProfileFile, TextTravelsInTheAnsiCodePage) {
    TIniFile ini(path());
    // Each character of the section and value is stored as a single byte. The read back matches
    // the non-ASCII section name and the key in other letter cases.
    ini.WriteString(QString::fromUtf8("Ärger"), "k", QString::fromUtf8("5 €"));
    EXPECT_EQ(get(), "[\xc4rger]\nk=5 \x80\n");
    EXPECT_EQ(ini.ReadString(QString::fromUtf8("äRGER"), "K", "*"), QString::fromUtf8("5 €"));
}

TEST_F(ProfileFile, ReadsTheTrimmedValueOrTheDefault) {
    put("[Frequencies]\n800,600 = 85 Hz \n");
    for (const QString& section : {QString("frequencies"), QString("Frequencies")}) {
        const TIniFile ini(path());
        EXPECT_EQ(ini.ReadString(section, "800,600", "*"), "85 Hz");
        EXPECT_EQ(ini.ReadString(section, "640,480", "*"), "*");
        // A null QString default gives an empty result.
        EXPECT_EQ(ini.ReadString(section, "640,480", QString()), "");
        const TMemIniFile mem(path());
        EXPECT_EQ(mem.ReadString(section, "800,600", "*"), "85 Hz");
        EXPECT_EQ(mem.ReadString(section, "640,480", "*"), "*");
    }
    EXPECT_EQ(TIniFile(dir.filePath("none.ini")).ReadString("Frequencies", "800,600", "def"),
              "def");
    EXPECT_EQ(TMemIniFile(dir.filePath("none.ini")).ReadString("Frequencies", "800,600", "def"),
              "def");
}

}  // namespace
