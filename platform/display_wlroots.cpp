#include "platform/display_wlroots.h"

#include <poll.h>
#include <wayland-client.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/default_machine.h"
#include "platform/mode_choice.h"
#include "platform/mode_grid.h"
#include "platform/screen_dpi.h"
#include "wlr-output-management-client.h"
#include "xdg-output-client.h"

namespace {

// Wayland has no colour depth a client can choose: every mode counts as 32.
constexpr std::uint32_t kDepth = 32;
// How long we wait for the compositor's answer to one request.
constexpr int kAnswerMs = 5000;

// sway's headless outputs list one mode of no size, which no switch can take.
bool sized(const HeadMode& m) {
    return m.width > 0 && m.height > 0;
}

std::uint32_t hzOf(std::int32_t mHz) {
    return mHz > 0 ? std::uint32_t(std::lround(mHz / 1000.0)) : 0;
}

// The grid's sizes that fit inside width × height, and that size itself: what
// a head that takes custom modes only offers.
std::vector<std::pair<std::uint32_t, std::uint32_t>> sizesUpTo(std::uint32_t width,
                                                               std::uint32_t height) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
    for (const QString& key : gridResolutions()) {
        const std::uint32_t w = key.section(u',', 0, 0).toUInt();
        const std::uint32_t h = key.section(u',', 1, 1).toUInt();
        if (w <= width && h <= height) sizes.emplace_back(w, h);
    }
    if (std::find(sizes.begin(), sizes.end(), std::pair{width, height}) == sizes.end())
        sizes.emplace_back(width, height);
    return sizes;
}

}  // namespace

HeadModeChoice chooseHeadMode(const std::vector<HeadMode>& modes, const ModeRequest& request) {
    std::vector<ListedMode> listed;
    for (std::size_t i = 0; i < modes.size(); ++i)
        if (sized(modes[i]) && modes[i].width == request.width && modes[i].height == request.height)
            listed.push_back({i, modes[i].refreshMHz / 1000.0, modes[i].preferred});
    if (listed.empty()) {
        // Nothing listed to fall back on: the driver default is the
        // compositor's own rate for a custom mode of that size.
        const bool optimalWithoutLimit =
            request.rate.kind == RateChoice::Kind::Optimal &&
            !(request.ranges && estimateMaxRefresh(request.ranges->hText, request.ranges->vText,
                                                   int(request.height)) > 0);
        if (request.rate.kind == RateChoice::Kind::DriverDefault || optimalWithoutLimit)
            return {ApplyResult::Applied, {}, 0};
    }
    const ModeChoice choice =
        chooseMode(request.width, request.height, request.rate, request.ranges, listed, true);
    if (choice.error != ApplyResult::Applied) return {choice.error, {}, 0};
    if (choice.listed) return {ApplyResult::Applied, std::size_t(*choice.listed), 0};
    // The rate asked for, as the made mode's name keeps it ("800x600_85.00"):
    // the compositor makes its own timings from it.
    const std::string& name = choice.generated->name;
    const std::size_t rate = name.find('_');
    const double hz = rate == std::string::npos ? choice.generated->refresh()
                                                : std::strtod(name.c_str() + rate + 1, nullptr);
    return {ApplyResult::Applied, {}, std::int32_t(std::lround(hz * 1000))};
}

// ---------------------------------------------------------------------------
// What the compositor has told us, kept up to date by its events.

namespace {

struct Head;

struct Mode {
    zwlr_output_mode_v1* proxy = nullptr;
    Head* head = nullptr;
    HeadMode mode;
};

struct Head {
    WlrootsDisplay::State* state = nullptr;  // which owns it
    zwlr_output_head_v1* proxy = nullptr;
    std::string name;
    bool enabled = false;
    Mode* current = nullptr;
    std::vector<std::unique_ptr<Mode>> modes;
    std::int32_t x = 0, y = 0, transform = 0;
    wl_fixed_t scale = wl_fixed_from_int(1);
    bool placed = false;  // position, transform and scale were reported
};

// A wl_output global: its name matches a head's, and its current mode is
// there also when the head reports none; its xdg-output tells where it lies,
// which such a head does not either.
struct Output {
    wl_output* proxy = nullptr;
    zxdg_output_v1* xdg = nullptr;
    std::uint32_t global = 0;
    std::string name;
    std::uint32_t width = 0, height = 0;
    std::int32_t refreshMHz = 0;
    std::int32_t transform = 0, scale = 1;
    bool placed = false;  // the logical position and size are known
    std::int32_t x = 0, y = 0, logicalWidth = 0, logicalHeight = 0;
};

struct Seen {
    std::uint32_t width = 0, height = 0;
    std::int32_t refreshMHz = 0;
};

}  // namespace

