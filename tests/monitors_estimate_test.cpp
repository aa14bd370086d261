// The refresh-rate limit: reading the range bounds, the estimate, its text,
// the MaxHz caption and the hints of the mode rows.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <cmath>

#include "app/tmemo.h"
#include "app/tpagecontrol.h"
#include "tests/support/harness.h"

namespace {

// --- reading a bound ------------------------------------------------------

struct NumberCase {
    QString text;
    double value;
};

// Each row of kNumberCases runs as its own test; text that is neither a decimal nor a prefixed
// hexadecimal whole number must read as 0, so 0 also stands for "no number".
class EstimateNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(EstimateNumber, Reads) {
    const NumberCase& c = GetParam();
    // The failure message names the input text, since the generated test names carry only an
    // index.
    EXPECT_DOUBLE_EQ(readEstimateNumber(c.text), c.value) << c.text.toStdString();
}

// The cases show that leading and trailing spaces are skipped but a tab is not, and that a sign
// may come before a hexadecimal prefix. A value beyond double range ("1e999") or a hexadecimal
// pattern as large as "$FFFFFFFF" gives 0 rather than a clipped number.
const NumberCase kNumberCases[] = {
    {"64", 64},
    {"64.5", 64.5},
    {"  64.5  ", 64.5},
    {"+64", 64},
    {"-5", -5},
    {"1e2", 100},
    {"1.5E+1", 15},
    {"25e-1", 2.5},
    {".5", 0.5},
    {"5.", 5},
    {"12345678901", 12345678901.0},
    // Not a decimal: a whole number with a hexadecimal prefix.
    {"$40", 64},
    {"0x40", 64},
    {"x40", 64},
    {"X1f", 31},
    {"0X1F", 31},
    {" $10", 16},
    {"-$10", -16},
    {"+0x10", 16},
    // Neither: nothing.
    {"64kHz", 0},
    {"", 0},
    {"abc", 0},
    {"6 4", 0},
    {"1e", 0},
    {".", 0},
    {"$", 0},
    {"0x", 0},
    {"$G", 0},
    {"1e999", 0},
    {"$FFFFFFFF", 0},
    {"64,5", 0},
    {"\t64", 0},
    {"1.5e2x", 0},
    {"- 5", 0},
};

INSTANTIATE_TEST_SUITE_P(Table, EstimateNumber, ::testing::ValuesIn(kNumberCases));

// --- the limit text -------------------------------------------------------

struct TextCase {
    double hz;
    const char* text;
};

class LimitText : public ::testing::TestWithParam<TextCase> {};

TEST_P(LimitText, Rounds) {
    const TextCase& c = GetParam();
    EXPECT_EQ(limitText(c.hz), QString::fromLatin1(c.text)) << c.hz;
}

// A zero limit prints "N/A", while any positive value prints a number, as 0.04 gives "0.0 Hz". The
// cases fit rounding to at most four significant digits and at most one decimal, always shown with
// one decimal: 79.8085 has two whole digits and shows 79.8, 1000.5 has four and rounds to 1001
// ("1001.0"), and 12345.6 has five and becomes 12350.
const TextCase kTextCases[] = {
    {0, "N/A"},
    {79.8085, "79.8 Hz"},
    {99.963, "100.0 Hz"},
    {1886.79, "1887.0 Hz"},
    {1 / 0.00053, "1887.0 Hz"},
    {85, "85.0 Hz"},
    {100.959, "101.0 Hz"},
    {124.533, "124.5 Hz"},
    // Halves round up, also where the binary value lies just below the half.
    {79.85, "79.9 Hz"},
    {0.15, "0.2 Hz"},
    {1.25, "1.3 Hz"},
    {12.25, "12.3 Hz"},
    {100.45, "100.5 Hz"},
    {1000.5, "1001.0 Hz"},
    {79.849, "79.8 Hz"},
    {999.95, "1000.0 Hz"},
    {9999.5, "10000.0 Hz"},
    {12345.6, "12350.0 Hz"},
    {999, "999.0 Hz"},
    {0.05, "0.1 Hz"},
    {0.04, "0.0 Hz"},
    {0.004, "0.0 Hz"},
};

INSTANTIATE_TEST_SUITE_P(Table, LimitText, ::testing::ValuesIn(kTextCases));

// German uses a comma as its decimal separator, so this checks that the text does not follow the
// default locale; the previous default is restored afterwards, which EXPECT_EQ does not skip.
TEST(LimitTextLocale, PointWhateverTheLocale) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(limitText(79.8085), "79.8 Hz");
    QLocale::setDefault(before);
}

