/*
 * Drives a screen through Mutter's DisplayConfig D-Bus interface. The structs mirror the
 * signatures of GetCurrentState and ApplyMonitorsConfig, and their stream operators are registered
 * once with Qt D-Bus. readState() fetches the whole state and picks the monitor to drive. modes(),
 * readFacts() and apply() read that state afresh on each call, while screen() caches the current
 * mode in seen_. ChangeWatcher clears that cache on MonitorsChanged, and apply() clears it before
 * it switches. send() picks a mode id for the request and sends back the whole layout with only
 * the driven monitor's mode changed.
 */
#include "platform/display_gnome.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QList>
#include <QObject>
#include <QUuid>
#include <QVariantMap>
#include <cmath>

#include "platform/default_machine.h"
#include "platform/listed_mode_choice.h"
#include "platform/screen_dpi.h"

namespace {

const QString kService = QStringLiteral("org.gnome.Mutter.DisplayConfig");
const QString kPath = QStringLiteral("/org/gnome/Mutter/DisplayConfig");
const QString kInterface = QStringLiteral("org.gnome.Mutter.DisplayConfig");
// Whether this name is on the bus is all that confirmsPersistentChanges() checks.
const QString kShell = QStringLiteral("org.gnome.Shell");

// Applies to every blocking call, reads and applies alike.
constexpr int kCallTimeoutMs = 10000;
// Every mode is reported at this depth, and send() answers Unsupported to any other depth.
constexpr std::uint32_t kDepth = 32;  // Mutter's outputs are 32 bits per pixel
// The rate put into the id of a size Mutter does not list, unless the request names an exact rate.
constexpr double kFallbackRate = 60;

// The method argument of ApplyMonitorsConfig.
enum Method : std::uint32_t { Temporary = 1, Persistent = 2 };

// The signatures of GetCurrentState and ApplyMonitorsConfig.
struct MonitorSpec {  // (ssss)
    QString connector, vendor, product, serial;
};
struct MonitorMode {  // (siiddada{sv})
    QString id;
    int width = 0, height = 0;
    double refresh = 0, preferredScale = 1;
    QList<double> scales;
    QVariantMap properties;
};
struct Monitor {  // ((ssss)a(siiddada{sv})a{sv})
    MonitorSpec spec;
    QList<MonitorMode> modes;
    QVariantMap properties;
};
struct LogicalMonitor {  // (iiduba(ssss)a{sv})
    int x = 0, y = 0;
    double scale = 1;
    std::uint32_t transform = 0;
    bool primary = false;
    QList<MonitorSpec> monitors;
    QVariantMap properties;
};
struct MonitorAssignment {  // (ssa{sv})
    QString connector, modeId;
    QVariantMap properties;
};
struct LogicalAssignment {  // (iiduba(ssa{sv}))
    int x = 0, y = 0;
    double scale = 1;
    std::uint32_t transform = 0;
    bool primary = false;
    QList<MonitorAssignment> monitors;
};

}  // namespace

// Kept outside the anonymous namespace, as the macro requires, so QVariant and qdbus_cast can
// carry these types.
Q_DECLARE_METATYPE(MonitorSpec)
Q_DECLARE_METATYPE(MonitorMode)
Q_DECLARE_METATYPE(Monitor)
Q_DECLARE_METATYPE(LogicalMonitor)
Q_DECLARE_METATYPE(MonitorAssignment)
Q_DECLARE_METATYPE(LogicalAssignment)