struct WlrootsDisplay::State {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    zwlr_output_manager_v1* manager = nullptr;
    zxdg_output_manager_v1* xdgManager = nullptr;
    std::vector<std::unique_ptr<Head>> heads;
    std::vector<std::unique_ptr<Output>> outputs;
    std::uint32_t serial = 0;
    bool done = false;  // the manager has described every head once
    std::string wanted;
    // What we last set on a head and the compositor accepted, by head name.
    std::map<std::string, Seen> set;
    std::unique_ptr<QSocketNotifier> notifier;

    ~State() {
        notifier.reset();
        for (auto& h : heads) {
            for (auto& m : h->modes) zwlr_output_mode_v1_destroy(m->proxy);
            zwlr_output_head_v1_destroy(h->proxy);
        }
        for (auto& o : outputs) dropOutput(*o);
        if (xdgManager) zxdg_output_manager_v1_destroy(xdgManager);
        if (manager) zwlr_output_manager_v1_destroy(manager);
        if (registry) wl_registry_destroy(registry);
        if (display) wl_display_disconnect(display);
    }

    bool alive() const { return wl_display_get_error(display) == 0; }

    // Reads and dispatches what arrives within `ms` (0: what is there now).
    void readOnce(int ms) {
        while (wl_display_prepare_read(display) != 0)
            if (wl_display_dispatch_pending(display) < 0) return lost();
        wl_display_flush(display);
        pollfd p{wl_display_get_fd(display), POLLIN, 0};
        if (poll(&p, 1, ms) > 0) {
            if (wl_display_read_events(display) < 0) return lost();
        } else {
            wl_display_cancel_read(display);
        }
        if (wl_display_dispatch_pending(display) < 0) lost();
    }

    // The compositor went or broke the connection: nothing more to read, and
    // the socket's hang-up must not wake the program for ever.
    void lost() {
        if (notifier) notifier->setEnabled(false);
    }

