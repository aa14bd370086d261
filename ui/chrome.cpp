// The captionless window: dragging by the title picture, minimising, closing,
// the image buttons' pictures and the hidden spot that shows the lists.
#include <QApplication>

#include "app/form2.h"
#include "app/kelvane.h"
#include "ui/timage.h"

void TKelvane::FormMouseDown(Qt::MouseButton, int x, int y) {
    DragOrigin = QPoint(x, y);
    dragFromTitle_ = true;
}

void TKelvane::FormMouseMove(Qt::MouseButtons buttons, int x, int y) {
    // Moves of a press that began on another control can still arrive here,
    // passed on by a control that does not want them.
    if (!dragFromTitle_ || !(buttons & Qt::LeftButton)) return;
    // The grabbed point stays under the pointer; nothing keeps the window on screen.
    move(this->x() + x - DragOrigin.x(), this->y());
    move(this->x(), this->y() + y - DragOrigin.y());
}

void TKelvane::MinimizeClick() {
    // The program as a whole goes to the taskbar, the lists' window too.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (w == this || w == Form2)) w->showMinimized();
}

void TKelvane::MenuMinimizeClick() {
    MinimizeClick();
}

void TKelvane::CloseClick() {
    close();
}

void TKelvane::MenuCloseClick() {
    close();
}

namespace {

// The pressed and released pictures of an image button, from the lists' window.
std::pair<TImage*, TImage*> picturesOf(TKelvane& k, TImage* button) {
    TForm2& f = *k.Form2;
    if (button == k.Image3 || button == k.Image9) return {f.RestDown, f.RestUp};
    if (button == k.Image4 || button == k.Image10) return {f.SaveDown, f.SaveUp};
    if (button == k.Image5) return {f.SetDown, f.SetUp};
    if (button == k.Image6) return {f.IniDown, f.IniUp};
    if (button == k.Image7) return {f.Set85Down, f.Set85Up};
    if (button == k.Image8) return {f.AddDown, f.AddUp};
    if (button == k.WWWbutton) return {f.WWWDown, f.WWWUp};
    if (button == k.MinimizeButton) return {f.MinimizeDown, f.MinimizeUp};
    if (button == k.CloseButton) return {f.CloseDown, f.CloseUp};
    return {nullptr, nullptr};
}

}  // namespace

void TKelvane::ImageButtonMouseDown(TImage* sender, Qt::MouseButton button) {
    if (button != Qt::LeftButton) return;
    if (TImage* down = picturesOf(*this, sender).first) sender->setPicture(down->picture());
}

void TKelvane::ImageButtonMouseUp(TImage* sender) {
    if (TImage* up = picturesOf(*this, sender).second) sender->setPicture(up->picture());
}

void TKelvane::Label2MouseDown(Qt::MouseButton button) {
    if (button != Qt::RightButton) return;
    Form2->setWindowModality(Qt::NonModal);
    Form2->show();
    Form2->raise();
}
