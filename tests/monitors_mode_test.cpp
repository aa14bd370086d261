// A monitor's mode entry without the page: the fields the page shows, the
// text saved back, and the refresh limit of the ranges.
#include <gtest/gtest.h>

#include "monitors/monitor_mode.h"

namespace {

struct ModeCase {
    const char* stored;
    const char* h;
    const char* v;
    const char* sync;
    const char* savedBack;
};

const ModeCase kModes[] = {
    {"30-64,60-85,+,+", "30-64", "60-85", "+,+", "30-64,60-85,+,+"},
    {"30-64, 60-85,+,+", "30-64", "60-85", "+,+", "30-64,60-85,+,+"},
    {"30-64,60-85", "30-64", "60-85", "", "30-64,60-85,"},
    {"30-64,60-85,+", "30-64", "60-85", "+,", "30-64,60-85,+,"},
    // A fifth field is not shown, so a save drops it.
    {"30-64,60-85,+,-,extra", "30-64", "60-85", "+,-", "30-64,60-85,+,-"},
    {"", "", "", "", ",,"},
    {",,+,-", "", "", "+,-", ",,+,-"},
    // A blank inside a field splits it; quotes keep it whole.
    {"30 64,60-85", "30", "64", "60-85,", "30,64,60-85,"},
    {"\"30 - 64\",60-85", "30 - 64", "60-85", "", "30 - 64,60-85,"},
};

TEST(MonitorMode, FieldsShownAndSavedBack) {
    for (const ModeCase& c : kModes) {
        SCOPED_TRACE(c.stored);
        const MonitorMode m = MonitorMode::fromFields(MonitorMode::fields(c.stored));
        EXPECT_EQ(m.hRange, c.h);
        EXPECT_EQ(m.vRange, c.v);
        EXPECT_EQ(m.sync, c.sync);
        EXPECT_EQ(m.mode1(), c.savedBack);
    }
}

// The horizontal bound caps the rate at lines / (hMax kHz) plus the
// vertical retrace time; the vertical bound caps it outright.
double hLimited(double hMaxKHz, int lines) {
    return 1.0 / (lines / (hMaxKHz * 1000) + 0.00053);
}

TEST(MonitorMode, RefreshLimitOfTheRanges) {
    struct Case {
        const char* h;
        const char* v;
        const char* sync;
        int lines;
        double hz;
    } cases[] = {
        {"30-64", "60-85", "+,+", 768, hLimited(64, 768)},
        {"30-64", "60-85", "", 768, hLimited(64, 768)},  // polarities play no part
        {"30-64", "60-85", "+,+", 600, 85},
        {"31.5-95", "50-160", "", 900, hLimited(95, 900)},
        {"64", "60-85", "", 768, 0},  // no upper horizontal bound
        {"", "", "", 768, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.h) + " " + c.v + " " + std::to_string(c.lines));
        EXPECT_NEAR((MonitorMode{c.h, c.v, c.sync}.maxRefresh(c.lines)), c.hz, 1e-9);
    }
}

}  // namespace
