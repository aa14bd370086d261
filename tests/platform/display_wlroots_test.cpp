// What the wlroots backend sends for a head: one of its listed modes, or a
// custom mode in mHz, guarded by the monitor's ranges. sway's headless
// outputs list no modes and never fail a configuration, so listed modes and
// failures are shown here, on a compositor of our own; custom modes also run
// against sway (modes_sway_test).
#include "platform/display_wlroots.h"

#include <gtest/gtest.h>

#include "tests/wayland/fake_output_manager.h"

namespace {

// A head with three 1024 x 768 modes (60 Hz preferred) and two of 800 x 600.
const std::vector<HeadMode> kHead = {{1024, 768, 60004, true},
                                     {1024, 768, 75029, false},
                                     {1024, 768, 84997, false},
                                     {800, 600, 60317, false},
                                     {800, 600, 72188, false}};

// Monitor ranges in the text form the monitor keys use; the dereference needs this text to parse.
const MonitorRanges kRanges = *parseMonitorRanges("30-70,50-120,+,+");

// listed holds the index of the listed mode expected; when it is empty, customMHz is the custom
// mode's rate, and 0 leaves the rate to the compositor.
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

// Lets gtest print a failing case by its name instead of its bytes.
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

// Runs chooseHeadMode alone, without a compositor; the rate text is parsed the same way the rest
// of the program parses it.
TEST_P(HeadModes, SendsTheModeTheRateNames) {
    const Case& c = GetParam();
    ModeRequest request;
    request.width = c.width;
    request.height = c.height;
    // The depth is the same for every case, because head modes carry no depth.
    request.depth = 32;
    request.rate = RateChoice::fromText(c.rate);
    request.ranges = c.ranges;
    const HeadModeChoice got = chooseHeadMode(c.modes, request);
    EXPECT_EQ(got.error, c.error);
    EXPECT_EQ(got.listed, c.listed);
    EXPECT_EQ(got.customMHz, c.customMHz);
}

// Cases are named by index, because gtest test names allow only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, HeadModes, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

using fakewl::Answer;
using fakewl::FakeOutputManager;

// Two heads side by side: the first lists two rates at 1024 x 768 and one at
// 800 x 600, and shows the preferred one.
std::vector<fakewl::FakeHead> twoHeads() {
    // FAKE-2 sits at x 1024, right of FAKE-1, and the test on the named output expects that
    // position to come back unchanged.
    return {{"FAKE-1", {{1024, 768, 60004, true}, {1024, 768, 75029}, {800, 600, 60317}}, 0, 0, 0},
            {"FAKE-2", {{1280, 1024, 60020, true}}, 0, 1024, 0}};
}

ModeRequest at(std::uint32_t width, std::uint32_t height, const char* rate,
               const char* ranges = nullptr) {
    ModeRequest r;
    r.width = width;
    r.height = height;
    r.depth = 32;
    r.rate = RateChoice::fromText(rate);
    // Ranges are set only when text is given; otherwise the request has no ranges.
    if (ranges) r.ranges = parseMonitorRanges(ranges);
    return r;
}

// fake is declared before display, so the compositor is up and listening before SetUp connects to
// its socket.
class WlrootsFake : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fake.ok());
        display = WlrootsDisplay::open(fake.socket().c_str());
        ASSERT_NE(display, nullptr);
    }
    std::string shown() {
        const ScreenState s = display->screen();
        // Rates are shown as whole hertz, so 60004 mHz reads as 60.
        return std::to_string(s.mode.width) + "x" + std::to_string(s.mode.height) + "@" +
               std::to_string(s.mode.rate);
    }
    FakeOutputManager fake{twoHeads()};
    std::unique_ptr<WlrootsDisplay> display;
};

TEST_F(WlrootsFake, ListsTheHeadsModesAndShowsItsCurrentOne) {
    // Head modes are reported at depth 32, with rates rounded to whole hertz: 75029 mHz gives 75.
    const std::vector<DisplayMode> modes = display->modes();
    ASSERT_EQ(modes.size(), 3u);
    EXPECT_EQ(modes[0], (DisplayMode{1024, 768, 32, 60}));
    EXPECT_EQ(modes[1], (DisplayMode{1024, 768, 32, 75}));
    EXPECT_EQ(modes[2], (DisplayMode{800, 600, 32, 60}));
    EXPECT_EQ(shown(), "1024x768@60");
    EXPECT_EQ(display->outputName(), "FAKE-1");
}

