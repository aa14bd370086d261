#pragma once
// A Wayland compositor of our own that offers the wlroots output manager and
// nothing else, with heads that list modes (sway's headless ones list none),
// and answers to a configuration that a test chooses: what real compositors
// do not do on demand. It runs on a thread of its own and records every
// configuration a client sends.
#include <QTemporaryDir>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fakewl {

struct FakeMode {
    std::int32_t width, height, refreshMHz;
    bool preferred = false;
};

struct FakeHead {
    std::string name;
    std::vector<FakeMode> modes;
    std::optional<std::size_t> current;  // none: disabled
    std::int32_t x = 0, y = 0;
};

// One head's part of a configuration as the client sent it.
struct SentHead {
    std::string name;
    bool enabled = false;
    std::optional<std::size_t> mode;                                 // a listed mode, by index
    std::int32_t customWidth = 0, customHeight = 0, customMHz = -1;  // -1: no custom mode
    std::int32_t x = 0, y = 0;
    bool positioned = false;
};

struct SentConfiguration {
    bool applied = false;  // else tested
    std::vector<SentHead> heads;
};

enum class Answer { Succeeded, Failed, Cancelled };

class FakeOutputManager {
  public:
    explicit FakeOutputManager(std::vector<FakeHead> heads);
    ~FakeOutputManager();
    FakeOutputManager(const FakeOutputManager&) = delete;
    FakeOutputManager& operator=(const FakeOutputManager&) = delete;

    bool ok() const { return !socket_.empty(); }
    // The socket's full path, for wl_display_connect.
    const std::string& socket() const { return socket_; }

    // How the next tests and applies are answered. A succeeded apply takes
    // the heads' new modes; `onFailure` is the listed mode the first head
    // shows after a failed apply (a compositor that got half way).
    void answer(Answer test, Answer apply, std::optional<std::size_t> onFailure = {});
    std::vector<SentConfiguration> sent();
    std::vector<FakeHead> heads();

    struct Impl;

  private:
    QTemporaryDir dir_;
    std::string socket_;
    std::unique_ptr<Impl> impl_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

}  // namespace fakewl
