// The screen facts on the monitor page, read by their model.
#include <QLabel>

#include "app/kelvane.h"
#include "monitors/screen_facts.h"

void TKelvane::ShowScreenFacts() {
    const ScreenFactTexts facts = ScreenFactsReader(svc.display).read();
    curr_res->setText(facts.resolution);
    Aspectratio->setText(facts.aspect);
    DPIText->setText(facts.dpi);
}
