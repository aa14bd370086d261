#include "app/startup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <exception>

#include "app/form2.h"
#include "app/kelvane.h"
#include "ui/dialogs.h"
#include "ui/timage.h"

Program::~Program() = default;

namespace {

void centreOnScreen(QWidget& w) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        w.move(area.x() + (area.width() - w.width()) / 2,
               area.y() + (area.height() - w.height()) / 2);
    }
}

}  // namespace

std::unique_ptr<Program> startProgram(Services& svc) {
    auto program = std::make_unique<Program>();
    program->Kelvane = std::make_unique<TKelvane>(svc);
    TKelvane& k = *program->Kelvane;
    centreOnScreen(k);
    k.setPageFromCode(0);
    k.show();
    program->Form2 = std::make_unique<TForm2>(svc, k);
    TForm2& f = *program->Form2;
    k.Form2 = &f;
    f.showLists(k.driverTable, k.monitorTable);
    f.restoreOptions = [&k](const SavedOptions& o) { k.restoreOptions(o); };
    f.currentOptions = [&k] { return k.savedOptions(); };

    // An error in one step is shown, and start-up goes on with the next.
    k.guarded([&] { k.Autostart(); });
    k.guarded([&] { k.initiera_gfx(); });
    k.guarded([&] { k.initiera_monitors(); });
    k.guarded([&] { f.ReadIni(); });
    k.guarded([&] { k.GetResolutions(); });
    k.guarded([&] { k.version->setText(f.GetBuildInfoString()); });
    k.guarded([&] { k.Update_Maxrefreshrates(); });
    return program;
}

void TKelvane::Autostart() {
    // The rows by name, "h" or "c" and the row number, ignoring letter case.
    QHash<QString, QWidget*> byName;
    for (QWidget* w : findChildren<QWidget*>()) {
        const QString key = w->objectName().toLower();
        if (!byName.contains(key)) byName.insert(key, w);
    }
    for (int n = 1; n <= 20; ++n) {
        RateCombos[n - 1] = qobject_cast<QComboBox*>(byName.value("h" + QString::number(n)));
        ModeChecks[n - 1] = qobject_cast<QCheckBox*>(byName.value("c" + QString::number(n)));
    }

    // Numbers with a fraction use "." whatever the user's locale.
    QLocale::setDefault(QLocale::c());

    // Every image button starts with its released picture.
    for (TImage* image : findChildren<TImage*>()) ImageButtonMouseUp(image);

    // The key preview is turned on whether or not the manual loaded.
    try {
        LoadManual();
    } catch (...) {
        KeyPreview = true;
        throw;
    }
    KeyPreview = true;
}

bool TKelvane::FormClose() {
    // A failed write keeps the window open so that the next close can try
    // again; should that fail too, the program ends anyway rather than trap
    // the user in a window that can never close.
    const bool failedBefore = Form2->optionsWriteFailed;
    Form2->optionsWriteFailed = true;
    QString error;
    try {
        Form2->WriteIni();
        Form2->optionsWriteFailed = false;
        return true;
    } catch (const std::exception& e) {
        if (!failedBefore) throw;
        error = QString::fromUtf8(e.what());
    } catch (...) {
        if (!failedBefore) throw;
        error = QStringLiteral("Unexpected error");
    }
    if (!error.endsWith('.')) error += '.';
    svc.dialogs.uncaughtError(this,
                              error + QStringLiteral("\r\n") +
                                  QStringLiteral("Kelvane closes without saving its options."));
    return true;
}