    template <class Done>
    bool waitFor(Done isDone, int ms = kAnswerMs) {
        using Clock = std::chrono::steady_clock;
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (!isDone()) {
            if (!alive()) return false;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0) return false;
            readOnce(int(left));
        }
        return true;
    }

    // Everything the compositor sent before this call has been dispatched.
    bool roundtrip() {
        bool answered = false;
        static const wl_callback_listener listener{
            [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
        wl_callback* callback = wl_display_sync(display);
        wl_callback_add_listener(callback, &listener, &answered);
        const bool ok = waitFor([&] { return answered; });
        wl_callback_destroy(callback);
        return ok;
    }

    // Also what answers the binds of globals announced meanwhile.
    bool settle() { return roundtrip() && roundtrip(); }

    Output* outputNamed(const std::string& name) {
        for (auto& o : outputs)
            if (!name.empty() && o->name == name && o->width > 0) return o.get();
        return nullptr;
    }

    // Lit: enabled with a mode, or shown through its wl_output (a head in a
    // custom mode, which sway 1.7 reports as disabled). Where no wl_output
    // tells its name, a head we set and the compositor took.
    bool lit(Head& h) {
        return (h.enabled && h.current) || outputNamed(h.name) ||
               (outputs.empty() && set.contains(h.name));
    }

    Head* target() {
        if (!wanted.empty())
            for (auto& h : heads)
                if (h->name == wanted && lit(*h)) return h.get();
        for (auto& h : heads)
            if (lit(*h)) return h.get();
        return nullptr;
    }

    // The head's mode now: its current mode, else its wl_output's, else what
    // we set last and the compositor took.
    std::optional<Seen> current(Head& h) {
        if (h.enabled && h.current)
            return Seen{h.current->mode.width, h.current->mode.height, h.current->mode.refreshMHz};
        if (const Output* o = outputNamed(h.name)) return Seen{o->width, o->height, o->refreshMHz};
        if (auto it = set.find(h.name); it != set.end()) return it->second;
        return std::nullopt;
    }

    static void dropOutput(Output& o) {
        if (o.xdg) zxdg_output_v1_destroy(o.xdg);
        wl_output_destroy(o.proxy);
    }

    void watchPlace(Output& o);

    void removeHead(Head* head) {
        for (auto& m : head->modes) zwlr_output_mode_v1_destroy(m->proxy);
        zwlr_output_head_v1_destroy(head->proxy);
        std::erase_if(heads, [head](const auto& h) { return h.get() == head; });
    }
};

namespace {

using State = WlrootsDisplay::State;

// -- mode events --

const zwlr_output_mode_v1_listener kModeListener{
    .size =
        [](void* data, zwlr_output_mode_v1*, std::int32_t width, std::int32_t height) {
            auto* m = static_cast<Mode*>(data);
            m->mode.width = std::uint32_t(std::max(width, 0));
            m->mode.height = std::uint32_t(std::max(height, 0));
        },
    .refresh = [](void* data, zwlr_output_mode_v1*,
                  std::int32_t mHz) { static_cast<Mode*>(data)->mode.refreshMHz = mHz; },
    .preferred = [](void* data,
                    zwlr_output_mode_v1*) { static_cast<Mode*>(data)->mode.preferred = true; },
    .finished =
        [](void* data, zwlr_output_mode_v1* proxy) {
            auto* m = static_cast<Mode*>(data);
            Head* h = m->head;
            if (h->current == m) h->current = nullptr;
            zwlr_output_mode_v1_destroy(proxy);
            std::erase_if(h->modes, [m](const auto& p) { return p.get() == m; });
        },
};

// -- head events --

Head* headOf(void* data) {
    return static_cast<Head*>(data);
}

const zwlr_output_head_v1_listener kHeadListener{
    .name = [](void* data, zwlr_output_head_v1*, const char* name) { headOf(data)->name = name; },
    .description = [](void*, zwlr_output_head_v1*, const char*) {},
    .physical_size = [](void*, zwlr_output_head_v1*, std::int32_t, std::int32_t) {},
    .mode =
        [](void* data, zwlr_output_head_v1*, zwlr_output_mode_v1* proxy) {
            Head* h = headOf(data);
            auto m = std::make_unique<Mode>();
            m->proxy = proxy;
            m->head = h;
            zwlr_output_mode_v1_add_listener(proxy, &kModeListener, m.get());
            h->modes.push_back(std::move(m));
        },
    .enabled =
        [](void* data, zwlr_output_head_v1*, std::int32_t enabled) {
            Head* h = headOf(data);
            h->enabled = enabled != 0;
            if (!h->enabled) h->current = nullptr;
        },
    .current_mode =
        [](void* data, zwlr_output_head_v1*, zwlr_output_mode_v1* proxy) {
            Head* h = headOf(data);
            h->current = nullptr;
            for (auto& m : h->modes)
                if (m->proxy == proxy) h->current = m.get();
        },
    .position =
        [](void* data, zwlr_output_head_v1*, std::int32_t x, std::int32_t y) {
            headOf(data)->x = x;
            headOf(data)->y = y;
            headOf(data)->placed = true;
        },
    .transform = [](void* data, zwlr_output_head_v1*,
                    std::int32_t transform) { headOf(data)->transform = transform; },
    .scale = [](void* data, zwlr_output_head_v1*,
                wl_fixed_t scale) { headOf(data)->scale = scale; },
    .finished = [](void* data,
                   zwlr_output_head_v1*) { headOf(data)->state->removeHead(headOf(data)); },
    .make = [](void*, zwlr_output_head_v1*, const char*) {},
    .model = [](void*, zwlr_output_head_v1*, const char*) {},
    .serial_number = [](void*, zwlr_output_head_v1*, const char*) {},
};

// -- manager events --

const zwlr_output_manager_v1_listener kManagerListener{
    .head =
        [](void* data, zwlr_output_manager_v1*, zwlr_output_head_v1* proxy) {
            auto* s = static_cast<State*>(data);
            auto h = std::make_unique<Head>();
            h->state = s;
            h->proxy = proxy;
            zwlr_output_head_v1_add_listener(proxy, &kHeadListener, h.get());
            s->heads.push_back(std::move(h));
        },
    .done =
        [](void* data, zwlr_output_manager_v1*, std::uint32_t serial) {
            auto* s = static_cast<State*>(data);
            s->serial = serial;
            s->done = true;
        },
    .finished =
        [](void* data, zwlr_output_manager_v1* proxy) {
            auto* s = static_cast<State*>(data);
            zwlr_output_manager_v1_destroy(proxy);
            s->manager = nullptr;
        },
};

}  // namespace

namespace {

// -- wl_output events --

Output* outputOf(void* data) {
    return static_cast<Output*>(data);
}

const wl_output_listener kOutputListener{
    .geometry =
        [](void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
           std::int32_t, const char*, const char*, std::int32_t transform) {
            outputOf(data)->x = x;
            outputOf(data)->y = y;
            outputOf(data)->transform = transform;
        },
    .mode =
        [](void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
           std::int32_t refresh) {
            if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
            outputOf(data)->width = std::uint32_t(std::max(width, 0));
            outputOf(data)->height = std::uint32_t(std::max(height, 0));
            outputOf(data)->refreshMHz = refresh;
        },
    .done = [](void*, wl_output*) {},
    .scale = [](void* data, wl_output*, std::int32_t factor) { outputOf(data)->scale = factor; },
    .name = [](void* data, wl_output*, const char* name) { outputOf(data)->name = name; },
    .description = [](void*, wl_output*, const char*) {},
};

// -- xdg-output events --

const zxdg_output_v1_listener kXdgOutputListener{
    .logical_position =
        [](void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
            outputOf(data)->x = x;
            outputOf(data)->y = y;
            outputOf(data)->placed = true;
        },
    .logical_size =
        [](void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
            outputOf(data)->logicalWidth = width;
            outputOf(data)->logicalHeight = height;
        },
    .done = [](void*, zxdg_output_v1*) {},
    .name = [](void*, zxdg_output_v1*, const char*) {},
    .description = [](void*, zxdg_output_v1*, const char*) {},
};

}  // namespace

void WlrootsDisplay::State::watchPlace(Output& o) {
    if (o.xdg || !xdgManager) return;
    o.xdg = zxdg_output_manager_v1_get_xdg_output(xdgManager, o.proxy);
    zxdg_output_v1_add_listener(o.xdg, &kXdgOutputListener, &o);
}

namespace {

// -- globals --

const wl_registry_listener kRegistryListener{
    .global =
        [](void* data, wl_registry* registry, std::uint32_t global, const char* interface,
           std::uint32_t version) {
            auto* s = static_cast<State*>(data);
            const std::string_view name = interface;
            if (name == zwlr_output_manager_v1_interface.name && !s->manager) {
                s->manager = static_cast<zwlr_output_manager_v1*>(wl_registry_bind(
                    registry, global, &zwlr_output_manager_v1_interface,
                    std::min<std::uint32_t>(version, zwlr_output_manager_v1_interface.version)));
                zwlr_output_manager_v1_add_listener(s->manager, &kManagerListener, s);
            } else if (name == wl_output_interface.name &&
                       version >= WL_OUTPUT_NAME_SINCE_VERSION) {
                // Only outputs that tell their name can be matched to a head.
                auto o = std::make_unique<Output>();
                o->global = global;
                o->proxy = static_cast<wl_output*>(wl_registry_bind(
                    registry, global, &wl_output_interface, WL_OUTPUT_NAME_SINCE_VERSION));
                wl_output_add_listener(o->proxy, &kOutputListener, o.get());
                s->watchPlace(*o);
                s->outputs.push_back(std::move(o));
            } else if (name == zxdg_output_manager_v1_interface.name && !s->xdgManager) {
                s->xdgManager = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
                    registry, global, &zxdg_output_manager_v1_interface,
                    std::min<std::uint32_t>(version, zxdg_output_manager_v1_interface.version)));
                for (auto& o : s->outputs) s->watchPlace(*o);
            }
        },
    .global_remove =
        [](void* data, wl_registry*, std::uint32_t global) {
            auto* s = static_cast<State*>(data);
            std::erase_if(s->outputs, [global](const auto& o) {
                if (o->global != global) return false;
                State::dropOutput(*o);
                return true;
            });
        },
};

