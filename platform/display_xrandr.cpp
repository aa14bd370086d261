#include "platform/display_xrandr.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/default_machine.h"
#include "platform/mode_choice.h"
#include "platform/screen_dpi.h"

// Xlib comes last: its macros (None, Bool, Status) clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace {

constexpr int kFallbackDpi = 96;
constexpr double kMmPerInch = 25.4;

struct ResourcesFree {
    void operator()(XRRScreenResources* p) const { XRRFreeScreenResources(p); }
};
struct OutputFree {
    void operator()(XRROutputInfo* p) const { XRRFreeOutputInfo(p); }
};
struct CrtcFree {
    void operator()(XRRCrtcInfo* p) const { XRRFreeCrtcInfo(p); }
};
using Resources = std::unique_ptr<XRRScreenResources, ResourcesFree>;
using OutputInfo = std::unique_ptr<XRROutputInfo, OutputFree>;
using CrtcInfo = std::unique_ptr<XRRCrtcInfo, CrtcFree>;

// Xlib's default handler ends the program on any X error; while a trap is
// set, errors are counted instead. Xlib has one handler per process, so the
// previous one is put back when the trap goes.
class ErrorTrap {
  public:
    explicit ErrorTrap(Display* display) : display_(display) {
        XSync(display_, False);
        errors_ = 0;
        previous_ = XSetErrorHandler(&ErrorTrap::count);
    }
    ~ErrorTrap() {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Waits for the server to answer everything sent so far.
    bool failed() {
        XSync(display_, False);
        return errors_ != 0;
    }

  private:
    static int count(Display*, XErrorEvent*) {
        ++errors_;
        return 0;
    }
    static inline int errors_ = 0;
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*);
};

// The output whose modes we list and switch: the one named `wanted` when it is
// connected and drives a CRTC, else the primary one when it does, else the
// first connected output that does.
struct Target {
    RROutput output = None;
    OutputInfo info;
    CrtcInfo crtc;
};

// RandR 1.2 servers know no primary output.
Target findTarget(Display* display, XRRScreenResources* res, bool hasPrimary,
                  const std::string& wanted = {}) {
    auto usable = [&](RROutput output) {
        Target t;
        t.info.reset(XRRGetOutputInfo(display, res, output));
        if (!t.info || t.info->connection != RR_Connected || t.info->crtc == None) return Target{};
        t.crtc.reset(XRRGetCrtcInfo(display, res, t.info->crtc));
        if (!t.crtc) return Target{};
        t.output = output;
        return t;
    };
    if (!wanted.empty()) {
        for (int i = 0; i < res->noutput; ++i) {
            Target t = usable(res->outputs[i]);
            if (t.output != None &&
                std::string_view(t.info->name, std::size_t(t.info->nameLen)) == wanted)
                return t;
        }
    }
    const RROutput primary =
        hasPrimary ? XRRGetOutputPrimary(display, DefaultRootWindow(display)) : None;
    if (primary != None) {
        if (Target t = usable(primary); t.output != None) return t;
    }
    for (int i = 0; i < res->noutput; ++i) {
        if (Target t = usable(res->outputs[i]); t.output != None) return t;
    }
    return Target{};
}

const XRRModeInfo* findMode(XRRScreenResources* res, RRMode id) {
    for (int i = 0; i < res->nmode; ++i)
        if (res->modes[i].id == id) return &res->modes[i];
    return nullptr;
}

DWORD refreshOf(const XRRModeInfo& m) {
    double lines = m.vTotal;
    if (m.modeFlags & RR_DoubleScan) lines *= 2;
    if (m.modeFlags & RR_Interlace) lines /= 2;
    if (m.hTotal == 0 || lines <= 0) return 0;
    return static_cast<DWORD>(std::lround(m.dotClock / (m.hTotal * lines)));
}

double rateOf(const XRRModeInfo& m) {
    double lines = m.vTotal;
    if (m.modeFlags & RR_DoubleScan) lines *= 2;
    if (m.modeFlags & RR_Interlace) lines /= 2;
    if (m.hTotal == 0 || lines <= 0) return 0;
    return double(m.dotClock) / (m.hTotal * lines);
}