// --- the estimate -----------------------------------------------------------

// One display driver and one monitor whose mode entry holds `mode1`; the
// screen is 1024 x 768.
QString machine(const QString& mode1) {
    // The %1 placeholder takes the whole mode entry, so a test chooses the ranges the monitor
    // starts with; the 16-bit 1024,768 mode is also the current screen setting.
    return QStringLiteral(
               "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\Class\\display\\0000]\n"
               "\"DriverDesc\"=\"Test adapter\"\n"
               "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\Class\\display\\0000\\"
               "DEFAULT]\n"
               "\"drv\"=\"test.drv\"\n"
               "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\Class\\display\\0000\\"
               "MODES\\16\\1024,768]\n"
               "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\Class\\Monitor\\0000]\n"
               "\"DriverDesc\"=\"Test monitor\"\n"
               "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\Class\\Monitor\\0000\\"
               "modes\\1024,768]\n"
               "\"mode1\"=\"%1\"\n"
               "[HKEY_CURRENT_CONFIG\\Display\\Settings]\n"
               "\"Resolution\"=\"1024,768\"\n"
               "\"BitsPerPixel\"=\"16\"\n")
        .arg(mode1);
}

struct EstimateCase {
    const char* h;
    const char* v;
    int lines;
    const char* text;
};

// One program is started for the whole suite and shared by its tests, so each test sets both
// frequency edits before reading an estimate rather than relying on what another test left.
class Estimate : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        h = new Harness;
        h->writeRegistry(machine("30-64,60-85,+,+"));
        h->start();
    }
    static void TearDownTestSuite() {
        delete h;
        h = nullptr;
    }
    static Harness* h;
};
Harness* Estimate::h = nullptr;

TEST_F(Estimate, FromTheFrequencyRanges) {
    // Worked for 30-64 and 60-85: 768 lines take 768 / 64000 = 0.012 s plus 0.00053 s, and 1 /
    // 0.01253 is 79.8 Hz. 600 lines give 101.0 Hz, above the vertical bound, so 85 is kept, and
    // 1024 lines give 1 / 0.01653 = 60.5 Hz. At 1000 kHz, 768 lines take 0.000768 + 0.00053 s,
    // 770.4 Hz; with 0 lines only 0.00053 s is left, 1887 Hz.
    const EstimateCase cases[] = {
        {"30-64", "60-85", 768, "79.8 Hz"},
        {"30-64", "60-85", 600, "85.0 Hz"},
        {"30-64", "60-85", 1024, "60.5 Hz"},
        // No upper horizontal bound: no estimate, whatever the vertical range.
        {"64", "60-85", 768, "N/A"},
        {"30-", "60-85", 768, "N/A"},
        {"64", "60", 768, "N/A"},
        {"30-0", "60-85", 768, "N/A"},
        {"30--5", "60-85", 768, "N/A"},
        {"30-64kHz", "60-85", 768, "N/A"},
        {"", "", 768, "N/A"},
        // Above 1000 kHz counts as 1000.
        {"30-1500", "60-2000", 768, "770.4 Hz"},
        {"30-1000", "60-2000", 768, "770.4 Hz"},
        // No upper vertical bound: the cap is 999.
        {"30-64", "60", 480, "124.5 Hz"},
        {"30-64", "60", 600, "101.0 Hz"},
        {"30-64", "60-", 480, "124.5 Hz"},
        {"30-64", "60-", 600, "101.0 Hz"},
        {"30-64", "60", 0, "999.0 Hz"},
        // An upper vertical bound that is no number caps every limit at 0.
        {"30-64", "60-abc", 480, "N/A"},
        {"30-64", "60-abc", 0, "N/A"},
        {"31.5-95", "50-160", 600, "146.1 Hz"},
        {"31.5-95", "50-160", 900, "100.0 Hz"},
        {"31.5-95", "50-160", 1536, "59.9 Hz"},
        {"31.5-95", "50-160", 480, "160.0 Hz"},
        {"30-64", "60-2000", 0, "1887.0 Hz"},
        // Bounds in the other number forms.
        {"30-$40", "60-85", 768, "79.8 Hz"},
        {"30-6.4e1", "60-8.5E1", 600, "85.0 Hz"},
        // Only the first "-" splits a range.
        {"30-64-70", "60-85", 768, "N/A"},
    };
    // Both edits are set before each estimate, so a row never inherits the previous row's ranges.
    for (const EstimateCase& c : cases) {
        h->k().H_freq->setText(QString::fromLatin1(c.h));
        h->k().V_freq->setText(QString::fromLatin1(c.v));
        EXPECT_EQ(limitText(h->k().EstimateMaxRefresh(c.lines)), QString::fromLatin1(c.text))
            << c.h << " / " << c.v << " at " << c.lines << " lines";
    }
}

