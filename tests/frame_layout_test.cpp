// Layout invariants of the main window at its design size: every control
// inside its parent, no unplanned overlap between siblings, and every
// caption and list item whole in its control with the control's own font.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTabBar>

#include "app/tpagecontrol.h"
#include "tests/support/harness.h"

namespace {

// Sibling pairs whose boxes overlap in the design itself.
struct Overlap {
    const char* a;
    const char* b;
    const char* reason;
};

const Overlap kDesignOverlaps[] = {
    {"GroupBox3", "GroupBox4", "stacked group boxes share their one-pixel border line"},
    {"GroupBox4", "GroupBox5", "stacked group boxes share their one-pixel border line"},
    {"StaticText7", "DDC", "the check box's box starts two pixels above the label's end"},
    {"DrvDate", "DDC", "the check box's box starts on the edit's last pixel row"},
    {"DDC", "resume", "20-pixel check boxes 16 pixels apart"},
    {"d8", "d16", "17-pixel check boxes 16 pixels apart"},
    {"d24", "d32", "17-pixel check boxes 16 pixels apart"},
    {"d16", "d24", "d16 is 81 wide and reaches into the right column's first pixel"},
    {"d16", "d32", "d16 is 81 wide and reaches into the right column's first pixel"},
    {"Instantswitch", "ConfirmChange", "17-pixel check boxes 16 pixels apart"},
    {"ConfirmChange", "setdefault", "17-pixel check boxes 16 pixels apart"},
    {"curr_res", "Aspectratio", "18-pixel static texts 16 pixels apart"},
    {"Aspectratio", "DPIText", "18-pixel static texts 16 pixels apart"},
    {"DPIText", "MaxHz", "18-pixel static texts 16 pixels apart"},
    {"Image2", "version", "the version text lies over the About picture"},
    {"Image2", "Label5", "the link is a transparent click area over the About picture"},
};

bool designOverlap(const QString& a, const QString& b) {
    for (const Overlap& o : kDesignOverlaps) {
        if ((a == o.a && b == o.b) || (a == o.b && b == o.a)) return true;
    }
    // Each mode row's check box box runs under its own rate list.
    static const QRegularExpression row(QStringLiteral("^[ch](\\d+)$"));
    const auto ma = row.match(a), mb = row.match(b);
    return ma.hasMatch() && mb.hasMatch() && ma.captured(1) == mb.captured(1) && a[0] != b[0];
}

// The named controls of the window, without the widgets that Qt makes
// inside them.
QList<QWidget*> controls(QWidget* window) {
    QList<QWidget*> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) continue;
        if (w->isWindow()) continue;  // pop-up lists and menus
        if (w->isHidden()) continue;  // e.g. the tab row's unused scroll buttons
        out << w;
    }
    return out;
}

class Layout : public ::testing::Test {
  protected:
    void SetUp() override { h.start(); }
    Harness h;
};

TEST_F(Layout, EveryControlLiesInsideItsParent) {
    const QList<QWidget*> all = controls(&h.k());
    ASSERT_GT(all.size(), 90) << all.size();
    for (QWidget* w : all) {
        SCOPED_TRACE(w->objectName().toStdString());
        QWidget* parent = w->parentWidget();
        ASSERT_NE(parent, nullptr);
        EXPECT_TRUE(parent->rect().contains(w->geometry()))
            << "geometry " << w->x() << ',' << w->y() << ' ' << w->width() << 'x' << w->height()
            << " in " << parent->width() << 'x' << parent->height();
    }
    // Pages sit in the page control's frame, above its tabs.
    TPageControl* pages = h.k().PageControl1;
    const QRect tabs = pages->tabBar()->geometry();
    for (int i = 0; i < pages->pageCount(); ++i) {
        SCOPED_TRACE(i);
        const QRect page(pages->page(i)->mapTo(pages, QPoint(0, 0)), pages->page(i)->size());
        EXPECT_TRUE(pages->rect().contains(page));
        EXPECT_FALSE(page.intersects(tabs));
    }
    EXPECT_TRUE(pages->rect().contains(tabs));
}

