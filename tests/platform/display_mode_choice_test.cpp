// Which mode a switch takes from the driver entry's refresh value and the
// monitor's ranges, and the CVT modes made for rates the server lacks.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/cvt_mode.h"
#include "platform/mode_choice.h"
#include "tests/support/case_name.h"

namespace {

// The server's 1024 x 768 modes: 60 (preferred), 70 and 75 Hz.
const std::vector<ListedMode> kXga = {
    {0x60, 60.004, true}, {0x70, 70.069, false}, {0x75, 75.029, false}};
// Two 800 x 600 modes, none preferred, the faster listed first.
const std::vector<ListedMode> kSvga = {{0x85, 75.0, false}, {0x86, 60.317, false}};

// Dereferenced without a check, because ParseAndTolerance lists this text among those that parse.
const MonitorRanges kRanges = *parseMonitorRanges("30-70,50-120,+,+");

// Which of the choice's two optional results a row expects, or neither.
enum class Pick { Listed, Generated, Refused };

// id is checked only for Listed rows and generatedHz only for Generated ones; error stays Applied
// unless a row names another.
struct Case {
    const char* name;
    std::uint32_t width, height;
    const char* rate;
    std::optional<MonitorRanges> ranges;
    std::vector<ListedMode> listed;
    // When false, no mode is generated, and an unlisted or optimal rate falls back to a listed
    // mode.
    bool mayGenerate;
    Pick pick;
    unsigned long id = 0;    // the listed mode expected
    double generatedHz = 0;  // the rate a generated mode was asked for
    ApplyResult error = ApplyResult::Applied;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// "70.5" takes 70.069, 0.43 Hz away, over 75.029, 4.5 Hz away. " 60" is read past the blank and
// takes 60.317, within 1 Hz. The 75 Hz mode is kept under a 50-60 Hz range because listed modes
// are not checked, and unparsed ranges let 100 Hz through. Without generating, 85 Hz falls back to
// the preferred mode, and optimal takes 75.029, the best listed under the 86.95 Hz estimate.
const Case kCases[] = {
    {"0 takes the preferred mode", 1024, 768, "0", kRanges, kXga, true, Pick::Listed, 0x60},
    {"empty is the driver default", 1024, 768, "", kRanges, kXga, true, Pick::Listed, 0x60},
    {"no number is the driver default", 1024, 768, "fast", kRanges, kXga, true, Pick::Listed, 0x60},
    {"-2 is no rate either", 1024, 768, "-2", kRanges, kXga, true, Pick::Listed, 0x60},
    {"without a preferred mode the first", 800, 600, "0", kRanges, kSvga, true, Pick::Listed, 0x85},
    {"a listed rate within 1 Hz", 1024, 768, "75", kRanges, kXga, true, Pick::Listed, 0x75},
    {"the nearest of the listed rates", 1024, 768, "70.5", kRanges, kXga, true, Pick::Listed, 0x70},
    {"a blank before the number", 800, 600, " 60", kRanges, kSvga, true, Pick::Listed, 0x86},
    {"an unlisted rate is generated", 1024, 768, "85", kRanges, kXga, true, Pick::Generated, 0, 85},
    {"generated for a size the server lacks",
     1152,
     864,
     "70",
     kRanges,
     {},
     true,
     Pick::Generated,
     0,
     70},
    {"above the vertical range", 1024, 768, "160", kRanges, kXga, true, Pick::Refused, 0, 0,
     ApplyResult::Unsupported},
    {"above the horizontal range",
     1280,
     1024,
     "85",
     kRanges,
     {},
     true,
     Pick::Refused,
     0,
     0,
     ApplyResult::Unsupported},
    {"a listed mode is not checked", 1024, 768, "75", parseMonitorRanges("30-40,50-60,+,+"), kXga,
     true, Pick::Listed, 0x75},
    {"ranges that do not parse guard nothing", 1024, 768, "100", std::nullopt, kXga, true,
     Pick::Generated, 0, 100},
    {"no mode of the size for the default",
     1152,
     864,
     "0",
     kRanges,
     {},
     true,
     Pick::Refused,
     0,
     0,
     ApplyResult::Unsupported},
    // 1 / (768 / 70000 + 0.00053) = 86.95 Hz.
    {"optimal generates the estimate", 1024, 768, "-1", kRanges, kXga, true, Pick::Generated, 0,
     86},
    // 1 / (768 / 40000 + 0.00053) = 50.7 Hz: only the 60 Hz mode is above it.
    {"optimal stays within the estimate", 1024, 768, "-1", parseMonitorRanges("30-40,40-75,+,+"),
     kXga, true, Pick::Generated, 0, 50},
    // The vertical cap of 72 leaves 70 Hz the best listed, 72 generated.
    {"optimal capped by the vertical range", 1024, 768, "-1", parseMonitorRanges("30-70,50-72,+,+"),
     kXga, true, Pick::Generated, 0, 72},
    {"optimal keeps a listed mode at the estimate", 1024, 768, "-1",
     parseMonitorRanges("30-70,50-75.5,+,+"), kXga, true, Pick::Listed, 0x75},
    {"optimal without ranges is the default", 1024, 768, "-1", std::nullopt, kXga, true,
     Pick::Listed, 0x60},
    {"no generating: an unlisted rate is the default", 1024, 768, "85", kRanges, kXga, false,
     Pick::Listed, 0x60},
    {"no generating: optimal takes the best listed", 1024, 768, "-1", kRanges, kXga, false,
     Pick::Listed, 0x75},
};

class ModeChoiceTable : public ::testing::TestWithParam<Case> {};

// chooseMode gets the rate as RateChoice::fromText reads it, so these rows test the reading of the
// text as well.
TEST_P(ModeChoiceTable, Picks) {
    const Case& c = GetParam();
    const ModeChoice choice = chooseMode(c.width, c.height, RateChoice::fromText(c.rate), c.ranges,
                                         c.listed, c.mayGenerate);
    EXPECT_EQ(choice.error, c.error);
    switch (c.pick) {
        case Pick::Listed:
            ASSERT_TRUE(choice.listed.has_value());
            EXPECT_EQ(*choice.listed, c.id);
            EXPECT_FALSE(choice.generated.has_value());
            break;
        case Pick::Generated: {
            ASSERT_TRUE(choice.generated.has_value());
            EXPECT_FALSE(choice.listed.has_value());
            const GeneratedMode& m = *choice.generated;
            EXPECT_EQ(m.width, c.width);
            EXPECT_EQ(m.height, c.height);
            // A generated mode may miss the asked rate by up to 1 Hz: the CVT mode for 85 Hz runs
            // at 84.89 Hz.
            EXPECT_NEAR(m.refresh(), c.generatedHz, 1.0);
            char name[32];
            // The name holds the asked rate, not the reached one. The optimal rows show the
            // estimate cut to whole hertz, so 86.95 becomes 86.00 and 50.7 becomes 50.00.
            std::snprintf(name, sizeof name, "%ux%u_%.2f", c.width, c.height, c.generatedHz);
            EXPECT_EQ(m.name, name);
            // A generated mode must itself pass the ranges it was chosen under.
            if (c.ranges) {
                EXPECT_TRUE(c.ranges->allows(m.horizontalKHz(), m.refresh()));
            }
            break;
        }
        case Pick::Refused:
            EXPECT_FALSE(choice.listed.has_value());
            EXPECT_FALSE(choice.generated.has_value());
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, ModeChoiceTable, ::testing::ValuesIn(kCases), NamedCase());

// Units, open or single-valued bounds, a reversed range, a missing vertical range and empty text
// all fail to parse. Spaces after commas and $-prefixed hexadecimal bounds are accepted.
TEST(MonitorRanges, ParseAndTolerance) {
    struct R {
        const char* text;
        bool parses;
    };
    for (const R& r :
         {R{"30-70,50-120,+,+", true}, R{"31.5-95, 50-160", true}, R{"30-64kHz,60-85", false},
          R{"30-,60-85", false}, R{"64,60-85", false}, R{"70-30,50-120", false}, R{"30-70", false},
          R{"", false}, R{"$1E-$46,50-120", true}}) {
        EXPECT_EQ(parseMonitorRanges(r.text).has_value(), r.parses) << r.text;
    }
    const MonitorRanges m = *parseMonitorRanges("30-70,60-85,+,+");
    // Each limit gets 1 kHz or 1 Hz of slack on each side, inclusive, so 29.0 passes a range from
    // 30 and 28.9 does not.
    EXPECT_TRUE(m.allows(29.0, 59.0));  // 1 kHz and 1 Hz below
    EXPECT_TRUE(m.allows(71.0, 86.0));  // and above
    EXPECT_FALSE(m.allows(28.9, 70.0));
    EXPECT_FALSE(m.allows(71.1, 70.0));
    EXPECT_FALSE(m.allows(50.0, 58.9));
    EXPECT_FALSE(m.allows(50.0, 86.1));
    EXPECT_TRUE(m.allows(50.0, 59.94));  // 59.94 Hz passes a range from 60
}

TEST(CvtMode, TimingsOfTheLibrary) {
    const auto m = cvtMode(1024, 768, 85);
    ASSERT_TRUE(m.has_value());
    // The CVT mode of 1024 x 768 at 85 Hz: 94.5 MHz over 1376 x 809.
    EXPECT_EQ(m->dotClock, 94500000u);
    EXPECT_EQ(m->hTotal, 1376u);
    EXPECT_EQ(m->vTotal, 809u);
    EXPECT_FALSE(m->hSyncPositive);
    EXPECT_TRUE(m->vSyncPositive);
    // 94500000 / (1376 x 809) = 84.89 Hz, within 1 of 85, and 94500 kHz / 1376 = 68.68 kHz.
    EXPECT_NEAR(m->refresh(), 85, 1.0);
    EXPECT_NEAR(m->horizontalKHz(), 68.68, 0.01);
    // The name carries the asked rate with two decimals.
    EXPECT_EQ(m->name, "1024x768_85.00");
    // Rates no timing can reach, and no rate at all.
    EXPECT_FALSE(cvtMode(1024, 768, 5000).has_value());
    EXPECT_FALSE(cvtMode(1024, 768, 0).has_value());
    // A zero width or a NaN rate also gives no mode.
    EXPECT_FALSE(cvtMode(0, 768, 60).has_value());
    EXPECT_FALSE(cvtMode(1024, 768, NAN).has_value());
}

}  // namespace
