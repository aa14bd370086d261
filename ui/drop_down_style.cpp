#include "ui/drop_down_style.h"

#include <QApplication>
#include <QPointer>
#include <QStyleOption>

namespace {
// Wide enough for the arrow, narrow enough that "32 bpp" fits a 57-pixel box.
constexpr int kArrowWidth = 13;
}  // namespace

DropDownStyle::DropDownStyle(const QString& baseKey) : QProxyStyle(baseKey) {}

DropDownStyle* DropDownStyle::instance() {
    // Owned by the application, so that it outlives every window; made anew
    // should another application object follow.
    static QPointer<DropDownStyle> style;
    if (!style) {
        style = new DropDownStyle(QApplication::style()->name());
        style->setParent(qApp);
    }
    return style;
}

int DropDownStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* returnData) const {
    // Some styles show the whole list over the box and ignore the row count.
    if (hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QRect DropDownStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                    SubControl sub, const QWidget* widget) const {
    const QRect base = QProxyStyle::subControlRect(control, option, sub, widget);
    if (control != CC_ComboBox || (sub != SC_ComboBoxArrow && sub != SC_ComboBoxEditField))
        return base;
    const QRect arrow = QProxyStyle::subControlRect(control, option, SC_ComboBoxArrow, widget);
    if (arrow.width() <= kArrowWidth) return base;
    const int gain = arrow.width() - kArrowWidth;
    if (option->direction == Qt::RightToLeft) {
        if (sub == SC_ComboBoxArrow) return base.adjusted(0, 0, -gain, 0);
        return base.adjusted(-gain, 0, 0, 0);
    }
    if (sub == SC_ComboBoxArrow) return base.adjusted(gain, 0, 0, 0);
    return base.adjusted(0, 0, gain, 0);
}
