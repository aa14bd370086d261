#pragma once
// The main window: its whole control tree and every handler of the program.
// The driver and monitor handlers (app/*_handlers.cpp) hand their events to
// the models below; the other handlers are in their subsystem's folder.
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

#include "app/options.h"
#include "app/services.h"
#include "drivers/rate_table.h"
#include "monitors/limit_text.h"
#include "monitors/monitor_table.h"
#include "platform/refresh_estimate.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class TPageControl;
class ManualView;
class TImage;
class TForm2;

class TKelvane : public QWidget {
    Q_OBJECT
  public:
    explicit TKelvane(Services& services, QWidget* parent = nullptr);
    ~TKelvane() override;

    Services& svc;
    TForm2* Form2 = nullptr;  // set by the program entry before Autostart

    // Runs one handler behind the error guard: an error it does not catch is
    // shown in the program's error box and the program goes on.
    void guarded(const std::function<void()>& handler);

    // --- controls -------------------------------------------------------
    TImage *Image1, *WWWbutton, *MinimizeButton, *CloseButton;
    TPageControl* PageControl1;
    QMenu* PopupMenu1;
    QAction *MenuMinimize, *MenuClose;
    QWidget *TabSheet1, *TabSheet2, *TabSheet3, *TabSheet4;

    QGroupBox *GroupBox3, *GroupBox4, *GroupBox5, *GroupBox1;
    TImage *Image3, *Image4;
    QComboBox* drivers;
    QLabel *StaticText6, *StaticText7;
    QLineEdit *DrvName, *DrvDate;
    QCheckBox *DDC, *resume;
    QCheckBox *d8, *d16, *d24, *d32;
    QComboBox *ResolutionBox, *HzBox;
    QCheckBox *Instantswitch, *ConfirmChange, *setdefault;
    TImage* Image5;
    QCheckBox *c1, *c2, *c3, *c4, *c5, *c6, *c7, *c8, *c9, *c10, *c11, *c12, *c13, *c14, *c15, *c16,
        *c17, *c18, *c19, *c20;
    QComboBox *h1, *h2, *h3, *h4, *h5, *h6, *h7, *h8, *h9, *h10, *h11, *h12, *h13, *h14, *h15, *h16,
        *h17, *h18, *h19, *h20;
    TImage *Image6, *Image7, *Image8;
    QLabel* Label1;

    QGroupBox* GroupBox2;
    TImage *Image9, *Image10;
    TImage* Label2;
    QComboBox* monitors;
    QLabel *StaticText1, *StaticText2, *StaticText3, *StaticText4;
    QLineEdit *max_res, *H_freq, *V_freq, *HV_sync;
    QCheckBox* energy;
    QLabel *curr_res, *Aspectratio, *DPIText, *MaxHz;

    QFrame* Panel1;
    QLabel* Image2;
    QLabel* version;
    TImage* Label5;
    ManualView* Readme;

    // The mode rows in row order, filled by Autostart.
    std::array<QComboBox*, 20> RateCombos{};
    std::array<QCheckBox*, 20> ModeChecks{};
    QPoint DragOrigin{0, 0};
    bool KeyPreview = false;

    // --- start-up and shut-down (app/) ----------------------------------
    void Autostart();
    // Returns false when the options could not be written: the close is
    // abandoned. A second failure in a row ends the program all the same.
    bool FormClose();
    // The choices the options file keeps, restored at start-up as the user
    // would set them (app/options.cpp).
    void restoreOptions(const SavedOptions& o);
    SavedOptions savedOptions() const;

    // --- display drivers (app/drivers_handlers.cpp) ----------------------
    // The drivers found and the selected one's rates; the page's controls show it.
    DriverRateTable driverTable{svc.registry};
    void initiera_gfx();
    void SetEnabled();
    void setHz(const std::array<int, 20>& choices);
    void selectedHz(const std::array<bool, 20>& checks);
    void driversChange();
    void SaveGfxSettingsClick();
    void GetGfxClick();
    void Set_75HzClick();
    void SetToIniClick();
    void AddHzClick();
    void d8Click();
    void d16Click();
    void d24Click();
    void d32Click();

    // --- monitors (app/monitors_handlers.cpp) ----------------------------
    // The monitors found and the chosen one's entry; the page's controls show it.
    MonitorTable monitorTable{svc.registry};
    void initiera_monitors();
    void monitorsChange();
    void GetMonitorClick();
    void SaveMonitorClick();
    void H_freqChange();
    void Update_Maxrefreshrates();
    void PageControl1Change();
    void ShowScreenFacts();
    double EstimateMaxRefresh(int lines) const;

    // --- display modes (app/modes_handlers.cpp, model in modes/) --------
    void GetResolutions();
    void SetResolutionClick();
    void ResolutionBoxChange();
    void FormKeyDown(int key, Qt::KeyboardModifiers shift);

    // --- window chrome, About and Manual (app/chrome_handlers.cpp) -----
    void FormMouseDown(Qt::MouseButton button, int x, int y);
    void FormMouseMove(Qt::MouseButtons buttons, int x, int y);
    void MinimizeClick();
    void CloseClick();
    void MenuMinimizeClick();
    void MenuCloseClick();
    void Label2MouseDown(Qt::MouseButton button);
    void Label5Click();
    void WWWbuttonClick();
    void LoadManual();
    // Shows the pressed picture on a left press and the released one on any
    // release; wired for every image button.
    void ImageButtonMouseDown(TImage* sender, Qt::MouseButton button);
    void ImageButtonMouseUp(TImage* sender);

    // Brings a page to the front as code does: no change handler runs.
    void setPageFromCode(int index);

  signals:
    // The main window closed: the program ends.
    void programEnds();

  protected:
    void closeEvent(QCloseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildControls();
    void wireEvents();
    // A widget of this window or of one of its pop-ups (a dropped-down list).
    bool ownsWindowOf(QWidget* w) const;
    // Only a press on the window's surface or the title picture starts a drag.
    bool dragFromTitle_ = false;
    // The system ends the program (log-off, shut-down): no close path runs.
    bool systemEnds_ = false;
    QEvent* lastKey_ = nullptr;
    quint64 lastKeyTime_ = 0;
    QPointer<QWidget> lastKeyTarget_;
};

// Free routines of the program.
bool NoDepthChecked(const TKelvane& k);
