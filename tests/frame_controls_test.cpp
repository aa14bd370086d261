// The main window's control tree against its design: names, kinds, parents,
// geometry, captions, hints and initial states, from one table.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTextEdit>
#include <vector>

#include "app/tpagecontrol.h"
#include "tests/support/harness.h"
#include "ui/manual_page.h"
#include "ui/timage.h"

namespace {

// Expected widget kind of a table row. kindMatches maps each kind to one Qt class. Static and
// Label both mean QLabel, so the test never tells those two apart. Panel accepts any QFrame
// subclass, and QLabel and QTextEdit are QFrame subclasses too.
enum Kind { Picture, Group, Check, Combo, Edit, Static, Label, Panel, Rich, Page };

// One control as the design places it. The name is looked up with findChild, the parent is
// compared by the objectName of the direct parent widget, and x and y are in that parent's
// coordinates.
struct Row {
    const char* name;
    Kind kind;
    const char* parent;
    // A width of -1 skips the width check, as for the four static texts at the bottom of
    // GroupBox2. Height is checked for every row.
    int x, y, w, h;
    const char* caption;  // nullptr: not checked
    // nullptr skips the hint check as well, as for the drivers and monitors lists.
    const char* hint;     // "" means no hint
    // The loop compares state only on Check rows, so the 1 on each Combo row is never tested.
    int state;            // -1 not checked; check boxes: 0/1; others: enabled 0/1
};

// Rows run from the window's top strip down through each page. The four top pictures tile the top
// edge: 403 + 50 + 22 + 25 = 500, the window width checked in WindowsAndMenu. PageControl1 starts
// just under their 26-pixel height.
const Row kTable[] = {
    {"Image1", Picture, "Kelvane", 0, 0, 403, 26, nullptr, "", -1},
    {"WWWbutton", Picture, "Kelvane", 403, 0, 50, 26, nullptr, "", -1},
    {"MinimizeButton", Picture, "Kelvane", 453, 0, 22, 26, nullptr, "", -1},
    {"CloseButton", Picture, "Kelvane", 475, 0, 25, 26, nullptr, "", -1},
    {"PageControl1", Page, "Kelvane", 0, 26, 498, 346, nullptr, "", -1},
    {"GroupBox3", Group, "TabSheet1", 4, 0, 169, 129, "Driver selection", "", -1},
    {"GroupBox4", Group, "TabSheet1", 4, 128, 169, 57, "Apply to bitdepths", "", -1},
    {"GroupBox5", Group, "TabSheet1", 4, 184, 169, 97, "Change resolution", "", -1},
    {"GroupBox1", Group, "TabSheet1", 180, 0, 305, 309, "Resolutions", "", -1},
    {"Image3", Picture, "TabSheet1", 12, 286, 73, 22, nullptr,
     "Get settings at the selected bit-depth", -1},
    {"Image4", Picture, "TabSheet1", 91, 286, 73, 22, nullptr,
     "Save settings to the selected bit-depths", -1},
    {"drivers", Combo, "GroupBox3", 8, 16, 153, 22, nullptr, nullptr, 1},
    {"StaticText6", Static, "GroupBox3", 8, 48, 62, 18, "Driver name", "", -1},
    {"DrvName", Edit, "GroupBox3", 72, 48, 81, 17, nullptr, "", -1},
    {"StaticText7", Static, "GroupBox3", 8, 72, 57, 18, "Driver date", "", -1},
    {"DrvDate", Edit, "GroupBox3", 72, 72, 81, 17, nullptr, "", -1},
    {"DDC", Check, "GroupBox3", 8, 88, 153, 20, "Autodetect monitor at boot", "Use DDC", -1},
    {"resume", Check, "GroupBox3", 8, 104, 145, 20, "Reset after sleepmode", "Reset the display",
     0},
    {"d8", Check, "GroupBox4", 8, 16, 73, 17, "8-bit color", "256 colors", 1},
    {"d16", Check, "GroupBox4", 8, 32, 81, 17, "16-bit color", "65536 colors", 1},
    {"d24", Check, "GroupBox4", 88, 16, 77, 17, "24-bit color",
     "16 million colors (not supported on some cards!)", 0},
    {"d32", Check, "GroupBox4", 88, 32, 77, 17, "32-bit color", "16 million colors", 1},
    {"ResolutionBox", Combo, "GroupBox5", 8, 16, 89, 22, nullptr, "Select a new resolution", 1},
    {"HzBox", Combo, "GroupBox5", 104, 16, 57, 22, nullptr, "Select a new bit-depth", 1},
    {"Instantswitch", Check, "GroupBox5", 8, 40, 97, 17, "Instant switch",
     "Change resolution immediately", 0},
    {"ConfirmChange", Check, "GroupBox5", 8, 56, 99, 17, "Confirm change",
     "Ask if you want to keep the new resolution", 1},
    {"setdefault", Check, "GroupBox5", 8, 72, 153, 17, "Set as default resolution",
     "Changes desktop layout", 0},
    {"Image5", Picture, "GroupBox5", 109, 46, 51, 22, nullptr, "Set selected resolution", -1},
    {"Image6", Picture, "GroupBox1", 8, 259, 92, 22, nullptr, "Set refreshrates from Kelvane.ini",
     -1},
    {"Image7", Picture, "GroupBox1", 106, 259, 92, 22, nullptr, "Set standard modes to 85 Hz", -1},
    {"Image8", Picture, "GroupBox1", 204, 259, 92, 22, nullptr, "Add a new refreshrate", -1},
    {"Label1", Label, "GroupBox1", 8, 287, 289, 14, nullptr, "", -1},
    {"GroupBox2", Group, "TabSheet2", 145, 16, 200, 249, "Monitor options", "", -1},
    {"Image9", Picture, "TabSheet2", 168, 272, 73, 22, nullptr, "Get monitor settings", -1},
    {"Image10", Picture, "TabSheet2", 248, 272, 73, 22, nullptr, "Save monitor settings", -1},
    {"Label2", Label, "TabSheet2", 8, 256, 73, 49, "", "", -1},
    {"monitors", Combo, "GroupBox2", 8, 24, 184, 22, nullptr, nullptr, 1},
    {"StaticText1", Static, "GroupBox2", 16, 56, 74, 18, "Max resolution", "", -1},
    {"max_res", Edit, "GroupBox2", 100, 56, 81, 17, nullptr, "horizontal,vertical (ie 1024,768)",
     -1},
    {"StaticText2", Static, "GroupBox2", 16, 80, 75, 18, "Horizontal KHz", "", -1},
    {"H_freq", Edit, "GroupBox2", 100, 80, 81, 17, nullptr, "lowest-highest (ie 30-64)", -1},
    {"StaticText3", Static, "GroupBox2", 16, 104, 57, 18, "Vertical Hz", "", -1},
    {"V_freq", Edit, "GroupBox2", 100, 104, 81, 17, nullptr, "lowest-highest (ie 60-85)", -1},
    {"StaticText4", Static, "GroupBox2", 16, 128, 52, 18, "H/V sync:", "", -1},
    {"HV_sync", Edit, "GroupBox2", 100, 128, 81, 17, nullptr, "H-polarity,V-polarity (ie +,+)", -1},
    {"energy", Check, "GroupBox2", 16, 152, 161, 17, "Energy Star compatible",
     "DPMS compatible monitor", -1},
    {"curr_res", Static, "GroupBox2", 8, 176, -1, 18, nullptr, "Resolution and bit-depth", -1},
    {"Aspectratio", Static, "GroupBox2", 8, 192, -1, 18, nullptr, "Resolution and bit-depth", -1},
    {"DPIText", Static, "GroupBox2", 8, 208, -1, 18, nullptr, "Pixels per inch", -1},
    {"MaxHz", Static, "GroupBox2", 8, 224, -1, 18, nullptr, "Max refreshrate at current resolution",
     -1},
    {"Panel1", Panel, "TabSheet4", 0, 0, 490, 317, nullptr, "", -1},
    {"Image2", Label, "Panel1", 9, 11, 468, 299, nullptr, "", -1},
    {"version", Label, "Panel1", 0, 281, 489, 25, nullptr, "", -1},
    {"Label5", Label, "Panel1", 152, 224, 185, 17, "", "Go to URL", -1},
    {"Readme", Rich, "TabSheet3", 0, 0, 490, 317, nullptr, "", -1},
};

// Relies on qobject_cast, so TImage and TPageControl must carry Qt meta-object data. A value
// outside the enum falls through to false.
bool kindMatches(QWidget* w, Kind kind) {
    switch (kind) {
        case Picture:
            return qobject_cast<TImage*>(w) != nullptr;
        case Group:
            return qobject_cast<QGroupBox*>(w) != nullptr;
        case Check:
            return qobject_cast<QCheckBox*>(w) != nullptr;
        case Combo:
            return qobject_cast<QComboBox*>(w) != nullptr;
        case Edit:
            return qobject_cast<QLineEdit*>(w) != nullptr;
        case Static:
        case Label:
            return qobject_cast<QLabel*>(w) != nullptr;
        case Panel:
            return qobject_cast<QFrame*>(w) != nullptr;
        case Rich:
            return qobject_cast<QTextEdit*>(w) != nullptr;
        case Page:
            return qobject_cast<TPageControl*>(w) != nullptr;
    }
    return false;
}

// Each cast is to an unrelated class, so the order of the tests does not matter. Any other kind
// yields an empty string. The "" captions of Label2 and Label5 therefore demand empty label text,
// and a caption on a Picture or Combo row could only match an empty string.
QString captionOf(QWidget* w) {
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    if (auto* c = qobject_cast<QCheckBox*>(w)) return c->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    return {};
}

// Each test gets its own Harness, started before the test body runs. All controls are reached
// through h.k() and h.f().
class ControlTree : public ::testing::Test {
  protected:
    void SetUp() override { h.start(); }
    Harness h;
};

// SCOPED_TRACE adds the row name to every failure. The ASSERTs return from the whole test, so one
// missing or parentless control leaves every later row unchecked.
TEST_F(ControlTree, EveryControlMatchesItsDesign) {
    for (const Row& row : kTable) {
        SCOPED_TRACE(row.name);
        // findChild searches the whole subtree by objectName, so a control nested several levels
        // down is found. If two widgets share a name, only one of them is checked.
        auto* w = h.k().findChild<QWidget*>(QString::fromLatin1(row.name));
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(kindMatches(w, row.kind));
        ASSERT_NE(w->parentWidget(), nullptr);
        EXPECT_EQ(w->parentWidget()->objectName(), QString::fromLatin1(row.parent));
        EXPECT_EQ(w->x(), row.x);
        EXPECT_EQ(w->y(), row.y);
        if (row.w >= 0) {
            EXPECT_EQ(w->width(), row.w);
        }
        EXPECT_EQ(w->height(), row.h);
        if (row.caption) {
            EXPECT_EQ(captionOf(w), QString::fromUtf8(row.caption));
        }
        if (row.hint) {
            EXPECT_EQ(w->toolTip(), QString::fromUtf8(row.hint));
        }
        if (row.state >= 0 && row.kind == Check) {
            EXPECT_EQ(static_cast<QCheckBox*>(w)->isChecked(), row.state == 1);
        }
    }
}

// The twenty mode rows fill two columns of ten in GroupBox1. Row n sits at top 16 + 24 × (n − 1)
// on the left and 16 + 24 × (n − 11) on the right. For n = 13 the top is 16 + 48 = 64, the check
// box is (151, 64, 88, 22) and the rate list is (233, 64, 64, 22). On the left, each 80-wide check
// box ends at x = 87 while its list starts at 80.
TEST_F(ControlTree, ModeRowsFollowTheirColumnsAndCaptions) {
    const char* captions[20] = {"320 × 200",   "320 × 240",   "400 × 300",   "512 × 384",
                                "640 × 400",   "640 × 480",   "720 × 480",   "800 × 600",
                                "848 × 480",   "960 × 720",   "1024 × 768",  "1152 × 864",
                                "1280 × 960",  "1280 × 1024", "1600 × 900",  "1600 × 1024",
                                "1600 × 1200", "1920 × 1080", "1920 × 1440", "2048 × 1536"};
    for (int n = 1; n <= 20; ++n) {
        SCOPED_TRACE(n);
        // ModeChecks and RateCombos are indexed from 0 while the object names count from 1, so c13
        // is ModeChecks[12].
        QCheckBox* c = h.k().ModeChecks[n - 1];
        QComboBox* combo = h.k().RateCombos[n - 1];
        ASSERT_NE(c, nullptr);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(c->objectName(), QString("c%1").arg(n));
        EXPECT_EQ(combo->objectName(), QString("h%1").arg(n));
        const bool left = n <= 10;
        const int top = 16 + 24 * (left ? n - 1 : n - 11);
        EXPECT_EQ(c->geometry(), QRect(left ? 8 : 151, top, left ? 80 : 88, 22));
        EXPECT_EQ(combo->geometry(), QRect(left ? 80 : 233, top, 64, 22));
        EXPECT_EQ(c->text(), QString::fromUtf8(captions[n - 1]));
        EXPECT_EQ(c->parentWidget(), h.k().GroupBox1);
        // Every rate list opens at most 12 rows, matching the 12 rows the drop-down test expects
        // from h1 with 17 items.
        EXPECT_EQ(combo->maxVisibleItems(), 12);
        EXPECT_FALSE(combo->isEditable());
    }
}

// Page index order is not name order: TabSheet4 (About) is index 2 and TabSheet3 (Manual) is index
// 3. Every page has a 490×317 client area at (4, 4), so its last pixel row is 4 + 317 − 1 = 320.
// The tab bar, drawn along the bottom, must start below that row.
TEST_F(ControlTree, PagesInIndexOrderWithFixedClientArea) {
    TPageControl* pages = h.k().PageControl1;
    ASSERT_EQ(pages->pageCount(), 4);
    const char* names[] = {"TabSheet1", "TabSheet2", "TabSheet4", "TabSheet3"};
    const char* captions[] = {"Driver settings", "Monitor settings", "About", "Manual"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pages->page(i)->objectName(), QString::fromLatin1(names[i]));
        EXPECT_EQ(pages->tabBar()->tabText(i), QString::fromLatin1(captions[i]));
        EXPECT_EQ(pages->page(i)->mapTo(pages, QPoint(0, 0)), QPoint(4, 4));
        EXPECT_EQ(pages->page(i)->size(), QSize(490, 317));
    }
    EXPECT_EQ(pages->tabBar()->shape(), QTabBar::RoundedSouth);
    EXPECT_GT(pages->tabBar()->y(), 4 + 317 - 1);
}

