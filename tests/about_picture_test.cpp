// The About picture is drawn when its page is first shown, not at start-up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "app/tpagecontrol.h"
#include "tests/support/harness.h"
#include "ui/artwork.h"

namespace {

constexpr int kAboutPage = 2;

void expectAboutPicture(QLabel* image) {
    ASSERT_TRUE(image->isVisible());
    EXPECT_EQ(image->geometry(), QRect(9, 11, 468, 299));
    const QPixmap shown = image->pixmap();
    ASSERT_EQ(shown.size(), QSize(468, 299));
    EXPECT_EQ(shown.toImage(), artwork::aboutPicture().toImage());
}

// First in this file: the counts assume no About picture drawn before in the process.
TEST(LazyAboutPicture, DrawnOnceWhenThePageIsFirstShown) {
    Harness h;
    h.start();
    QApplication::processEvents();
    ASSERT_EQ(h.k().PageControl1->activePageIndex(), 0);
    EXPECT_TRUE(h.k().Image2->pixmap().isNull());
    const int drawn = artwork::drawCount();

    h.k().setPageFromCode(kAboutPage);
    EXPECT_EQ(artwork::drawCount(), drawn + 1);
    expectAboutPicture(h.k().Image2);

    // Leaving and coming back reuses it.
    h.k().setPageFromCode(0);
    h.k().setPageFromCode(kAboutPage);
    EXPECT_EQ(artwork::drawCount(), drawn + 1);
    expectAboutPicture(h.k().Image2);
}

TEST(LazyAboutPicture, OtherPagesAtStartUpLeaveItUndrawn) {
    for (int page : {0, 1, 3}) {
        SCOPED_TRACE(page);
        Harness h;
        h.writeFile("Kelvane.ini", "[Options]\nSelected tab=" + QByteArray::number(page) + "\n");
        h.start();
        QApplication::processEvents();
        EXPECT_EQ(h.k().PageControl1->activePageIndex(), page);
        EXPECT_FALSE(h.k().Image2->isVisible());
        EXPECT_TRUE(h.k().Image2->pixmap().isNull());
    }
}

TEST(LazyAboutPicture, SavedAboutPageShowsItAtStartUp) {
    Harness h;
    h.writeFile("Kelvane.ini", "[Options]\nSelected tab=2\n");
    h.start();
    EXPECT_EQ(h.k().PageControl1->activePageIndex(), kAboutPage);
    expectAboutPicture(h.k().Image2);
}

}  // namespace
