#pragma once
// The screen of a GNOME session, through Mutter's DisplayConfig service on
// the session bus: the modes the compositor lists for the monitor we drive,
// and changes among them. Needs a QCoreApplication, not a GUI.
#include <QDBusConnection>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/display_backend.h"

struct ScreenFacts;
class QObject;

class GnomeDisplay : public DisplayBackend {
  public:
    // On the bus at `busAddress` (empty: the session bus). Null when no
    // DisplayConfig service answers there.
    static std::unique_ptr<GnomeDisplay> open(const QString& busAddress = {});
    // The sizes, current mode and no EDID (the service gives none) of the
    // monitor we would drive. Nothing when open() would give no backend or no
    // monitor is lit.
    static std::optional<ScreenFacts> readFacts(const QString& busAddress = {});
    ~GnomeDisplay() override;
    GnomeDisplay(const GnomeDisplay&) = delete;
    GnomeDisplay& operator=(const GnomeDisplay&) = delete;

    // The monitor of the primary logical monitor, else the first lit one;
    // its listed modes at 32 bits per pixel. Mutter makes no modes: a rate
    // with no listed mode within 1 Hz answers Unsupported and nothing is
    // sent. A size with no listed mode is asked for all the same, at the
    // rate asked (60 Hz for the driver default), and Mutter decides. The
    // other monitors, and the position, scale and transform of ours, stay.
    // A persistent request is sent as Mutter's persistent change, any other
    // as a temporary one.
    std::vector<DisplayMode> modes() override;
    ScreenState screen() override;
    ApplyResult apply(const ModeRequest& request) override;
    // gnome-shell asks its own question after a persistent change and goes
    // back unless the user keeps it.
    bool confirmsPersistentChanges() override;

    struct State;  // one answer of GetCurrentState

  private:
    explicit GnomeDisplay(const QDBusConnection& bus);
    std::optional<State> readState(QString* error = nullptr);
    ApplyResult send(const State& state, const ModeRequest& request, QString* error);

    QDBusConnection bus_;
    std::unique_ptr<QObject> watcher_;  // drops seen_ on MonitorsChanged
    // The mode last read; kept until Mutter tells of a change or we make one.
    std::optional<DisplayMode> seen_;
};
