// The resolution and colour-depth lists of the driver page.
#include <QComboBox>

#include "app/form2.h"
#include "app/kelvane.h"
#include "modes/screen_mode.h"

namespace {

int compareText(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive);
}

// Keeps the list in text order without the combo box's own sorting, which
// would follow the locale rather than the characters. The list is sorted, so
// an item equal to the text would be met before the first greater one.
void addSorted(QComboBox* list, const QString& text) {
    int at = 0;
    for (; at < list->count(); ++at) {
        const int order = compareText(list->itemText(at), text);
        if (order == 0) return;
        if (order > 0) break;
    }
    list->insertItem(at, text);
}

// Selected from code, so no change handler runs; an empty list stays unselected.
void selectOrLast(QComboBox* list, const QString& text) {
    int index = list->count() - 1;
    for (int i = 0; i < list->count(); ++i) {
        if (compareText(list->itemText(i), text) == 0) {
            index = i;
            break;
        }
    }
    list->setCurrentIndex(index);
}

}  // namespace

void TForm2::GetsupportedRes() {
    QComboBox* resolutions = Kelvane.ResolutionBox;
    QComboBox* depths = Kelvane.HzBox;
    resolutions->clear();
    depths->clear();
    DEVMODE mode;
    for (DWORD i = 0; svc.display.EnumDisplaySettingsA(nullptr, i, &mode); ++i) {
        addSorted(resolutions, resolutionText(mode.dmPelsWidth, mode.dmPelsHeight));
        addSorted(depths, depthText(mode.dmBitsPerPel));
    }
    // Filling selects nothing; the combo box picks its first item by itself.
    resolutions->setCurrentIndex(-1);
    depths->setCurrentIndex(-1);
}

void TKelvane::GetResolutions() {
    const int depth = screenDepth(svc.display);
    Form2->GetsupportedRes();
    selectOrLast(ResolutionBox, resolutionText(svc.display.GetSystemMetrics(SM_CXSCREEN),
                                               svc.display.GetSystemMetrics(SM_CYSCREEN)));
    selectOrLast(HzBox, depthText(depth));
}
