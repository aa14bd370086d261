// Kelvane's own start-up, ending as the message loop starts.
#include <QApplication>

#include "app/entry.h"

int main(int argc, char** argv) {
    return runKelvane(argc, argv, [](QApplication& app) { app.quit(); });
}
