#pragma once
// A private Xorg server and the built program running on it, driven the way
// a person drives it: pointer clicks at the controls' places and keys.
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

// Polls until the check holds or the time is up; whether it held.
bool waitUntil(const std::function<bool()>& check, int ms = 10000);

// Polls until read() gives expected or the time is up; the last value read,
// so that the caller's assertion shows what was there instead.
template <class T, class Read>
T eventually(Read read, const T& expected, int ms = 10000) {
    T last = read();
    waitUntil(
        [&] {
            last = read();
            return last == expected;
        },
        ms);
    return last;
}

class XServer {
  public:
    XServer();
    // An X server that someone else runs (XWayland inside a compositor): its
    // display, and the environment the session's clients run with.
    XServer(const QString& display, const QProcessEnvironment& session);
    ~XServer();
    bool ok() const { return pid_ > 0 || !session_.isEmpty(); }
    QString error() const { return error_; }
    QString display() const { return display_; }
    // The environment a program on this server starts with.
    QProcessEnvironment environment() const;
    // Runs a command with this server as DISPLAY; returns its standard output.
    QString run(const QString& program, const QStringList& args, int* exitCode = nullptr) const;
    // The screen size as the server reports it.
    QSize screenSize() const;

  private:
    QTemporaryDir logs_;
    QString display_;
    QString error_;
    qint64 pid_ = 0;
    QProcessEnvironment session_;
};

class Program {
  public:
    // Copies the executable into a fresh folder that also holds the given
    // files, and starts it there.
    Program(XServer& x, const QString& systemReg, const QString& ini, const QString& manual);
    ~Program();

    // Waits until the main window is shown at its place and size.
    bool waitForWindow();
    QString folder() const { return dir_.path(); }
    QByteArray readFile(const QString& name) const;
    bool running() const { return process_.state() != QProcess::NotRunning; }
    bool waitForExit(int ms = 10000);
    QString output() const;

    // Client coordinates of the main window.
    void click(QPoint client, int button = 1);
    void key(const QString& keys);
    void type(const QString& text);
    // Waits for a top-level window with exactly this caption; its id or "".
    QString waitForDialog(const QString& caption, int ms = 10000);
    // Presses a key in the dialog with that caption.
    bool answerDialog(const QString& caption, const QString& keys);
    bool dialogOpen(const QString& caption);
    QString windowId() const { return window_; }

  private:
    QPoint origin();
    XServer& x_;
    QTemporaryDir dir_;
    QProcess process_;
    QString window_;
};
