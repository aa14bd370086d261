/*
 * Talks to a KDE Plasma compositor over a private Wayland connection: it binds the output device
 * globals and the first output management global, then keeps each device's modes, current mode,
 * enabled flag and EDID in Device and Mode records that the listener callbacks fill in. The
 * Session owns the connection and every proxy. Callbacks receive raw Device or Mode addresses, so
 * both are held by unique_ptr and stay put when their vectors grow. modes() and apply() first do a
 * roundtrip to catch up with the compositor. apply() sends a one-entry configuration and then
 * waits for its applied or failed event.
 */
#include "platform/display_kde.h"

#include <poll.h>
#include <wayland-client.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "kde-output-device-v2-client-protocol.h"
#include "kde-output-management-v2-client-protocol.h"
#include "platform/default_machine.h"
#include "platform/listed_mode_choice.h"
#include "platform/screen_dpi.h"

namespace {

constexpr std::uint32_t kDepth = 32;  // the compositor's outputs are 32 bits per pixel
// How long apply() waits for the compositor's applied or failed event: ten seconds.
constexpr int kAnswerTimeoutMs = 10000;

struct Device;

// Listener user data is this record's address, so it must not move while its proxy lives.
struct Mode {
    // Lets modeRemoved find the list that holds this mode and erase it.
    Device* owner = nullptr;
    kde_output_device_mode_v2* proxy = nullptr;
    std::uint32_t width = 0, height = 0;
    // Millihertz, as the compositor sends it: for example 59940 for 59.94 Hz.
    std::int32_t refreshMHz = 0;
    bool preferred = false;
};

struct Device {
    kde_output_device_v2* proxy = nullptr;
    // Matched against the name in global_remove to drop this device.
    std::uint32_t name = 0;  // the global's
    std::vector<std::unique_ptr<Mode>> modes;
    // Points into modes; null until a current_mode event names a known mode, or after that mode is
    // removed.
    Mode* current = nullptr;
    bool enabled = false;
    std::vector<std::uint8_t> edid;
};

}  // namespace

// Owns the connection, the registry, the management object and every device and mode proxy bound
// through them.
struct KdeDisplay::Session {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    kde_output_management_v2* management = nullptr;
    std::uint32_t managementVersion = 0, deviceVersion = 0;
    std::vector<std::unique_ptr<Device>> devices;

    ~Session() {
        // Proxies are destroyed before the display they belong to is disconnected, so the
        // disconnect comes last.
        for (auto& d : devices) drop(*d);
        if (management) kde_output_management_v2_destroy(management);
        if (registry) wl_registry_destroy(registry);
        if (display) wl_display_disconnect(display);
    }
    static void drop(Device& d) {
        // A device's mode proxies go first, then the device proxy, and the Mode records are freed
        // with the list.
        for (auto& m : d.modes) kde_output_device_mode_v2_destroy(m->proxy);
        d.modes.clear();
        kde_output_device_v2_destroy(d.proxy);
    }
    // After a fatal protocol error every later read or roundtrip fails, so callers check this
    // first.
    bool broken() const { return wl_display_get_error(display) != 0; }
    // Blocks until the compositor has handled every request sent so far and its replies are
    // dispatched; false on a connection error.
    bool roundtrip() { return wl_display_roundtrip(display) >= 0; }

    // Reads and handles the events that have arrived, without waiting.
    void readArrived() {
        while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
        // Sends pending requests before looking for replies.
        wl_display_flush(display);
        // A zero timeout makes poll report only data that is already there.
        pollfd fd{wl_display_get_fd(display), POLLIN, 0};
        // After a successful prepare_read, libwayland requires either read_events or cancel_read.
        if (poll(&fd, 1, 0) > 0)
            wl_display_read_events(display);
        else
            wl_display_cancel_read(display);
        wl_display_dispatch_pending(display);
    }

