#pragma once
// A started program on a real registry file in a temp folder, the simulated
// display with scripted answers, a recording shell, and dialogs answered from
// a script.
#include <QMessageBox>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <memory>
#include <vector>

#include "app/form2.h"
#include "app/kelvane.h"
#include "app/services.h"
#include "app/startup.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "tests/support/scripted_display.h"
#include "ui/dialogs.h"

struct SeenDialog {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;    // "OK", "Yes", "No", "Cancel"
    QString defaultButton;  // as above
    bool input = false;     // the one-line input dialog
    QString prompt;         // input dialog only
};

// Answers every dialog through the program's own dialog seam.
class DialogScript {
  public:
    explicit DialogScript(Dialogs& dialogs);
    // The next message box is answered with this button.
    void answer(QMessageBox::StandardButton button);
    // The next input dialog is answered OK with text, or cancelled.
    void answerInput(bool ok, const QString& text = {});
    // Unscripted boxes take their default button; unscripted input is cancelled.
    std::vector<SeenDialog> seen;
    QStringList texts() const;
    void clear() { seen.clear(); }
    // Runs while a dialog is open, before it is answered (e.g. to press keys).
    std::function<void(QDialog&)> onShow;

  private:
    std::deque<QMessageBox::StandardButton> answers_;
    std::deque<std::pair<bool, QString>> inputs_;
};

class RecordingShell : public IShell {
  public:
    std::intptr_t ShellExecuteA(QWidget*, const char* operation, const char* file, const char*,
                                const char*, int showCmd) override;
    std::intptr_t result = 42;
    struct Call {
        QString operation, file;
        int showCmd;
    };
    std::vector<Call> calls;
};

class Harness {
  public:
    Harness();
    ~Harness();

    // Files placed before start(): the folder is both the executable's folder
    // and the working directory.
    QString dir() const { return tmp.path(); }
    QString file(const QString& name) const { return tmp.path() + '/' + name; }
    void writeFile(const QString& name, const QByteArray& bytes);
    QByteArray readFile(const QString& name) const;
    // A system.reg holding exactly these REGEDIT4 lines after the header
    // (LF is fine; written as given).
    void writeRegistry(const QString& body);
    // No manual beside the program (start-up then says so).
    bool withManual = true;
    // The executable the version record is read from; a file in the folder
    // (that does not exist) unless set.
    QString exePath;

    // Creates the store and display and runs the whole start-up.
    void start();
    // Closes the main window as the user would (the close path).
    bool close();

    TKelvane& k() { return *program->Kelvane; }
    TForm2& f() { return *program->Form2; }

    // Registry access through a fresh handle (HKEY_LOCAL_MACHINE).
    QString value(const QString& key, const QString& name);
    void setValue(const QString& key, const QString& name, const QString& value);
    bool keyExists(const QString& key);
    void deleteKey(const QString& key);

    QTemporaryDir tmp;
    std::unique_ptr<RegStore> store;
    std::unique_ptr<ScriptedDisplay> display;
    RecordingShell shell;
    Dialogs dialogs;
    DialogScript script{dialogs};
    std::unique_ptr<Services> svc;
    std::unique_ptr<Program> program;
};

// The driver key of the default machine and of hand-written stores.
inline const QString kDisplay0 =
    QStringLiteral("\\System\\CurrentControlSet\\Services\\Class\\display\\0000");
inline const QString kMonitor0 =
    QStringLiteral("\\System\\CurrentControlSet\\Services\\Class\\Monitor\\0000");
