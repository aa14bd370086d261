#pragma once
// A real screen whose modes the program cannot change (a Wayland session
// without an X display): the screen as it is now, and every change refused.
#include "platform/display_backend.h"

class ReadOnlyDisplay : public DisplayBackend {
  public:
    // The one mode the primary screen shows; none without a screen.
    std::vector<DisplayMode> modes() override;
    ScreenState screen() override;
    // Always Failed, and nothing is stored.
    ApplyResult apply(const ModeRequest& request) override;
};
