// The EDID reader against Debian's edid-decode, over base blocks the tests
// build: what both read from the same bytes must agree.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/edid.h"
#include "tests/platform/edid_blob.h"
#include "tests/support/case_name.h"

namespace {

using edidtest::Blob;
using edidtest::build;
using edidtest::Ranges;
using edidtest::Timing;

// What edid-decode prints of the fields the reader gives.
struct Decoded {
    // Set only when edid-decode exits within the timeout; otherwise every other field keeps its
    // default and the test stops at its first assertion.
    bool ran = false;
    bool refused = false;      // non-zero exit (a size it does not take)
    bool badChecksum = false;  // "Checksum: 0x.. (should be 0x..)" of block 0
    bool digital = false;
    bool standby = false, suspend = false, activeOff = false;
    bool hasTiming = false;
    std::uint32_t width = 0, height = 0, hTotal = 0, vTotal = 0;
    double clockMHz = 0;
    bool separate = false;  // the timing's sync is no composite
    QString hPol, vPol;     // "P" or "N"
    bool hasRanges = false;
    std::uint32_t vMin = 0, vMax = 0, hMin = 0, hMax = 0, maxClockMHz = 0;
    QString name;
    QString text;
};

// Writes the bytes to a file in a fresh temporary directory, runs edid-decode on it and fills the
// fields by matching its printed text; a field stays at its default when its pattern is not found.
Decoded decode(const std::vector<std::uint8_t>& bytes) {
    Decoded d;
    QTemporaryDir dir;
    QFile file(dir.filePath("edid.bin"));
    if (!file.open(QIODevice::WriteOnly)) return d;
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    file.close();
    QProcess p;
    p.start("edid-decode", {file.fileName()});
    // Twenty seconds at most; a hung tool is killed and reaped so that no process outlives the
    // test, and the result says it did not run.
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        return d;
    }
    d.ran = true;
    d.refused = p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0;
    // Both streams are searched together, since a checksum complaint or other message may land on
    // either.
    d.text = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    const QString& t = d.text;
    // Matches only when the tool prints a corrected value, that is, when the stored checksum is
    // wrong.
    d.badChecksum = QRegularExpression(R"(Checksum: 0x[0-9a-f]+ \(should be)").match(t).hasMatch();
    d.digital = t.contains("Digital display");
    // The three power states are read from the rest of this one line only, so an "Off" elsewhere
    // in the output cannot set activeOff.
    const auto dpms = QRegularExpression(R"(DPMS levels:([^\n]*))").match(t);
    if (dpms.hasMatch()) {
        d.standby = dpms.captured(1).contains("Standby");
        d.suspend = dpms.captured(1).contains("Suspend");
        d.activeOff = dpms.captured(1).contains("Off");
    }
    // Reads the first detailed timing over three lines: size and clock, then the horizontal
    // porches and sync, then the vertical ones; the polarity groups are optional because composite
    // sync prints none.
    const auto dtd =
        QRegularExpression(
            R"(DTD 1:\s+(\d+)x(\d+)\S*\s[^\n]*?([0-9.]+) MHz([^\n]*)\n\s+Hfront\s+(\d+) Hsync\s+(\d+) Hback\s+(\d+)(?: Hpol ([PN]))?[^\n]*\n\s+Vfront\s+(\d+) Vsync\s+(\d+) Vback\s+(\d+)(?: Vpol ([PN]))?)")
            .match(t);
    if (dtd.hasMatch()) {
        d.hasTiming = true;
        d.width = dtd.captured(1).toUInt();
        d.height = dtd.captured(2).toUInt();
        d.clockMHz = dtd.captured(3).toDouble();
        // Anything on the clock line after "MHz" that names composite sync marks the timing as not
        // separate.
        d.separate = !dtd.captured(4).contains("composite");
        // Totals are the active size plus front porch, sync and back porch, e.g. a 1920-wide
        // timing printed with Hfront 88 Hsync 44 Hback 148 gives 1920 + 88 + 44 + 148 = 2200.
        d.hTotal = d.width + dtd.captured(5).toUInt() + dtd.captured(6).toUInt() +
                   dtd.captured(7).toUInt();
        // Empty when the line had no Hpol, as for composite sync; the test reads it only for
        // separate sync.
        d.hPol = dtd.captured(8);
        d.vTotal = d.height + dtd.captured(9).toUInt() + dtd.captured(10).toUInt() +
                   dtd.captured(11).toUInt();
        d.vPol = dtd.captured(12);
    }
    const auto ranges =
        QRegularExpression(
            R"(Monitor ranges \([^)]*\): (\d+)-(\d+) Hz V, (\d+)-(\d+) kHz H(?:, max dotclock (\d+) MHz)?)")
            .match(t);
    if (ranges.hasMatch()) {
        d.hasRanges = true;
        d.vMin = ranges.captured(1).toUInt();
        d.vMax = ranges.captured(2).toUInt();
        d.hMin = ranges.captured(3).toUInt();
        d.hMax = ranges.captured(4).toUInt();
        // The dot clock group is optional; when it is absent the empty capture converts to 0.
        d.maxClockMHz = ranges.captured(5).toUInt();
    }
    const auto name = QRegularExpression(R"(Display Product Name: '([^']*)')").match(t);
    // Trimmed because the name field may carry padding spaces, which the reader is expected to
    // drop too.
    if (name.hasMatch()) d.name = name.captured(1).trimmed();
    return d;
}