// A connection whose manager has described every head; null when no
// compositor answers or none offers the manager.
std::unique_ptr<State> connect(const char* socket) {
    auto s = std::make_unique<State>();
    s->display = wl_display_connect(socket);
    if (!s->display) return nullptr;
    s->registry = wl_display_get_registry(s->display);
    wl_registry_add_listener(s->registry, &kRegistryListener, s.get());
    // Globals first, then the heads, modes and outputs they announce.
    if (!s->roundtrip() || !s->manager) return nullptr;
    if (!s->waitFor([&] { return s->done || !s->manager; }) || !s->manager) return nullptr;
    if (!s->settle()) return nullptr;
    return s;
}

}  // namespace

std::unique_ptr<WlrootsDisplay> WlrootsDisplay::open(const char* socket) {
    auto state = connect(socket);
    if (!state) return nullptr;
    if (QCoreApplication::instance()) {
        // Keeps the heads current while the program waits for the user, and
        // the compositor's queue to us short.
        state->notifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(state->display),
                                                            QSocketNotifier::Read);
        State* s = state.get();
        QObject::connect(s->notifier.get(), &QSocketNotifier::activated, s->notifier.get(),
                         [s] { s->readOnce(0); });
    }
    return std::unique_ptr<WlrootsDisplay>(new WlrootsDisplay(std::move(state)));
}

