// The captionless window: image buttons, dragging, minimising, the four ways
// of closing, and the hidden spot that shows the lists.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>

#include "app/tpagecontrol.h"
#include "tests/support/harness.h"
#include "ui/manual_page.h"
#include "ui/timage.h"

namespace {

// Builds a mouse event at a local point, with the global point from mapToGlobal, and delivers it
// at once with sendEvent. The point may lie outside the widget, e.g. {200, 5} or {-50, -50} for
// releases elsewhere. button is the one that changed; held is the set down after the event, so a
// release passes NoButton.
void mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held,
           QPoint local) {
    QMouseEvent e(type, local, w->mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// QPixmap has no pixel comparison; converting both to QImage lets == compare pixels.
bool sameImage(const QPixmap& a, const QPixmap& b) {
    return a.toImage() == b.toImage();
}

class Chrome : public ::testing::Test {
  protected:
    // Clearing the script after start() leaves in it only what the test itself causes.
    void SetUp() override {
        h.start();
        h.script.clear();
    }
    Harness h;
};

// The Click handler samples the picture, proving the action runs while the pressed picture still
// shows. The picture returns to released only after the action.
TEST_F(Chrome, PressedPictureWhileHeldAndActionOnReleaseInside) {
    TImage* button = h.k().Image7;  // the 85 Hz preset
    bool pressedDuringAction = false;
    QObject::connect(button, &TImage::Click, [&] {
        pressedDuringAction = sameImage(button->picture(), h.f().Set85Down->picture());
    });
    mouse(button, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {5, 5});
    EXPECT_TRUE(sameImage(button->picture(), h.f().Set85Down->picture()));
    mouse(button, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {5, 5});
    EXPECT_TRUE(pressedDuringAction);
    EXPECT_TRUE(sameImage(button->picture(), h.f().Set85Up->picture()));
    EXPECT_TRUE(h.k().c11->isChecked());
    EXPECT_EQ(h.k().h11->currentText(), "85 Hz");
}

// The first release at x 200 lands beyond the button, and the right-button press and release never
// count. c1 staying checked proves the preset, which would tick c11, never ran.
TEST_F(Chrome, ReleaseOutsideOrOtherButtonsRunNothing) {
    TImage* button = h.k().Image7;
    h.k().c1->setChecked(true);
    mouse(button, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {5, 5});
    mouse(button, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {200, 5});
    EXPECT_TRUE(sameImage(button->picture(), h.f().Set85Up->picture()));
    mouse(button, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, {5, 5});
    EXPECT_TRUE(sameImage(button->picture(), h.f().Set85Up->picture()));
    mouse(button, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, {5, 5});
    EXPECT_TRUE(sameImage(button->picture(), h.f().Set85Up->picture()));
    EXPECT_TRUE(h.k().c1->isChecked());  // the preset did not run
}

// Image9 and Image10 use the same Rest and Save pictures as Image3 and Image4. Releasing at (200,
// 200), outside, returns each to the picture its twin shows.
TEST_F(Chrome, SharedPairsShowTheSamePictures) {
    mouse(h.k().Image9, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {1, 1});
    EXPECT_TRUE(sameImage(h.k().Image9->picture(), h.f().RestDown->picture()));
    mouse(h.k().Image9, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {200, 200});
    EXPECT_TRUE(sameImage(h.k().Image9->picture(), h.k().Image3->picture()));
    mouse(h.k().Image10, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {1, 1});
    EXPECT_TRUE(sameImage(h.k().Image10->picture(), h.f().SaveDown->picture()));
    mouse(h.k().Image10, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {200, 200});
    EXPECT_TRUE(sameImage(h.k().Image10->picture(), h.k().Image4->picture()));
}

// Each image button shows its own pair: released from start-up on, pressed
// while the left button is held. A release outside runs nothing.
TEST_F(Chrome, EveryImageButtonSwapsItsOwnPair) {
    // Pointers to members let one table drive all eleven image buttons against their TForm2
    // picture pairs.
    struct Case {
        TImage* TKelvane::*button;
        TImage* TForm2::*up;
        TImage* TForm2::*down;
    };
    const Case cases[] = {
        {&TKelvane::Image3, &TForm2::RestUp, &TForm2::RestDown},
        {&TKelvane::Image4, &TForm2::SaveUp, &TForm2::SaveDown},
        {&TKelvane::Image5, &TForm2::SetUp, &TForm2::SetDown},
        {&TKelvane::Image6, &TForm2::IniUp, &TForm2::IniDown},
        {&TKelvane::Image7, &TForm2::Set85Up, &TForm2::Set85Down},
        {&TKelvane::Image8, &TForm2::AddUp, &TForm2::AddDown},
        {&TKelvane::Image9, &TForm2::RestUp, &TForm2::RestDown},
        {&TKelvane::Image10, &TForm2::SaveUp, &TForm2::SaveDown},
        {&TKelvane::WWWbutton, &TForm2::WWWUp, &TForm2::WWWDown},
        {&TKelvane::MinimizeButton, &TForm2::MinimizeUp, &TForm2::MinimizeDown},
        {&TKelvane::CloseButton, &TForm2::CloseUp, &TForm2::CloseDown},
    };
    for (const Case& c : cases) {
        TImage* button = h.k().*c.button;
        SCOPED_TRACE(button->objectName().toStdString());
        const QPixmap up = (h.f().*c.up)->picture(), down = (h.f().*c.down)->picture();
        // If up and down were equal, every swap check below would pass without testing anything.
        ASSERT_FALSE(sameImage(up, down));
        EXPECT_TRUE(sameImage(button->picture(), up));
        mouse(button, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {1, 1});
        EXPECT_TRUE(sameImage(button->picture(), down));
        // Every release is outside, so afterwards the window must still be visible and h.shell
        // must have recorded no calls.
        mouse(button, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {-50, -50});
        EXPECT_TRUE(sameImage(button->picture(), up));
    }
    EXPECT_TRUE(h.k().isVisible());
    EXPECT_TRUE(h.shell.calls.empty());
}

// Press at (10,10) and move to (30,25): the window moves by (20,15). The third drag moves x by
// -5010 from the already-moved position, with no clamping to the screen.
TEST_F(Chrome, DragByTheTitlePictureMovesByThePointersDistance) {
    const QPoint start = h.k().pos();
    mouse(h.k().Image1, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {10, 10});
    mouse(h.k().Image1, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {30, 25});
    EXPECT_EQ(h.k().pos(), start + QPoint(20, 15));
    // Without the left button held a move does nothing.
    mouse(h.k().Image1, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {100, 100});
    EXPECT_EQ(h.k().pos(), start + QPoint(20, 15));
    // A drag may take the window partly off the screen.
    mouse(h.k().Image1, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {10, 10});
    mouse(h.k().Image1, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {-5000, 10});
    EXPECT_EQ(h.k().x(), start.x() + 20 - 5010);
}

// A title drag first, so that a stale origin would show as a leap.
QPoint dragByTitle(TKelvane& k, QPoint grab, QPoint to) {
    // Leaves DragOrigin at grab and returns the window's position after the move.
    mouse(k.Image1, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, grab);
    mouse(k.Image1, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, to);
    mouse(k.Image1, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, to);
    return k.pos();
}

// Before each case a title drag sets DragOrigin to (37,11). The press and four moves of (10,10) on
// the control must then neither move the window nor change that origin. h1 is disabled first, so
// the rate-list case covers a press on a disabled control.
TEST_F(Chrome, DragStartingOnAnotherControlDoesNotMove) {
    TKelvane& k = h.k();
    struct Start {
        const char* what;
        QWidget* control;
        int page;     // the page brought to the front first
        QPoint grab;  // in the control's coordinates
    };
    k.h1->setEnabled(false);
    const Start starts[] = {
        {"label under the rows", k.Label1, 0, {20, 5}},
        {"empty area of a group box", k.GroupBox1, 0, {300, 150}},
        {"caption of a group box", k.GroupBox5, 0, {20, 3}},
        {"page background", k.TabSheet1, 0, {175, 300}},
        {"disabled rate list", k.h1, 0, {10, 10}},
        {"image button", k.Image3, 0, {1, 1}},
        {"static text", k.StaticText6, 0, {5, 5}},
        {"read-only info edit", k.DrvName, 0, {5, 5}},
        {"page tab", k.PageControl1->tabBar(), 0, {10, 5}},
        {"frame of the page control", k.PageControl1, 0, {1, 100}},
        {"current resolution text", k.curr_res, 1, {5, 5}},
        {"empty area of the monitor group", k.GroupBox2, 1, {100, 240}},
        {"monitor page background", k.TabSheet2, 1, {400, 100}},
        {"About panel", k.Panel1, 2, {3, 3}},
        {"About picture", k.Image2, 2, {100, 100}},
        {"manual view", k.Readme->viewport(), 3, {50, 50}},
    };
    for (const Start& s : starts) {
        SCOPED_TRACE(s.what);
        // Brings the control's page to the front, so controls on pages 1 to 3 are visible when
        // pressed.
        k.setPageFromCode(s.page);
        const QPoint start = dragByTitle(k, {37, 11}, {47, 16});
        const QPoint origin = k.DragOrigin;
        mouse(s.control, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, s.grab);
        for (int step = 1; step <= 4; ++step)
            mouse(s.control, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton,
                  s.grab + QPoint(10 * step, 10 * step));
        mouse(s.control, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton,
              s.grab + QPoint(40, 40));
        EXPECT_EQ(k.pos(), start);
        EXPECT_EQ(k.DragOrigin, origin);
    }
}

// A check box keeps the press; once the pointer leaves it, its moves reach
// the window, which must not take them for a drag.
TEST_F(Chrome, PressSlidingOffACheckBoxDoesNotMove) {
    // Each box is pressed at (5,5) and dragged down to y 45. The release there is off the box, so
    // its check state must not change, and DragOrigin keeps the title drag's grab point.
    TKelvane& k = h.k();
    QCheckBox* const boxes[] = {k.d8, k.c3, k.Instantswitch};
    for (QCheckBox* box : boxes) {
        SCOPED_TRACE(box->objectName().toStdString());
        const QPoint start = dragByTitle(k, {37, 11}, {47, 16});
        const bool checked = box->isChecked();
        mouse(box, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {5, 5});
        for (int y = 10; y <= 45; y += 5)
            mouse(box, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {5, y});
        mouse(box, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {5, 45});
        EXPECT_EQ(k.pos(), start);
        EXPECT_EQ(k.DragOrigin, QPoint(37, 11));
        EXPECT_EQ(box->isChecked(), checked);  // released off the box: no click
    }
}

// A press on the window itself records the point as DragOrigin. The move from (499,200) to
// (489,230) shifts the window by (-10,30). A right-button press on the bottom row, y 372, also
// records its point.
TEST_F(Chrome, DragByTheWindowsOwnSurfaceMoves) {
    TKelvane& k = h.k();
    dragByTitle(k, {37, 11}, {47, 16});
    const QPoint start = k.pos();
    // The strip right of the page control and the row below it are the window's own.
    mouse(&k, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {499, 200});
    EXPECT_EQ(k.DragOrigin, QPoint(499, 200));
    mouse(&k, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {489, 230});
    EXPECT_EQ(k.pos(), start + QPoint(-10, 30));
    mouse(&k, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {489, 230});
    mouse(&k, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, {100, 372});
    EXPECT_EQ(k.DragOrigin, QPoint(100, 372));
}

// The thin border that a captionless window keeps, drawn on its outermost pixels.
TEST_F(Chrome, OnePixelBorderAroundTheWindow) {
    // On each page, every pixel of the four outer rows and columns must match the top-left pixel,
    // which must be black. Corners are counted twice, which does not matter since the total must
    // be zero.
    TKelvane& k = h.k();
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        k.setPageFromCode(page);
        const QImage shot = k.grab().toImage();
        ASSERT_EQ(shot.size(), QSize(500, 373));
        const QRgb border = shot.pixel(0, 0);
        int off = 0;
        for (int x = 0; x < 500; ++x) {
            off += shot.pixel(x, 0) != border;
            off += shot.pixel(x, 372) != border;
        }
        for (int y = 0; y < 373; ++y) {
            off += shot.pixel(0, y) != border;
            off += shot.pixel(499, y) != border;
        }
        EXPECT_EQ(off, 0);
        EXPECT_EQ(QColor(border), QColor(Qt::black));
        // One pixel only: the window's face shows just inside the right edge.
        EXPECT_NE(shot.pixel(498, 200), border);
    }
}

TEST_F(Chrome, HiddenSpotShowsTheListsOnARightClickOnly) {
    // A left press must not show the lists. A right press shows TForm2 without making it modal,
    // and the main window stays usable.
    mouse(h.k().Label2, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {5, 5});
    EXPECT_FALSE(h.f().isVisible());
    mouse(h.k().Label2, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, {5, 5});
    EXPECT_TRUE(h.f().isVisible());
    EXPECT_FALSE(h.f().isModal());
    EXPECT_TRUE(h.k().isEnabled());
}

// Each way of closing writes the options file exactly once and ends.
enum class CloseBy { Button, Menu, AltF4, WindowManager };

// Each close path builds its own Harness instead of using the Chrome fixture, since closing ends
// the window.
class Closing : public ::testing::TestWithParam<CloseBy> {};

// ends counts programEnds and must be 1. d24 is ticked so there is state to write. The next test
// checks the file is written with 24-bit=1, so together they show one write, made before
// programEnds.
TEST_P(Closing, WritesTheOptionsOnceAndEnds) {
    Harness h;
    h.start();
    int ends = 0;
    QObject::connect(&h.k(), &TKelvane::programEnds, [&] {
        ++ends;
        // A second write would bring the file back.
        QFile::remove(h.file("Kelvane.ini"));
    });
    h.k().d24->setChecked(true);
    switch (GetParam()) {
        case CloseBy::Button:
            mouse(h.k().CloseButton, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton,
                  {3, 3});
            mouse(h.k().CloseButton, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton,
                  {3, 3});
            break;
        case CloseBy::Menu:
            h.k().MenuClose->trigger();
            break;
        case CloseBy::AltF4:
            // Alt+F4 goes to a child control, drivers here and monitors in the next test, so the
            // shortcut must work from inside the window's controls.
            QTest::keyClick(h.k().drivers, Qt::Key_F4, Qt::AltModifier);
            break;
        case CloseBy::WindowManager:
            h.k().close();
            break;
    }
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(h.k().isVisible());
    EXPECT_FALSE(QFile::exists(h.file("Kelvane.ini")));
}

TEST_P(Closing, TheWrittenFileHoldsTheWindowsState) {
    Harness h;
    h.start();
    h.k().d24->setChecked(true);
    switch (GetParam()) {
        case CloseBy::Button:
            // Here the click handlers are called directly instead of through synthesized mouse
            // events.
            h.k().CloseClick();
            break;
        case CloseBy::Menu:
            h.k().MenuCloseClick();
            break;
        case CloseBy::AltF4:
            QTest::keyClick(h.k().monitors, Qt::Key_F4, Qt::AltModifier);
            break;
        case CloseBy::WindowManager:
            h.k().close();
            break;
    }
    EXPECT_TRUE(h.readFile("Kelvane.ini").contains("24-bit=1"));
}

// Instantiates both Closing tests once for each way of closing.
INSTANTIATE_TEST_SUITE_P(FourWays, Closing,
                         ::testing::Values(CloseBy::Button, CloseBy::Menu, CloseBy::AltF4,
                                           CloseBy::WindowManager));

// Minimising is tried through the menu action and through the click handler. Neither may write
// Kelvane.ini or add anything to the script.
TEST_F(Chrome, MinimiseClosesAndWritesNothing) {
    h.k().MenuMinimize->trigger();
    h.k().MinimizeClick();
    EXPECT_FALSE(QFile::exists(h.file("Kelvane.ini")));
    EXPECT_TRUE(h.script.seen.empty());
}

}  // namespace
