// The window chrome's, the About page's and the Manual page's handlers: each
// hands its event to the ui/ code that does the work.
#include "app/form2.h"
#include "app/kelvane.h"
#include "ui/about_page.h"
#include "ui/image_buttons.h"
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

// The picture of an image button that the lists' window holds: its released
// ("Up") or pressed ("Down") one; null for any other control.
TImage* pictureOf(TForm2& form2, const TImage* button, QLatin1String state) {
    const QByteArray name = button->objectName().toLatin1();
    const image_buttons::Button* b =
        image_buttons::find(std::string_view(name.constData(), std::size_t(name.size())));
    if (!b) return nullptr;
    return form2.findChild<TImage*>(QLatin1String(b->stem) + state, Qt::FindDirectChildrenOnly);
}

}  // namespace

void TKelvane::ImageButtonMouseDown(TImage* sender, Qt::MouseButton button) {
    if (button != Qt::LeftButton) return;
    if (TImage* down = pictureOf(*Form2, sender, QLatin1String("Down")))
        sender->setPicture(down->picture());
}

void TKelvane::ImageButtonMouseUp(TImage* sender) {
    if (TImage* up = pictureOf(*Form2, sender, QLatin1String("Up")))
        sender->setPicture(up->picture());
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
