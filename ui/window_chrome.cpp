/*
 * Helpers that move, minimize and show top-level windows.
 */
#include "ui/window_chrome.h"

#include <QWidget>

void dragWindow(QWidget& window, QPoint origin, QPoint at) {
    // Moves the window by at minus origin, first along x and then along y.
    window.move(window.x() + at.x() - origin.x(), window.y());
    window.move(window.x(), window.y() + at.y() - origin.y());
}

void minimizeProgram(std::initializer_list<QWidget*> windows) {
    // Null and hidden windows are skipped.
    for (QWidget* w : windows)
        if (w && w->isVisible()) w->showMinimized();
}

void showModeless(QWidget& window) {
    window.setWindowModality(Qt::NonModal);
    window.show();
    window.raise();
}