// The frameless window's 373-pixel height holds the 26-pixel top strip and the 346-pixel
// PageControl1, with one row to spare. h.f() stays hidden, and its title is compared character for
// character. Of the popup menu's two actions, the second is the default and is drawn bold. "&"
// marks the mnemonic letter, and the spaces before "Alt+F4" are part of the text.
TEST_F(ControlTree, WindowsAndMenu) {
    EXPECT_EQ(h.k().size(), QSize(500, 373));
    EXPECT_TRUE(h.k().windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(h.k().isVisible());
    EXPECT_FALSE(h.f().isVisible());
    EXPECT_EQ(h.f().windowTitle(), "Internal labels. VARNING! Do not mess!");
    EXPECT_EQ(h.f().size(), QSize(524, 408));
    EXPECT_EQ(h.f().pos(), QPoint(279, 498));
    const QList<QAction*> items = h.k().PopupMenu1->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->objectName(), "MenuMinimize");
    EXPECT_EQ(items[0]->text(), "Mi&nimize");
    EXPECT_EQ(items[1]->objectName(), "MenuClose");
    EXPECT_EQ(items[1]->text(), "&Close    Alt+F4");
    EXPECT_EQ(h.k().PopupMenu1->defaultAction(), items[1]);
    EXPECT_TRUE(items[1]->font().bold());
}