// 1920 x 1080 at 60 Hz, digital separate sync, both positive.
constexpr Timing kFullHd{1920, 1080, 14850, 88, 44, 148, 4, 5, 36, 0x1E};
// 1280 x 1024 at 60 Hz, H negative, V positive.
constexpr Timing kSxga{1280, 1024, 10800, 48, 112, 248, 1, 3, 38, 0x1C};
// 1024 x 768 at 60 Hz, both negative.
constexpr Timing kXga{1024, 768, 6500, 24, 136, 160, 3, 6, 29, 0x18};
// 800 x 600 on analog composite sync: no polarities stated.
constexpr Timing kSvgaComposite{800, 600, 4000, 40, 128, 88, 1, 4, 23, 0x00};

struct Case {
    const char* name;
    Blob blob;
};

// Each blob is built by edidtest::build; the last field is the byte count, so 100 is too short for
// a base block and 256 leaves room for one extension.
const Case kCases[] = {
    {"digital with ranges and name",
     {true, 0xE0, kFullHd, Ranges{0x00, 48, 75, 30, 85, 17}, "Kelvane Test", false, 128}},
    {"analog with ranges, standby only",
     {false, 0x80, kSxga, Ranges{0x00, 50, 120, 30, 70, 14}, "CRT 17", false, 128}},
    {"digital without ranges", {true, 0x20, kXga, std::nullopt, "No Ranges", false, 128}},
    {"ranges past 255 and no name",
     {true, 0x00, kFullHd, Ranges{0x0A, 40, 45, 30, 44, 60}, "", false, 128}},
    {"both bounds past 255",
     {true, 0xE0, kXga, Ranges{0x0F, 10, 20, 5, 30, 60}, "Fast", false, 128}},
    {"no detailed timing first",
     {true, 0xE0, std::nullopt, Ranges{0x00, 56, 76, 31, 80, 16}, "Descriptors", false, 128}},
    {"analog composite sync",
     {false, 0x40, kSvgaComposite, Ranges{0x00, 50, 90, 30, 60, 8}, "Composite", false, 128}},
    {"bad checksum", {true, 0xE0, kFullHd, Ranges{0x00, 48, 75, 30, 85, 17}, "Broken", true, 128}},
    {"truncated", {true, 0xE0, kFullHd, Ranges{0x00, 48, 75, 30, 85, 17}, "Short", false, 100}},
    {"with an extension block's room",
     {true, 0xE0, kSxga, Ranges{0x00, 50, 75, 30, 82, 15}, "Long", false, 256}},
};

// Prints the case by its name alone so that failures read as the case, not as a dump of the blob.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class EdidOracle : public ::testing::TestWithParam<Case> {};