TEST_F(WlrootsFake, AListedRateIsTestedThenAppliedForThatHeadAlone) {
    EXPECT_EQ(display->apply(at(1024, 768, "75")), ApplyResult::Applied);
    const auto sent = fake.sent();
    // One configuration is only tested and the next one is applied, so the compositor sees the
    // same head twice.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FALSE(sent[0].applied);
    EXPECT_TRUE(sent[1].applied);
    for (const auto& config : sent) {
        ASSERT_EQ(config.heads.size(), 1u) << "the other head must not be sent";
        EXPECT_EQ(config.heads[0].name, "FAKE-1");
        EXPECT_TRUE(config.heads[0].enabled);
        // Index 1 is the 75029 mHz mode.
        EXPECT_EQ(config.heads[0].mode, std::optional<std::size_t>(1));
        // -1 means the configuration carries no custom mode.
        EXPECT_EQ(config.heads[0].customMHz, -1);
        // The head's current position is sent again, so applying a mode does not move the head.
        EXPECT_TRUE(config.heads[0].positioned);
        EXPECT_EQ(config.heads[0].x, 0);
    }
    EXPECT_EQ(fake.heads()[0].current, std::optional<std::size_t>(1));
    EXPECT_EQ(shown(), "1024x768@75");
}

TEST_F(WlrootsFake, TheOutputNamedIsTheOneChangedWhereItLies) {
    // After this the display shows and changes FAKE-2 rather than the first head.
    display->useOutput("FAKE-2");
    EXPECT_EQ(shown(), "1280x1024@60");
    EXPECT_EQ(display->apply(at(1280, 1024, "0")), ApplyResult::Applied);
    const auto sent = fake.sent();
    ASSERT_EQ(sent.size(), 2u);
    ASSERT_EQ(sent[1].heads.size(), 1u);
    EXPECT_EQ(sent[1].heads[0].name, "FAKE-2");
    EXPECT_EQ(sent[1].heads[0].mode, std::optional<std::size_t>(0));
    // FAKE-2 keeps its x of 1024.
    EXPECT_EQ(sent[1].heads[0].x, 1024);
}

TEST_F(WlrootsFake, AnUnlistedRateIsACustomModeInMilliHertz) {
    EXPECT_EQ(display->apply(at(1024, 768, "70", "30-70,50-120,+,+")), ApplyResult::Applied);
    const auto sent = fake.sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].heads[0].mode, std::nullopt);
    EXPECT_EQ(sent[1].heads[0].customWidth, 1024);
    EXPECT_EQ(sent[1].heads[0].customHeight, 768);
    EXPECT_EQ(sent[1].heads[0].customMHz, 70000);
}

TEST_F(WlrootsFake, ARateOutsideTheRangesSendsNothing) {
    EXPECT_EQ(display->apply(at(1024, 768, "100", "30-70,50-120,+,+")), ApplyResult::Unsupported);
    EXPECT_EQ(display->apply(at(1024, 768, "75", nullptr)), ApplyResult::Applied);
    // The refused request sends neither a test nor an apply, so both configurations come from the
    // 75 Hz change.
    EXPECT_EQ(fake.sent().size(), 2u) << "only the second change reaches the compositor";
}

TEST_F(WlrootsFake, AFailedTestIsNeverApplied) {
    // The first answer is for the test, the second for the apply.
    fake.answer(Answer::Failed, Answer::Succeeded);
    EXPECT_EQ(display->apply(at(1024, 768, "75")), ApplyResult::Failed);
    const auto sent = fake.sent();
    // Only the test was sent; a failed test stops before any apply.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].applied);
    EXPECT_EQ(shown(), "1024x768@60");
}

// A compositor that failed half way: what it shows now is read back.
TEST_F(WlrootsFake, AfterAFailedApplyTheScreenIsReadAgain) {
    // The test succeeds and the apply fails; the expected screen afterwards is 800 × 600, head
    // mode 2, so the display must read the head again instead of keeping its old mode.
    fake.answer(Answer::Succeeded, Answer::Failed, 2);
    EXPECT_EQ(display->apply(at(1024, 768, "75")), ApplyResult::Failed);
    EXPECT_EQ(shown(), "800x600@60");
}

TEST_F(WlrootsFake, ACancelledApplyFailsAndNothingChanges) {
    // A cancelled apply still counts as Failed, and the mode stays as it was.
    fake.answer(Answer::Succeeded, Answer::Cancelled);
    EXPECT_EQ(display->apply(at(1024, 768, "75")), ApplyResult::Failed);
    EXPECT_EQ(fake.sent().size(), 2u);
    EXPECT_EQ(shown(), "1024x768@60");
}

TEST(WlrootsDisplay, NoCompositorGivesNoBackend) {
    // A socket path with nothing behind it gives no backend and no facts.
    EXPECT_EQ(WlrootsDisplay::open("/nonexistent/wayland-9"), nullptr);
    EXPECT_FALSE(WlrootsDisplay::readFacts("/nonexistent/wayland-9").has_value());
}

}  // namespace
