// The captionless window: image buttons, dragging, minimising, the four ways
// of closing, and the hidden spot that shows the lists.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMouseEvent>
#include <QTest>

#include "tests/support/harness.h"
#include "ui/timage.h"

namespace {

void mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held,
           QPoint local) {
    QMouseEvent e(type, local, w->mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

bool sameImage(const QPixmap& a, const QPixmap& b) {
    return a.toImage() == b.toImage();
}

class Chrome : public ::testing::Test {
  protected:
    void SetUp() override {
        h.start();
        h.script.clear();
    }
    Harness h;
};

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

TEST_F(Chrome, DragStartingOnAnotherControlDoesNotMove) {
    const QPoint start = h.k().pos();
    mouse(h.k().Image3, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {1, 1});
    mouse(h.k().Image3, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {40, 40});
    mouse(h.k().Image3, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {400, 400});
    EXPECT_EQ(h.k().pos(), start);
}

TEST_F(Chrome, HiddenSpotShowsTheListsOnARightClickOnly) {
    mouse(h.k().Label2, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {5, 5});
    EXPECT_FALSE(h.f().isVisible());
    mouse(h.k().Label2, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, {5, 5});
    EXPECT_TRUE(h.f().isVisible());
    EXPECT_FALSE(h.f().isModal());
    EXPECT_TRUE(h.k().isEnabled());
}

// Each way of closing writes the options file exactly once and ends.
enum class CloseBy { Button, Menu, AltF4, WindowManager };

class Closing : public ::testing::TestWithParam<CloseBy> {};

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

INSTANTIATE_TEST_SUITE_P(FourWays, Closing,
                         ::testing::Values(CloseBy::Button, CloseBy::Menu, CloseBy::AltF4,
                                           CloseBy::WindowManager));

TEST_F(Chrome, MinimiseClosesAndWritesNothing) {
    h.k().MenuMinimize->trigger();
    h.k().MinimizeClick();
    EXPECT_FALSE(QFile::exists(h.file("Kelvane.ini")));
    EXPECT_TRUE(h.script.seen.empty());
}

}  // namespace
