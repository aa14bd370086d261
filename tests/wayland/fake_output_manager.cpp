/*
 * Serves the wlroots output-management protocol from its own thread over a private Unix socket,
 * with heads a test supplies. Each client that binds the manager gets a View whose head and mode
 * objects are created and described in full, closed by a done event carrying the current serial.
 * The configuration a client builds is collected into a SentConfiguration. On test or apply it is
 * logged and answered as scripted, and an apply that changes state bumps the serial and resends
 * every head's state to every view. The event loop holds the mutex while dispatching, and the
 * public accessors take it too, so the test thread never reads while a handler runs.
 */
#include "tests/wayland/fake_output_manager.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-server.h>

#include <cstring>
#include <list>

#include "wlr-output-management-server.h"

namespace fakewl {

namespace {

// One client's manager and the head and mode objects made for it.
struct View {
    FakeOutputManager::Impl* impl;
    wl_resource* manager;
    // Indexed like Impl::heads, and modes[i][m] like heads[i].modes[m], so sendHeadState can name
    // a head's current mode by the client's own object.
    std::vector<wl_resource*> heads;
    std::vector<std::vector<wl_resource*>> modes;
};

// User data of each mode object, turning the object a client passes to set_mode back into a listed
// mode index; held in a std::list so its address survives later appends.
struct ModeRef {
    std::size_t head, mode;
};

// The serial is the one the client built the configuration against; finish compares it with the
// current serial to decide on cancellation.
struct Config {
    FakeOutputManager::Impl* impl;
    View* view;
    std::uint32_t serial;
    SentConfiguration record;
};

struct ConfigHead {
    Config* config;
    // An index, not a pointer, because record.heads is a vector that may reallocate as more heads
    // are added.
    std::size_t index;  // into config->record.heads
};

}  // namespace

struct FakeOutputManager::Impl {
    wl_display* display = nullptr;
    std::mutex mutex;
    std::vector<FakeHead> heads;
    // Scripted answers, read when a configuration is tested or applied, not when it is created.
    Answer testAnswer = Answer::Succeeded, applyAnswer = Answer::Succeeded;
    // After a failed apply, the mode index the first head is set to; none leaves the heads
    // unchanged.
    std::optional<std::size_t> onFailure;
    std::vector<SentConfiguration> sent;
    // Starts at 1, the serial each first description ends with; only changed() raises it.
    std::uint32_t serial = 1;
    // A std::list so the View pointer stored as each manager's user data stays valid as other
    // clients bind and leave.
    std::list<View> views;
    std::list<ModeRef> modeRefs;

    // A disabled head gets only enabled 0; an enabled one also gets its current mode, position, a
    // normal transform and scale 1. h.current must index a listed mode.
    void sendHeadState(View& v, std::size_t i) {
        const FakeHead& h = heads[i];
        zwlr_output_head_v1_send_enabled(v.heads[i], h.current ? 1 : 0);
        if (!h.current) return;
        zwlr_output_head_v1_send_current_mode(v.heads[i], v.modes[i][*h.current]);
        zwlr_output_head_v1_send_position(v.heads[i], h.x, h.y);
        zwlr_output_head_v1_send_transform(v.heads[i], WL_OUTPUT_TRANSFORM_NORMAL);
        zwlr_output_head_v1_send_scale(v.heads[i], wl_fixed_from_int(1));
    }

    // Head and mode objects are server-created (id 0) with no request handlers. Each head is
    // announced to the manager before its name, description and modes, its state follows its
    // modes, and the closing done tells the client the snapshot is complete.
    void describe(View& v) {
        const int version = wl_resource_get_version(v.manager);
        wl_client* client = wl_resource_get_client(v.manager);
        for (std::size_t i = 0; i < heads.size(); ++i) {
            wl_resource* head =
                wl_resource_create(client, &zwlr_output_head_v1_interface, version, 0);
            wl_resource_set_implementation(head, nullptr, nullptr, nullptr);
            v.heads.push_back(head);
            v.modes.emplace_back();
            zwlr_output_manager_v1_send_head(v.manager, head);
            zwlr_output_head_v1_send_name(head, heads[i].name.c_str());
            zwlr_output_head_v1_send_description(head, "fake head");
            for (std::size_t m = 0; m < heads[i].modes.size(); ++m) {
                const FakeMode& fm = heads[i].modes[m];
                wl_resource* mode =
                    wl_resource_create(client, &zwlr_output_mode_v1_interface, version, 0);
                modeRefs.push_back({i, m});
                wl_resource_set_implementation(mode, nullptr, &modeRefs.back(), nullptr);
                v.modes[i].push_back(mode);
                zwlr_output_head_v1_send_mode(head, mode);
                zwlr_output_mode_v1_send_size(mode, fm.width, fm.height);
                zwlr_output_mode_v1_send_refresh(mode, fm.refreshMHz);
                if (fm.preferred) zwlr_output_mode_v1_send_preferred(mode);
            }
            sendHeadState(v, i);
        }
        zwlr_output_manager_v1_send_done(v.manager, serial);
    }