// The output's modes of one size, in its order, the preferred ones marked.
std::vector<ListedMode> listedOfSize(const Target& target, XRRScreenResources* res, DWORD width,
                                     DWORD height) {
    std::vector<ListedMode> out;
    for (int i = 0; i < target.info->nmode; ++i) {
        const XRRModeInfo* m = findMode(res, target.info->modes[i]);
        if (m && m->width == width && m->height == height)
            out.push_back({m->id, rateOf(*m), i < target.info->npreferred});
    }
    return out;
}

// XWayland lists the compositor's modes and takes no new ones.
bool isXWaylandOutput(const Target& target) {
    return std::string_view(target.info->name, std::size_t(target.info->nameLen))
        .starts_with("XWAYLAND");
}

// XWayland names its outputs XWAYLAND0, XWAYLAND1, ...
bool servedByXWayland(Display* display) {
    Resources res(XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display)));
    for (int i = 0; res && i < res->noutput; ++i) {
        OutputInfo info(XRRGetOutputInfo(display, res.get(), res->outputs[i]));
        if (info &&
            std::string_view(info->name, std::size_t(info->nameLen)).starts_with("XWAYLAND"))
            return true;
    }
    return false;
}

bool sideways(Rotation rotation) {
    return rotation & (RR_Rotate_90 | RR_Rotate_270);
}

void rootSize(Display* display, unsigned* width, unsigned* height) {
    Window root;
    int x, y;
    unsigned border, depth;
    *width = *height = 0;
    XGetGeometry(display, DefaultRootWindow(display), &root, &x, &y, width, height, &border,
                 &depth);
}

// A connection to a server with RandR 1.2 or newer; null otherwise.
Display* openRandR(const char* displayName, bool* hasPrimary) {
    Display* display = XOpenDisplay(displayName);
    if (!display) return nullptr;
    int eventBase, errorBase, major = 0, minor = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase) ||
        !XRRQueryVersion(display, &major, &minor) || major < 1 || (major == 1 && minor < 2)) {
        XCloseDisplay(display);
        return nullptr;
    }
    *hasPrimary = major > 1 || minor >= 3;
    if (servedByXWayland(display)) {
        XCloseDisplay(display);
        return nullptr;
    }
    return display;
}

// The pixmap bits per pixel of the root depth.
int screenBpp(Display* display) {
    const int depth = DefaultDepth(display, DefaultScreen(display));
    int bpp = depth;
    int count = 0;
    if (XPixmapFormatValues* formats = XListPixmapFormats(display, &count)) {
        for (int i = 0; i < count; ++i)
            if (formats[i].depth == depth) bpp = formats[i].bits_per_pixel;
        XFree(formats);
    }
    return bpp;
}

// The output's "EDID" property; empty when it has none.
std::vector<std::uint8_t> edidOf(Display* display, RROutput output) {
    std::vector<std::uint8_t> bytes;
    const Atom name = XInternAtom(display, "EDID", True);
    if (name == None) return bytes;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // 32 longs are the 128 bytes of the base block.
    if (XRRGetOutputProperty(display, output, name, 0, 32, False, False, AnyPropertyType, &type,
                             &format, &count, &after, &data) == Success &&
        format == 8 && data)
        bytes.assign(data, data + count);
    if (data) XFree(data);
    return bytes;
}

// Modes the program made stay on the server after it ends while the screen
// shows them, so the record of them lives on the server too: a property of
// the root window, one line per mode, "<mode> <output> <c|a> <name>" (ids in
// hex; c: created by us, a: an existing mode we only added to the output).
// Any run, this one or a later or concurrent one, takes a recorded mode away
// once no CRTC shows it. It is read and written under a server grab only,
// so that runs do not undo each other's lines.
constexpr char kMadeProperty[] = "_KELVANE_MADE_MODES";
// 64 KiB, in the 32-bit units the request counts: far more than the few
// lines ever recorded at once; a longer property is not ours.
constexpr long kMadeLimit = 16384;

struct MadeMode {
    RRMode mode = None;
    RROutput output = None;
    bool created = false;
    std::string name;
};