std::optional<ScreenFacts> WlrootsDisplay::readFacts(const char* socket) {
    auto s = connect(socket);
    if (!s) return std::nullopt;
    Head* h = s->target();
    if (!h) return std::nullopt;
    const auto now = s->current(*h);
    if (!now) return std::nullopt;
    ScreenFacts facts;
    for (const auto& m : h->modes)
        if (sized(m->mode)) facts.sizes.emplace_back(m->mode.width, m->mode.height);
    if (facts.sizes.empty()) facts.sizes = sizesUpTo(now->width, now->height);
    facts.width = now->width;
    facts.height = now->height;
    facts.depth = kDepth;
    return facts;
}

WlrootsDisplay::WlrootsDisplay(std::unique_ptr<State> state) : s_(std::move(state)) {}

WlrootsDisplay::~WlrootsDisplay() = default;

void WlrootsDisplay::useOutput(const QString& name) {
    s_->wanted = name.toStdString();
    // An output plugged in a moment ago is known once its binds are answered.
    s_->settle();
}

QString WlrootsDisplay::outputName() {
    s_->readOnce(0);
    Head* h = s_->target();
    return h ? QString::fromStdString(h->name) : QString();
}

std::vector<DisplayMode> WlrootsDisplay::modes() {
    s_->readOnce(0);
    std::vector<DisplayMode> modes;
    Head* h = s_->target();
    if (!h) return modes;
    for (const auto& m : h->modes)
        if (sized(m->mode))
            modes.push_back({m->mode.width, m->mode.height, kDepth, hzOf(m->mode.refreshMHz)});
    if (modes.empty()) {
        if (const auto now = s_->current(*h)) {
            for (const auto& [w, ht] : sizesUpTo(now->width, now->height)) {
                const bool here = w == now->width && ht == now->height;
                modes.push_back({w, ht, kDepth, here ? hzOf(now->refreshMHz) : 0});
            }
        }
    }
    return modes;
}

ScreenState WlrootsDisplay::screen() {
    s_->readOnce(0);
    ScreenState state;
    state.mode.depth = kDepth;
    if (Head* h = s_->target()) {
        if (const auto now = s_->current(*h)) {
            state.mode.width = now->width;
            state.mode.height = now->height;
            state.mode.rate = hzOf(now->refreshMHz);
        }
    }
    setScreenDpi(state);
    return state;
}

namespace {

enum class Outcome { Pending, Succeeded, Failed, Cancelled };

const zwlr_output_configuration_v1_listener kConfigurationListener{
    .succeeded =
        [](void* data, zwlr_output_configuration_v1*) {
            *static_cast<Outcome*>(data) = Outcome::Succeeded;
        },
    .failed = [](void* data,
                 zwlr_output_configuration_v1*) { *static_cast<Outcome*>(data) = Outcome::Failed; },
    .cancelled =
        [](void* data, zwlr_output_configuration_v1*) {
            *static_cast<Outcome*>(data) = Outcome::Cancelled;
        },
};

// Where a head is put and how it is turned, as a configuration must repeat
// it: the head's own report, else its wl_output's.
struct Placement {
    std::int32_t x = 0, y = 0, transform = 0;
    wl_fixed_t scale = wl_fixed_from_int(1);
};

}  // namespace

