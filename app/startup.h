#pragma once
// The fixed start-up order, shared by the program entry and the window tests.
#include <memory>

#include "app/services.h"

class TKelvane;
class TForm2;

struct Program {
    std::unique_ptr<TKelvane> Kelvane;
    std::unique_ptr<TForm2> Form2;
    ~Program();
};

// Creates and shows the main window, creates the hidden Form2, then runs
// Autostart, driver and monitor discovery, the options file, the mode lists,
// the version text and the refresh-limit hints. Each step runs behind the
// error guard; an error in one is shown and start-up goes on with the next.
std::unique_ptr<Program> startProgram(Services& svc);
