#pragma once
// The user's choices the options file keeps from one run to the next.

struct SavedOptions {
    // The colour depths, in the order they are restored.
    bool d8 = true, d16 = true, d24 = false, d32 = true;
    bool instantSwitch = false, confirmChange = true, setDefault = false;
    int driver = 0, monitor = 0;  // -1: none selected
    int tab = 0;
};
