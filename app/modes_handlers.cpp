// The mode lists and mode changes of the driver page: the handlers hand the
// event to the mode switcher and copy its lists to the widgets.
#include <QCheckBox>
#include <QComboBox>

#include "app/form2.h"
#include "app/kelvane.h"
#include "modes/mode_switcher.h"
#include "ui/dialogs.h"

namespace {

// The question and the result messages in the program's dialogs.
class WindowModeDialogs : public ModeDialogs {
  public:
    WindowModeDialogs(Services& svc, QWidget* parent) : svc_(svc), parent_(parent) {}
    bool keepNewMode() override {
        return svc_.dialogs.confirmYesNo(parent_, "Keep this setting?", svc_.dialogs.trialWait);
    }
    void showResult(LONG code) override { ShowChangeResult(svc_, parent_, code); }

  private:
    Services& svc_;
    QWidget* parent_;
};

// Filled and selected from code, so no change handler runs.
void fill(QComboBox* box, const QStringList& items, int selected) {
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(selected);
}

// The selected text; empty with nothing selected.
QString selectedText(const QComboBox* box) {
    return box->currentIndex() < 0 ? QString() : box->currentText();
}

SwitchOptions optionsOf(const TKelvane& k) {
    return {k.ConfirmChange->isChecked(), k.setdefault->isChecked()};
}

}  // namespace

void ShowChangeResult(Services& svc, QWidget* parent, LONG code) {
    if (code != DISP_CHANGE_SUCCESSFUL) svc.dialogs.error(parent, changeResultText(code));
}

void TForm2::GetsupportedRes() {
    WindowModeDialogs dialogs(svc, &Kelvane);
    const ModeLists lists = ModeSwitcher(svc.display, dialogs).supportedModes();
    fill(Kelvane.ResolutionBox, lists.resolutions, -1);
    fill(Kelvane.HzBox, lists.depths, -1);
}

void TKelvane::GetResolutions() {
    WindowModeDialogs dialogs(svc, this);
    const ModeLists lists = ModeSwitcher(svc.display, dialogs).currentModes();
    fill(ResolutionBox, lists.resolutions, lists.resolution);
    fill(HzBox, lists.depths, lists.depth);
}

void TForm2::SetResolution(int width, int height, int depth) {
    WindowModeDialogs dialogs(svc, &Kelvane);
    ModeSwitcher(svc.display, dialogs).setResolution(width, height, depth, optionsOf(Kelvane));
}

LONG TForm2::SetSafeMode() {
    WindowModeDialogs dialogs(svc, &Kelvane);
    return ModeSwitcher(svc.display, dialogs).safeMode();
}

void TKelvane::SetResolutionClick() {
    const ModeSwitcher::Picked picked =
        ModeSwitcher::readPicked(selectedText(ResolutionBox), selectedText(HzBox));
    Form2->SetResolution(picked.width, picked.height, picked.depth);
    GetMonitorClick();
}

void TKelvane::ResolutionBoxChange() {
    if (Instantswitch->isChecked()) SetResolutionClick();
}

void TKelvane::FormKeyDown(int key, Qt::KeyboardModifiers shift) {
    if (ModeSwitcher::isSafeModeKey(key, shift)) Form2->SetSafeMode();
}
