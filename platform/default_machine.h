#pragma once
// The registry of a plain Windows 98 PC, written to system.reg on first run.
#include <string>

// A REGEDIT4 file with CRLF line ends.
std::string defaultMachineRegistry();
