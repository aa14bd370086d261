#pragma once
// The captionless window's own title strip: dragging, minimising, and the
// hidden spot that shows the lists' window.
#include <QPoint>
#include <initializer_list>

class QWidget;

// Moves `window` so that the point grabbed at `origin` is under the pointer
// at `at`, both in the window's client coordinates: the left edge first, then
// the top. Nothing keeps the window on the screen.
void dragWindow(QWidget& window, QPoint origin, QPoint at);

// Minimises the program as a whole: each of `windows` that is shown.
void minimizeProgram(std::initializer_list<QWidget*> windows);

// Shows `window` as an ordinary window that is not modal, in front.
void showModeless(QWidget& window);