namespace {

// Each pair of operators streams the fields in the order of the signature noted on the struct;
// changing one side without the other breaks marshalling.
const QDBusArgument& operator>>(const QDBusArgument& a, MonitorSpec& s) {
    a.beginStructure();
    a >> s.connector >> s.vendor >> s.product >> s.serial;
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const MonitorSpec& s) {
    a.beginStructure();
    a << s.connector << s.vendor << s.product << s.serial;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, MonitorMode& m) {
    a.beginStructure();
    a >> m.id >> m.width >> m.height >> m.refresh >> m.preferredScale >> m.scales >> m.properties;
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const MonitorMode& m) {
    a.beginStructure();
    a << m.id << m.width << m.height << m.refresh << m.preferredScale << m.scales << m.properties;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, Monitor& m) {
    a.beginStructure();
    a >> m.spec >> m.modes >> m.properties;
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const Monitor& m) {
    a.beginStructure();
    a << m.spec << m.modes << m.properties;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, LogicalMonitor& l) {
    a.beginStructure();
    a >> l.x >> l.y >> l.scale >> l.transform >> l.primary >> l.monitors >> l.properties;
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const LogicalMonitor& l) {
    a.beginStructure();
    a << l.x << l.y << l.scale << l.transform << l.primary << l.monitors << l.properties;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, MonitorAssignment& m) {
    a.beginStructure();
    a >> m.connector >> m.modeId >> m.properties;
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const MonitorAssignment& m) {
    a.beginStructure();
    a << m.connector << m.modeId << m.properties;
    a.endStructure();
    return a;
}
// Six fields: unlike LogicalMonitor, an assignment carries no properties map.
const QDBusArgument& operator>>(const QDBusArgument& a, LogicalAssignment& l) {
    a.beginStructure();
    a >> l.x >> l.y >> l.scale >> l.transform >> l.primary >> l.monitors;
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const LogicalAssignment& l) {
    a.beginStructure();
    a << l.x << l.y << l.scale << l.transform << l.primary << l.monitors;
    a.endStructure();
    return a;
}

// The static local runs the registrations once per process. open() calls this before the first
// call, so that replies can be cast and the layout can be sent.
void registerTypes() {
    static const bool once = [] {
        qDBusRegisterMetaType<MonitorSpec>();
        qDBusRegisterMetaType<QList<MonitorSpec>>();
        qDBusRegisterMetaType<MonitorMode>();
        qDBusRegisterMetaType<QList<MonitorMode>>();
        qDBusRegisterMetaType<Monitor>();
        qDBusRegisterMetaType<QList<Monitor>>();
        qDBusRegisterMetaType<LogicalMonitor>();
        qDBusRegisterMetaType<QList<LogicalMonitor>>();
        qDBusRegisterMetaType<MonitorAssignment>();
        qDBusRegisterMetaType<QList<MonitorAssignment>>();
        qDBusRegisterMetaType<LogicalAssignment>();
        qDBusRegisterMetaType<QList<LogicalAssignment>>();
        return true;
    }();
    (void)once;
}

bool sameMonitor(const MonitorSpec& a, const MonitorSpec& b) {
    return a.connector == b.connector && a.vendor == b.vendor && a.product == b.product &&
           a.serial == b.serial;
}

// A property that is missing reads as false.
bool flag(const QVariantMap& properties, const char* name) {
    return properties.value(QLatin1String(name)).toBool();
}

// A monitor without a current mode is not lit; readState() and readFacts() rely on that.
const MonitorMode* currentMode(const Monitor& m) {
    for (const MonitorMode& mode : m.modes)
        if (flag(mode.properties, "is-current")) return &mode;
    return nullptr;
}

// Mutter names its modes by size and rate, as "1024x768@85.000".
QString modeIdFor(std::uint32_t width, std::uint32_t height, double rate) {
    return QStringLiteral("%1x%2@%3").arg(width).arg(height).arg(rate, 0, 'f', 3);
}

// An empty address means the shared session bus; any other address opens a connection of the
// backend's own.
QDBusConnection connect(const QString& busAddress) {
    if (busAddress.isEmpty()) return QDBusConnection::sessionBus();
    // One connection per backend: the name only has to be unique.
    return QDBusConnection::connectToBus(
        busAddress, QStringLiteral("kelvane-mutter-") + QUuid::createUuid().toString());
}

// Tells the backend that what it last read no longer holds.
class ChangeWatcher : public QObject {
    Q_OBJECT
  public:
    // Holds a reference to the backend's cache, so clearing it makes the next screen() call ask
    // Mutter again.
    explicit ChangeWatcher(std::optional<DisplayMode>& seen) : seen_(seen) {}
  public slots:
    void monitorsChanged() { seen_.reset(); }

  private:
    std::optional<DisplayMode>& seen_;
};

}  // namespace

// One GetCurrentState reply. Its serial has to go back with ApplyMonitorsConfig.
struct GnomeDisplay::State {
    std::uint32_t serial = 0;
    QList<Monitor> monitors;
    QList<LogicalMonitor> logical;
    QVariantMap properties;
    int target = -1;  // the monitor we drive; -1: none lit

    const Monitor* driven() const { return target < 0 ? nullptr : &monitors[target]; }
};

// Null when the bus is not connected, Mutter is not registered, or the first GetCurrentState
// fails. none() drops a private connection in the first two cases, and after construction the
// destructor drops it.
std::unique_ptr<GnomeDisplay> GnomeDisplay::open(const QString& busAddress) {
    registerTypes();
    QDBusConnection bus = connect(busAddress);
    auto none = [&]() -> std::unique_ptr<GnomeDisplay> {
        if (!busAddress.isEmpty()) QDBusConnection::disconnectFromBus(bus.name());
        return nullptr;
    };
    if (!bus.isConnected()) return none();
    // Asked without starting anything: a bus may offer to start Mutter.
    QDBusConnectionInterface* names = bus.interface();
    // Asked without starting anything: a bus may offer to start Mutter.
    if (!names || !names->isServiceRegistered(kService).value()) return none();
    std::unique_ptr<GnomeDisplay> display(new GnomeDisplay(bus));
    if (!display->readState()) return nullptr;
    return display;
}

