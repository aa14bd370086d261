/*
 * Serves Plasma's output-device and output-management protocols on a private socket, running
 * wl_display_run on its own thread until a byte on a pipe terminates it. Each device bind creates
 * the device with one mode object per given mode and sends a full description ending in done. A
 * configuration remembers the mode it names; applying it either fails (when refusing or when no
 * mode was named) or makes that mode current, tells every bound device, then answers applied. The
 * current mode, the log of configurations and the bound versions sit under a mutex for the test
 * thread's accessors; everything else is touched only by the server thread.
 */
#include "tests/wayland/fake_plasma_outputs.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-server.h>

#include <algorithm>
#include <cstring>

#include "kde-output-device-v2-server-protocol.h"
#include "kde-output-management-v2-server-protocol.h"

namespace fakeplasma {

// Everything below runs on the server's thread but for the recorded state,
// which the mutex guards.
struct Outputs::Server {
    wl_display* display = nullptr;
    wl_event_source* stopper = nullptr;
    // A pipe: the destructor writes to the write end; the loop watches the read end and stops when
    // it turns readable.
    int stopFd[2] = {-1, -1};
    std::vector<Mode> modes;
    std::vector<std::uint8_t> edid;
    // Points at Outputs::refuse, read by the server thread at each apply.
    std::atomic<bool>* refuse = nullptr;
    // Copies of the generated interfaces with raised versions; they live here because the globals
    // keep pointers to them.
    wl_interface deviceInterface{}, managementInterface{};

    mutable std::mutex lock;
    // An index into modes, sent as each device's current mode.
    int current = 0;
    std::vector<int> configurations;
    std::uint32_t deviceBound = 0, managementBound = 0;

    // One bound device: its resource and one resource per mode.
    struct Bound {
        wl_resource* device;
        std::vector<wl_resource*> modes;
    };
    // Each entry's modes follow Server::modes in order, which configMode relies on to turn an
    // object into an index.
    std::vector<Bound> bound;

