#include "ui/lazy_popup_combo.h"

#include <QChildEvent>
#include <QCoreApplication>

#include "ui/fixed_height_rows.h"

LazyPopupComboBox::LazyPopupComboBox(QWidget* parent) : QComboBox(parent) {}

void LazyPopupComboBox::showPopup() {
    // The list must have the box's font and style before it is sized and shown.
    if (fontPending_ || stylePending_) applyPending();
    if (itemHeightPending_) applyItemHeight();
    QComboBox::showPopup();
}

void LazyPopupComboBox::setItemHeight(int pixels) {
    if (pixels <= 0 || pixels == itemHeight_) return;
    itemHeight_ = pixels;
    itemHeightPending_ = true;
    // Asking for the view makes the list, so a list not yet made waits.
    if (listMade_) applyItemHeight();
}

void LazyPopupComboBox::applyItemHeight() {
    itemHeightPending_ = false;
    // The box owns the delegate; one it replaces lives on until the box goes.
    setItemDelegate(new FixedHeightRows(itemHeight_, this));
}

void LazyPopupComboBox::changeEvent(QEvent* e) {
    const bool font = e->type() == QEvent::FontChange;
    const bool style = e->type() == QEvent::StyleChange;
    if ((font || style) && !listMade_ && !testAttribute(Qt::WA_WState_Polished)) {
        // Not yet polished, so nothing has measured the box with the old font
        // or style; the list takes both when made. (A plain combo box makes
        // its list to hand a new style to it.)
        (font ? fontPending_ : stylePending_) = true;
        QWidget::changeEvent(e);
        return;
    }
    if (font) fontPending_ = false;
    if (style) stylePending_ = false;
    QComboBox::changeEvent(e);
}

void LazyPopupComboBox::childEvent(QChildEvent* e) {
    // The list is the only child window of a combo box that is not editable;
    // when something other than showPopup() made it, give it the font as
    // soon as its making is done.
    if (e->added() && e->child()->isWidgetType() && !listMade_) {
        listMade_ = true;
        if (fontPending_) QCoreApplication::postEvent(this, new QEvent(QEvent::FontChange));
        if (stylePending_) QCoreApplication::postEvent(this, new QEvent(QEvent::StyleChange));
    }
    QComboBox::childEvent(e);
}

void LazyPopupComboBox::applyPending() {
    listMade_ = true;
    if (stylePending_) {
        stylePending_ = false;
        QEvent change(QEvent::StyleChange);
        QComboBox::changeEvent(&change);
    }
    if (fontPending_) {
        fontPending_ = false;
        QEvent change(QEvent::FontChange);
        QComboBox::changeEvent(&change);
    }
}