    // Handles events until `done` holds; false after the time-out or when the
    // connection breaks.
    template <typename Done>
    bool waitFor(Done done, int timeoutMs) {
        // One timer covers the whole wait, so retries after EINTR spend the same budget.
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (broken()) return false;
            while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
            // An event dispatched while preparing the read may already have met the condition; the
            // prepared read is then given back.
            if (done()) {
                wl_display_cancel_read(display);
                return true;
            }
            wl_display_flush(display);
            // The remaining budget: with 10000 ms and 9990 elapsed, poll waits at most 10 ms. At
            // zero or less, poll is skipped and the wait counts as timed out.
            const int left = timeoutMs - int(timer.elapsed());
            pollfd fd{wl_display_get_fd(display), POLLIN, 0};
            const int ready = left > 0 ? poll(&fd, 1, left) : 0;
            // Zero means timed out, negative means an error; only an interrupted poll loops again.
            if (ready <= 0) {
                wl_display_cancel_read(display);
                if (ready < 0 && errno == EINTR) continue;
                return false;
            }
            if (wl_display_read_events(display) < 0) return false;
            wl_display_dispatch_pending(display);
        }
        return true;
    }

    // The first enabled output showing a mode.
    Device* target() {
        // Devices are searched in the order their globals were bound.
        for (auto& d : devices)
            if (d->enabled && d->current) return d.get();
        return nullptr;
    }
};

namespace {

using Session = KdeDisplay::Session;

void modeSize(void* data, kde_output_device_mode_v2*, int32_t width, int32_t height) {
    auto* m = static_cast<Mode*>(data);
    // A negative size is stored as 0 instead of wrapping around in the unsigned field.
    m->width = std::uint32_t(std::max(width, 0));
    m->height = std::uint32_t(std::max(height, 0));
}
void modeRefresh(void* data, kde_output_device_mode_v2*, int32_t refresh) {
    static_cast<Mode*>(data)->refreshMHz = refresh;
}
void modePreferred(void* data, kde_output_device_mode_v2*) {
    static_cast<Mode*>(data)->preferred = true;
}
void modeRemoved(void* data, kde_output_device_mode_v2* proxy);

const kde_output_device_mode_v2_listener kModeListener = {modeSize, modeRefresh, modePreferred,
                                                          modeRemoved};

// Clears the device's current mode if it was this one, then frees the record. The erase destroys
// *mode, so nothing may use it afterwards.
void modeRemoved(void* data, kde_output_device_mode_v2*) {
    auto* mode = static_cast<Mode*>(data);
    Device& d = *mode->owner;
    if (d.current == mode) d.current = nullptr;
    kde_output_device_mode_v2_destroy(mode->proxy);
    std::erase_if(d.modes, [&](const auto& m) { return m.get() == mode; });
}

// libwayland calls the listener slot of every event that arrives, so events this code ignores
// still get empty handlers.
void deviceGeometry(void*, kde_output_device_v2*, int32_t, int32_t, int32_t, int32_t, int32_t,
                    const char*, const char*, int32_t) {}
void deviceCurrentMode(void* data, kde_output_device_v2*, kde_output_device_mode_v2* proxy) {
    auto* d = static_cast<Device*>(data);
    // A proxy not found among the listed modes leaves the device with no current mode.
    d->current = nullptr;
    for (auto& m : d->modes)
        if (m->proxy == proxy) d->current = m.get();
}
void deviceMode(void* data, kde_output_device_v2*, kde_output_device_mode_v2* proxy) {
    auto* d = static_cast<Device*>(data);
    // Each announced mode arrives as a new proxy. The listener is attached at once so the size,
    // refresh and preferred events that follow land in this record.
    auto mode = std::make_unique<Mode>();
    mode->owner = d;
    mode->proxy = proxy;
    kde_output_device_mode_v2_add_listener(proxy, &kModeListener, mode.get());
    d->modes.push_back(std::move(mode));
}
void deviceDone(void*, kde_output_device_v2*) {}
void deviceScale(void*, kde_output_device_v2*, wl_fixed_t) {}
void deviceEdid(void* data, kde_output_device_v2*, const char* raw) {
    // The EDID arrives as base64 text and is stored as raw bytes.
    const QByteArray bytes = QByteArray::fromBase64(QByteArray(raw));
    static_cast<Device*>(data)->edid.assign(bytes.begin(), bytes.end());
}
void deviceEnabled(void* data, kde_output_device_v2*, int32_t enabled) {
    static_cast<Device*>(data)->enabled = enabled != 0;
}
void deviceText(void*, kde_output_device_v2*, const char*) {}
void deviceFlags(void*, kde_output_device_v2*, uint32_t) {}

// Slot positions must follow the interface's event order. The text and flag handlers fill several
// slots whose arguments they ignore.
const kde_output_device_v2_listener kDeviceListener = {
    deviceGeometry, deviceCurrentMode, deviceMode,  deviceDone,  deviceScale,
    deviceEdid,     deviceEnabled,     deviceText,  deviceText,  deviceText,
    deviceFlags,    deviceFlags,       deviceFlags, deviceFlags, deviceText};

void registryGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                    uint32_t version) {
    auto* s = static_cast<Session*>(data);
    // Bound at the version both sides know, so a newer compositor sends
    // nothing we cannot read.
    if (std::strcmp(interface, kde_output_device_v2_interface.name) == 0) {
        // For example, a compositor offering version 5 when the header knows version 3 is bound at
        // 3.
        const std::uint32_t v =
            std::min(version, std::uint32_t(kde_output_device_v2_interface.version));
        auto d = std::make_unique<Device>();
        d->name = name;
        d->proxy = static_cast<kde_output_device_v2*>(
            wl_registry_bind(registry, name, &kde_output_device_v2_interface, v));
        kde_output_device_v2_add_listener(d->proxy, &kDeviceListener, d.get());
        // Holds the version of the last device bound.
        s->deviceVersion = v;
        s->devices.push_back(std::move(d));
    } else if (std::strcmp(interface, kde_output_management_v2_interface.name) == 0 &&
               !s->management) {
        const std::uint32_t v =
            std::min(version, std::uint32_t(kde_output_management_v2_interface.version));
        s->management = static_cast<kde_output_management_v2*>(
            wl_registry_bind(registry, name, &kde_output_management_v2_interface, v));
        s->managementVersion = v;
    }
}

