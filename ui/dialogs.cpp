/*
 * Builds each message box and input dialog of the program and hands it, fully set up, to `runner`,
 * which by default runs it modally with exec(). showBox is the common path for the message boxes:
 * it sets the icon, caption, buttons, default and escape buttons and modality, and can arm a timer
 * that answers with the escape button. The yes/no methods return true only for Yes, and input()
 * copies the edited text back only when the dialog is accepted.
 */
#include "ui/dialogs.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

// The default runner returns exec()'s result: the clicked standard button for a message box,
// Accepted or Rejected for the input dialog.
Dialogs::Dialogs() : runner([](QDialog& d) { return d.exec(); }) {}

// input() goes through here; the message boxes call `runner` directly through showBox.
int Dialogs::run(QDialog& dialog) {
    return runner(dialog);
}

namespace {

int showBox(Dialogs& self, std::function<int(QDialog&)>& runner, QWidget* parent,
            QMessageBox::Icon icon, const QString& caption, const QString& text,
            QMessageBox::StandardButtons buttons, QMessageBox::StandardButton def,
            QMessageBox::StandardButton escape,
            std::chrono::milliseconds answerEscapeAfter = std::chrono::milliseconds::zero()) {
    (void)self;
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setDefaultButton(def);
    box.setEscapeButton(escape);
    // While the box waits, no other window of the program takes input.
    box.setWindowModality(Qt::ApplicationModal);
    // Owned by the box, so it goes with a box answered in time.
    if (answerEscapeAfter > std::chrono::milliseconds::zero())
        QTimer::singleShot(answerEscapeAfter, &box, [&box, escape] { box.done(escape); });
    // A test's runner gets the box with the timer already armed. If the timer fires first,
    // done(escape) makes exec() return the escape button, which is No for the timed confirmYesNo.
    return runner(box);
}

}  // namespace

void Dialogs::message(QWidget* parent, const QString& text) {
    showBox(*this, runner, parent, QMessageBox::NoIcon, kAppTitle, text, QMessageBox::Ok,
            QMessageBox::Ok, QMessageBox::Ok);
}

void Dialogs::error(QWidget* parent, const QString& text) {
    showBox(*this, runner, parent, QMessageBox::Critical, "Error", text, QMessageBox::Ok,
            QMessageBox::Ok, QMessageBox::Ok);
}

bool Dialogs::warningYesNo(QWidget* parent, const QString& text) {
    return showBox(*this, runner, parent, QMessageBox::Warning, "Warning", text,
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
                   QMessageBox::No) == QMessageBox::Yes;
}

bool Dialogs::confirmYesNo(QWidget* parent, const QString& text) {
    return showBox(*this, runner, parent, QMessageBox::Question, "Confirm", text,
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
                   QMessageBox::No) == QMessageBox::Yes;
}

// A `wait` of zero or less arms no timer, so the question waits as the plain overload does.
bool Dialogs::confirmYesNo(QWidget* parent, const QString& text, std::chrono::milliseconds wait) {
    return showBox(*this, runner, parent, QMessageBox::Question, "Confirm", text,
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::No,
                   wait) == QMessageBox::Yes;
}

bool Dialogs::input(QWidget* parent, const QString& caption, const QString& prompt, QString& text) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(text);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowModality(Qt::ApplicationModal);
    // The edit must hold the focus as soon as the dialog shows.
    if (auto* edit = dialog.findChild<QLineEdit*>()) {
        // With zero delay this runs on the first turn of the event loop inside exec(), when the
        // dialog is already showing.
        QTimer::singleShot(0, edit, [edit] { edit->setFocus(Qt::OtherFocusReason); });
    }
    // Cancel or closing the dialog leaves `text` as it was.
    if (run(dialog) != QDialog::Accepted) return false;
    text = dialog.textValue();
    return true;
}

void Dialogs::uncaughtError(QWidget* parent, const QString& text) {
    QString shown = text;
    // For example, "Disk full" is shown as "Disk full.", and "Done." is left as it is.
    if (!shown.endsWith('.')) shown += '.';
    showBox(*this, runner, parent, QMessageBox::Critical, kAppTitle, shown, QMessageBox::Ok,
            QMessageBox::Ok, QMessageBox::Ok);
}