// The names cvtMode() gives: "1024x768_85.00". Any other name on the record
// is not one we made, whatever the line says.
bool madeName(std::string_view name) {
    auto digits = [&](std::size_t min, std::size_t max) {
        std::size_t n = 0;
        while (n < name.size() && n < max && name[n] >= '0' && name[n] <= '9') ++n;
        name.remove_prefix(n);
        return n >= min;
    };
    auto skip = [&](char c) {
        if (name.empty() || name.front() != c) return false;
        name.remove_prefix(1);
        return true;
    };
    return digits(1, 5) && skip('x') && digits(1, 5) && skip('_') && digits(1, 4) && skip('.') &&
           digits(2, 2) && name.empty();
}

std::optional<XID> hexId(std::string_view text) {
    if (!text.starts_with("0x")) return std::nullopt;
    text.remove_prefix(2);
    XID id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id, 16);
    // Resource ids have 29 bits.
    if (error != std::errc() || end != text.data() + text.size() || id == 0 || id > 0x1FFFFFFF)
        return std::nullopt;
    return id;
}

// The well-formed lines of the record; anything else in it is skipped.
std::vector<MadeMode> parseMade(std::string_view text) {
    std::vector<MadeMode> made;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        std::string_view fields[4];
        std::size_t n = 0;
        for (; n < 4 && !line.empty(); ++n) {
            const std::size_t space = n < 3 ? line.find(' ') : std::string_view::npos;
            fields[n] = line.substr(0, space);
            line.remove_prefix(
                std::min(space == std::string_view::npos ? line.size() : space + 1, line.size()));
        }
        const auto mode = hexId(fields[0]);
        const auto output = hexId(fields[1]);
        if (n != 4 || !mode || !output || (fields[2] != "c" && fields[2] != "a") ||
            !madeName(fields[3]))
            continue;
        made.push_back({*mode, *output, fields[2] == "c", std::string(fields[3])});
    }
    return made;
}

std::vector<MadeMode> readMade(Display* display) {
    const Atom name = XInternAtom(display, kMadeProperty, True);
    if (name == None) return {};
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<MadeMode> made;
    if (XGetWindowProperty(display, DefaultRootWindow(display), name, 0, kMadeLimit, False,
                           XA_STRING, &type, &format, &count, &after, &data) == Success &&
        type == XA_STRING && format == 8 && after == 0 && data)
        made = parseMade(std::string_view(reinterpret_cast<const char*>(data), count));
    if (data) XFree(data);
    return made;
}

// An empty record goes altogether.
void writeMade(Display* display, const std::vector<MadeMode>& made) {
    const Atom name = XInternAtom(display, kMadeProperty, False);
    const Window root = DefaultRootWindow(display);
    if (made.empty()) {
        XDeleteProperty(display, root, name);
        return;
    }
    std::string text;
    char ids[48];
    for (const MadeMode& m : made) {
        std::snprintf(ids, sizeof ids, "0x%lx 0x%lx %c ", m.mode, m.output, m.created ? 'c' : 'a');
        text += ids;
        text += m.name;
        text += '\n';
    }
    XChangeProperty(display, root, name, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
}

std::string_view nameOf(const XRRModeInfo& m) {
    return {m.name, std::size_t(m.nameLength)};
}

bool outputLists(Display* display, XRRScreenResources* res, RROutput output, RRMode mode) {
    OutputInfo info(XRRGetOutputInfo(display, res, output));
    for (int i = 0; info && i < info->nmode; ++i)
        if (info->modes[i] == mode) return true;
    return false;
}

// Holds the server for a change from start to end: other clients, other runs
// of the program among them, wait.
class ServerGrab {
  public:
    explicit ServerGrab(Display* display) : display_(display) { XGrabServer(display_); }
    ~ServerGrab() {
        XUngrabServer(display_);
        XFlush(display_);
    }
    ServerGrab(const ServerGrab&) = delete;
    ServerGrab& operator=(const ServerGrab&) = delete;

  private:
    Display* display_;
};

}  // namespace

std::optional<ScreenFacts> XRandRDisplay::readFacts(const char* displayName) {
    bool hasPrimary = false;
    Display* display = openRandR(displayName, &hasPrimary);
    if (!display) return std::nullopt;
    std::optional<ScreenFacts> facts;
    {
        ErrorTrap trap(display);
        Resources res(XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display)));
        const Target target = res ? findTarget(display, res.get(), hasPrimary) : Target{};
        const XRRModeInfo* now =
            target.output != None ? findMode(res.get(), target.crtc->mode) : nullptr;
        if (now && !trap.failed()) {
            facts.emplace();
            for (int i = 0; i < target.info->nmode; ++i)
                if (const XRRModeInfo* m = findMode(res.get(), target.info->modes[i]))
                    facts->sizes.emplace_back(m->width, m->height);
            facts->width = now->width;
            facts->height = now->height;
            facts->depth = std::uint32_t(screenBpp(display));
            facts->edid = edidOf(display, target.output);
            if (trap.failed()) facts.reset();
        }
    }
    XCloseDisplay(display);
    return facts;
}

