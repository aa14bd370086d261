// The resolution and colour-depth lists: contents, order, selection, refills.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>

#include "tests/modes_machine.h"

namespace {

TEST(ModeLists, SortedAsTextWithTheCurrentModeSelected) {
    Harness h;
    startOn(h, modesMachine({{"8", {"640,480", "800,600", "1024,768", "1280,1024"}},
                             {"16", {"640,480", "800,600", "1024,768", "1280,1024"}},
                             {"32", {"640,480", "800,600", "1024,768", "1280,1024"}}},
                            "800,600", "32"));
    EXPECT_EQ(items(h.k().ResolutionBox),
              (QStringList{res(1024, 768), res(1280, 1024), res(640, 480), res(800, 600)}));
    EXPECT_EQ(items(h.k().HzBox), (QStringList{"16 bpp", "32 bpp", "8 bpp"}));
    EXPECT_EQ(selected(h.k().ResolutionBox), res(800, 600));
    EXPECT_EQ(selected(h.k().HzBox), "32 bpp");
    EXPECT_EQ(h.svc->display.openContexts(), 0);
}

TEST(ModeLists, OrderIsCharacterByCharacterNotByValue) {
    Harness h;
    // A blank sorts before a digit ("1024 ×" before "10240"); digits are
    // not compared as numbers ("1024" before "960", "1600" before "640").
    startOn(
        h, modesMachine(
               {{"16", {"1280,960", "640,480", "10240,7680", "1600,1200", "1280,1024", "1024,768"}},
                {"4", {"640,480"}},
                {"24", {"1280,1024"}}}));
    EXPECT_EQ(items(h.k().ResolutionBox),
              (QStringList{res(1024, 768), res(10240, 7680), res(1280, 1024), res(1280, 960),
                           res(1600, 1200), res(640, 480)}));
    EXPECT_EQ(items(h.k().HzBox), (QStringList{"16 bpp", "24 bpp", "4 bpp"}));
}

TEST(ModeLists, EachResolutionAndDepthOnce) {
    Harness h;
    // One size at several depths, and a depth with the sizes in another order.
    startOn(
        h, modesMachine(
               {{"8", {"800,600"}}, {"16", {"800,600", "640,480"}}, {"32", {"640,480", "800,600"}}},
               "640,480", "16"));
    EXPECT_EQ(items(h.k().ResolutionBox), (QStringList{res(640, 480), res(800, 600)}));
    EXPECT_EQ(items(h.k().HzBox), (QStringList{"16 bpp", "32 bpp", "8 bpp"}));
    EXPECT_EQ(selected(h.k().ResolutionBox), res(640, 480));
    EXPECT_EQ(selected(h.k().HzBox), "16 bpp");
}

TEST(ModeLists, AModeTheDriverDoesNotListSelectsTheLastItems) {
    Harness h;
    // The screen shows 1152 × 864 at 24 bpp, which the driver does not list.
    startOn(h, modesMachine(kThreeSizes, "1152,864", "24"));
    EXPECT_EQ(selected(h.k().ResolutionBox), res(800, 600));
    EXPECT_EQ(selected(h.k().HzBox), "8 bpp");
}

TEST(ModeLists, NoModesLeaveBothListsEmptyAndUnselected) {
    Harness h;
    startOn(h, modesMachine({}));
    EXPECT_EQ(h.k().ResolutionBox->count(), 0);
    EXPECT_EQ(h.k().HzBox->count(), 0);
    EXPECT_EQ(h.k().ResolutionBox->currentIndex(), -1);
    EXPECT_EQ(h.k().HzBox->currentIndex(), -1);
    EXPECT_EQ(h.k().ResolutionBox->currentText(), "");
    EXPECT_EQ(h.svc->display.openContexts(), 0);
}

TEST(ModeLists, RefillShowsTheDriverAsItIsNowAndReselectsTheScreenMode) {
    Harness h;
    startOn(h, modesMachine(kThreeSizes));
    // The user picked something else; a refill goes back to the screen's mode.
    h.k().ResolutionBox->setCurrentIndex(items(h.k().ResolutionBox).indexOf(res(640, 480)));
    h.k().HzBox->setCurrentIndex(items(h.k().HzBox).indexOf("8 bpp"));
    h.deleteKey(kDisplay0 + "\\MODES\\8");
    h.setValue(kDisplay0 + "\\MODES\\16\\1600,1200", "RefreshRate", "60");
    h.k().guarded([&] { h.k().GetResolutions(); });
    EXPECT_TRUE(h.script.seen.empty()) << h.script.texts().join(" | ").toStdString();
    EXPECT_EQ(items(h.k().ResolutionBox),
              (QStringList{res(1024, 768), res(1600, 1200), res(640, 480), res(800, 600)}));
    EXPECT_EQ(items(h.k().HzBox), (QStringList{"16 bpp", "32 bpp"}));
    EXPECT_EQ(selected(h.k().ResolutionBox), res(1024, 768));
    EXPECT_EQ(selected(h.k().HzBox), "16 bpp");
    EXPECT_EQ(h.svc->display.openContexts(), 0);
}

// Start-up, "Get" and the save refill the lists from code: even with the
// instant switch on, that selects without changing the mode.
TEST(ModeLists, RefillsWithInstantSwitchOnChangeNoMode) {
    Harness h;
    h.writeFile("Kelvane.ini", "[Change resolution]\r\nInstant switch=1\r\n");
    h.writeRegistry(modesMachine(kThreeSizes, "800,600", "16"));
    h.start();
    ASSERT_TRUE(h.k().Instantswitch->isChecked());
    EXPECT_EQ(selected(h.k().ResolutionBox), res(800, 600));
    EXPECT_TRUE(h.display->changes.empty());

    // "Get" reads the driver afresh: a size added since shows up.
    h.setValue(kDisplay0 + "\\MODES\\16\\1280,1024", "RefreshRate", "0");
    emit h.k().Image3->Click();
    EXPECT_TRUE(items(h.k().ResolutionBox).contains(res(1280, 1024)));
    EXPECT_EQ(selected(h.k().ResolutionBox), res(800, 600));
    EXPECT_TRUE(h.display->changes.empty());

    // A save refills them too: a depth the save does not touch, added by
    // hand, shows up.
    h.setValue(kDisplay0 + "\\MODES\\4\\1600,1200", "RefreshRate", "0");
    h.script.clear();
    emit h.k().Image4->Click();
    EXPECT_TRUE(h.script.seen.empty()) << h.script.texts().join(" | ").toStdString();
    EXPECT_TRUE(items(h.k().ResolutionBox).contains(res(1600, 1200)));
    EXPECT_TRUE(items(h.k().HzBox).contains("4 bpp"));
    EXPECT_EQ(selected(h.k().ResolutionBox), res(800, 600));
    EXPECT_EQ(selected(h.k().HzBox), "16 bpp");
    EXPECT_TRUE(h.display->changes.empty());
    EXPECT_EQ(h.svc->display.openContexts(), 0);
}

}  // namespace
