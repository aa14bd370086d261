// Reading the driver afresh and the two presets that fill the grid.
#include <QComboBox>

#include "app/form2.h"
#include "app/kelvane.h"
#include "app/tmemo.h"
#include "platform/profile.h"

void TKelvane::GetGfxClick() {
    const int idx = drivers->currentIndex();
    initiera_gfx();
    // A list that shrank below the old index leaves no driver selected.
    drivers->setCurrentIndex(idx < drivers->count() ? idx : -1);
    driversChange();
    GetResolutions();
}

void TKelvane::Set_75HzClick() {
    std::array<int, 20> choices{};
    std::array<bool, 20> checks{};
    const int hz85 = Form2->Memo1->IndexOf(QStringLiteral("85 Hz"));
    // 640x480, 800x600, 1024x768, 1152x864 and 1280x1024.
    for (int row : {6, 8, 11, 12, 14}) {
        choices[row - 1] = hz85;
        checks[row - 1] = true;
    }
    setHz(choices);
    selectedHz(checks);
    SetEnabled();
}

void TKelvane::SetToIniClick() {
    std::array<int, 20> choices{};
    std::array<bool, 20> checks{};
    {
        TIniFile ini(svc.iniPath());
        for (int i = 0; i < 20; ++i) {
            const QString label = ini.ReadString(QStringLiteral("Frequencies"),
                                                 Form2->resolutions->Line(i), QStringLiteral("*"));
            const int found = Form2->Memo1->IndexOf(label);
            if (found >= 0) {
                choices[i] = found;
                checks[i] = true;
            }
        }
    }
    setHz(choices);
    selectedHz(checks);
    SetEnabled();
}