std::unique_ptr<XRandRDisplay> XRandRDisplay::open(const char* displayName) {
    bool hasPrimary = false;
    Display* display = openRandR(displayName, &hasPrimary);
    if (!display) return nullptr;
    const int screen = DefaultScreen(display);
    const int bpp = screenBpp(display);
    // Freshly connected, so Xlib's idea of the screen size is current.
    auto mmPerPixel = [](int px, int mm) {
        return px > 0 && mm > 0 ? double(mm) / px : kMmPerInch / kFallbackDpi;
    };
    // Changes by anyone, us included, arrive as notices on this connection.
    XRRSelectInput(display, DefaultRootWindow(display),
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask |
                       RROutputPropertyNotifyMask);
    return std::unique_ptr<XRandRDisplay>(new XRandRDisplay(
        display, bpp, hasPrimary,
        mmPerPixel(DisplayWidth(display, screen), DisplayWidthMM(display, screen)),
        mmPerPixel(DisplayHeight(display, screen), DisplayHeightMM(display, screen))));
}

XRandRDisplay::XRandRDisplay(_XDisplay* display, int bpp, bool hasPrimary, double mmPerPixelX,
                             double mmPerPixelY)
    : display_(display),
      bpp_(bpp),
      hasPrimary_(hasPrimary),
      mmPerPixelX_(mmPerPixelX),
      mmPerPixelY_(mmPerPixelY) {}

XRandRDisplay::~XRandRDisplay() {
    XCloseDisplay(display_);
}

std::vector<DisplayMode> XRandRDisplay::modes() {
    std::vector<DisplayMode> modes;
    ErrorTrap trap(display_);
    Resources res(XRRGetScreenResourcesCurrent(display_, DefaultRootWindow(display_)));
    if (!res) return modes;
    const Target target = findTarget(display_, res.get(), hasPrimary_, wanted_);
    if (target.output == None || trap.failed()) return modes;
    for (int i = 0; i < target.info->nmode; ++i) {
        if (const XRRModeInfo* m = findMode(res.get(), target.info->modes[i]))
            modes.push_back({m->width, m->height, DWORD(bpp_), refreshOf(*m)});
    }
    return modes;
}

void XRandRDisplay::useOutput(const QString& name) {
    const std::string wanted = name.toStdString();
    if (wanted == wanted_) return;
    wanted_ = wanted;
    seen_.reset();
}

ApplyResult XRandRDisplay::apply(const ModeRequest& request) {
    const ApplyResult result = switchTo(request);
    seen_.reset();
    return result;
}

