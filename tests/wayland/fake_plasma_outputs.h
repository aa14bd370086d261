#pragma once
// A stand-in for a Plasma compositor's output protocols, served on a socket
// of its own from a thread of the test: one output device with the modes and
// EDID a test gives, and an output management that applies (or refuses) the
// configurations it is sent and records them. Unlike kwin's virtual output it
// lists several modes and sends an EDID.
#include <QByteArray>
#include <QTemporaryDir>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace fakeplasma {

struct Mode {
    std::int32_t width, height, refreshMHz;
    bool preferred;
};

class Outputs {
  public:
    // Advertises the globals at these versions; the device sends `current`'s
    // mode and `edid` (empty: an empty EDID, as kwin's virtual output).
    Outputs(std::vector<Mode> modes, int current, std::vector<std::uint8_t> edid,
            std::uint32_t deviceVersion = 2, std::uint32_t managementVersion = 3);
    ~Outputs();
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;

    bool ok() const { return ok_; }
    // The socket's full path, for the client to connect to.
    QByteArray socketPath() const { return socketPath_; }
    // Answer `failed` to every configuration from now on.
    std::atomic<bool> refuse{false};
    // The mode index of each configuration applied or refused, in order; -1
    // for one that named no mode.
    std::vector<int> configurations() const;
    int current() const;
    // The versions clients bound at, last first.
    std::uint32_t boundDeviceVersion() const;
    std::uint32_t boundManagementVersion() const;

    struct Server;

  private:
    QTemporaryDir dir_;
    QByteArray socketPath_;
    bool ok_ = false;
    std::unique_ptr<Server> server_;
    std::thread thread_;
};

}  // namespace fakeplasma