// A short-lived backend. Its sizes come from every mode of the driven monitor, so a size listed at
// several rates appears several times. Nothing when no monitor is lit.
std::optional<ScreenFacts> GnomeDisplay::readFacts(const QString& busAddress) {
    auto display = open(busAddress);
    if (!display) return std::nullopt;
    const auto state = display->readState();
    const Monitor* monitor = state ? state->driven() : nullptr;
    const MonitorMode* now = monitor ? currentMode(*monitor) : nullptr;
    if (!now) return std::nullopt;
    ScreenFacts facts;
    for (const MonitorMode& m : monitor->modes)
        facts.sizes.emplace_back(std::uint32_t(m.width), std::uint32_t(m.height));
    facts.width = std::uint32_t(now->width);
    facts.height = std::uint32_t(now->height);
    facts.depth = kDepth;
    return facts;
}

// Subscribes to MonitorsChanged, so the cached mode is dropped whenever Mutter reports a change.
GnomeDisplay::GnomeDisplay(const QDBusConnection& bus)
    : bus_(bus), watcher_(std::make_unique<ChangeWatcher>(seen_)) {
    bus_.connect(kService, kPath, kInterface, QStringLiteral("MonitorsChanged"), watcher_.get(),
                 SLOT(monitorsChanged()));
}

GnomeDisplay::~GnomeDisplay() {
    bus_.disconnect(kService, kPath, kInterface, QStringLiteral("MonitorsChanged"), watcher_.get(),
                    SLOT(monitorsChanged()));
    // A connection of our own goes with us; the session bus is shared.
    const QString name = bus_.name();
    if (name != QDBusConnection::sessionBus().name()) {
        // Dropping our own reference first lets disconnectFromBus actually close the connection
        // instead of leaving it open for a remaining user.
        bus_ = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(name);
    }
}

// error is written only on failure. A reply that does not have exactly four arguments also counts
// as a failure.
std::optional<GnomeDisplay::State> GnomeDisplay::readState(QString* error) {
    const QDBusMessage reply =
        bus_.call(QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                 QStringLiteral("GetCurrentState")),
                  QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 4) {
        if (error) *error = reply.errorMessage();
        return std::nullopt;
    }
    const QList<QVariant> args = reply.arguments();
    State state;
    state.serial = args[0].toUInt();
    state.monitors = qdbus_cast<QList<Monitor>>(args[1]);
    state.logical = qdbus_cast<QList<LogicalMonitor>>(args[2]);
    state.properties = qdbus_cast<QVariantMap>(args[3]);
    // The primary logical monitor's first monitor; else the first lit one.
    for (const LogicalMonitor& l : state.logical) {
        if (!l.primary || l.monitors.isEmpty()) continue;
        for (int i = 0; i < state.monitors.size(); ++i)
            if (sameMonitor(state.monitors[i].spec, l.monitors.front()) &&
                currentMode(state.monitors[i]))
                state.target = i;
    }
    // Only when no primary match was found.
    for (int i = 0; i < state.monitors.size() && state.target < 0; ++i)
        if (currentMode(state.monitors[i])) state.target = i;
    return state;
}

// Rates are rounded to whole Hz, so 59.951 becomes 60. Empty when the call fails or no monitor is
// lit.
std::vector<DisplayMode> GnomeDisplay::modes() {
    std::vector<DisplayMode> out;
    const auto state = readState();
    const Monitor* monitor = state ? state->driven() : nullptr;
    if (!monitor) return out;
    for (const MonitorMode& m : monitor->modes)
        out.push_back({std::uint32_t(m.width), std::uint32_t(m.height), kDepth,
                       std::uint32_t(std::lround(m.refresh))});
    return out;
}

ScreenState GnomeDisplay::screen() {
    ScreenState state;
    // A failed read caches 0 x 0 at 32 bits, and that stays until a change signal or apply()
    // clears it.
    if (!seen_) {
        DisplayMode now{0, 0, kDepth, 0};
        const auto read = readState();
        const Monitor* monitor = read ? read->driven() : nullptr;
        if (const MonitorMode* m = monitor ? currentMode(*monitor) : nullptr)
            now = {std::uint32_t(m->width), std::uint32_t(m->height), kDepth,
                   std::uint32_t(std::lround(m->refresh))};
        seen_ = now;
    }
    state.mode = *seen_;
    setScreenDpi(state);
    return state;
}