void registryGlobalRemove(void* data, wl_registry*, uint32_t name) {
    auto* s = static_cast<Session*>(data);
    auto it = std::find_if(s->devices.begin(), s->devices.end(),
                           [&](const auto& d) { return d->name == name; });
    // Removal of any other global, including the management one, is ignored.
    if (it == s->devices.end()) return;
    Session::drop(**it);
    s->devices.erase(it);
}

const wl_registry_listener kRegistryListener = {registryGlobal, registryGlobalRemove};

// The devices' first round of events arrives after the binds: two trips.
std::unique_ptr<Session> connectTo(const char* socketName) {
    // Each early return frees the partial session, whose destructor releases whatever was already
    // bound.
    auto s = std::make_unique<Session>();
    s->display = wl_display_connect(socketName);
    if (!s->display) return nullptr;
    s->registry = wl_display_get_registry(s->display);
    wl_registry_add_listener(s->registry, &kRegistryListener, s.get());
    // The first trip brings the globals and their binds; the second brings each device's initial
    // events.
    if (!s->roundtrip() || !s->roundtrip()) return nullptr;
    // Without a management object nothing can be applied, and without devices there is nothing to
    // show.
    if (!s->management || s->devices.empty()) return nullptr;
    return s;
}

// Lives on apply()'s stack while the listener holds its address, so the configuration is destroyed
// before apply() returns.
struct Answer {
    bool answered = false, applied = false;
};
void configApplied(void* data, kde_output_configuration_v2*) {
    *static_cast<Answer*>(data) = {true, true};
}
void configFailed(void* data, kde_output_configuration_v2*) {
    *static_cast<Answer*>(data) = {true, false};
}
const kde_output_configuration_v2_listener kConfigListener = {configApplied, configFailed};

}  // namespace

std::unique_ptr<KdeDisplay> KdeDisplay::open(const char* socketName) {
    auto session = connectTo(socketName);
    if (!session) return nullptr;
    return std::unique_ptr<KdeDisplay>(new KdeDisplay(std::move(session)));
}