    // The serial rises before the resend, so any configuration created against the old serial is
    // cancelled when it is tested or applied.
    void changed() {
        ++serial;
        for (View& v : views) {
            for (std::size_t i = 0; i < heads.size(); ++i) sendHeadState(v, i);
            zwlr_output_manager_v1_send_done(v.manager, serial);
        }
    }

    // Heads are matched by object within this view; a head from another client's view, or an
    // unknown one, gives none.
    std::optional<std::size_t> headIndex(View& v, wl_resource* head) {
        for (std::size_t i = 0; i < v.heads.size(); ++i)
            if (v.heads[i] == head) return i;
        return std::nullopt;
    }

    // The record is logged before the answer is chosen, so cancelled and failed configurations
    // appear in sent() too.
    void finish(Config& c, bool apply) {
        c.record.applied = apply;
        sent.push_back(c.record);
        Answer a = apply ? applyAnswer : testAnswer;
        // A stale serial overrides the scripted answer: a configuration made at serial 1, then
        // applied after an apply moved the serial to 2, is cancelled.
        if (c.serial != serial) a = Answer::Cancelled;
        // Heads are matched by name; only enabled heads naming a listed mode take it, so disabled
        // heads and custom modes leave the head as it was.
        if (apply && a == Answer::Succeeded) {
            for (const SentHead& s : c.record.heads)
                for (FakeHead& h : heads)
                    if (h.name == s.name && s.enabled && s.mode) h.current = s.mode;
        }
        // Assumes at least one head.
        if (apply && a == Answer::Failed && onFailure) heads.front().current = onFailure;
        if (a == Answer::Succeeded)
            zwlr_output_configuration_v1_send_succeeded(resourceOf(c));
        else if (a == Answer::Failed)
            zwlr_output_configuration_v1_send_failed(resourceOf(c));
        else
            zwlr_output_configuration_v1_send_cancelled(resourceOf(c));
        // Only the two cases that may have changed a head resend state and raise the serial; tests
        // never do.
        if (apply && (a == Answer::Succeeded || (a == Answer::Failed && onFailure))) changed();
    }

