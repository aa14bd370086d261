// A bare Qt window of the same size with one measured line of text, ending as
// the message loop starts: the floor for a window that shows any text, since
// it pays for the font set-up that the bare window skips.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(500, 373);
    QLabel label(QStringLiteral("Kelvane 1.4"), &window);
    label.adjustSize();
    window.show();
    QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
