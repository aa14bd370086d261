#pragma once
// The hidden window: editable views of the models' lists, and the button
// pictures.
#include <QWidget>
#include <functional>

#include "app/on_demand.h"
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

    // The lists' views are made when the window is first shown or one of them
    // is first reached: the program itself works on the models, and nine
    // text views would cost every start-up their set-up.
    OnDemand<TForm2, TMemo> DrvPath{this}, DrvDate{this}, DrvName{this}, Memo1{this}, Memo2{this},
        resolutions{this}, Hz{this}, temp{this}, MonPath{this};
    OnDemand<TForm2, QLineEdit> monsave{this};
    // Makes the lists' views, bound to the models given to showLists, unless
    // they are made already.
    void ensureBuilt();
    void setVisible(bool visible) override;

    TImage *RestUp, *RestDown, *SaveUp, *SaveDown, *SetUp, *SetDown, *IniUp, *IniDown, *Set85Up,
        *Set85Down, *WWWUp, *WWWDown, *MinimizeUp, *MinimizeDown, *CloseUp, *CloseDown, *AddUp,
        *AddDown;

    // The lists show the models' lists from now on, and give them the user's
    // edits; views made later show them from the start.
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
    DriverRateTable* driverLists_ = nullptr;
    MonitorTable* monitorLists_ = nullptr;
    void bindLists();
    bool built_ = false;
    // Set once the lists' views show the models.
    MonitorTable* monitors_ = nullptr;
    bool showingModeName_ = false;
};

void ShowChangeResult(Services& svc, QWidget* parent, LONG code);