TEST_F(Estimate, IsComputedInDoublePrecision) {
    h->k().H_freq->setText("31.5-95");
    h->k().V_freq->setText("50-160");
    // The expected value is the same formula in double arithmetic, with 95 kHz written as 95000
    // Hz; a 1e-12 tolerance near 100 Hz is far below what single-precision steps could reach.
    EXPECT_NEAR(h->k().EstimateMaxRefresh(900), 1.0 / (900 / 95000.0 + 0.00053), 1e-12);
}

// --- where it is shown ----------------------------------------------------

QString hint(Harness& h, int row) {
    // Rows are counted from 1 here while RateCombos is indexed from 0, so row 11 reads
    // RateCombos[10].
    return h.k().RateCombos[row - 1]->toolTip();
}
QString rowHint(const char* caption, const char* limit) {
    // A hint is the fixed heading, a CRLF break, the row caption with its multiplication sign
    // (hence UTF-8), and the limit text.
    return QStringLiteral("Maximum refreshrate at\r\n") + QString::fromUtf8(caption) + ": " +
           QString::fromLatin1(limit);
}

TEST(LimitShown, StartUpSetsCaptionAndEveryRowHint) {
    Harness h;
    h.writeRegistry(machine("30-64,60-85,+,+"));
    h.start();
    // The caption uses the current 768-line screen, while each row hint uses its own line count:
    // row 1 has 200 lines, 273.6 Hz before the 85 Hz cap, and row 20 has 1536 lines, 1 / (0.024 +
    // 0.00053) = 40.8 Hz.
    EXPECT_EQ(h.k().MaxHz->text(), "Max refreshrate: 79.8 Hz");
    EXPECT_EQ(hint(h, 11), rowHint("1024 × 768", "79.8 Hz"));
    EXPECT_EQ(hint(h, 8), rowHint("800 × 600", "85.0 Hz"));
    EXPECT_EQ(hint(h, 14), rowHint("1280 × 1024", "60.5 Hz"));
    EXPECT_EQ(hint(h, 1), rowHint("320 × 200", "85.0 Hz"));
    EXPECT_EQ(hint(h, 20), rowHint("2048 × 1536", "40.8 Hz"));
    // The check boxes keep their own (empty) hints.
    EXPECT_EQ(h.k().c11->toolTip(), QString());
}

