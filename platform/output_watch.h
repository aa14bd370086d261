#pragma once
// Notices from the X server that an output came back: plugged in again, or
// lit again after it was turned off. Over a connection of its own, so that
// the caller can wait on its socket.
#include <map>
#include <memory>

struct _XDisplay;

class OutputWatch {
  public:
    // Null when $DISPLAY names no server with RandR 1.2 or newer.
    static std::unique_ptr<OutputWatch> open();
    // Xlib ends the process when any of its connections breaks. For a
    // program that lives as long as the X session that is the right end,
    // but a quiet one, with status 0, from now on.
    static void endQuietlyWithTheServer();
    ~OutputWatch();
    OutputWatch(const OutputWatch&) = delete;
    OutputWatch& operator=(const OutputWatch&) = delete;

    // The connection's socket: readable when the server has said something.
    int socket() const;

    enum class News {
        Nothing,
        OutputBack,  // an output that was dark or unplugged is lit now
        ServerGone,  // the connection closed: the session has ended
    };
    // Takes in what the server has sent, without waiting.
    News read();

  private:
    explicit OutputWatch(_XDisplay* display);
    // Whether each output is connected and drives a CRTC.
    std::map<unsigned long, bool> litOutputs();

    _XDisplay* display_;
    std::map<unsigned long, bool> lit_;
};