// The limits match the hinted formats: "1024,768" is 8 characters and "1600,1200" is 9, while a
// polarity pair such as "+,+" is exactly 3. Fonts are checked in pixels, not points, so the
// expected sizes do not depend on screen resolution.
TEST_F(ControlTree, EditLimitsAndFonts) {
    EXPECT_EQ(h.k().max_res->maxLength(), 9);
    EXPECT_EQ(h.k().H_freq->maxLength(), 10);
    EXPECT_EQ(h.k().V_freq->maxLength(), 10);
    EXPECT_EQ(h.k().HV_sync->maxLength(), 3);
    EXPECT_TRUE(h.k().DrvName->isReadOnly());
    EXPECT_EQ(h.k().DrvName->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(h.k().d8->font().family(), "Arial");
    EXPECT_EQ(h.k().d8->font().pixelSize(), 11);
    EXPECT_FALSE(h.k().d8->font().bold());
    EXPECT_TRUE(h.k().GroupBox1->font().bold());
    EXPECT_TRUE(h.k().version->font().bold());
    EXPECT_EQ(h.k().Readme->font().pixelSize(), 13);
    EXPECT_TRUE(h.k().Readme->isReadOnly());
    EXPECT_EQ(h.k().Readme->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_FALSE(h.k().Readme->tabChangesFocus());
}

// Rows a dropped-down list shows at once.
int visibleRows(QComboBox* box) {
    // Hit-tests one pixel inside the viewport's top and bottom edges. indexAt returns an invalid
    // index, row −1, where no item lies. With 5 items in a list that shows up to 12, the bottom
    // probe misses, so last becomes 4 and the result is 4 − 0 + 1 = 5. With 17 items and 12 shown,
    // first 0 and last 11 give 12.
    QAbstractItemView* view = box->view();
    const QRect area = view->viewport()->rect();
    const int first = view->indexAt(area.topLeft() + QPoint(1, 1)).row();
    int last = view->indexAt(QPoint(1, area.bottom() - 1)).row();
    if (last < 0) last = box->count() - 1;  // the list ends above the bottom
    return last - first + 1;
}

// Each box is tried with more items than its design row count. ResolutionBox and HzBox are also
// tried with fewer, where the list must shrink to its item count. ResolutionBox and h1 show 12
// rows, HzBox 10 and drivers 7.
TEST_F(ControlTree, DroppedDownListsShowTheirDesignRowCount) {
    TKelvane& k = h.k();
    struct Case {
        QComboBox* box;
        int items;
        int rows;
    };
    k.h1->setEnabled(true);
    const Case cases[] = {
        {k.ResolutionBox, 17, 12}, {k.ResolutionBox, 5, 5}, {k.HzBox, 17, 10},
        {k.HzBox, 3, 3},           {k.h1, 17, 12},          {k.drivers, 17, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box->objectName().toStdString() + " " + std::to_string(c.items));
        // Clearing first makes the item count exact whatever the box held before. The popup is
        // closed at the end of each case, so the next showPopup starts from a closed list.
        c.box->clear();
        for (int i = 0; i < c.items; ++i) c.box->addItem(QString("%1 item").arg(100 + i));
        c.box->setCurrentIndex(0);
        c.box->showPopup();
        ASSERT_TRUE(c.box->view()->isVisible());
        EXPECT_EQ(visibleRows(c.box), c.rows);
        c.box->hidePopup();
    }
}

// Each row of an open list is as high as the design gives, whatever the font:
// the program-drawn driver and monitor lists 16 pixels, the others 14.
TEST_F(ControlTree, DroppedDownListRowsHaveTheirDesignHeight) {
    // The cases are four named lists plus the twenty rate lists, so the size assert also fails if
    // RateCombos does not hold exactly 20 boxes. setPageFromCode shows the box's page first: index
    // 1 for monitors, 0 for the rest. With 16-pixel rows, the three items sit at tops 0, 16 and
    // 32, and the viewport is 48 high.
    TKelvane& k = h.k();
    struct Case {
        QComboBox* box;
        int page;
        int height;
    };
    std::vector<Case> cases = {
        {k.drivers, 0, 16}, {k.monitors, 1, 16}, {k.ResolutionBox, 0, 14}, {k.HzBox, 0, 14}};
    for (QComboBox* row : k.RateCombos) cases.push_back({row, 0, 14});
    ASSERT_EQ(cases.size(), 24u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box->objectName().toStdString());
        k.setPageFromCode(c.page);
        c.box->setEnabled(true);
        c.box->clear();
        c.box->addItems({"640 × 480", "85 Hz", "Optimal"});
        c.box->setCurrentIndex(0);
        c.box->showPopup();
        QAbstractItemView* view = c.box->view();
        ASSERT_TRUE(view->isVisible());
        for (int i = 0; i < 3; ++i) {
            const QRect shown = view->visualRect(view->model()->index(i, 0));
            EXPECT_EQ(shown.height(), c.height) << "row " << i;
            EXPECT_EQ(shown.top(), i * c.height) << "row " << i;
        }
        // The list is sized to its rows, with no space left over.
        EXPECT_EQ(view->viewport()->height(), 3 * c.height);
        c.box->hidePopup();
    }
}

// The depth list keeps its design width and still shows every depth text whole.
TEST_F(ControlTree, DepthTextsFitTheDepthList) {
    // Builds the closed-box style option by hand, as a non-editable framed combo showing each
    // depth text. It then asks the box's own style for the edit field and arrow rectangles. Each
    // text's advance must fit the field narrowed by one pixel per side. Field, arrow and box edge
    // must follow left to right, with the arrow inside the 57-pixel width.
    QComboBox* box = h.k().HzBox;
    EXPECT_EQ(box->width(), 57);
    const QFontMetrics metrics(box->font());
    for (const char* text : {"8 bpp", "16 bpp", "24 bpp", "32 bpp"}) {
        SCOPED_TRACE(text);
        QStyleOptionComboBox opt;
        opt.initFrom(box);
        opt.editable = false;
        opt.frame = true;
        opt.currentText = QString::fromLatin1(text);
        opt.subControls = QStyle::SC_All;
        QStyle* style = box->style();
        // The label is drawn one pixel in from each side of the edit field.
        const QRect field =
            style->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box)
                .adjusted(1, 0, -1, 0);
        const QRect arrow =
            style->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, box);
        EXPECT_LE(metrics.horizontalAdvance(opt.currentText), field.width());
        EXPECT_GT(arrow.width(), 0);
        EXPECT_LE(field.right(), arrow.left());
        EXPECT_LE(arrow.right(), box->width() - 1);
    }
}

