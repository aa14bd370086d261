// A bare Qt window of the same size, ending as the message loop starts.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(500, 373);
    window.show();
    QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
