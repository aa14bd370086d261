#pragma once
// The program entry: start-up in its fixed order, then the message loop.
#include <functional>

class QApplication;

// Runs Kelvane in a QApplication made from argc/argv. atLoop, when given,
// is queued to run as the message loop starts (the start-up benchmark uses
// it to stop there).
int runKelvane(int& argc, char** argv, const std::function<void(QApplication&)>& atLoop = {});
