#pragma once
// The display drivers of the registry's display class and, for one of them,
// the refresh rates of the 20 mode rows: load, save, the presets and the
// custom rates. The rows themselves are the caller's; the table reads and
// writes the registry and keeps the lists the rows are filled from.
#include <QString>
#include <array>
#include <functional>

#include "drivers/colour_depths.h"
#include "drivers/refresh_choices.h"
#include "platform/line_list.h"

class RegStore;

inline constexpr int kModeRows = 20;

// What the rows are to show: a choice index and a check per row, row 1 first.
struct GridChoice {
    std::array<int, kModeRows> choices{};
    std::array<bool, kModeRows> checks{};
};

// What a row shows when it is saved: its check and the label it shows.
struct GridRowShown {
    bool checked = false;
    QString label;
};
using GridShown = std::array<GridRowShown, kModeRows>;

enum class BootFlag { Ddc, ResumeReset };

class DriverRateTable {
  public:
    explicit DriverRateTable(RegStore& store);
    DriverRateTable(const DriverRateTable&) = delete;
    DriverRateTable& operator=(const DriverRateTable&) = delete;

    // The drivers found; line i of each describes driver i.
    LineList descriptions;  // what the driver selector offers
    LineList paths;         // key path, as built
    LineList dates;
    LineList names;  // driver file name; empty without a default key
    // Line i is the resolution key of mode row i + 1.
    LineList resolutions;
    // Scratch of one load or save: the value of row i + 1, "*" for no entry.
    LineList hz;
    RefreshChoices choices;

    // Rebuilds the driver lists from the display class, keys 0000 to 0009.
    // `tooMany` runs when key 0009 exists, before its driver is listed.
    // False when no driver was found.
    bool discover(const std::function<void()>& tooMany);

    // Reads driver `index`'s rates at the one depth `depths` selects; a value
    // not offered yet becomes a choice. Index -1 (no driver) reads the mode
    // keys directly under the root key.
    GridChoice loadRates(int index, const ColourDepths& depths);
    // Reads the two boot flags into `show` one by one, so that a flag read
    // before a failing one is still shown. Nothing when the driver has no
    // default key.
    void loadBootFlags(int index, const std::function<void(BootFlag, bool)>& show);

    // The standard VGA driver, whose save asks first.
    bool isStandardVga(int index) const;
    enum class SaveResult { Saved, NoDriver };
    // Writes the rows for every depth of `depths`: a value for a checked row,
    // no mode key for an unchecked one; then the boot flags. All of it
    // reaches the registry or none of it. NoDriver: nothing written.
    SaveResult save(int index, const ColourDepths& depths, const GridShown& rows, bool ddc,
                    bool resumeReset);

    // 640x480, 800x600, 1024x768, 1152x864 and 1280x1024 at "85 Hz", the other
    // rows unchecked at "Default".
    GridChoice preset85() const;
    // The labels of the options file's "Frequencies" section, by resolution
    // key; a row whose label is not offered stays unchecked at "Default".
    GridChoice presetFromOptions(const QString& iniPath) const;
    // Offers a rate the user typed, kept as typed. False when it is refused.
    bool addCustomRate(const QString& typed);

  private:
    QString modeKey(const QString& driverPath, int depth, int row) const;
    RegStore& store_;
};
