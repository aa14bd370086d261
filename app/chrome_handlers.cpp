// The window chrome's, the About page's and the Manual page's handlers: each
// hands its event to the ui/ code that does the work.
#include "app/form2.h"
#include "app/kelvane.h"
#include "ui/about_page.h"
#include "ui/manual_page.h"
#include "ui/timage.h"
#include "ui/window_chrome.h"

void TKelvane::FormMouseDown(Qt::MouseButton, int x, int y) {
    DragOrigin = QPoint(x, y);
    dragFromTitle_ = true;
}

void TKelvane::FormMouseMove(Qt::MouseButtons buttons, int x, int y) {
    // Moves of a press that began on another control can still arrive here,
    // passed on by a control that does not want them.
    if (!dragFromTitle_ || !(buttons & Qt::LeftButton)) return;
    dragWindow(*this, DragOrigin, QPoint(x, y));
}

void TKelvane::MinimizeClick() {
    // The program as a whole goes to the taskbar, the lists' window too.
    minimizeProgram({this, Form2});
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
    if (button == Qt::RightButton) showModeless(*Form2);
}

QString TForm2::GetBuildInfoString() {
    return versionText(svc.exePath);
}

void TKelvane::Label5Click() {
    WWWbuttonClick();
}

void TKelvane::WWWbuttonClick() {
    openWebPage(svc.shell, svc.dialogs, this);
}

void TKelvane::LoadManual() {
    loadManual(*Readme, svc.workDir, svc.dialogs, this);
}