ApplyResult WlrootsDisplay::apply(const ModeRequest& request) {
    State& s = *s_;
    s.readOnce(0);
    if (!s.manager || !s.alive()) return ApplyResult::Failed;
    if (request.depth != kDepth || request.width == 0 || request.height == 0)
        return ApplyResult::Unsupported;
    Head* h = s.target();
    if (!h) return ApplyResult::Failed;

    std::vector<HeadMode> listed;
    for (const auto& m : h->modes) listed.push_back(m->mode);
    const HeadModeChoice choice = chooseHeadMode(listed, request);
    if (choice.error != ApplyResult::Applied) return choice.error;

    // Kept apart from the head, which the compositor may take away while we
    // wait for its answer.
    zwlr_output_head_v1* const head = h->proxy;
    const std::string name = h->name;
    zwlr_output_mode_v1* const mode = choice.listed ? h->modes[*choice.listed]->proxy : nullptr;
    const Seen wanted = choice.listed ? Seen{request.width, request.height,
                                             h->modes[*choice.listed]->mode.refreshMHz}
                                      : Seen{request.width, request.height, choice.customMHz};
    Placement place;
    // A head reported disabled keeps its last report, which may be stale.
    if (h->enabled && h->placed) {
        place = {h->x, h->y, h->transform, h->scale};
    } else if (const Output* o = s.outputNamed(name)) {
        place = {o->x, o->y, o->transform, wl_fixed_from_int(o->scale)};
        // The logical size shows a fractional scale that wl_output rounds.
        const bool turned = o->transform % 2 == 1;
        const std::int32_t across = turned ? o->logicalHeight : o->logicalWidth;
        if (o->placed && across > 0) place.scale = wl_fixed_from_double(double(o->width) / across);
    }

    // Only this head: the others keep what they have. sway 1.7 reports a
    // head in a custom mode as disabled, and sending that back would switch
    // it off.
    auto send = [&](bool forReal) {
        Outcome outcome = Outcome::Pending;
        zwlr_output_configuration_v1* config =
            zwlr_output_manager_v1_create_configuration(s.manager, s.serial);
        zwlr_output_configuration_v1_add_listener(config, &kConfigurationListener, &outcome);
        zwlr_output_configuration_head_v1* ch =
            zwlr_output_configuration_v1_enable_head(config, head);
        if (mode)
            zwlr_output_configuration_head_v1_set_mode(ch, mode);
        else
            zwlr_output_configuration_head_v1_set_custom_mode(
                ch, std::int32_t(request.width), std::int32_t(request.height), choice.customMHz);
        zwlr_output_configuration_head_v1_set_position(ch, place.x, place.y);
        zwlr_output_configuration_head_v1_set_transform(ch, place.transform);
        zwlr_output_configuration_head_v1_set_scale(ch, place.scale);
        if (forReal)
            zwlr_output_configuration_v1_apply(config);
        else
            zwlr_output_configuration_v1_test(config);
        s.waitFor([&] { return outcome != Outcome::Pending; });
        zwlr_output_configuration_head_v1_destroy(ch);
        zwlr_output_configuration_v1_destroy(config);
        return outcome;
    };

    // The head, and the listed mode it is to take, as the compositor still
    // offers them after the test.
    auto stillOffered = [&] {
        if (!s.manager) return false;
        for (const auto& other : s.heads) {
            if (other->proxy != head) continue;
            if (!mode) return true;
            for (const auto& m : other->modes)
                if (m->proxy == mode) return true;
        }
        return false;
    };
    Outcome outcome = send(false);
    if (outcome == Outcome::Succeeded) outcome = stillOffered() ? send(true) : Outcome::Failed;
    if (outcome == Outcome::Succeeded) s.set[name] = wanted;
    // The heads as they are now: after a failure too, as the compositor may
    // have changed some of what it was asked.
    s.roundtrip();
    return outcome == Outcome::Succeeded ? ApplyResult::Applied : ApplyResult::Failed;
}