std::optional<ScreenFacts> KdeDisplay::readFacts(const char* socketName) {
    auto session = connectTo(socketName);
    // target() returns only a device with a current mode, so the dereferences below are sound.
    const Device* d = session ? session->target() : nullptr;
    if (!d) return std::nullopt;
    ScreenFacts facts;
    for (const auto& m : d->modes) facts.sizes.emplace_back(m->width, m->height);
    facts.width = d->current->width;
    facts.height = d->current->height;
    facts.depth = kDepth;
    facts.edid = d->edid;
    // The temporary session is destroyed on return, which closes its connection.
    return facts;
}

KdeDisplay::KdeDisplay(std::unique_ptr<Session> session) : session_(std::move(session)) {
    // With an event loop, what the compositor tells is read as it comes, so
    // its messages do not pile up while the program waits for the user.
    if (QCoreApplication::instance()) {
        notifier_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(session_->display),
                                                      QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                         [this] { readWhatArrived(); });
    }
}

KdeDisplay::~KdeDisplay() {
    // The notifier watches the connection's descriptor, so it goes before the session closes that
    // descriptor.
    notifier_.reset();
}

unsigned KdeDisplay::deviceVersion() const {
    return session_->deviceVersion;
}
unsigned KdeDisplay::managementVersion() const {
    return session_->managementVersion;
}

void KdeDisplay::readWhatArrived() {
    if (!session_->broken()) session_->readArrived();
}

std::vector<DisplayMode> KdeDisplay::modes() {
    std::vector<DisplayMode> out;
    // A failed roundtrip returns an empty list, as does an output with no lit device.
    if (session_->broken() || !session_->roundtrip()) return out;
    const Device* d = session_->target();
    if (!d) return out;
    for (const auto& m : d->modes)
        out.push_back(
            {m->width, m->height, kDepth, std::uint32_t(std::lround(m->refreshMHz / 1000.0))});
    return out;
}

ScreenState KdeDisplay::screen() {
    ScreenState state;
    // Reads only what has already arrived, without a roundtrip, so the state may lag behind the
    // compositor.
    readWhatArrived();
    // Zero size and rate when no output is lit.
    state.mode = {0, 0, kDepth, 0};
    if (const Device* d = session_->target())
        state.mode = {d->current->width, d->current->height, kDepth,
                      std::uint32_t(std::lround(d->current->refreshMHz / 1000.0))};
    setScreenDpi(state);
    return state;
}

ApplyResult KdeDisplay::apply(const ModeRequest& request) {
    Session& s = *session_;
    if (s.broken() || !s.roundtrip()) return ApplyResult::Failed;
    Device* d = s.target();
    if (!d) return ApplyResult::Failed;
    if (request.depth != kDepth) return ApplyResult::Unsupported;
    std::vector<ListedMode> listed;
    // The index i stored in each ListedMode refers to d->modes. No events are dispatched between
    // this loop and the request below, so the index still names the same mode.
    for (std::size_t i = 0; i < d->modes.size(); ++i) {
        const Mode& m = *d->modes[i];
        if (m.width == request.width && m.height == request.height)
            listed.push_back({i, m.refreshMHz / 1000.0, m.preferred});
    }
    const ModeChoice choice =
        chooseListedMode(request.width, request.height, request.rate, request.ranges, listed);
    // Only an Applied choice that names a listed mode goes on; any other result is returned as it
    // is, and nothing is sent.
    if (choice.error != ApplyResult::Applied || !choice.listed) return choice.error;

    // One configuration holding only our output's new mode: the others stay.
    kde_output_configuration_v2* config =
        kde_output_management_v2_create_configuration(s.management);
    Answer answer;
    kde_output_configuration_v2_add_listener(config, &kConfigListener, &answer);
    kde_output_configuration_v2_mode(config, d->proxy, d->modes[*choice.listed]->proxy);
    kde_output_configuration_v2_apply(config);
    // Dispatching here may add or remove modes, but the request already carries the chosen proxy.
    const bool answered = s.waitFor([&] { return answer.answered; }, kAnswerTimeoutMs);
    kde_output_configuration_v2_destroy(config);
    // The device's new state follows; read it before anyone asks.
    s.roundtrip();
    // A timed-out wait reports Failed, whatever the compositor does later.
    if (!answered) return ApplyResult::Failed;
    return answer.applied ? ApplyResult::Applied : ApplyResult::Failed;
}
