#pragma once
// "Reset after sleepmode": the default mode applied again after the system
// resumes and when the output comes back, by one copy per session that stays
// without a window until the session ends.
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>

class DisplayBackend;
class OutputWatch;
class QSocketNotifier;
class RegStore;

class ResidentApply : public QObject {
    Q_OBJECT
  public:
    ResidentApply(RegStore& store, DisplayBackend& display);
    ~ResidentApply() override;

    // Takes this session's place; false when another copy holds it.
    bool claim();
    // Listens to logind on the system bus and to the X server's outputs;
    // false when neither can be heard.
    bool start();

    // The time the desktop gets to settle after a resume or a returning
    // output before the mode is applied again.
    std::chrono::milliseconds settle{500};

  public Q_SLOTS:
    void prepareForSleep(bool starting);

  private:
    void outputNews();
    void applyAgain();

    RegStore& store_;
    DisplayBackend& display_;
    int lock_ = -1;
    std::unique_ptr<OutputWatch> outputs_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer again_;
};

// The lock file that marks the session's resident copy: in
// $XDG_RUNTIME_DIR, named for the session's display.
QString residentLockPath();
