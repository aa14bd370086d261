/*
 * Sets up a program over a registry file in a temporary folder and answers its dialogs from
 * queues. DialogScript installs a runner in Dialogs that records each dialog and returns a queued
 * or default answer; RecordingShell records ShellExecuteA calls and returns a set result.
 * Harness::start builds the store, display and services in order, since later ones take references
 * to the store, and the destructor releases them in reverse.
 */
#include "tests/support/harness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>

namespace {

QString buttonName(QMessageBox::StandardButton b) {
    switch (b) {
        case QMessageBox::Ok:
            return "OK";
        case QMessageBox::Yes:
            return "Yes";
        case QMessageBox::No:
            return "No";
        case QMessageBox::Cancel:
            return "Cancel";
        default:
            // Other buttons are named by their numeric enum value.
            return QString::number(b);
    }
}

}  // namespace

DialogScript::DialogScript(Dialogs& dialogs) {
    dialogs.runner = [this](QDialog& dialog) -> int {
        SeenDialog s;
        s.caption = dialog.windowTitle();
        // onShow runs after the caption is read but before text and buttons, so changes it makes
        // to those are recorded.
        if (onShow) onShow(dialog);
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            s.text = box->text();
            s.icon = box->icon();
            for (QAbstractButton* b : box->buttons())
                s.buttons << buttonName(box->standardButton(b));
            if (box->defaultButton())
                s.defaultButton = buttonName(box->standardButton(box->defaultButton()));
            seen.push_back(s);
            // The default button is the fallback; a queued answer, consumed from the front,
            // overrides it.
            QMessageBox::StandardButton answer = box->standardButton(box->defaultButton());
            if (!answers_.empty()) {
                answer = answers_.front();
                answers_.pop_front();
            }
            return answer;
        }
        if (auto* input = qobject_cast<QInputDialog*>(&dialog)) {
            s.input = true;
            s.prompt = input->labelText();
            s.text = input->textValue();
            s.buttons << "OK"
                      << "Cancel";
            seen.push_back(s);
            // Without a queued input the dialog is rejected and its text is left unchanged.
            if (inputs_.empty()) return QDialog::Rejected;
            auto [ok, text] = inputs_.front();
            inputs_.pop_front();
            if (!ok) return QDialog::Rejected;
            // The caller reads the scripted text back through textValue().
            input->setTextValue(text);
            return QDialog::Accepted;
        }
        // Any other dialog is recorded with its caption only and rejected.
        seen.push_back(s);
        return QDialog::Rejected;
    };
}

void DialogScript::answer(QMessageBox::StandardButton button) {
    answers_.push_back(button);
}

void DialogScript::answerInput(bool ok, const QString& text) {
    inputs_.push_back({ok, text});
}

QStringList DialogScript::texts() const {
    QStringList out;
    for (const SeenDialog& s : seen) out << s.text;
    return out;
}

std::intptr_t RecordingShell::ShellExecuteA(QWidget*, const char* operation, const char* file,
                                            const char*, const char*, int showCmd) {
    calls.push_back({QString::fromLatin1(operation), QString::fromLatin1(file), showCmd});
    return result;
}

Harness::Harness() = default;

Harness::~Harness() {
    // The program goes before the services it was started with, and the store last, so nothing
    // outlives what it refers to.
    program.reset();
    svc.reset();
    display.reset();
    store.reset();
}

void Harness::writeFile(const QString& name, const QByteArray& bytes) {
    QFile f(file(name));
    // qFatal stops the whole test run, not only the current test.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write test file");
    f.write(bytes);
}

QByteArray Harness::readFile(const QString& name) const {
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void Harness::writeRegistry(const QString& body) {
    writeFile("system.reg", "REGEDIT4\r\n\r\n" + body.toLatin1());
}

void Harness::start() {
    // A manual the test placed itself is kept.
    if (withManual && !QFile::exists(file("Kelvane.rtf")))
        writeFile("Kelvane.rtf", "{\\rtf1\\ansi Kelvane manual\\par}");
    store = std::make_unique<RegStore>(file("system.reg"));
    display = std::make_unique<ScriptedDisplay>(*store);
    svc = std::make_unique<Services>(Services{*store,
                                              {*display, *store},
                                              shell,
                                              dialogs,
                                              exePath.isEmpty() ? file("kelvane") : exePath,
                                              dir()});
    program = startProgram(*svc);
}

bool Harness::close() {
    return k().close();
}

QString Harness::value(const QString& key, const QString& name) {
    TRegistry reg(*store);
    // "<no key>" tells a missing key apart from an empty value.
    if (!reg.OpenKey(key, false)) return QStringLiteral("<no key>");
    return reg.ReadString(name);
}

void Harness::setValue(const QString& key, const QString& name, const QString& value) {
    TRegistry reg(*store);
    // The key is created if absent; the result is not checked.
    reg.OpenKey(key, true);
    reg.WriteString(name, value);
}

bool Harness::keyExists(const QString& key) {
    TRegistry reg(*store);
    return reg.OpenKey(key, false);
}

void Harness::deleteKey(const QString& key) {
    TRegistry reg(*store);
    reg.DeleteKey(key);
}