ApplyResult XRandRDisplay::switchTo(const ModeRequest& request) {
    const DWORD width = request.width, height = request.height;
    if (request.depth != DWORD(bpp_)) return ApplyResult::Unsupported;
    Display* const dpy = display_;
    const Window root = DefaultRootWindow(dpy);
    ErrorTrap trap(dpy);
    // From the modes read to the record written: another run must neither
    // take away a mode we are about to show nor see half a record.
    ServerGrab grab(dpy);
    Resources res(XRRGetScreenResourcesCurrent(dpy, root));
    if (!res) return ApplyResult::Failed;
    const Target target = findTarget(dpy, res.get(), hasPrimary_, wanted_);
    if (trap.failed() || target.output == None) return ApplyResult::Failed;

    const ModeChoice choice =
        chooseMode(width, height, request.rate, request.ranges,
                   listedOfSize(target, res.get(), width, height), !isXWaylandOutput(target));
    if (choice.error != ApplyResult::Applied) return choice.error;

    // The screen must hold every lit CRTC, ours at its new size.
    const XRRCrtcInfo& crtc = *target.crtc;
    const bool turned = sideways(crtc.rotation);
    const unsigned ourWidth = turned ? height : width, ourHeight = turned ? width : height;
    unsigned screenWidth = crtc.x + ourWidth, screenHeight = crtc.y + ourHeight;
    for (int i = 0; i < res->ncrtc; ++i) {
        if (res->crtcs[i] == target.info->crtc) continue;
        CrtcInfo other(XRRGetCrtcInfo(dpy, res.get(), res->crtcs[i]));
        if (!other || other->mode == None) continue;
        screenWidth = std::max(screenWidth, unsigned(other->x + other->width));
        screenHeight = std::max(screenHeight, unsigned(other->y + other->height));
    }
    int minWidth, minHeight, maxWidth, maxHeight;
    if (!XRRGetScreenSizeRange(dpy, root, &minWidth, &minHeight, &maxWidth, &maxHeight) ||
        trap.failed())
        return ApplyResult::Failed;
    screenWidth = std::max(screenWidth, unsigned(minWidth));
    screenHeight = std::max(screenHeight, unsigned(minHeight));
    if (screenWidth > unsigned(maxWidth) || screenHeight > unsigned(maxHeight))
        return ApplyResult::Unsupported;

    RRMode chosen = choice.listed ? RRMode(*choice.listed) : None;
    if (choice.generated) {
        chosen = provideMode(target.output, *choice.generated);
        if (chosen == None) return ApplyResult::Failed;
    }

    unsigned oldWidth, oldHeight;
    rootSize(dpy, &oldWidth, &oldHeight);
    auto setScreen = [&](unsigned w, unsigned h) {
        XRRSetScreenSize(dpy, root, int(w), int(h), int(std::lround(w * mmPerPixelX_)),
                         int(std::lround(h * mmPerPixelY_)));
    };

    // The CRTC must fit the screen at every step: grow the screen before the
    // CRTC, shrink it after.
    const unsigned roomWidth = std::max(oldWidth, screenWidth);
    const unsigned roomHeight = std::max(oldHeight, screenHeight);
    if (roomWidth != oldWidth || roomHeight != oldHeight) setScreen(roomWidth, roomHeight);
    const Status status =
        XRRSetCrtcConfig(dpy, res.get(), target.info->crtc, CurrentTime, crtc.x, crtc.y, chosen,
                         crtc.rotation, crtc.outputs, crtc.noutput);
    bool ok = status == RRSetConfigSuccess && !trap.failed();
    if (ok && (roomWidth != screenWidth || roomHeight != screenHeight)) {
        setScreen(screenWidth, screenHeight);
        ok = !trap.failed();
    } else if (!ok && (roomWidth != oldWidth || roomHeight != oldHeight)) {
        setScreen(oldWidth, oldHeight);  // give back the room we took
    }
    // Made modes that the screen no longer shows go again, ours and those
    // earlier runs left; one made for a refused change never showed at all.
    tidyModes();
    return ok ? ApplyResult::Applied : ApplyResult::Failed;
}

unsigned long XRandRDisplay::provideMode(unsigned long output, const GeneratedMode& mode) {
    Display* const dpy = display_;
    const Window root = DefaultRootWindow(dpy);
    ErrorTrap trap(dpy);
    Resources res(XRRGetScreenResourcesCurrent(dpy, root));
    if (!res) return None;
    RRMode id = None;
    for (int i = 0; i < res->nmode && id == None; ++i)
        if (nameOf(res->modes[i]) == mode.name) id = res->modes[i].id;
    bool created = false;
    if (id == None) {
        XRRModeInfo* info = XRRAllocModeInfo(mode.name.c_str(), int(mode.name.size()));
        if (!info) return None;
        info->width = mode.width;
        info->height = mode.height;
        info->dotClock = mode.dotClock;
        info->hSyncStart = mode.hSyncStart;
        info->hSyncEnd = mode.hSyncEnd;
        info->hTotal = mode.hTotal;
        info->hSkew = 0;
        info->vSyncStart = mode.vSyncStart;
        info->vSyncEnd = mode.vSyncEnd;
        info->vTotal = mode.vTotal;
        info->modeFlags = (mode.hSyncPositive ? RR_HSyncPositive : RR_HSyncNegative) |
                          (mode.vSyncPositive ? RR_VSyncPositive : RR_VSyncNegative);
        id = XRRCreateMode(dpy, root, info);
        XRRFreeModeInfo(info);
        if (trap.failed() || id == None) return None;
        created = true;
    }
    const bool onOutput = outputLists(dpy, res.get(), output, id);
    if (!onOutput) XRRAddOutputMode(dpy, output, id);
    if (!trap.failed() && (created || !onOutput)) {
        // A line for the same mode and output, left by an earlier run, is
        // brought up to date rather than doubled.
        std::vector<MadeMode> made = readMade(dpy);
        auto same = std::find_if(made.begin(), made.end(), [&](const MadeMode& m) {
            return m.mode == id && m.output == output;
        });
        if (same != made.end())
            same->created = same->created || created;
        else
            made.push_back({id, output, created, mode.name});
        writeMade(dpy, made);
    }
    // A mode no record holds would stay for good: none at all rather.
    if (trap.failed()) {
        if (!onOutput) XRRDeleteOutputMode(dpy, output, id);
        if (created) XRRDestroyMode(dpy, id);
        return None;
    }
    return id;
}

