#pragma once
// The display backend that fits the screen the program draws on.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/display_registry.h"
#include "platform/display_settings.h"

class RegStore;
struct ScreenFacts;

// The display of the session the program runs in, found from the
// environment alone, so that it also serves without a window: the backend
// that can switch its modes, or null when there is none. An X server with
// RandR 1.2 whose outputs are not XWayland's comes first; then, in a Wayland
// session, the first interface its compositor offers (wlroots' output
// manager).
std::unique_ptr<DisplayBackend> openSessionDisplay();
// What that display tells about its output on first start; nothing when no
// backend answers or no output is lit.
std::optional<ScreenFacts> readSessionFacts();

// The session's display as above when the program draws on X11 or Wayland
// (XWayland included); the simulated one that follows the registry's driver
// modes where there is no real screen (offscreen, minimal); a read-only one
// on any other screen, or where the session offers no way to switch.
std::unique_ptr<DisplayBackend> makeDisplay(RegStore& store);
// The text a new store starts with: where makeDisplay would drive a real
// screen, the default machine fitted to that screen; else the built-in one.
std::string firstStartMachine();
