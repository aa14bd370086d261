// Ctrl+Alt+F9: the safe mode, reached from any control of the main window.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <tuple>

#include "app/tpagecontrol.h"
#include "tests/modes_machine.h"

namespace {

constexpr DWORD kFields = 0x001C0000;
using Request = std::tuple<DWORD, DWORD, DWORD, DWORD, LONG>;  // w, h, depth, flags, result

std::vector<Request> requests(Harness& h) {
    std::vector<Request> out;
    for (const auto& c : h.display->changes) {
        EXPECT_EQ(c.fields, kFields);
        out.emplace_back(c.width, c.height, c.depth, c.flags, c.result);
    }
    return out;
}

const Qt::KeyboardModifiers kCtrlAlt = Qt::ControlModifier | Qt::AltModifier;

struct SafeCase {
    const char* name;
    QString current, bpp;
    std::deque<LONG> answers;
    std::vector<Request> expected;
};

class SafeMode : public ::testing::TestWithParam<SafeCase> {};

TEST_P(SafeMode, DropsTo640x480OrElse800x600AtTheSameDepthSilently) {
    const SafeCase& c = GetParam();
    Harness h;
    // The driver lists neither safe mode at 24 bpp: the change is made anyway.
    startOn(h, modesMachine(kThreeSizes, c.current, c.bpp));
    h.k().setdefault->setChecked(true);  // never used by the safe mode
    const QString listed = selected(h.k().ResolutionBox);
    const QString page = h.k().curr_res->text();
    h.display->scriptedResults = c.answers;
    QTest::keyClick(h.k().drivers, Qt::Key_F9, kCtrlAlt);
    EXPECT_EQ(requests(h), c.expected);
    EXPECT_TRUE(h.script.seen.empty()) << h.script.texts().join(" | ").toStdString();
    // Neither the lists nor the monitor page follow.
    EXPECT_EQ(selected(h.k().ResolutionBox), listed);
    EXPECT_EQ(h.k().curr_res->text(), page);
    EXPECT_EQ(h.svc->display.openContexts(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Branches, SafeMode,
    ::testing::Values(SafeCase{"Wide1024", "1024,768", "32", {}, {{640, 480, 32, 0, 0}}},
                      SafeCase{"Wide800", "800,600", "8", {}, {{640, 480, 8, 0, 0}}},
                      SafeCase{"Wide640GoesTo800", "640,480", "16", {}, {{800, 600, 16, 0, 0}}},
                      // Only the width counts: 640 × 350 is 640 wide too.
                      SafeCase{"Wide640AnyHeight", "640,350", "16", {}, {{800, 600, 16, 0, 0}}},
                      SafeCase{"Failing640Falls800",
                               "1024,768",
                               "16",
                               {DISP_CHANGE_BADMODE},
                               {{640, 480, 16, 0, DISP_CHANGE_BADMODE}, {800, 600, 16, 0, 0}}},
                      SafeCase{"RestartCountsAsFailure",
                               "1024,768",
                               "16",
                               {DISP_CHANGE_RESTART},
                               {{640, 480, 16, 0, DISP_CHANGE_RESTART}, {800, 600, 16, 0, 0}}},
                      SafeCase{"BothFailSilently",
                               "1024,768",
                               "32",
                               {DISP_CHANGE_FAILED, DISP_CHANGE_FAILED},
                               {{640, 480, 32, 0, DISP_CHANGE_FAILED},
                                {800, 600, 32, 0, DISP_CHANGE_FAILED}}},
                      SafeCase{"Wide640Failing800",
                               "640,480",
                               "16",
                               {DISP_CHANGE_BADMODE},
                               {{800, 600, 16, 0, DISP_CHANGE_BADMODE}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SafeModeResult, GivesBackTheLastChangesCode) {
    Harness h;
    startOn(h, modesMachine(kThreeSizes));
    h.display->scriptedResults = {DISP_CHANGE_BADMODE, DISP_CHANGE_FAILED};
    EXPECT_EQ(h.f().SetSafeMode(), DISP_CHANGE_FAILED);
    h.display->scriptedResults = {DISP_CHANGE_SUCCESSFUL};
    EXPECT_EQ(h.f().SetSafeMode(), DISP_CHANGE_SUCCESSFUL);
}

TEST(SafeModeKey, WorksWhicheverControlHasTheFocus) {
    Harness h;
    startOn(h, modesMachine(kThreeSizes));
    TKelvane& k = h.k();
    // Outer widgets first: the window's key preview passes over a press at
    // an ancestor of the last press's target when both events share an
    // address, as the test's stack-built events do.
    QWidget* const targets[] = {&k,       k.PageControl1,  k.drivers, k.ResolutionBox,
                                k.HzBox,  k.Instantswitch, k.c5,      k.h11,
                                k.H_freq, k.monitors};
    for (QWidget* target : targets) {
        SCOPED_TRACE(target->objectName().toStdString());
        // Back to 1024 × 768 each time, so that every press drops to 640 × 480.
        DEVMODE back{kFields, 1024, 768, 16, 0};
        h.display->ChangeDisplaySettingsA(&back, 0);
        h.display->changes.clear();
        QTest::keyClick(target, Qt::Key_F9, kCtrlAlt);
        EXPECT_EQ(requests(h), (std::vector<Request>{{640, 480, 16, 0, 0}}));
    }
    EXPECT_TRUE(h.script.seen.empty()) << h.script.texts().join(" | ").toStdString();
}

TEST(SafeModeKey, OnlyCtrlAndAltWithF9AndShiftMayJoin) {
    struct KeyCase {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool acts;
    };
    const KeyCase cases[] = {
        {Qt::Key_F9, kCtrlAlt, true},
        {Qt::Key_F9, kCtrlAlt | Qt::ShiftModifier, true},
        {Qt::Key_F9, Qt::AltModifier, false},
        {Qt::Key_F9, Qt::ControlModifier, false},
        {Qt::Key_F9, Qt::ControlModifier | Qt::ShiftModifier, false},
        {Qt::Key_F9, Qt::NoModifier, false},
        {Qt::Key_F8, kCtrlAlt, false},
        {Qt::Key_F10, kCtrlAlt, false},
        {Qt::Key_X, kCtrlAlt, false},  // 'x' is 0x78 in ASCII, not the key F9
    };
    Harness h;
    startOn(h, modesMachine(kThreeSizes, "800,600"));
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.mods).toString().toStdString());
        h.display->changes.clear();
        QTest::keyClick(h.k().ResolutionBox, c.key, c.mods);
        EXPECT_EQ(h.display->changes.size(), c.acts ? 1u : 0u);
    }
}

// A dropped-down list is a pop-up window of its own; the hot key still works
// while it has the keyboard, as it does in the window's other pop-ups.
TEST(SafeModeKey, WorksWhileAListIsDroppedDown) {
    Harness h;
    startOn(h, modesMachine(kThreeSizes));
    TKelvane& k = h.k();
    const Qt::KeyboardModifiers withShift = kCtrlAlt | Qt::ShiftModifier;
    struct Open {
        const char* what;
        QComboBox* box;
        Qt::KeyboardModifiers mods;
    };
    k.h4->setEnabled(true);
    const Open opens[] = {
        {"resolution list, Ctrl+Shift+Alt", k.ResolutionBox, withShift},
        {"resolution list, Ctrl+Alt", k.ResolutionBox, kCtrlAlt},
        {"depth list", k.HzBox, kCtrlAlt},
        {"driver list", k.drivers, withShift},
        {"rate list", k.h4, kCtrlAlt},
    };
    for (const Open& o : opens) {
        SCOPED_TRACE(o.what);
        DEVMODE back{kFields, 1024, 768, 16, 0};
        h.display->ChangeDisplaySettingsA(&back, 0);
        h.display->changes.clear();
        o.box->showPopup();
        QWidget* list = o.box->view();
        ASSERT_TRUE(list->isVisible());
        ASSERT_NE(list->window(), &k);
        QTest::keyClick(list, Qt::Key_F9, o.mods);
        EXPECT_EQ(requests(h), (std::vector<Request>{{640, 480, 16, 0, 0}}));
        // Other keys stay the list's own.
        h.display->changes.clear();
        QTest::keyClick(list, Qt::Key_F9, Qt::AltModifier);
        EXPECT_TRUE(h.display->changes.empty());
        o.box->hidePopup();
    }
    EXPECT_TRUE(h.script.seen.empty()) << h.script.texts().join(" | ").toStdString();
}

// A dialog takes the keys while it is open: the hot key does not reach the
// main window then.
TEST(SafeModeKey, DoesNothingWhileAModeDialogIsOpen) {
    Harness h;
    startOn(h, modesMachine(kThreeSizes));
    std::size_t beforeKey = 0, afterKey = 0;
    h.script.onShow = [&](QDialog& dialog) {
        dialog.show();
        beforeKey = h.display->changes.size();
        QTest::keyClick(&dialog, Qt::Key_F9, kCtrlAlt | Qt::ShiftModifier);
        for (QWidget* child : dialog.findChildren<QWidget*>())
            QTest::keyClick(child, Qt::Key_F9, kCtrlAlt);
        afterKey = h.display->changes.size();
    };
    h.script.answer(QMessageBox::Yes);
    h.k().ResolutionBox->setCurrentIndex(items(h.k().ResolutionBox).indexOf(res(800, 600)));
    emit h.k().Image5->Click();
    ASSERT_EQ(h.script.texts(), QStringList{"Keep this setting?"});
    EXPECT_EQ(beforeKey, 1u);
    EXPECT_EQ(afterKey, beforeKey);
    EXPECT_EQ(h.display->changes.size(), 1u);
}

}  // namespace
