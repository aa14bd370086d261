/*
 * Keeps an Xlib connection of its own, subscribed to RandR screen, CRTC and output changes, and
 * remembers for each output whether it is lit. read() first checks the socket for a closed
 * connection, then drains every queued event. Only when some events arrived does it compare a
 * fresh lit map with the remembered one. open() fills that map first, so the first read has
 * something to compare against.
 */
#include "platform/output_watch.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>

// Xlib comes last: its macros clash with other names.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

std::unique_ptr<OutputWatch> OutputWatch::open() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    int eventBase, errorBase, major = 0, minor = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase) ||
        !XRRQueryVersion(display, &major, &minor) || major < 1 || (major == 1 && minor < 2)) {
        XCloseDisplay(display);
        return nullptr;
    }
    XRRSelectInput(display, DefaultRootWindow(display),
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    auto watch = std::unique_ptr<OutputWatch>(new OutputWatch(display));
    watch->lit_ = watch->litOutputs();
    return watch;
}

void OutputWatch::endQuietlyWithTheServer() {
    // _Exit ends the process at once, running no atexit handlers or static destructors.
    XSetIOErrorHandler([](Display*) -> int { std::_Exit(0); });
}

OutputWatch::OutputWatch(_XDisplay* display) : display_(display) {}

OutputWatch::~OutputWatch() {
    XCloseDisplay(display_);
}

int OutputWatch::socket() const {
    return ConnectionNumber(display_);
}

std::map<unsigned long, bool> OutputWatch::litOutputs() {
    std::map<unsigned long, bool> lit;
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(display_, DefaultRootWindow(display_));
    if (!res) return lit;
    for (int i = 0; i < res->noutput; ++i) {
        XRROutputInfo* info = XRRGetOutputInfo(display_, res, res->outputs[i]);
        // An output whose info cannot be fetched counts as dark.
        lit[res->outputs[i]] = info && info->connection == RR_Connected && info->crtc != None;
        if (info) XRRFreeOutputInfo(info);
    }
    XRRFreeScreenResources(res);
    return lit;
}

OutputWatch::News OutputWatch::read() {
    // Xlib ends the process when it finds the connection closed; looked at
    // here first, the end of the session is an answer instead.
    char byte;
    ssize_t got;
    // MSG_PEEK leaves the byte for Xlib to read, and MSG_DONTWAIT keeps the check from blocking,
    // so EAGAIN means the connection is open but quiet.
    do got = ::recv(socket(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    while (got < 0 && errno == EINTR);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return News::ServerGone;

    bool changed = false;
    // Events are drained without being inspected: any event at all leads to one fresh query of all
    // outputs.
    while (XEventsQueued(display_, QueuedAfterReading) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        changed = true;
    }
    if (!changed) return News::Nothing;
    const std::map<unsigned long, bool> now = litOutputs();
    bool back = false;
    for (const auto& [output, isLit] : now) {
        const auto before = lit_.find(output);
        // Only an output becoming lit counts. An output going dark or vanishing updates lit_ but
        // brings no news.
        if (isLit && (before == lit_.end() || !before->second)) back = true;
    }
    lit_ = now;
    return back ? News::OutputBack : News::Nothing;
}
