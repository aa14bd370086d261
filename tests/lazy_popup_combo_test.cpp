// The combo boxes make their drop-down lists only when needed, and a list made
// late looks as it would have looked if made at once.
#include "ui/lazy_popup_combo.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <functional>

#include "tests/support/harness.h"

namespace {

QFont smallArial() {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(11);
    return f;
}

bool listMade(const QComboBox& box) {
    return !box.findChildren<QAbstractItemView*>().isEmpty();
}

struct Way {
    const char* name;
    std::function<void(QComboBox&)> makeList;
};

void PrintTo(const Way& w, std::ostream* os) {
    *os << w.name;
}

const Way kWays[] = {
    {"ShowPopup", [](QComboBox& b) { b.showPopup(); }},
    {"AskForTheView", [](QComboBox& b) { b.view(); }},
    {"KeyboardSearch", [](QComboBox& b) { QTest::keyClicks(&b, "7"); }},
};

class LazyPopupComboTest : public ::testing::TestWithParam<Way> {};

// Each way of making the list, side by side with a plain combo box treated alike.
TEST_P(LazyPopupComboTest, ListTakesTheBoxFontLikeAPlainComboBox) {
    ASSERT_NE(QApplication::font().pixelSize(), 11) << "the font under test must differ";
    QWidget window;
    window.resize(300, 100);
    QComboBox plain(&window);
    LazyPopupComboBox lazy(&window);
    for (QComboBox* box : {&plain, static_cast<QComboBox*>(&lazy)}) {
        box->setFont(smallArial());
        box->addItems({"60 Hz", "72 Hz", "75 Hz", "85 Hz"});
        box->setMaxVisibleItems(12);
    }
    lazy.move(0, 40);
    window.show();
    EXPECT_FALSE(listMade(lazy));
    EXPECT_TRUE(listMade(plain));

    GetParam().makeList(plain);
    GetParam().makeList(lazy);
    QApplication::processEvents();
    ASSERT_TRUE(listMade(lazy));
    EXPECT_EQ(lazy.view()->font(), lazy.font());
    EXPECT_EQ(lazy.view()->font(), plain.view()->font());
    EXPECT_EQ(lazy.view()->sizeHintForRow(0), plain.view()->sizeHintForRow(0));
    EXPECT_EQ(lazy.view()->window()->font(), plain.view()->window()->font());
    EXPECT_EQ(lazy.currentIndex(), plain.currentIndex());
    EXPECT_EQ(lazy.sizeHint(), plain.sizeHint());
    plain.hidePopup();
    lazy.hidePopup();

    // A later font change reaches the list as in a plain combo box.
    QFont bigger = smallArial();
    bigger.setPixelSize(15);
    bigger.setBold(true);
    plain.setFont(bigger);
    lazy.setFont(bigger);
    QApplication::processEvents();
    EXPECT_EQ(lazy.view()->font(), bigger);
    EXPECT_EQ(lazy.view()->sizeHintForRow(0), plain.view()->sizeHintForRow(0));
    EXPECT_EQ(lazy.sizeHint(), plain.sizeHint());
}

// A fixed row height holds in the shown list however the list was made, set
// before the list exists or after.
TEST_P(LazyPopupComboTest, FixedRowHeightHoldsInTheShownList) {
    for (const bool setFirst : {true, false}) {
        SCOPED_TRACE(setFirst ? "set before the list is made" : "set after");
        QWidget window;
        window.resize(300, 100);
        LazyPopupComboBox lazy(&window);
        lazy.setFont(smallArial());
        lazy.addItems({"60 Hz", "72 Hz", "75 Hz"});
        if (setFirst) lazy.setItemHeight(17);
        window.show();
        GetParam().makeList(lazy);
        QApplication::processEvents();
        if (!setFirst) lazy.setItemHeight(17);
        lazy.hidePopup();
        lazy.showPopup();
        QAbstractItemView* view = lazy.view();
        ASSERT_TRUE(view->isVisible());
        for (int i = 0; i < 3; ++i) {
            const QRect shown = view->visualRect(view->model()->index(i, 0));
            EXPECT_EQ(shown.height(), 17) << "row " << i;
            EXPECT_EQ(shown.top(), 17 * i) << "row " << i;
        }
        lazy.hidePopup();
    }
}

// A box measured and shown before its font is set is measured again with it.
TEST(LazyPopupCombo, FontSetAfterShowingIsMeasuredAgain) {
    QWidget window;
    QComboBox plain(&window);
    LazyPopupComboBox lazy(&window);
    window.show();
    for (QComboBox* box : {&plain, static_cast<QComboBox*>(&lazy)}) {
        box->addItems({"1600 x 1200", "60 Hz"});
        (void)box->sizeHint();
        box->setFont(smallArial());
    }
    EXPECT_EQ(lazy.sizeHint(), plain.sizeHint());
    lazy.showPopup();
    EXPECT_EQ(lazy.view()->font(), lazy.font());
    lazy.hidePopup();
}

INSTANTIATE_TEST_SUITE_P(Ways, LazyPopupComboTest, ::testing::ValuesIn(kWays),
                         [](const auto& info) { return std::string(info.param.name); });

// A shown list is sized with the box's font even when its making happened
// elsewhere and the font was handed on only later.
TEST(LazyPopupCombo, PopupShownRightAfterTheListWasMadeHasTheFont) {
    QWidget window;
    LazyPopupComboBox lazy(&window);
    lazy.setFont(smallArial());
    lazy.addItems({"60 Hz", "75 Hz"});
    window.show();
    lazy.view();  // made, font not yet handed on: no events run in between
    lazy.showPopup();
    EXPECT_EQ(lazy.view()->font(), lazy.font());
    lazy.hidePopup();
}

TEST(LazyPopupCombo, StartUpMakesNoListAndOpeningOneGivesItTheFont) {
    Harness h;
    h.start();
    QApplication::processEvents();
    const QList<QComboBox*> boxes = h.k().findChildren<QComboBox*>();
    ASSERT_GE(boxes.size(), 24);
    for (QComboBox* box : boxes) EXPECT_FALSE(listMade(*box)) << box->objectName().toStdString();

    QComboBox* drivers = h.k().drivers;
    drivers->showPopup();
    EXPECT_EQ(drivers->view()->font(), drivers->font());
    EXPECT_EQ(drivers->view()->font().pixelSize(), 11);
    drivers->hidePopup();
}

}  // namespace
