// A Qt window of the same size holding one control of each kind that Kelvane's
// first page shows, in the same faces, ending as the message loop starts: the
// floor for a window made of those controls, since Qt sets up each kind and
// each face once, whatever the number of controls.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTimer>
#include <QWidget>

namespace {

QFont arial(bool bold) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    font.setBold(bold);
    return font;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(500, 373);
    window.setFont(arial(true));

    QTabBar tabs(&window);
    tabs.setShape(QTabBar::RoundedSouth);
    for (const char* caption : {"Driver settings", "Monitor settings", "About", "Manual"})
        tabs.addTab(QString::fromLatin1(caption));
    tabs.setGeometry(0, 346, 498, 26);

    QGroupBox group(QStringLiteral("Driver selection"), &window);
    group.setGeometry(4, 26, 169, 129);
    QComboBox combo(&group);
    combo.setFont(arial(false));
    combo.addItem(QStringLiteral("Display adapter"));
    combo.setGeometry(8, 16, 153, 22);
    QLineEdit edit(&group);
    edit.setFont(arial(false));
    edit.setGeometry(72, 48, 81, 17);
    edit.setText(QStringLiteral("vga.drv"));
    QCheckBox check(QStringLiteral("Autodetect monitor at boot"), &group);
    check.setFont(arial(false));
    check.setGeometry(8, 88, 153, 20);
    QLabel label(QStringLiteral("Driver:"), &group);
    label.setFont(arial(false));
    label.setGeometry(8, 50, 60, 14);

    window.show();
    QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
