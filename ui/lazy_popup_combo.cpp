#include "ui/lazy_popup_combo.h"

#include <QChildEvent>
#include <QCoreApplication>

LazyPopupComboBox::LazyPopupComboBox(QWidget* parent) : QComboBox(parent) {}

void LazyPopupComboBox::showPopup() {
    // The list must have the box's font before it is sized and shown.
    if (fontPending_) applyFont();
    QComboBox::showPopup();
}

void LazyPopupComboBox::changeEvent(QEvent* e) {
    if (e->type() == QEvent::FontChange && !listMade_ && !testAttribute(Qt::WA_WState_Polished)) {
        // Not yet polished, so nothing has measured the box with the old font;
        // the list takes the font when made.
        fontPending_ = true;
        QWidget::changeEvent(e);
        return;
    }
    if (e->type() == QEvent::FontChange) fontPending_ = false;
    QComboBox::changeEvent(e);
}

void LazyPopupComboBox::childEvent(QChildEvent* e) {
    // The list is the only child window of a combo box that is not editable;
    // when something other than showPopup() made it, give it the font as
    // soon as its making is done.
    if (e->added() && e->child()->isWidgetType() && !listMade_) {
        listMade_ = true;
        if (fontPending_) QCoreApplication::postEvent(this, new QEvent(QEvent::FontChange));
    }
    QComboBox::childEvent(e);
}

void LazyPopupComboBox::applyFont() {
    fontPending_ = false;
    listMade_ = true;
    QEvent change(QEvent::FontChange);
    QComboBox::changeEvent(&change);
}
