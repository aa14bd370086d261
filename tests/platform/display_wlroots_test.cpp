// What the wlroots backend sends for a head: one of its listed modes, or a
// custom mode in mHz, guarded by the monitor's ranges. sway's headless
// outputs list no modes, so the listed cases are shown here on a made-up
// head; the custom ones also run against sway (modes_sway_test).
#include "platform/display_wlroots.h"

#include <gtest/gtest.h>

namespace {

// A head with three 1024 x 768 modes (60 Hz preferred) and two of 800 x 600.
const std::vector<HeadMode> kHead = {{1024, 768, 60004, true},
                                     {1024, 768, 75029, false},
                                     {1024, 768, 84997, false},
                                     {800, 600, 60317, false},
                                     {800, 600, 72188, false}};

const MonitorRanges kRanges = *parseMonitorRanges("30-70,50-120,+,+");

struct Case {
    const char* name;
    std::vector<HeadMode> modes;
    std::uint32_t width, height;
    const char* rate;
    std::optional<MonitorRanges> ranges;
    ApplyResult error;
    std::optional<std::size_t> listed;  // the listed mode expected
    std::int32_t customMHz;             // else the custom mode's rate
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

const Case kCases[] = {
    {"a listed rate takes that mode", kHead, 1024, 768, "75", kRanges, ApplyResult::Applied, 1, 0},
    {"within 1 Hz counts as listed", kHead, 1024, 768, "85", kRanges, ApplyResult::Applied, 2, 0},
    {"0 takes the preferred mode", kHead, 1024, 768, "0", kRanges, ApplyResult::Applied, 0, 0},
    {"0 without a preferred mode takes the first", kHead, 800, 600, "0", kRanges,
     ApplyResult::Applied, 3, 0},
    {"an unlisted rate inside the ranges is a custom mode", kHead, 1024, 768, "70", kRanges,
     ApplyResult::Applied, std::nullopt, 70000},
    {"an unlisted rate outside the ranges is refused", kHead, 1024, 768, "100", kRanges,
     ApplyResult::Unsupported, std::nullopt, 0},
    // 1 / (768 / 70000 + 0.00053) = 86.9 Hz, above every listed rate.
    {"optimal makes the estimate's whole rate", kHead, 1024, 768, "-1", kRanges,
     ApplyResult::Applied, std::nullopt, 86000},
    {"optimal without ranges is the preferred mode", kHead, 1024, 768, "-1", std::nullopt,
     ApplyResult::Applied, 0, 0},
    {"a fractional rate is sent in mHz", kHead, 640, 480, "72.5", std::nullopt,
     ApplyResult::Applied, std::nullopt, 72500},
    {"a size the head lists none of takes the compositor's rate for 0", kHead, 640, 480, "0",
     kRanges, ApplyResult::Applied, std::nullopt, 0},
    {"so does optimal without ranges",
     {},
     640,
     480,
     "-1",
     std::nullopt,
     ApplyResult::Applied,
     std::nullopt,
     0},
    {"a head without modes refuses a rate outside the ranges",
     {},
     640,
     480,
     "160",
     kRanges,
     ApplyResult::Unsupported,
     std::nullopt,
     0},
};

class HeadModes : public ::testing::TestWithParam<Case> {};

TEST_P(HeadModes, SendsTheModeTheRateNames) {
    const Case& c = GetParam();
    ModeRequest request;
    request.width = c.width;
    request.height = c.height;
    request.depth = 32;
    request.rate = RateChoice::fromText(c.rate);
    request.ranges = c.ranges;
    const HeadModeChoice got = chooseHeadMode(c.modes, request);
    EXPECT_EQ(got.error, c.error);
    EXPECT_EQ(got.listed, c.listed);
    EXPECT_EQ(got.customMHz, c.customMHz);
}

INSTANTIATE_TEST_SUITE_P(Table, HeadModes, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(WlrootsDisplay, NoCompositorGivesNoBackend) {
    EXPECT_EQ(WlrootsDisplay::open("/nonexistent/wayland-9"), nullptr);
    EXPECT_FALSE(WlrootsDisplay::readFacts("/nonexistent/wayland-9").has_value());
}

}  // namespace
