#pragma once
// The monitors of the registry's monitor class and the entry of the chosen
// one: its maximum resolution, power management flag and mode entry, read
// into the page and saved back. The name of the mode subkey is kept from
// one load to the next, as the page reads and writes the same one.
#include <QString>
#include <functional>

#include "monitors/monitor_mode.h"
#include "platform/line_list.h"

class RegStore;

// What the page shows of an entry, handed over as the load reads it, so
// that what was read before a failing read is still shown.
class MonitorEntryView {
  public:
    virtual ~MonitorEntryView() = default;
    virtual void showMaxResolution(const QString& text) = 0;
    virtual void showEnergy(bool dpms) = 0;
    virtual void showMode(const MonitorMode& mode) = 0;
};

// What the page holds when it is saved.
struct MonitorEntryEdits {
    QString maxResolution;  // empty: the stored one stays
    bool energy = false;
    MonitorMode mode;
};

class MonitorTable {
  public:
    explicit MonitorTable(RegStore& store);
    MonitorTable(const MonitorTable&) = delete;
    MonitorTable& operator=(const MonitorTable&) = delete;

    // The monitors found; line i of each describes monitor i.
    LineList names;
    LineList paths;
    // Scratch of a load: the mode subkey names, then the mode entry's fields.
    LineList temp;

    // The mode subkey read and saved; "monsave" until a modes key was listed.
    const QString& modeName() const { return modeName_; }
    void setModeName(const QString& name);
    // Hears of every change of the mode subkey name; one observer.
    void setModeNameObserver(std::function<void()> observer) {
        modeNameObserver_ = std::move(observer);
    }

    // Rebuilds the lists from the monitor class, keys 0000 to 0009.
    void discover();
    // Reads monitor `index`'s entry into `view`. With no monitor chosen
    // (-1 or past the list) nothing is read and energy shows unchecked.
    void load(int index, MonitorEntryView& view);
    // Writes the page back. Nothing is written with no monitor chosen, and
    // the mode entry only under a named mode subkey that exists. All of it
    // reaches the registry or none of it.
    void save(int index, const MonitorEntryEdits& edits);

  private:
    RegStore& store_;
    QString modeName_ = QStringLiteral("monsave");
    std::function<void()> modeNameObserver_;
};

// The visible lines of a resolution key ("1024,768" gives 768): the whole
// number after the first ","; 0 without one.
int visibleLines(const QString& resolutionKey);