    struct Config {
        Server* server;
        // -1 until set_mode names a mode object of a bound device.
        int mode = -1;
    };
};

namespace {

using Server = Outputs::Server;

// Modes are announced before their size and refresh, the current mode after them, and done last to
// close the description. s.current must be a valid index into s.modes.
void sendDevice(Server& s, Server::Bound& b) {
    kde_output_device_v2_send_geometry(b.device, 0, 0, 340, 270, 0, "Fake", "Plasma Output", 0);
    for (wl_resource* mode : b.modes) kde_output_device_v2_send_mode(b.device, mode);
    for (std::size_t i = 0; i < b.modes.size(); ++i) {
        const Mode& m = s.modes[i];
        kde_output_device_mode_v2_send_size(b.modes[i], m.width, m.height);
        kde_output_device_mode_v2_send_refresh(b.modes[i], m.refreshMHz);
        if (m.preferred) kde_output_device_mode_v2_send_preferred(b.modes[i]);
    }
    kde_output_device_v2_send_current_mode(b.device, b.modes[std::size_t(s.current)]);
    // The EDID travels base64-encoded; an empty EDID becomes an empty string.
    const QByteArray edid =
        QByteArray(reinterpret_cast<const char*>(s.edid.data()), qsizetype(s.edid.size()))
            .toBase64();
    kde_output_device_v2_send_edid(b.device, edid.constData());
    kde_output_device_v2_send_enabled(b.device, 1);
    kde_output_device_v2_send_uuid(b.device, "fake-1");
    kde_output_device_v2_send_serial_number(b.device, "1");
    kde_output_device_v2_send_eisa_id(b.device, "FAK");
    kde_output_device_v2_send_capabilities(b.device, 0);
    kde_output_device_v2_send_overscan(b.device, 0);
    kde_output_device_v2_send_vrr_policy(b.device, 0);
    kde_output_device_v2_send_rgb_range(b.device, 0);
    // The name event exists only from version 2 on, so older binds do not get it.
    if (wl_resource_get_version(b.device) >= 2) kde_output_device_v2_send_name(b.device, "FAKE-1");
    kde_output_device_v2_send_done(b.device);
}

// Drops only the device's entry; its mode objects are left to be destroyed with the client.
void unbindDevice(wl_resource* resource) {
    auto* s = static_cast<Server*>(wl_resource_get_user_data(resource));
    std::erase_if(s->bound, [&](const Server::Bound& b) { return b.device == resource; });
}

void bindDevice(wl_client* client, void* data, uint32_t version, uint32_t id) {
    auto* s = static_cast<Server*>(data);
    Server::Bound b;
    // Mode objects are server-created (id 0) at version 1; only deviceBound needs the lock, as
    // bound is used only on this thread.
    b.device = wl_resource_create(client, &kde_output_device_v2_interface, int(version), id);
    wl_resource_set_implementation(b.device, nullptr, s, unbindDevice);
    for (std::size_t i = 0; i < s->modes.size(); ++i) {
        wl_resource* mode = wl_resource_create(client, &kde_output_device_mode_v2_interface, 1, 0);
        wl_resource_set_implementation(mode, nullptr, nullptr, nullptr);
        b.modes.push_back(mode);
    }
    {
        std::lock_guard guard(s->lock);
        s->deviceBound = version;
    }
    s->bound.push_back(b);
    sendDevice(*s, s->bound.back());
}

Server::Config* configOf(wl_resource* resource) {
    return static_cast<Server::Config*>(wl_resource_get_user_data(resource));
}
void configEnable(wl_client*, wl_resource*, wl_resource*, int32_t) {}
// Searches every bound device for the mode object; one not found leaves the earlier choice in
// place.
void configMode(wl_client*, wl_resource* resource, wl_resource*, wl_resource* mode) {
    Server::Config* c = configOf(resource);
    for (const Server::Bound& b : c->server->bound)
        for (std::size_t i = 0; i < b.modes.size(); ++i)
            if (b.modes[i] == mode) c->mode = int(i);
}
// The remaining requests are accepted and ignored, so only the mode reaches the record.
void configInt(wl_client*, wl_resource*, wl_resource*, int32_t) {}
void configPosition(wl_client*, wl_resource*, wl_resource*, int32_t, int32_t) {}
void configScale(wl_client*, wl_resource*, wl_resource*, wl_fixed_t) {}
void configUint(wl_client*, wl_resource*, wl_resource*, uint32_t) {}
void configPrimary(wl_client*, wl_resource*, wl_resource*) {}
void configDestroy(wl_client*, wl_resource* resource) {
    wl_resource_destroy(resource);
}
void configApply(wl_client*, wl_resource* resource) {
    Server::Config* c = configOf(resource);
    Server& s = *c->server;
    // A configuration that never named a mode is refused even when refusing is off, and is still
    // logged as -1.
    const bool refused = s.refuse->load() || c->mode < 0;
    {
        std::lock_guard guard(s.lock);
        s.configurations.push_back(c->mode);
        if (!refused) s.current = c->mode;
    }
    if (refused) {
        kde_output_configuration_v2_send_failed(resource);
        return;
    }
    // As a compositor does: the devices tell of their new mode first.
    for (Server::Bound& b : s.bound) {
        kde_output_device_v2_send_current_mode(b.device, b.modes[std::size_t(c->mode)]);
        kde_output_device_v2_send_done(b.device);
    }
    kde_output_configuration_v2_send_applied(resource);
}

// Positional: the order must match the protocol's request list, with configUint standing for each
// ignored uint request.
const struct kde_output_configuration_v2_interface kConfigImpl = {
    configEnable,  configMode, configInt,  configPosition, configScale,   configApply,
    configDestroy, configUint, configUint, configUint,     configPrimary, configUint};

void freeConfig(wl_resource* resource) {
    delete configOf(resource);
}

void createConfiguration(wl_client* client, wl_resource* resource, uint32_t id) {
    auto* s = static_cast<Server*>(wl_resource_get_user_data(resource));
    wl_resource* config = wl_resource_create(client, &kde_output_configuration_v2_interface,
                                             wl_resource_get_version(resource), id);
    // The Config is owned by the configuration object and freed by freeConfig when it is
    // destroyed.
    wl_resource_set_implementation(config, &kConfigImpl, new Server::Config{s}, freeConfig);
}

const struct kde_output_management_v2_interface kManagementImpl = {createConfiguration};

void bindManagement(wl_client* client, void* data, uint32_t version, uint32_t id) {
    auto* s = static_cast<Server*>(data);
    wl_resource* r =
        wl_resource_create(client, &kde_output_management_v2_interface, int(version), id);
    wl_resource_set_implementation(r, &kManagementImpl, s, nullptr);
    std::lock_guard guard(s->lock);
    // The latest bind's version overwrites any earlier one.
    s->managementBound = version;
}

// Runs on the server thread when the pipe turns readable; terminating makes wl_display_run return.
// The byte is never read.
int stop(int, uint32_t, void* data) {
    wl_display_terminate(static_cast<wl_display*>(data));
    return 0;
}

}  // namespace

Outputs::Outputs(std::vector<Mode> modes, int current, std::vector<std::uint8_t> edid,
                 std::uint32_t deviceVersion, std::uint32_t managementVersion)
    : server_(std::make_unique<Server>()) {
    Server& s = *server_;
    s.modes = std::move(modes);
    s.current = current;
    s.edid = std::move(edid);
    s.refuse = &refuse;
    // Any failure from here returns with ok_ false and no thread; modes must not be empty since
    // the device always sends modes[current].
    if (!dir_.isValid() || s.modes.empty()) return;
    s.display = wl_display_create();
    if (!s.display) return;
    // A compositor newer than our protocol files: the same interfaces at
    // higher versions.
    s.deviceInterface = kde_output_device_v2_interface;
    // Any version at least 1 is accepted, even one above what the protocol files know.
    s.deviceInterface.version = int(std::max<std::uint32_t>(deviceVersion, 1));
    s.managementInterface = kde_output_management_v2_interface;
    s.managementInterface.version = int(std::max<std::uint32_t>(managementVersion, 1));
    wl_global_create(s.display, &s.deviceInterface, s.deviceInterface.version, &s, bindDevice);
    wl_global_create(s.display, &s.managementInterface, s.managementInterface.version, &s,
                     bindManagement);

    socketPath_ = dir_.filePath("wayland-fake").toLocal8Bit();
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // address is zeroed and the path is shorter than sun_path, so copying without the terminator
    // still leaves it terminated.
    if (fd < 0 || std::size_t(socketPath_.size()) >= sizeof(address.sun_path)) return;
    std::memcpy(address.sun_path, socketPath_.constData(), std::size_t(socketPath_.size()));
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(fd, 4) != 0 || wl_display_add_socket_fd(s.display, fd) != 0) {
        close(fd);
        return;
    }
    // A failed pipe leaves the loop with no way to stop, so no thread is started.
    if (pipe2(s.stopFd, O_CLOEXEC) != 0) return;
    s.stopper = wl_event_loop_add_fd(wl_display_get_event_loop(s.display), s.stopFd[0],
                                     WL_EVENT_READABLE, stop, s.display);
    thread_ = std::thread([display = s.display] { wl_display_run(display); });
    ok_ = true;
}

Outputs::~Outputs() {
    Server& s = *server_;
    if (thread_.joinable()) {
        const char byte = 0;
        // The byte wakes the loop so join can return; if it cannot be written the thread is
        // detached rather than waited on forever.
        if (write(s.stopFd[1], &byte, 1) == 1)
            thread_.join();
        else
            thread_.detach();
    }
    if (s.display) {
        // The display does not free the sources still on its loop.
        if (s.stopper) wl_event_source_remove(s.stopper);
        wl_display_destroy_clients(s.display);
        wl_display_destroy(s.display);
    }
    for (int fd : s.stopFd)
        if (fd >= 0) close(fd);
}

// Each accessor returns a copy taken under the lock, as the server thread may change the value.
std::vector<int> Outputs::configurations() const {
    std::lock_guard guard(server_->lock);
    return server_->configurations;
}
int Outputs::current() const {
    std::lock_guard guard(server_->lock);
    return server_->current;
}
std::uint32_t Outputs::boundDeviceVersion() const {
    std::lock_guard guard(server_->lock);
    return server_->deviceBound;
}
std::uint32_t Outputs::boundManagementVersion() const {
    std::lock_guard guard(server_->lock);
    return server_->managementBound;
}

}  // namespace fakeplasma