void XRandRDisplay::tidyModes() {
    Display* const dpy = display_;
    const Window root = DefaultRootWindow(dpy);
    ErrorTrap trap(dpy);
    std::vector<MadeMode> made = readMade(dpy);
    Resources res(XRRGetScreenResourcesCurrent(dpy, root));
    if (!res) return;
    std::vector<RRMode> shown;
    for (int i = 0; i < res->ncrtc; ++i)
        if (CrtcInfo crtc{XRRGetCrtcInfo(dpy, res.get(), res->crtcs[i])}; crtc && crtc->mode)
            shown.push_back(crtc->mode);
    // A line holds only while its mode is still there under its name: an id
    // whose mode someone else took away, or that names another mode, is no
    // mode of ours.
    auto ours = [&](XRRScreenResources* now, const MadeMode& m) {
        const XRRModeInfo* info = findMode(now, m.mode);
        return info && nameOf(*info) == m.name;
    };
    for (const MadeMode& m : made) {
        if (!ours(res.get(), m) || std::find(shown.begin(), shown.end(), m.mode) != shown.end())
            continue;
        if (outputLists(dpy, res.get(), m.output, m.mode))
            XRRDeleteOutputMode(dpy, m.output, m.mode);
        if (m.created) XRRDestroyMode(dpy, m.mode);
    }
    // What the server refused stays on the record for a later try.
    Resources after(XRRGetScreenResourcesCurrent(dpy, root));
    if (!after) return;
    std::erase_if(made, [&](const MadeMode& m) {
        return !ours(after.get(), m) ||
               (!m.created && !outputLists(dpy, after.get(), m.output, m.mode));
    });
    writeMade(dpy, made);
}

bool XRandRDisplay::screenMayHaveChanged() {
    bool changed = false;
    // Reads what the server has sent without waiting: the notices of a
    // change that the server made before this call are there already.
    while (XEventsQueued(display_, QueuedAfterReading) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        changed = true;
    }
    return changed;
}

// Several reads at start-up and one per keystroke in a frequency box: the
// answer is kept until the server tells of a change.
ScreenState XRandRDisplay::screen() {
    ScreenState state;
    if (screenMayHaveChanged()) seen_.reset();
    if (seen_) {
        state.mode = *seen_;
    } else {
        state.mode = readScreenMode();
        seen_ = state.mode;
    }
    setScreenDpi(state);
    return state;
}

DisplayMode XRandRDisplay::readScreenMode() {
    DisplayMode now;
    unsigned width = 0, height = 0;
    {
        ErrorTrap trap(display_);
        Resources res(XRRGetScreenResourcesCurrent(display_, DefaultRootWindow(display_)));
        if (res) {
            const Target target = findTarget(display_, res.get(), hasPrimary_, wanted_);
            // The mode's own size, as listed, also on a turned screen.
            const XRRModeInfo* mode =
                target.output != None ? findMode(res.get(), target.crtc->mode) : nullptr;
            if (mode && !trap.failed()) {
                width = mode->width;
                height = mode->height;
                now.rate = refreshOf(*mode);
            }
        }
        // No lit output: the screen itself.
        if (width == 0 || height == 0) rootSize(display_, &width, &height);
    }
    now.width = width;
    now.height = height;
    now.depth = DWORD(bpp_);
    return now;
}