    // The configuration's own object, kept beside it.
    std::list<std::pair<Config*, wl_resource*>> configs;
    // finish holds only the Config, so its object is looked up here; nullptr if the configuration
    // is already destroyed.
    wl_resource* resourceOf(Config& c) {
        for (auto& [config, resource] : configs)
            if (config == &c) return resource;
        return nullptr;
    }
};

namespace {

using Impl = FakeOutputManager::Impl;

// Goes through the ConfigHead's index into the configuration's record for the head this object
// configures.
SentHead& sentOf(wl_resource* r) {
    auto* ch = static_cast<ConfigHead*>(wl_resource_get_user_data(r));
    return ch->config->record.heads[ch->index];
}

// Position and modes are recorded; transform and scale are accepted and dropped.
const struct zwlr_output_configuration_head_v1_interface kConfigHead {
    .set_mode =
        [](wl_client*, wl_resource* r, wl_resource* mode) {
            // The ModeRef's own head index is not compared with this head; only the mode index is
            // stored.
            sentOf(r).mode = static_cast<ModeRef*>(wl_resource_get_user_data(mode))->mode;
        },
    .set_custom_mode =
        [](wl_client*, wl_resource* r, std::int32_t w, std::int32_t h, std::int32_t mHz) {
            // A custom mode is stored beside any listed mode, and neither replaces the other in
            // the record.
            sentOf(r).customWidth = w;
            sentOf(r).customHeight = h;
            sentOf(r).customMHz = mHz;
        },
    .set_position =
        [](wl_client*, wl_resource* r, std::int32_t x, std::int32_t y) {
            sentOf(r).x = x;
            sentOf(r).y = y;
            sentOf(r).positioned = true;
        },
    .set_transform = [](wl_client*, wl_resource*, std::int32_t) {},
    .set_scale = [](wl_client*, wl_resource*, wl_fixed_t) {},
};

Config& configOf(wl_resource* r) {
    return *static_cast<Config*>(wl_resource_get_user_data(r));
}

// Every enable and disable is recorded, an unknown head under the name "?". Only enable_head
// carries a new id, so only enabled heads get a configuration-head object, whose ConfigHead is
// freed with it.
void addHead(wl_resource* r, wl_resource* head, bool enabled, std::uint32_t id) {
    Config& c = configOf(r);
    const auto i = c.impl->headIndex(*c.view, head);
    SentHead sent;
    sent.name = i ? c.impl->heads[*i].name : "?";
    sent.enabled = enabled;
    c.record.heads.push_back(sent);
    if (!enabled) return;
    wl_resource* ch =
        wl_resource_create(wl_resource_get_client(r), &zwlr_output_configuration_head_v1_interface,
                           wl_resource_get_version(r), id);
    wl_resource_set_implementation(
        ch, &kConfigHead, new ConfigHead{&c, c.record.heads.size() - 1},
        [](wl_resource* res) { delete static_cast<ConfigHead*>(wl_resource_get_user_data(res)); });
}

// Test and apply both end in finish; the only difference is whether a success changes the heads.
const struct zwlr_output_configuration_v1_interface kConfiguration {
    .enable_head = [](wl_client*, wl_resource* r, std::uint32_t id,
                      wl_resource* head) { addHead(r, head, true, id); },
    .disable_head = [](wl_client*, wl_resource* r,
                       wl_resource* head) { addHead(r, head, false, 0); },
    .apply = [](wl_client*, wl_resource* r) { configOf(r).impl->finish(configOf(r), true); },
    .test = [](wl_client*, wl_resource* r) { configOf(r).impl->finish(configOf(r), false); },
    .destroy = [](wl_client*, wl_resource* r) { wl_resource_destroy(r); },
};

const struct zwlr_output_manager_v1_interface kManager {
    .create_configuration =
        [](wl_client* client, wl_resource* r, std::uint32_t id, std::uint32_t serial) {
            // The client's serial is kept in the Config; the destructor both unlinks it from
            // configs and frees it, so resourceOf never returns a destroyed object.
            auto* v = static_cast<View*>(wl_resource_get_user_data(r));
            wl_resource* res = wl_resource_create(client, &zwlr_output_configuration_v1_interface,
                                                  wl_resource_get_version(r), id);
            auto* c = new Config{v->impl, v, serial, {}};
            v->impl->configs.emplace_back(c, res);
            wl_resource_set_implementation(res, &kConfiguration, c, [](wl_resource* res) {
                auto* c = static_cast<Config*>(wl_resource_get_user_data(res));
                c->impl->configs.remove_if([c](const auto& p) { return p.first == c; });
                delete c;
            });
        },
    .stop = [](wl_client*, wl_resource* r) { zwlr_output_manager_v1_send_finished(r); },
};

// The View is appended before its address is taken, and the destructor removes that exact entry;
// describe then sends the full snapshot.
void bindManager(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    auto* impl = static_cast<Impl*>(data);
    wl_resource* r =
        wl_resource_create(client, &zwlr_output_manager_v1_interface, int(version), id);
    impl->views.push_back({impl, r, {}, {}});
    View* v = &impl->views.back();
    wl_resource_set_implementation(r, &kManager, v, [](wl_resource* res) {
        auto* v = static_cast<View*>(wl_resource_get_user_data(res));
        v->impl->views.remove_if([v](const View& w) { return &w == v; });
    });
    impl->describe(*v);
}

}  // namespace

FakeOutputManager::FakeOutputManager(std::vector<FakeHead> heads)
    : impl_(std::make_unique<Impl>()) {
    impl_->heads = std::move(heads);
    impl_->display = wl_display_create();
    // Any setup failure returns with socket_ empty, so ok() is false and no thread runs.
    if (!impl_->display || !dir_.isValid()) return;
    const std::string path = dir_.filePath("wayland-fake").toStdString();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path needs room for its terminating zero in sun_path.
    if (fd < 0 || path.size() >= sizeof addr.sun_path) return;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0 ||
        wl_display_add_socket_fd(impl_->display, fd) != 0) {
        ::close(fd);
        return;
    }
    // The global is offered at version 2; each bind creates objects at the version the client
    // asked for.
    wl_global_create(impl_->display, &zwlr_output_manager_v1_interface, 2, impl_.get(),
                     bindManager);
    socket_ = path;
    // Dispatch waits at most 20 ms, so stop_ is seen within about that time. The mutex is held
    // through dispatch and flush, making handlers and the accessors exclusive.
    thread_ = std::thread([this] {
        wl_event_loop* loop = wl_display_get_event_loop(impl_->display);
        while (!stop_) {
            std::lock_guard lock(impl_->mutex);
            wl_event_loop_dispatch(loop, 20);
            wl_display_flush_clients(impl_->display);
        }
    });
}

FakeOutputManager::~FakeOutputManager() {
    // The thread must end before the display it dispatches is destroyed; clients go before the
    // display itself.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (impl_->display) {
        wl_display_destroy_clients(impl_->display);
        wl_display_destroy(impl_->display);
    }
}

// Takes effect for the next test or apply the loop handles.
void FakeOutputManager::answer(Answer test, Answer apply, std::optional<std::size_t> onFailure) {
    std::lock_guard lock(impl_->mutex);
    impl_->testAnswer = test;
    impl_->applyAnswer = apply;
    impl_->onFailure = onFailure;
}

// Returns a copy made under the lock, so the caller holds no reference into state the loop thread
// changes.
std::vector<SentConfiguration> FakeOutputManager::sent() {
    std::lock_guard lock(impl_->mutex);
    return impl_->sent;
}

std::vector<FakeHead> FakeOutputManager::heads() {
    std::lock_guard lock(impl_->mutex);
    return impl_->heads;
}

}  // namespace fakewl
