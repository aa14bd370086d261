#pragma once
// The display backend that fits the screen the program draws on, and the
// default mode kept in the store.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/display_settings.h"

class RegStore;
class QString;

// The default mode kept in the store, HKEY_CURRENT_CONFIG\Display\Settings:
// "Resolution" = "W,H", "BitsPerPixel" = "D".
struct StoredDisplayMode {
    DWORD width = 0, height = 0, depth = 0;
};
// Empty when the key or a value is missing, or a value does not read as a
// positive number ("W,H" / "D").
std::optional<StoredDisplayMode> readStoredDisplayMode(RegStore& store);
// False when the store refuses the write.
bool writeStoredDisplayMode(RegStore& store, const StoredDisplayMode& mode);
// A positive decimal number of plain digits (no sign, no blanks) that fits in
// a DWORD; "width,height" is two of them joined by one comma.
std::optional<DWORD> parseDisplayNumber(const QString& text);
std::optional<std::pair<DWORD, DWORD>> parseResolutionKey(const QString& text);

// The XRandR backend when the program draws on an X11 display with RandR 1.2
// or newer, or on a Wayland session that offers an X display (XWayland); the
// simulated one that follows the registry's driver modes where there is no
// real screen (offscreen, minimal); a read-only one on any other screen.
std::unique_ptr<DisplayBackend> makeDisplay(RegStore& store);
// The text a new store starts with: where makeDisplay would drive a real
// screen, the default machine fitted to that screen; else the built-in one.
std::string firstStartMachine();