ApplyResult GnomeDisplay::apply(const ModeRequest& request) {
    // Cleared first, so the next screen() reads the mode the switch left, whatever the outcome.
    seen_.reset();
    // The serial must be the latest: a change based on an older one is
    // refused. Another client may change the screen between our read and our
    // call, so a refusal for that reason is tried once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto state = readState();
        if (!state) return ApplyResult::Failed;
        QString error;
        const ApplyResult result = send(*state, request, &error);
        // Only errors whose text contains "stale" are retried, and a second one returns Failed.
        // Success leaves error empty and returns at once.
        if (!error.contains(QLatin1String("stale"))) return result;
    }
    return ApplyResult::Failed;
}

// Failed when no monitor is lit; Unsupported for any depth but 32.
ApplyResult GnomeDisplay::send(const State& state, const ModeRequest& request, QString* error) {
    const Monitor* monitor = state.driven();
    if (!monitor) return ApplyResult::Failed;
    if (request.depth != kDepth) return ApplyResult::Unsupported;

    std::vector<ListedMode> listed;
    // The candidates are the modes of exactly the requested size, each with its index and whether
    // Mutter prefers it. chooseListedMode() picks among their rates by the request's rate kind and
    // the monitor ranges.
    for (int i = 0; i < monitor->modes.size(); ++i) {
        const MonitorMode& m = monitor->modes[i];
        if (std::uint32_t(m.width) == request.width && std::uint32_t(m.height) == request.height)
            listed.push_back(
                {static_cast<unsigned long>(i), m.refresh, flag(m.properties, "is-preferred")});
    }
    QString modeId;
    const MonitorMode* chosen = nullptr;
    if (listed.empty()) {
        // Mutter may take a size it does not list (the safe mode's 640 x 480
        // on some monitors); its answer decides.
        const double rate =
            request.rate.kind == RateChoice::Kind::Hz ? request.rate.hz : kFallbackRate;
        modeId = modeIdFor(request.width, request.height, rate);
    } else {
        const ModeChoice choice =
            chooseListedMode(request.width, request.height, request.rate, request.ranges, listed);
        if (choice.error != ApplyResult::Applied || !choice.listed) return choice.error;
        chosen = &monitor->modes[int(*choice.listed)];
        modeId = chosen->id;
    }

    // The whole layout goes back as it is, but for our monitor's mode.
    QList<LogicalAssignment> layout;
    // Every logical monitor keeps its position, scale, transform and primary flag. Its physical
    // monitors keep their current mode id, except the driven one, which gets modeId. Other unlit
    // monitors and logical monitors left empty are dropped.
    for (const LogicalMonitor& l : state.logical) {
        LogicalAssignment a{l.x, l.y, l.scale, l.transform, l.primary, {}};
        bool ours = false;
        for (const MonitorSpec& spec : l.monitors) {
            for (const Monitor& m : state.monitors) {
                if (!sameMonitor(m.spec, spec)) continue;
                const bool target = &m == monitor;
                ours = ours || target;
                const MonitorMode* now = currentMode(m);
                if (!target && !now) continue;
                a.monitors.push_back({spec.connector, target ? modeId : now->id, {}});
            }
        }
        // A scale the new mode does not support would be refused.
        if (ours && chosen && !chosen->scales.isEmpty() && !chosen->scales.contains(a.scale))
            a.scale = chosen->preferredScale;
        if (!a.monitors.isEmpty()) layout.push_back(a);
    }

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                       QStringLiteral("ApplyMonitorsConfig"));
    // No layout mode: Mutter refuses one where it cannot change it, and
    // keeps the one it has when none is given.
    call << state.serial << std::uint32_t(request.persist ? Persistent : Temporary)
         << QVariant::fromValue(layout) << QVariantMap();
    const QDBusMessage reply = bus_.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) return ApplyResult::Applied;
    *error = reply.errorMessage();
    // InvalidArgs with an "Invalid mode" text means Mutter rejected the mode; every other error is
    // Failed. The text stays in error for apply()'s stale check.
    if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.InvalidArgs") &&
        error->startsWith(QLatin1String("Invalid mode")))
        return ApplyResult::Unsupported;
    return ApplyResult::Failed;
}

bool GnomeDisplay::confirmsPersistentChanges() {
    QDBusConnectionInterface* names = bus_.interface();
    return names && names->isServiceRegistered(kShell).value();
}

#include "display_gnome.moc"