TEST(LimitShown, CaptionFollowsEveryEditAtTheCurrentScreenHeight) {
    Harness h;
    h.writeRegistry(machine("30-64,60-85,+,+"));
    h.start();
    TKelvane& k = h.k();
    k.H_freq->setText("30-");
    EXPECT_EQ(k.MaxHz->text(), "Max refreshrate: N/A");
    k.H_freq->setText("30-64");
    EXPECT_EQ(k.MaxHz->text(), "Max refreshrate: 79.8 Hz");

    // A new screen size is seen at the next change of either edit.
    h.display->scriptedResults.push_back(DISP_CHANGE_SUCCESSFUL);
    DEVMODE dm;
    dm.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    dm.dmPelsWidth = 800;
    dm.dmPelsHeight = 600;
    dm.dmBitsPerPel = 16;
    ASSERT_EQ(h.display->ChangeDisplaySettingsA(&dm, 0), DISP_CHANGE_SUCCESSFUL);
    // A new screen mode alone leaves the caption at the 768-line value; the next edit reads the
    // 600-line height, so 60-90 gives 101.0 Hz capped at 90.
    EXPECT_EQ(k.MaxHz->text(), "Max refreshrate: 79.8 Hz");
    k.V_freq->setText("60-90");
    EXPECT_EQ(k.MaxHz->text(), "Max refreshrate: 90.0 Hz");
    k.V_freq->setText("60-abc");
    EXPECT_EQ(k.MaxHz->text(), "Max refreshrate: N/A");
}

// With "60" as vertical range there is no upper vertical bound, so the cap is 999 Hz and a row
// with 0 lines, whose own limit is 1887 Hz, shows 999.0 Hz.
TEST(LimitShown, RowWithoutALineCountUsesZeroLines) {
    Harness h;
    h.writeRegistry(machine("30-64,60,+,+"));
    h.start();
    QStringList keys = h.f().resolutions->Lines();
    keys[0] = "320";        // no comma
    keys[1] = "320,abc";    // not a whole number
    // A blank after the comma is accepted and $12C reads as 300 lines: 300 / 64000 + 0.00053 s
    // gives 191.7 Hz.
    keys[2] = "400, $12C";  // 300 lines, in hexadecimal
    h.f().resolutions->SetLines(keys);
    // The keys were changed behind the page, so the hints are recomputed by calling the update
    // directly.
    h.k().Update_Maxrefreshrates();
    EXPECT_EQ(hint(h, 1), rowHint("320 × 200", "999.0 Hz"));
    EXPECT_EQ(hint(h, 2), rowHint("320 × 240", "999.0 Hz"));
    EXPECT_EQ(hint(h, 3), rowHint("400 × 300", "191.7 Hz"));
    // The caption stays as designed; the key only sets the line count.
    EXPECT_EQ(h.k().c1->text(), QString::fromUtf8("320 × 200"));
}

void pickTab(Harness& h, int index) {
    QTabBar* tabs = h.k().PageControl1->tabBar();
    // The click lands in the middle of the tab's rectangle, so the page change goes through the
    // tab bar as a user pick does, not through setPageFromCode. ASSERT_EQ in this helper ends only
    // the helper, not the calling test.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    ASSERT_EQ(h.k().PageControl1->activePageIndex(), index);
}

TEST(LimitShown, HintsFollowOnlyAPickOfTheDriverPage) {
    Harness h;
    h.writeRegistry(machine("30-64,60-85,+,+"));
    h.start();
    h.k().show();
    ASSERT_EQ(hint(h, 11), rowHint("1024 × 768", "79.8 Hz"));
    // Raising the horizontal bound updates the caption at once, but the row hints keep their
    // start-up values until the driver page is picked.
    h.k().H_freq->setText("30-96");
    const QString before = hint(h, 11);
    EXPECT_EQ(before, rowHint("1024 × 768", "79.8 Hz"));

    for (int tab : {1, 2, 3}) {
        pickTab(h, tab);
        EXPECT_EQ(hint(h, 11), before) << "tab " << tab;
    }
    // Bringing the driver page to the front from code runs nothing either.
    h.k().setPageFromCode(0);
    EXPECT_EQ(hint(h, 11), before);

    // Starting from another page makes the click below a real change to page 0, which recomputes:
    // at 96 kHz, 768 lines give 117.2 Hz and 1024 lines give 89.3 Hz, both capped at 85.
    h.k().setPageFromCode(1);
    pickTab(h, 0);
    EXPECT_EQ(hint(h, 11), rowHint("1024 × 768", "85.0 Hz"));
    EXPECT_EQ(hint(h, 14), rowHint("1280 × 1024", "85.0 Hz"));
}

}  // namespace