// The order in which focus visits the controls of one container.
QStringList focusOrder(QWidget* window, QWidget* container) {
    // Walks nextInFocusChain from the window until it comes back round, and the 400-step cap ends
    // the walk if it never does. Only direct children of the container whose focus policy includes
    // Tab focus are kept, each name once. A widget inside a child group therefore does not count
    // for the outer container.
    QStringList order;
    QWidget* w = window;
    for (int i = 0; i < 400; ++i) {
        w = w->nextInFocusChain();
        if (w == window) break;
        if (w->parentWidget() == container && w->focusPolicy() & Qt::TabFocus &&
            !order.contains(w->objectName()))
            order << w->objectName();
    }
    return order;
}

// The expected strings fix the exact Tab sequence. GroupBox1's sequence is not column order:
// c1–c7, then c13–c20, then h1–h7 and h13–h20, then rows 8 to 12 mixed together. Any change in the
// focus chain shows up here as a string mismatch.
TEST_F(ControlTree, TabOrderInsideContainers) {
    EXPECT_EQ(focusOrder(&h.k(), h.k().GroupBox1).join(' '),
              "c1 c2 c3 c4 c5 c6 c7 c13 c14 c15 c16 c17 c18 c19 c20 h1 h2 h3 h4 h5 h6 h7 h13 h14 "
              "h15 h16 h17 h18 h19 h20 c8 h8 h9 c9 h10 c10 c12 h12 c11 h11");
    EXPECT_EQ(focusOrder(&h.k(), h.k().GroupBox4).join(' '), "d8 d16 d24 d32");
    EXPECT_EQ(focusOrder(&h.k(), h.k().GroupBox5).join(' '),
              "ResolutionBox HzBox Instantswitch ConfirmChange setdefault");
    EXPECT_EQ(focusOrder(&h.k(), h.k().GroupBox2).join(' '),
              "monitors max_res H_freq V_freq HV_sync energy");
    EXPECT_EQ(focusOrder(&h.k(), h.k().GroupBox3).join(' '), "drivers DDC resume");
}

}  // namespace