TEST_P(EdidOracle, AgreesWithEdidDecode) {
    // Skipped rather than failed where the tool is absent, so the suite still runs on machines
    // without it.
    if (QStandardPaths::findExecutable("edid-decode").isEmpty())
        GTEST_SKIP() << "edid-decode is not installed";
    const Case& c = GetParam();
    const std::vector<std::uint8_t> bytes = build(c.blob);
    const Decoded d = decode(bytes);
    ASSERT_TRUE(d.ran) << "edid-decode did not finish";
    // Attaches the tool's full output to every failure below, which is the only way to see what it
    // printed.
    SCOPED_TRACE(d.text.toStdString());
    const std::optional<Edid> e = parseEdid(bytes.data(), bytes.size());

    // When the tool rejects the bytes or finds the checksum wrong, the reader must refuse them
    // too; nothing else is compared.
    if (d.refused || d.badChecksum) {
        EXPECT_FALSE(e.has_value());
        return;
    }
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->digital, d.digital);
    EXPECT_EQ(e->standby, d.standby);
    EXPECT_EQ(e->suspend, d.suspend);
    EXPECT_EQ(e->activeOff, d.activeOff);

    ASSERT_EQ(e->preferred.has_value(), d.hasTiming);
    if (d.hasTiming) {
        EXPECT_EQ(e->preferred->width, d.width);
        EXPECT_EQ(e->preferred->height, d.height);
        EXPECT_EQ(e->preferred->hTotal, d.hTotal);
        EXPECT_EQ(e->preferred->vTotal, d.vTotal);
        // The reader's clock is in hertz and the tool's in megahertz, so it is scaled before the
        // comparison.
        EXPECT_NEAR(double(e->preferred->pixelClock) / 1e6, d.clockMHz, 1e-6);
        // Polarities mean something for separate sync only.
        EXPECT_EQ(e->preferred->separateSync, d.separate);
        if (d.separate) {
            EXPECT_EQ(e->preferred->hSyncPositive, d.hPol == "P");
            EXPECT_EQ(e->preferred->vSyncPositive, d.vPol == "P");
        }
    }
    // ASSERT, not EXPECT: the field comparisons below dereference ranges only when both sides
    // agree it exists.
    ASSERT_EQ(e->ranges.has_value(), d.hasRanges);
    if (d.hasRanges) {
        EXPECT_EQ(e->ranges->vMin, d.vMin);
        EXPECT_EQ(e->ranges->vMax, d.vMax);
        EXPECT_EQ(e->ranges->hMin, d.hMin);
        EXPECT_EQ(e->ranges->hMax, d.hMax);
        EXPECT_EQ(e->ranges->maxPixelClockMHz, d.maxClockMHz);
    }
    EXPECT_EQ(QString::fromStdString(e->name), d.name);
}

INSTANTIATE_TEST_SUITE_P(Blobs, EdidOracle, ::testing::ValuesIn(kCases), NamedCase());

// The oracle cases above must reach both outcomes, or they prove little.
TEST(EdidReader, RefusesWhatIsNoBaseBlock) {
    Blob good{true, 0xE0, kFullHd, Ranges{0x00, 48, 75, 30, 85, 17}, "Good", false, 128};
    std::vector<std::uint8_t> bytes = build(good);
    ASSERT_TRUE(parseEdid(bytes.data(), bytes.size()).has_value());
    // The same good bytes with the length one short, so only the size check can reject them.
    EXPECT_FALSE(parseEdid(bytes.data(), 127).has_value()) << "one byte short";
    EXPECT_FALSE(parseEdid(nullptr, 128).has_value());
    std::vector<std::uint8_t> header = bytes;
    // Byte 3 of an EDID header is 0xFF; lowering it by one and raising the last byte by one keeps
    // the 128-byte sum unchanged, so only the header check can reject it.
    header[3] = 0xFE;  // a header byte off, checksum made good again
    header[127] = std::uint8_t(header[127] + 1);
    EXPECT_FALSE(parseEdid(header.data(), header.size()).has_value());
    std::vector<std::uint8_t> sum = bytes;
    // Only the checksum byte moves, so this rejection can come from the checksum test alone.
    sum[127] = std::uint8_t(sum[127] + 1);
    EXPECT_FALSE(parseEdid(sum.data(), sum.size()).has_value());
}

TEST(EdidReader, NameStopsAtTheLineFeedAndKeepsOnlyThirteenBytes) {
    // Sixteen characters, more than the thirteen a descriptor's text field holds, so the builder
    // and reader must cut at thirteen.
    Blob b{true, 0xE0, kFullHd, std::nullopt, "ABCDEFGHIJKLMNOP", false, 128};
    const auto bytes = build(b);
    const auto e = parseEdid(bytes.data(), bytes.size());
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->name, "ABCDEFGHIJKLM");
    // Leading and trailing spaces must be dropped by the reader.
    b.name = "  Padded  ";
    const auto padded = build(b);
    EXPECT_EQ(parseEdid(padded.data(), padded.size())->name, "Padded");
}

}  // namespace
