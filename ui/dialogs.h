#pragma once
// Every modal dialog of the program goes through this seam, so that tests
// answer the same dialogs the user sees.
#include <QString>
#include <chrono>
#include <functional>

class QDialog;
class QWidget;

class Dialogs {
  public:
    // Runs a prepared modal dialog and returns its result code. Tests replace
    // it to read the dialog and pick a button; the default calls exec().
    std::function<int(QDialog&)> runner;

    Dialogs();

    // Plain message: caption "Kelvane 1.4", one OK button.
    void message(QWidget* parent, const QString& text);
    // Error dialog: caption "Error", error icon, OK.
    void error(QWidget* parent, const QString& text);
    // Warning with Yes (default) and No; true for Yes.
    bool warningYesNo(QWidget* parent, const QString& text);
    // Confirmation with Yes (default) and No; true for Yes.
    bool confirmYesNo(QWidget* parent, const QString& text);
    // The same, answered No for the user when nobody has answered within
    // `wait`: a question on a screen the monitor cannot show has nobody to
    // answer it.
    bool confirmYesNo(QWidget* parent, const QString& text, std::chrono::milliseconds wait);
    // How long the mode trial's question waits for an answer. Tests shorten
    // it; the user cannot.
    std::chrono::milliseconds trialWait = std::chrono::seconds(15);
    // One-line input with OK and Cancel; true for OK, text updated.
    bool input(QWidget* parent, const QString& caption, const QString& prompt, QString& text);
    // The box for an error a handler did not catch: caption "Kelvane 1.4",
    // error icon, the text with a full stop added when it lacks one.
    void uncaughtError(QWidget* parent, const QString& text);

  private:
    int run(QDialog& dialog);
};

inline constexpr const char* kAppTitle = "Kelvane 1.4";
