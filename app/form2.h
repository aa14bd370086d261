#pragma once
// The hidden window: editable views of the models' lists, and the button
// pictures.
#include <QWidget>
#include <functional>

#include "app/options.h"
#include "app/services.h"
#include "platform/display.h"
#include "ui/about_page.h"

class DriverRateTable;
class MonitorTable;
class QLineEdit;
class TImage;
class TMemo;
class TKelvane;

class TForm2 : public QWidget {
    Q_OBJECT
  public:
    TForm2(Services& services, TKelvane& main, QWidget* parent = nullptr);
    ~TForm2() override;

    Services& svc;
    TKelvane& Kelvane;

    TMemo *DrvPath, *DrvDate, *DrvName, *Memo1, *Memo2, *resolutions, *Hz, *temp, *MonPath;
    QLineEdit* monsave;

    TImage *RestUp, *RestDown, *SaveUp, *SaveDown, *SetUp, *SetDown, *IniUp, *IniDown, *Set85Up,
        *Set85Down, *WWWUp, *WWWDown, *MinimizeUp, *MinimizeDown, *CloseUp, *CloseDown, *AddUp,
        *AddDown;

    // The lists show the models' lists from now on, and give them the user's edits.
    void showLists(DriverRateTable& drivers, MonitorTable& monitors);

    // Options file (app/options.cpp).
    // The file is read into, and written from, the choices these give and
    // take; the program entry wires them to the main window.
    void ReadIni();
    void WriteIni();
    std::function<void(const SavedOptions&)> restoreOptions;
    std::function<SavedOptions()> currentOptions;
    // Set while the last close could not write the options file.
    bool optionsWriteFailed = false;
    // Display modes (app/modes_handlers.cpp).
    void GetsupportedRes();
    void SetResolution(int width, int height, int depth);
    LONG SetSafeMode();
    // About page (app/chrome_handlers.cpp).
    QString GetBuildInfoString();

  private:
    MonitorTable* monitors_ = nullptr;
    bool showingModeName_ = false;
};

void ShowChangeResult(Services& svc, QWidget* parent, LONG code);
