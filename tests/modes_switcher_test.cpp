// The mode switcher on its own: the simulated display with scripted answers,
// and the question and messages answered by a script instead of dialogs.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "modes/mode_switcher.h"
#include "platform/registry.h"
#include "tests/modes_machine.h"
#include "tests/support/case_name.h"
#include "tests/support/scripted_display.h"

namespace {

using Request = std::tuple<DWORD, DWORD, DWORD, DWORD, LONG>;  // w, h, depth, flags, result
using Mode = std::tuple<DWORD, DWORD, DWORD>;

// Answers the question from a script (Yes when it runs out) and notes what
// the user was asked and shown: "keep?" or the code shown.
class ScriptedDialogs : public ModeDialogs {
  public:
    // Each call to keepNewMode takes the front entry, so a case that declines twice needs two
    // entries here; answers not taken stay for the next setResolution on the same fixture.
    std::deque<bool> answers;
    // One entry per call in call order, so an expected list also fixes the order: {"keep?", "-2"}
    // means the question came first and the failed revert's code after it.
    std::vector<std::string> seen;

    bool keepNewMode() override {
        seen.push_back("keep?");
        if (answers.empty()) return true;
        const bool keep = answers.front();
        answers.pop_front();
        return keep;
    }
    // The code is kept as decimal text, which is why the tables expect DISP_CHANGE_BADMODE as "-2"
    // and DISP_CHANGE_RESTART as "1".
    void showResult(LONG code) override { seen.push_back(std::to_string(code)); }
};

// start() builds a chain in which each object holds a reference to the one before it: store,
// scripted display, DisplaySettings, ModeSwitcher. The members are declared in that order, so they
// are destroyed in reverse and nothing outlives what it refers to.
class Switcher : public ::testing::Test {
  protected:
    // A driver listing 640 × 480, 800 × 600 and 1024 × 768 at 8, 16 and 32
    // bpp, the screen in `current` at `bpp`.
    void start(const QString& current = "1024,768", const QString& bpp = "16") {
        ASSERT_TRUE(dir.isValid());
        QFile file(dir.filePath("system.reg"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The REGEDIT4 header and a blank line go in front of the machine text, which modesMachine
        // gives without them.
        file.write("REGEDIT4\r\n\r\n" + modesMachine(kThreeSizes, current, bpp).toLatin1());
        // Closed before the store is made, so the store reads the whole written file.
        file.close();
        store = std::make_unique<RegStore>(dir.filePath("system.reg"));
        display = std::make_unique<ScriptedDisplay>(*store);
        settings = std::make_unique<DisplaySettings>(*display, *store);
        switcher = std::make_unique<ModeSwitcher>(*settings, dialogs);
    }

    // Turns each recorded change into a tuple the tables can compare. It also checks that every
    // change sets exactly width, height and depth, so a request that adds a frequency field fails
    // here.
    std::vector<Request> requests() const {
        std::vector<Request> out;
        for (const auto& c : display->changes) {
            EXPECT_EQ(c.fields, DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL);
            out.emplace_back(c.width, c.height, c.depth, c.flags, c.result);
        }
        return out;
    }
    // Read from the display and not from system.reg, so this is what the last successful change
    // left on the screen.
    Mode screen() const {
        const StoredDisplayMode m = display->currentMode();
        return {m.width, m.height, m.depth};
    }

    QTemporaryDir dir;
    std::unique_ptr<RegStore> store;
    std::unique_ptr<ScriptedDisplay> display;
    std::unique_ptr<DisplaySettings> settings;
    ScriptedDialogs dialogs;
    std::unique_ptr<ModeSwitcher> switcher;
};

struct SwitchCase {
    const char* name;
    Mode wanted;
    SwitchOptions options;
    // When none are left the display answers by itself: a listed mode succeeds, and 1280 × 1024,
    // which the driver lacks, comes back as DISP_CHANGE_BADMODE.
    std::deque<LONG> scripted;  // the display's answers, in turn
    std::deque<bool> answers;   // to "Keep this setting?"
    std::vector<Request> requests;
    std::vector<std::string> seen;
    Mode after;  // the screen at the end
};

void PrintTo(const SwitchCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr DWORD kStore = CDS_UPDATEREGISTRY;
// The first field asks "Keep this setting?", the second sends CDS_UPDATEREGISTRY; a kept change
// with it becomes the stored default.
constexpr SwitchOptions kAsk{true, false}, kQuiet{false, false}, kAskStore{true, true};
// The same mode start() sets by default, "1024,768" at "16".
const Mode kStart{1024, 768, 16};

// When the wanted mode is the screen's own, the switcher first requests 640 × 480 at the same
// depth without the store flag, then the wanted mode. A No then requests the mode from before, and
// a failed revert ends the run with the screen still in the new mode.
const SwitchCase kSwitchCases[] = {
    {"accepted",
     {800, 600, 32},
     kAsk,
     {},
     {true},
     {{800, 600, 32, 0, 0}},
     {"keep?"},
     {800, 600, 32}},
    {"declined reverts to the mode before",
     {800, 600, 32},
     kAsk,
     {},
     {false},
     {{800, 600, 32, 0, 0}, {1024, 768, 16, 0, 0}},
     {"keep?"},
     kStart},
    {"without confirmation nothing is asked",
     {640, 480, 8},
     kQuiet,
     {},
     {},
     {{640, 480, 8, 0, 0}},
     {},
     {640, 480, 8}},
    {"stored with the flag, the revert too",
     {800, 600, 16},
     kAskStore,
     {},
     {false},
     {{800, 600, 16, kStore, 0}, {1024, 768, 16, kStore, 0}},
     {"keep?"},
     kStart},
    {"a mode the driver lacks is refused by the display",
     {1280, 1024, 16},
     kAsk,
     {},
     {},
     {{1280, 1024, 16, 0, DISP_CHANGE_BADMODE}},
     {"-2"},
     kStart},
    {"restart counts as a failure: no question",
     {800, 600, 16},
     kAsk,
     {DISP_CHANGE_RESTART},
     {},
     {{800, 600, 16, 0, DISP_CHANGE_RESTART}},
     {"1"},
     kStart},
    {"failed", {800, 600, 16}, kAsk, {-1}, {}, {{800, 600, 16, 0, -1}}, {"-1"}, kStart},
    {"not stored", {800, 600, 16}, kAsk, {-3}, {}, {{800, 600, 16, 0, -3}}, {"-3"}, kStart},
    {"bad flags", {800, 600, 16}, kAsk, {-4}, {}, {{800, 600, 16, 0, -4}}, {"-4"}, kStart},
    {"an unnamed answer",
     {800, 600, 16},
     kAsk,
     {7},
     {},
     {{800, 600, 16, 0, kUnnamedChangeResult}},
     {std::to_string(kUnnamedChangeResult)},
     kStart},
    {"the current mode goes through 640 x 480",
     kStart,
     kAsk,
     {},
     {true},
     {{640, 480, 16, 0, 0}, {1024, 768, 16, 0, 0}},
     {"keep?"},
     kStart},
    {"the interim step is never stored, and No asks for the mode once more",
     kStart,
     kAskStore,
     {},
     {false},
     {{640, 480, 16, 0, 0}, {1024, 768, 16, kStore, 0}, {1024, 768, 16, kStore, 0}},
     {"keep?"},
     kStart},
    {"a failed interim step is shown and the request still made",
     kStart,
     kQuiet,
     {DISP_CHANGE_FAILED},
     {},
     {{640, 480, 16, 0, -1}, {1024, 768, 16, 0, 0}},
     {"-1"},
     kStart},
    {"a failed revert is shown and nothing more tried",
     {800, 600, 16},
     kAsk,
     {0, DISP_CHANGE_BADMODE},
     {false},
     {{800, 600, 16, 0, 0}, {1024, 768, 16, 0, -2}},
     {"keep?", "-2"},
     {800, 600, 16}},
    {"at most two messages: interim step and revert",
     kStart,
     kAsk,
     {-1, 0, -2},
     {false},
     {{640, 480, 16, 0, -1}, {1024, 768, 16, 0, 0}, {1024, 768, 16, 0, -2}},
     {"-1", "keep?", "-2"},
     kStart},
};

class SwitchTable : public Switcher, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchTable, RequestsAsksAndShows) {
    const SwitchCase& c = GetParam();
    start();
    // Set after start() because start() makes a new display, which would drop a script set before
    // it.
    display->scriptedResults = c.scripted;
    dialogs.answers = c.answers;
    const auto [w, h, d] = c.wanted;
    switcher->setResolution(int(w), int(h), int(d), c.options);
    EXPECT_EQ(requests(), c.requests);
    EXPECT_EQ(dialogs.seen, c.seen);
    EXPECT_EQ(screen(), c.after);
    // Every context DisplaySettings opened is closed again, on the failing paths too.
    EXPECT_EQ(settings->openContexts(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SwitchTable, ::testing::ValuesIn(kSwitchCases), NamedCase());

TEST_F(Switcher, AKeptChangeWithTheFlagIsTheStoredDefault) {
    start();
    switcher->setResolution(800, 600, 32, {false, true});
    const auto stored = readStoredDisplayMode(*store);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(Mode(stored->width, stored->height, stored->depth), Mode(800, 600, 32));
    // Without it, nothing is stored.
    switcher->setResolution(640, 480, 8, {false, false});
    EXPECT_EQ(readStoredDisplayMode(*store)->width, 800u);
}

TEST_F(Switcher, WhereTheCompositorAsksAboutADefaultTheProgramDoesNot) {
    start();
    // With the compositor asking for itself, a stored change gets no question from the program,
    // and the scripted No stays unused.
    display->asksItself = true;
    dialogs.answers = {false};
    switcher->setResolution(800, 600, 32, {true, true});
    EXPECT_TRUE(dialogs.seen.empty());
    EXPECT_EQ(screen(), Mode(800, 600, 32));
    EXPECT_EQ(readStoredDisplayMode(*store)->width, 800u);
    // A change that is not kept as the default is still ours to confirm.
    switcher->setResolution(640, 480, 32, {true, false});
    EXPECT_EQ(dialogs.seen, std::vector<std::string>{"keep?"});
    EXPECT_EQ(screen(), Mode(800, 600, 32));
}

// The list texts read back by the number rule.
TEST(PickedTexts, AreReadByTheNumberRule) {
    struct Case {
        QString resolution, depth;
        ModeSwitcher::Picked wanted;
    };
    // The rows fix edge cases of the rule. "16bpp" gives depth 0 where "16 bpp" gives 16. A letter
    // x or a trailing space after 600 gives height 0. Signs are kept, as in -600 and -8. A width
    // too large or text such as "0x10" or "$10" reads as 0.
    const Case cases[] = {
        {res(1280, 1024), "24 bpp", {1280, 1024, 24}},
        {"", "", {0, 0, 0}},  // nothing picked
        {"800\u00D7600", "16", {800, 600, 16}},
        {"800 x 600", "16 bpp", {800, 0, 16}},  // no multiplication sign: no height
        {"800 \u00D7 600 ", "16bpp", {800, 0, 0}},
        {"+800 \u00D7   -600", "-8 bpp", {800, -600, -8}},
        {"99999999999 \u00D7 0x10", "$10 bpp", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolution.toStdString() + " / " + c.depth.toStdString());
        EXPECT_EQ(ModeSwitcher::readPicked(c.resolution, c.depth), c.wanted);
    }
}

struct SafeCase {
    const char* name;
    QString current;
    std::deque<LONG> scripted;
    std::vector<Request> requests;
    LONG result;
};

void PrintTo(const SafeCase& c, std::ostream* os) {
    *os << c.name;
}

// Safe mode keeps the present depth: a screen 640 wide goes to 800 × 600, any other to 640 × 480.
// A refused 640 × 480 is followed by 800 × 600, and the result is the code of the last request.
const SafeCase kSafeCases[] = {
    {"to 640 x 480", "1024,768", {}, {{640, 480, 32, 0, 0}}, 0},
    {"640 wide goes to 800 x 600", "640,480", {}, {{800, 600, 32, 0, 0}}, 0},
    {"only the width counts", "640,350", {}, {{800, 600, 32, 0, 0}}, 0},
    {"a refused 640 x 480 falls back to 800 x 600",
     "1024,768",
     {DISP_CHANGE_BADMODE},
     {{640, 480, 32, 0, -2}, {800, 600, 32, 0, 0}},
     0},
    {"both refused: the last code",
     "1024,768",
     {DISP_CHANGE_BADMODE, DISP_CHANGE_FAILED},
     {{640, 480, 32, 0, -2}, {800, 600, 32, 0, -1}},
     DISP_CHANGE_FAILED},
};

class SafeTable : public Switcher, public ::testing::WithParamInterface<SafeCase> {};

TEST_P(SafeTable, SilentAtThePresentDepth) {
    const SafeCase& c = GetParam();
    // Depth 32, so every expected request is at 32 bpp.
    start(c.current, "32");
    display->scriptedResults = c.scripted;
    EXPECT_EQ(switcher->safeMode(), c.result);
    EXPECT_EQ(requests(), c.requests);
    EXPECT_TRUE(dialogs.seen.empty());
    EXPECT_EQ(settings->openContexts(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SafeTable, ::testing::ValuesIn(kSafeCases), NamedCase());

TEST(SafeModeKeyRule, CtrlAndAltWithF9ShiftMayJoin) {
    constexpr int kF9 = 0x78, kF8 = 0x77;
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    // Ctrl and Alt must both be held and Shift may join. Alt alone or Ctrl with Shift does not
    // act, and neither does F8 with Ctrl and Alt.
    const std::tuple<int, Qt::KeyboardModifiers, bool> cases[] = {
        {kF9, ctrlAlt, true},          {kF9, ctrlAlt | Qt::ShiftModifier, true},
        {kF9, Qt::AltModifier, false}, {kF9, Qt::ControlModifier | Qt::ShiftModifier, false},
        {kF9, Qt::NoModifier, false},  {kF8, ctrlAlt, false},
    };
    for (const auto& [key, mods, acts] : cases) {
        SCOPED_TRACE(int(mods));
        EXPECT_EQ(ModeSwitcher::isSafeModeKey(key, mods), acts);
    }
}

TEST_F(Switcher, ListsSortedAsTextWithTheScreensModeSelected) {
    start("800,600", "32");
    const ModeLists supported = switcher->supportedModes();
    // Sorted as text, so "1024 × 768" comes before "640 × 480" because '1' sorts before '6', and
    // "8 bpp" comes after "32 bpp".
    EXPECT_EQ(supported.resolutions, (QStringList{res(1024, 768), res(640, 480), res(800, 600)}));
    EXPECT_EQ(supported.depths, (QStringList{"16 bpp", "32 bpp", "8 bpp"}));
    EXPECT_EQ(std::pair(supported.resolution, supported.depth), std::pair(-1, -1));

    // Same lists as supportedModes, but with the screen's mode selected: 800 × 600 at index 2 and
    // 32 bpp at index 1. Reading them requests no change.
    const ModeLists current = switcher->currentModes();
    EXPECT_EQ(current.resolutions, supported.resolutions);
    EXPECT_EQ(std::pair(current.resolution, current.depth), std::pair(2, 1));
    EXPECT_TRUE(display->changes.empty());
    EXPECT_EQ(settings->openContexts(), 0);
}

TEST_F(Switcher, AModeTheListsLackSelectsTheirLastItems) {
    start("1152,864", "24");
    const ModeLists current = switcher->currentModes();
    // 1152 × 864 at 24 bpp is in neither list, so both selections fall on index 2, the last item
    // of each three-item list.
    EXPECT_EQ(std::pair(current.resolution, current.depth), std::pair(2, 2));
}

TEST_F(Switcher, NoModesNoItemsNothingSelected) {
    start();
    // Deleted after start(), so the switcher reads a driver with no MODES key at all.
    TRegistry(*store).DeleteKey(kDisplay0 + "\\MODES");
    const ModeLists current = switcher->currentModes();
    EXPECT_TRUE(current.resolutions.isEmpty());
    EXPECT_TRUE(current.depths.isEmpty());
    EXPECT_EQ(std::pair(current.resolution, current.depth), std::pair(-1, -1));
}

}  // namespace