TEST_F(Layout, SiblingsDoNotOverlapUnlessDesigned) {
    const QList<QWidget*> all = controls(&h.k());
    QSet<QString> usedExceptions;
    int pairs = 0;
    for (int i = 0; i < all.size(); ++i) {
        for (int j = i + 1; j < all.size(); ++j) {
            QWidget* a = all[i];
            QWidget* b = all[j];
            if (a->parentWidget() != b->parentWidget()) continue;
            if (a->isHidden() || b->isHidden()) continue;
            ++pairs;
            if (!a->geometry().intersects(b->geometry())) continue;
            if (designOverlap(a->objectName(), b->objectName())) {
                usedExceptions << a->objectName() + '/' + b->objectName();
                continue;
            }
            ADD_FAILURE() << a->objectName().toStdString() << " overlaps "
                          << b->objectName().toStdString();
        }
    }
    EXPECT_GT(pairs, 500);
    // An exception nothing needs any more hides nothing; keep the list exact.
    const int rowOverlaps = 20;
    EXPECT_EQ(usedExceptions.size(), int(std::size(kDesignOverlaps)) + rowOverlaps);
}

// The room a check box leaves its caption.
QRect checkBoxText(QCheckBox* box) {
    QStyleOptionButton opt;
    opt.initFrom(box);
    opt.text = box->text();
    return box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box);
}

// The room a closed drop-down list leaves the selected item's text; the
// label is drawn one pixel in from each side of the edit field.
QRect comboText(QComboBox* box, const QString& text) {
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = false;
    opt.frame = true;
    opt.currentText = text;
    opt.subControls = QStyle::SC_All;
    return box->style()
        ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box)
        .adjusted(1, 0, -1, 0);
}

void expectFits(const QFont& font, const QString& text, const QRect& room, const char* what) {
    SCOPED_TRACE(std::string(what) + " \"" + text.toStdString() + "\"");
    const QFontMetrics m(font);
    EXPECT_LE(m.horizontalAdvance(text), room.width()) << "room " << room.width();
    EXPECT_LE(m.height(), room.height()) << "room " << room.height();
}

TEST_F(Layout, CaptionsFitTheirControls) {
    int checked = 0;
    for (QWidget* w : controls(&h.k())) {
        SCOPED_TRACE(w->objectName().toStdString());
        if (auto* c = qobject_cast<QCheckBox*>(w)) {
            expectFits(c->font(), c->text(), checkBoxText(c), "check box");
            ++checked;
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->text().isEmpty() || l->wordWrap()) continue;
            expectFits(l->font(), l->text(), l->contentsRect(), "label");
            ++checked;
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            QStyleOptionGroupBox opt;
            opt.initFrom(g);
            opt.text = g->title();
            opt.lineWidth = 1;
            opt.textAlignment = g->alignment();
            opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            const QRect title =
                g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
            EXPECT_TRUE(g->rect().contains(title));
            expectFits(g->font(), g->title(), title, "group box title");
            ++checked;
        }
    }
    // 20 mode rows, 10 other check boxes, 12 texts, 5 group boxes at least.
    EXPECT_GE(checked, 45);

    QTabBar* tabs = h.k().PageControl1->tabBar();
    ASSERT_EQ(tabs->count(), 4);
    for (int i = 0; i < tabs->count(); ++i) {
        SCOPED_TRACE(i);
        const QRect tab = tabs->tabRect(i);
        EXPECT_TRUE(tabs->rect().contains(tab));
        expectFits(tabs->font(), tabs->tabText(i), tab, "tab");
    }
}

TEST_F(Layout, ListItemsFitTheirDropDownLists) {
    TKelvane& k = h.k();
    // Every depth the depth list can offer, whatever the screen lists now.
    for (const char* depth : {"8 bpp", "16 bpp", "24 bpp", "32 bpp"}) {
        expectFits(k.HzBox->font(), QString::fromLatin1(depth), comboText(k.HzBox, depth), "HzBox");
    }
    int items = 0;
    QList<QComboBox*> boxes{k.ResolutionBox, k.HzBox};
    for (QComboBox* h : k.RateCombos) boxes << h;
    for (QComboBox* box : boxes) {
        SCOPED_TRACE(box->objectName().toStdString());
        for (int i = 0; i < box->count(); ++i) {
            const QString text = box->itemText(i);
            expectFits(box->font(), text, comboText(box, text), "item");
            ++items;
        }
    }
    // The rate lists hold their ten first choices; the mode lists what the
    // screen offers.
    EXPECT_GE(items, 20 * 10 + 2);
    // A choice added at run time ("nnn Hz *") fits the rate lists too.
    for (QComboBox* box : k.RateCombos) {
        SCOPED_TRACE(box->objectName().toStdString());
        const QString added = QStringLiteral("240 Hz *");
        expectFits(box->font(), added, comboText(box, added), "added choice");
    }
}

}  // namespace
