// The options file: restoring the choices at start-up and writing them at close.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <optional>

#include "app/tpagecontrol.h"
#include "platform/profile.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/harness.h"

namespace {

const QString kClass =
    QStringLiteral("HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\Class");

// One display driver and two monitors, told apart by their max resolution.
const QString kMachine =
    "[" + kClass +
    "\\display\\0000]\n\"DriverDesc\"=\"Test adapter\"\n\"DriverDate\"=\"1-2-1999\"\n" + "[" +
    kClass + "\\display\\0000\\DEFAULT]\n\"drv\"=\"test.drv\"\n" + "[" + kClass +
    "\\display\\0000\\MODES\\16\\1024,768]\n" + "[" + kClass +
    "\\Monitor\\0000]\n\"DriverDesc\"=\"First\"\n\"maxresolution\"=\"1024,768\"\n" + "[" + kClass +
    "\\Monitor\\0001]\n\"DriverDesc\"=\"Second\"\n\"maxresolution\"=\"1600,1200\"\n" +
    "[HKEY_CURRENT_CONFIG\\Display\\Settings]\n\"Resolution\"=\"1024,768\"\n"
    "\"BitsPerPixel\"=\"16\"\n";

// The bytes a close writes when no options file exists: the design's choices in three sections,
// with LF line ends.
const QByteArray kCreated =
    "[Enabled bitdepths]\n8-bit=1\n16-bit=1\n24-bit=0\n32-bit=1\n"
    "[Change resolution]\nInstant switch=0\nConfirm change=1\nSet as default=0\n"
    "[Options]\nSelected driver=0\nSelected monitor=0\nSelected tab=0\n";

// A snapshot of every choice the options file restores: four depth boxes, three resolution-change
// boxes, two list indexes and the page.
struct State {
    bool d8, d16, d24, d32, instant, confirm, setdefault;
    int driver, monitor, tab;
};

State stateOf(Harness& h) {
    TKelvane& k = h.k();
    return {k.d8->isChecked(),
            k.d16->isChecked(),
            k.d24->isChecked(),
            k.d32->isChecked(),
            k.Instantswitch->isChecked(),
            k.ConfirmChange->isChecked(),
            k.setdefault->isChecked(),
            k.drivers->currentIndex(),
            k.monitors->currentIndex(),
            k.PageControl1->activePageIndex()};
}

void expectState(Harness& h, const State& want, const char* name) {
    const State got = stateOf(h);
    EXPECT_EQ(got.d8, want.d8) << name;
    EXPECT_EQ(got.d16, want.d16) << name;
    EXPECT_EQ(got.d24, want.d24) << name;
    EXPECT_EQ(got.d32, want.d32) << name;
    EXPECT_EQ(got.instant, want.instant) << name;
    EXPECT_EQ(got.confirm, want.confirm) << name;
    EXPECT_EQ(got.setdefault, want.setdefault) << name;
    EXPECT_EQ(got.driver, want.driver) << name;
    EXPECT_EQ(got.monitor, want.monitor) << name;
    EXPECT_EQ(got.tab, want.tab) << name;
}

// The choices with no options file: 8, 16 and 32 bits on, confirmation on, and the first driver,
// monitor and page.
constexpr State kDesign{true, true, false, true, false, true, false, 0, 0, 0};

TEST(OptionsFile, NoFileRestoresTheDesignAndCloseCreatesIt) {
    Harness h;
    h.writeRegistry(kMachine);
    h.start();
    expectState(h, kDesign, "no file");
    // The first driver and the first monitor are loaded.
    EXPECT_EQ(h.k().DrvDate->text(), "1-2-1999");
    EXPECT_EQ(h.k().max_res->text(), "1024,768");
    EXPECT_TRUE(h.script.seen.empty()) << h.script.texts().join('|').toStdString();

    EXPECT_TRUE(h.close());
    EXPECT_EQ(h.readFile("Kelvane.ini"), kCreated);
    EXPECT_TRUE(h.script.seen.empty()) << h.script.texts().join('|').toStdString();
}

struct ReadCase {
    const char* name;
    const char* file;
    State want;
};

class OptionsReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(OptionsReading, Restores) {
    // Each case starts a fresh program over its own options file, so cases cannot affect one
    // another.
    const ReadCase& c = GetParam();
    Harness h;
    h.writeRegistry(kMachine);
    h.writeFile("Kelvane.ini", c.file);
    h.start();
    expectState(h, c.want, c.name);
}

// The cases show that any nonzero whole number is true and that text which is no number, or is
// empty, takes the design default. $ and 0x mark hexadecimal, names match regardless of blanks and
// letter case, and the first matching section and entry win. A page outside 0 to 3 shows page 0,
// while a driver or monitor index outside its list leaves no selection, -1.
const ReadCase kReadCases[] = {
    {"every entry",
     "[Enabled bitdepths]\n8-bit=0\n16-bit=1\n24-bit=1\n32-bit=0\n"
     "[Change resolution]\nInstant switch=1\nConfirm change=0\nSet as default=1\n"
     "[Options]\nSelected driver=0\nSelected monitor=1\nSelected tab=1\n",
     {false, true, true, false, true, false, true, 0, 1, 1}},
    {"yes is no number", "[Enabled bitdepths]\n8-bit=yes\n24-bit=yes\n", kDesign},
    {"2 is true",
     "[Enabled bitdepths]\n24-bit=2\n",
     {true, true, true, true, false, true, false, 0, 0, 0}},
    {"-1 is true",
     "[Change resolution]\nInstant switch=-1\n",
     {true, true, false, true, true, true, false, 0, 0, 0}},
    {"0x0 is false",
     "[Enabled bitdepths]\n8-bit=0x0\n",
     {false, true, false, true, false, true, false, 0, 0, 0}},
    {"0x1 selects monitor 1",
     "[Options]\nSelected monitor=0x1\n",
     {true, true, false, true, false, true, false, 0, 1, 0}},
    {"$3 selects page 3",
     "[Options]\nSelected tab=$3\n",
     {true, true, false, true, false, true, false, 0, 0, 3}},
    {"blanks around names and values",
     "  [Options]  \n  Selected tab  =  2  \n",
     {true, true, false, true, false, true, false, 0, 0, 2}},
    {"other letter case",
     "[options]\nselected TAB=3\nSELECTED MONITOR=1\n",
     {true, true, false, true, false, true, false, 0, 1, 3}},
    {"first section and entry count",
     "[Options]\nSelected tab=2\nSelected tab=3\n[Options]\nSelected tab=1\n",
     {true, true, false, true, false, true, false, 0, 0, 2}},
    {"tab 7 shows page 0", "[Options]\nSelected tab=7\n", kDesign},
    {"tab -1 shows page 0", "[Options]\nSelected tab=-1\n", kDesign},
    {"tab 4 shows page 0", "[Options]\nSelected tab=4\n", kDesign},
    {"out of 32-bit range", "[Options]\nSelected tab=4294967298\n", kDesign},
    // Unsigned hexadecimal reads as its 32-bit pattern, as stored files may expect.
    {"$FFFFFFFF is -1",
     "[Options]\nSelected monitor=$FFFFFFFF\n",
     {true, true, false, true, false, true, false, 0, -1, 0}},
    {"0xFFFFFFFF is true",
     "[Change resolution]\nSet as default=0xFFFFFFFF\n",
     {true, true, false, true, false, true, true, 0, 0, 0}},
    {"$100000000 is out of range", "[Options]\nSelected tab=$100000000\n", kDesign},
    {"empty values take defaults",
     "[Enabled bitdepths]\n8-bit=\n24-bit=\n[Options]\nSelected tab=\n", kDesign},
    {"driver 3 of one: none",
     "[Options]\nSelected driver=3\n",
     {true, true, false, true, false, true, false, -1, 0, 0}},
    {"monitor -1: none",
     "[Options]\nSelected monitor=-1\n",
     {true, true, false, true, false, true, false, 0, -1, 0}},
    {"monitor 2 of two: none",
     "[Options]\nSelected monitor=2\n",
     {true, true, false, true, false, true, false, 0, -1, 0}},
    // The depth rule acts while the file is read: all four cleared leaves 8 bits.
    {"all depths cleared",
     "[Enabled bitdepths]\n8-bit=0\n16-bit=0\n24-bit=0\n32-bit=0\n",
     {true, false, false, false, false, true, false, 0, 0, 0}},
    {"only 24 bits",
     "[Enabled bitdepths]\n8-bit=0\n16-bit=0\n24-bit=1\n32-bit=0\n",
     {false, false, true, false, false, true, false, 0, 0, 0}},
    {"crlf line ends",
     "[Options]\r\nSelected tab=2\r\nSelected monitor=1\r\n",
     {true, true, false, true, false, true, false, 0, 1, 2}},
};

INSTANTIATE_TEST_SUITE_P(Table, OptionsReading, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) {
                             // gtest allows only letters, digits and underscores in test names, so
                             // every other character becomes '_'; the cast keeps isalnum defined
                             // for bytes above 127.
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(OptionsFile, SavedMonitorIsLoaded) {
    Harness h;
    h.writeRegistry(kMachine);
    h.writeFile("Kelvane.ini", "[Options]\nSelected monitor=1\n");
    h.start();
    EXPECT_EQ(h.k().max_res->text(), "1600,1200");
    // The monitor list's hint carries the chosen monitor's DriverDesc.
    EXPECT_EQ(h.k().monitors->toolTip(), "Second");
}

TEST(OptionsFile, NoSelectionStillLoadsAndCloseWritesMinusOne) {
    Harness h;
    h.writeRegistry(kMachine);
    h.writeFile("Kelvane.ini", "[Options]\nSelected driver=3\nSelected monitor=5\n");
    h.start();
    TKelvane& k = h.k();
    // Indexes beyond one driver and two monitors leave both lists without a selection.
    EXPECT_EQ(k.drivers->currentIndex(), -1);
    EXPECT_EQ(k.monitors->currentIndex(), -1);
    // The loads ran for no selection: empty driver facts, empty monitor page,
    // the screen facts shown.
    EXPECT_EQ(k.DrvDate->text(), QString());
    EXPECT_EQ(k.max_res->text(), QString());
    EXPECT_EQ(k.curr_res->text(), QString::fromUtf8("Current resolution: 1024 × 768 × 16"));
    EXPECT_TRUE(h.script.seen.empty()) << h.script.texts().join('|').toStdString();

    ASSERT_TRUE(h.close());
    const TIniFile ini(h.file("Kelvane.ini"));
    // With "?" as default, a missing entry is told apart from a written one; close stores no
    // selection as -1.
    EXPECT_EQ(ini.ReadString("Options", "Selected driver", "?"), "-1");
    EXPECT_EQ(ini.ReadString("Options", "Selected monitor", "?"), "-1");
}

TEST(OptionsFile, CloseWritesTheCurrentChoices) {
    Harness h;
    h.writeRegistry(kMachine);
    h.start();
    TKelvane& k = h.k();
    // 16 and 32 bits stay on while 8 is cleared, so at least one depth remains on throughout.
    k.d24->setChecked(true);
    k.d8->setChecked(false);
    k.Instantswitch->setChecked(true);
    k.ConfirmChange->setChecked(false);
    k.setdefault->setChecked(true);
    k.monitors->setCurrentIndex(1);
    // The page is set from code; the saved tab follows the page shown, whichever way it was
    // chosen.
    k.setPageFromCode(3);
    ASSERT_TRUE(h.close());
    EXPECT_EQ(h.readFile("Kelvane.ini"),
              "[Enabled bitdepths]\n8-bit=0\n16-bit=1\n24-bit=1\n32-bit=1\n"
              "[Change resolution]\nInstant switch=1\nConfirm change=0\nSet as default=1\n"
              "[Options]\nSelected driver=0\nSelected monitor=1\nSelected tab=3\n");
}

TEST(OptionsFile, CloseKeepsEveryOtherLine) {
    // The hand-written part uses CRLF ends and a comment line; the lines the close appends below
    // follow the same CRLF ends.
    const QByteArray frequencies =
        "; my rates\r\n[Frequencies]\r\n640,480=85 Hz\r\n800,600=Optimal\r\n\r\n";
    Harness h;
    h.writeRegistry(kMachine);
    h.writeFile("Kelvane.ini", frequencies +
                                   "[options]\r\nselected tab = 2\r\nMine=keep me\r\n\r\n"
                                   "[Other]\r\nx=1\r\n");
    h.start();
    ASSERT_TRUE(h.close());
    // Entries already holding their value stay as written; missing keys go
    // to the end of their section, missing sections to the end of the file.
    EXPECT_EQ(h.readFile("Kelvane.ini"),
              frequencies +
                  "[options]\r\nselected tab = 2\r\nMine=keep me\r\nSelected driver=0\r\n"
                  "Selected monitor=0\r\n\r\n[Other]\r\nx=1\r\n"
                  "[Enabled bitdepths]\r\n8-bit=1\r\n16-bit=1\r\n24-bit=0\r\n32-bit=1\r\n"
                  "[Change resolution]\r\nInstant switch=0\r\nConfirm change=1\r\n"
                  "Set as default=0\r\n");
}

TEST(OptionsFile, CloseSetsChangedEntriesInPlace) {
    Harness h;
    h.writeRegistry(kMachine);
    h.writeFile("Kelvane.ini",
                "[Frequencies]\n640,480=85 Hz\n[OPTIONS]\nSELECTED TAB=2\nMine=keep me\n"
                "[Enabled bitdepths]\n24-bit=1\n");
    h.start();
    h.k().setPageFromCode(1);
    h.k().d24->setChecked(false);
    ASSERT_TRUE(h.close());
    const QByteArray after = h.readFile("Kelvane.ini");
    EXPECT_TRUE(after.startsWith("[Frequencies]\n640,480=85 Hz\n[OPTIONS]\n"))
        << after.toStdString();
    // These counts prove that no second copy of the unknown entry, the section or the changed keys
    // was written.
    EXPECT_EQ(after.count("\nMine=keep me\n"), 1);
    EXPECT_EQ(after.count("[Options]") + after.count("[OPTIONS]"), 1);
    EXPECT_EQ(after.toLower().count("selected tab"), 1);
    EXPECT_EQ(after.count("24-bit"), 1);
    const TIniFile ini(h.file("Kelvane.ini"));
    EXPECT_EQ(ini.ReadString("Options", "Selected tab", "?"), "1");
    EXPECT_EQ(ini.ReadString("Enabled bitdepths", "24-bit", "?"), "0");
    EXPECT_EQ(ini.ReadString("Frequencies", "640,480", "?"), "85 Hz");
}

TEST(OptionsFile, TwoRunsWithoutChangesLeaveTheFileAsItWas) {
    // The first pass starts with no file (a null QByteArray), the second with a hand-written one;
    // in both, a second run must reproduce the bytes of the first close exactly.
    for (const QByteArray& first : {QByteArray(), QByteArray("[Frequencies]\r\n800,600=85 Hz\r\n"
                                                             "[Options]\r\nSelected tab=1\r\n")}) {
        Harness h;
        h.writeRegistry(kMachine);
        if (!first.isNull()) h.writeFile("Kelvane.ini", first);
        h.start();
        ASSERT_TRUE(h.close());
        const QByteArray once = h.readFile("Kelvane.ini");
        ASSERT_FALSE(once.isEmpty());

        // Ends the first program before a second one starts over the same folder and file.
        h.program.reset();
        h.start();
        ASSERT_TRUE(h.close());
        EXPECT_EQ(h.readFile("Kelvane.ini"), once);
    }
}

// Returns nothing for a missing path, a folder or an unreadable file, so that "no file" stays
// distinct from an empty file when states are compared.
std::optional<QByteArray> regularFile(const QString& path) {
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

// Declared ahead because WriteFault's callbacks take this fixture, which in turn reads a
// WriteFault through GetParam.
class OptionsWriteFailure;

// Something that keeps the options file from being written, and its repair.
struct WriteFault {
    const char* name;
    // Runs before the program starts; fault and repair run on the open window.
    std::function<void(Harness&)> prepare;
    std::function<void(OptionsWriteFailure&)> fault, repair;
};

// gtest prints a parameter with this in failure messages, so a fault shows by its name.
void PrintTo(const WriteFault& f, std::ostream* os) {
    *os << f.name;
}

class OptionsWriteFailure : public ::testing::TestWithParam<WriteFault> {
  public:
    // 0555 takes write access away from the harness folder, and 0700 gives it back.
    void setFolderMode(mode_t mode) { ::chmod(QFile::encodeName(h.dir()).constData(), mode); }
    Harness h;
    std::optional<FileSizeLimit> full;

  protected:
    // prepare runs before start, so a folder or hand-written file is already in place when the
    // options are first read; before keeps the file as it stood after start-up.
    void SetUp() override {
        h.writeRegistry(kMachine);
        GetParam().prepare(h);
        h.start();
        before = regularFile(h.file("Kelvane.ini"));
    }
    // The size limit is lifted and write access restored however the test ended, so the fault does
    // not outlast the test.
    void TearDown() override {
        full.reset();
        setFolderMode(0700);
    }
    // A close that cannot write shows the error and keeps the window open with
    // its state, the file as it was.
    void firstCloseFails() {
        // A different monitor and page give the close something to write, and let the checks
        // confirm that the window keeps them.
        h.k().monitors->setCurrentIndex(1);
        h.k().setPageFromCode(1);
        GetParam().fault(*this);
        EXPECT_FALSE(h.close());
        ASSERT_EQ(h.script.seen.size(), 1u);
        const SeenDialog& box = h.script.seen[0];
        EXPECT_EQ(box.caption, "Kelvane 1.4");
        EXPECT_EQ(box.text, "Unable to write to " + h.file("Kelvane.ini") + ".");
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_TRUE(h.k().isVisible());
        EXPECT_EQ(h.k().monitors->currentIndex(), 1);
        // Comparing optionals also proves that a missing file stays missing rather than being
        // created empty.
        EXPECT_EQ(regularFile(h.file("Kelvane.ini")), before) << "the old file stays byte for byte";
    }
    std::optional<QByteArray> before;
};

// Once the file can be written, the next close writes it and ends the program.
TEST_P(OptionsWriteFailure, NextCloseTriesAgainAndWrites) {
    firstCloseFails();
    GetParam().repair(*this);
    // Only the first dialog is still recorded: a retry that succeeds shows none.
    EXPECT_TRUE(h.close());
    EXPECT_EQ(h.script.seen.size(), 1u) << h.script.texts().join('|').toStdString();
    EXPECT_FALSE(h.k().isVisible());
    const TIniFile ini(h.file("Kelvane.ini"));
    // -7 matches no value written here, so it would reveal a missing entry; both 1s are the
    // choices made before the first close.
    EXPECT_EQ(ini.ReadInteger("Options", "Selected monitor", -7), 1);
    EXPECT_EQ(ini.ReadInteger("Options", "Selected tab", -7), 1);
}

// A window that can never close would trap the user: when the next write
// fails too, the program ends without writing and says so.
TEST_P(OptionsWriteFailure, SecondFailureEndsWithoutWriting) {
    firstCloseFails();
    // The second close reports true because the window closes, even though no file is written.
    EXPECT_TRUE(h.close());
    ASSERT_EQ(h.script.seen.size(), 2u);
    const SeenDialog& box = h.script.seen[1];
    EXPECT_EQ(box.caption, "Kelvane 1.4");
    EXPECT_EQ(box.text, "Unable to write to " + h.file("Kelvane.ini") +
                            ".\r\nKelvane closes without saving its options.");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_FALSE(h.k().isVisible());
    EXPECT_EQ(regularFile(h.file("Kelvane.ini")), before) << "nothing is written";
}

const QByteArray kHandWritten =
    "[Frequencies]\r\n800,600=85 Hz\r\n1024,768=Optimal\r\n[Options]\r\nSelected tab=2\r\n";

// ReadOnlyFolder starts with no file, so the close must create one in a folder it cannot write.
// OptionsPathIsAFolder puts a folder where the file goes. The full-disk case caps file size at the
// hand-written file's length, which the longer options text cannot fit.
INSTANTIATE_TEST_SUITE_P(
    Faults, OptionsWriteFailure,
    ::testing::Values(
        WriteFault{"ReadOnlyFolder", [](Harness&) {},
                   [](OptionsWriteFailure& t) { t.setFolderMode(0555); },
                   [](OptionsWriteFailure& t) { t.setFolderMode(0700); }},
        WriteFault{"OptionsPathIsAFolder",
                   [](Harness& h) { ASSERT_TRUE(QDir(h.dir()).mkdir("Kelvane.ini")); },
                   [](OptionsWriteFailure&) {},
                   [](OptionsWriteFailure& t) {
                       ASSERT_TRUE(QDir(t.h.file("Kelvane.ini")).removeRecursively());
                   }},
        WriteFault{"FullDiskKeepsTheHandWrittenFile",
                   [](Harness& h) { h.writeFile("Kelvane.ini", kHandWritten); },
                   [](OptionsWriteFailure& t) { t.full.emplace(rlim_t(kHandWritten.size())); },
                   [](OptionsWriteFailure& t) { t.full.reset(); }}),
    [](const ::testing::TestParamInfo<WriteFault>& info) { return std::string(info.param.name); });

// With a folder in the file's place the options read as missing.
TEST(OptionsFile, OptionsPathIsAFolderReadsAsNoFile) {
    Harness h;
    h.writeRegistry(kMachine);
    // A folder named like the options file cannot be read as a file, so start-up shows the design
    // choices.
    ASSERT_TRUE(QDir(h.dir()).mkdir("Kelvane.ini"));
    h.start();
    expectState(h, kDesign, "unreadable file");
}

// The folder takes no new file, but the file itself can be written.
TEST(OptionsFile, ReadOnlyFolderWithWritableFileIsWrittenInPlace) {
    Harness h;
    h.writeRegistry(kMachine);
    h.writeFile("Kelvane.ini", "[Frequencies]\r\n800,600=85 Hz\r\n");
    h.start();
    h.k().monitors->setCurrentIndex(1);
    // The folder loses write access only after start-up, while the existing file can still be
    // opened and rewritten.
    ASSERT_EQ(::chmod(QFile::encodeName(h.dir()).constData(), 0555), 0);
    // The result is kept and checked only after write access is given back, so the folder is
    // restored whatever the checks report.
    const bool closed = h.close();
    ::chmod(QFile::encodeName(h.dir()).constData(), 0700);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(h.script.seen.empty()) << h.script.texts().join('|').toStdString();
    const QByteArray after = h.readFile("Kelvane.ini");
    // The new sections follow the existing Frequencies lines, which shows that the old content
    // stayed and the options were added after it.
    EXPECT_TRUE(after.startsWith("[Frequencies]\r\n800,600=85 Hz\r\n[Enabled bitdepths]\r\n"))
        << after.toStdString();
    EXPECT_EQ(TIniFile(h.file("Kelvane.ini")).ReadInteger("Options", "Selected monitor", -7), 1);
}

}  // namespace
