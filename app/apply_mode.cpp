/*
 * Runs the program from the command line without a window. runCommandLine matches its single
 * argument exactly, and --apply goes through runApply. runApply finds the file store and may first
 * update the monitor entry from the screen's EDID. It then has applyStoredMode read the stored
 * default mode and pass it to DisplaySettings. A refused change becomes one stderr line, built by
 * whyRefused from the screen's mode list and the monitor's ranges before it falls back to the
 * change code's text. With "resumereset" set to "1", a ResidentApply keeps the process running in
 * Qt's event loop after the first apply.
 */
#include "app/apply_mode.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/file_locations.h"
#include "app/resident_apply.h"
#include "platform/cvt_mode.h"
#include "platform/default_machine.h"
#include "platform/display.h"
#include "platform/display_registry.h"
#include "platform/display_settings.h"
#include "platform/registry.h"

namespace {

// Width and height joined by a multiplication sign: 1024 and 768 give "1024 × 768".
QString sizeText(std::uint32_t width, std::uint32_t height) {
    return QString("%1 \u00D7 %2").arg(width).arg(height);
}

// DriverDefault leaves the switch instead of returning, so the final return also covers a kind
// value outside the three named ones.
QString rateText(const RateChoice& rate) {
    switch (rate.kind) {
        case RateChoice::Kind::Hz:
            return QString("%1 Hz").arg(rate.hz);
        case RateChoice::Kind::Optimal:
            return QStringLiteral("the optimal rate");
        case RateChoice::Kind::DriverDefault:
            break;
    }
    return QStringLiteral("the driver default rate");
}

// The refusal in the words that help most: what the screen lacks, or the
// monitor's ranges that the rate leaves, before the service's own text.
QString whyRefused(LONG code, const ModeRequest& request, DisplayBackend& display) {
    // Only a bad-mode refusal gets the detailed checks. They run in order, so a missing size is
    // reported even when the depth is missing too.
    if (code == DISP_CHANGE_BADMODE) {
        const std::vector<DisplayMode> modes = display.modes();
        const bool size = std::any_of(modes.begin(), modes.end(), [&](const DisplayMode& m) {
            return m.width == request.width && m.height == request.height;
        });
        const bool depth = std::any_of(modes.begin(), modes.end(), [&](const DisplayMode& m) {
            return m.depth == request.depth;
        });
        if (!size)
            return QString("the screen does not offer %1")
                .arg(sizeText(request.width, request.height));
        if (!depth)
            return QString("the screen does not offer %1 bits per pixel").arg(request.depth);
        // The range check applies only to an explicit Hz rate when the request carries ranges. The
        // CVT timing for that size and rate gives the horizontal frequency that the ranges are
        // tested against.
        if (request.rate.kind == RateChoice::Kind::Hz && request.ranges) {
            const auto mode = cvtMode(request.width, request.height, request.rate.hz);
            // When cvtMode gives no timing, no range message is made and the code's own text
            // follows.
            if (mode && !request.ranges->allows(mode->horizontalKHz(), mode->refresh()))
                return QString("%1 at %2 lies outside the monitor's ranges (%3 kHz, %4 Hz)")
                    .arg(rateText(request.rate), sizeText(request.width, request.height),
                         request.ranges->hText, request.ranges->vText);
        }
    }
    // Every other code, and a bad mode that none of the checks explains, ends here.
    return changeResultText(code);
}

// Converted to the local 8-bit encoding for the terminal, with the newline added here.
void printLine(FILE* to, const QString& text) {
    std::fprintf(to, "%s\n", text.toLocal8Bit().constData());
}

constexpr const char kUsage[] =
    "Usage: kelvane [--apply | --help | --version]\n"
    "Without an argument, Kelvane opens its window.\n"
    "  --apply    puts the display mode stored with \"Set as default resolution\"\n"
    "             on the screen, at the refresh rate the display driver entry\n"
    "             gives it, and ends; with \"Reset after sleepmode\" it stays and\n"
    "             does so again after sleep and when the monitor comes back\n"
    "  --help     shows this text\n"
    "  --version  shows the program's version\n";

int runApply(int argc, char** argv) {
    // Needed for applicationFilePath and for the event loop that a resident copy enters at the
    // end.
    QCoreApplication app(argc, argv);
    const FileLocations files = programFileLocations(QCoreApplication::applicationFilePath());
    // The store is only read: a missing one is not made here, and with no
    // folder to keep one in nothing can be stored.
    if (!files.saving || !QFileInfo::exists(files.registry())) return 0;
    RegStore store(files.registry());
    // A store that does not parse ends the run with status 1, before anything touches the screen.
    if (!store.loadError().isEmpty()) {
        printLine(stderr, "kelvane: " + store.loadError().simplified());
        return 1;
    }
    // A failed monitor refresh only warns; the stored mode is still applied.
    if (const QString refused = refreshMonitorFromScreen(store); !refused.isEmpty())
        printLine(stderr, "kelvane: the monitor entry was not refreshed: " + refused.simplified());
    // With no stored mode, the run ends with status 0 before any display is opened.
    if (!readStoredDisplayMode(store)) return 0;

    std::unique_ptr<DisplayBackend> display = openSessionDisplay();
    if (!display) {
        printLine(stderr, QStringLiteral("kelvane: no display of this session can switch modes"));
        return 1;
    }
    const ApplyReport report = applyStoredMode(store, *display);
    if (report.outcome == ApplyReport::Outcome::Refused)
        printLine(stderr, "kelvane: " + report.reason);
    // Only Refused gives status 1; Applied and NothingStored give 0.
    const int status = report.outcome == ApplyReport::Outcome::Refused ? 1 : 0;

    // Without the resume setting, or when the resident copy cannot claim or start, the run ends
    // with the first apply's status. Otherwise the exit code comes from the event loop.
    if (driverDefaultValue(store, QStringLiteral("resumereset")) != QLatin1String("1"))
        return status;
    ResidentApply resident(store, *display);
    // Another copy already stays for this session.
    if (!resident.claim()) return status;
    if (!resident.start()) return status;
    return app.exec();
}

}  // namespace

// The mode is read again here because this is also reached without runApply; a missing one gives
// the default NothingStored report.
ApplyReport applyStoredMode(RegStore& store, DisplayBackend& display) {
    const auto stored = readStoredDisplayMode(store);
    if (!stored) return {};
    DisplaySettings settings(display, store);
    // Only depth, width and height are marked as set. The rate is left to the settings.
    DEVMODE mode{DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT, stored->width, stored->height,
                 stored->depth, 0};
    // The request is worked out before the change so that a refusal can name the rate and the size
    // that were tried.
    const ModeRequest request = settings.requestFor(mode, 0);
    // Flags 0: the mode is the stored one already.
    const LONG code = settings.ChangeDisplaySettingsA(&mode, 0);
    if (code == DISP_CHANGE_SUCCESSFUL) return {ApplyReport::Outcome::Applied, {}};
    return {ApplyReport::Outcome::Refused,
            QString("the default mode %1 at %2, %3 bits per pixel, was not applied: %4")
                .arg(sizeText(stored->width, stored->height), rateText(request.rate))
                .arg(stored->depth)
                .arg(whyRefused(code, request, display))};
}

QString refreshMonitorFromScreen(RegStore& store) {
    // The refresh happens only when "ddc" is exactly "1". No session facts, an empty EDID or an
    // EDID that gives no entry all return an empty text, the same as success.
    if (driverDefaultValue(store, QStringLiteral("ddc")) != QLatin1String("1")) return {};
    const auto facts = readSessionFacts();
    if (!facts || facts->edid.empty()) return {};
    const auto entry = monitorEntryFromEdid(facts->edid);
    if (!entry) return {};
    try {
        refreshMonitorEntry(store, *entry);
    } catch (const ERegistryException& e) {
        // Only a store exception yields text; it is the text runApply prints as a warning.
        return QString::fromUtf8(e.what());
    }
    return {};
}

int runCommandLine(int argc, char** argv) {
    // Any argument count other than two leaves arg empty, so no option matches and the error path
    // runs.
    const char* arg = argc == 2 ? argv[1] : "";
    if (std::strcmp(arg, "--apply") == 0) return runApply(argc, argv);
    if (std::strcmp(arg, "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (std::strcmp(arg, "--version") == 0) {
        std::puts("Kelvane " KELVANE_VERSION);
        return 0;
    }
    // With more than two arguments the message says so; otherwise the unrecognised argument is
    // quoted.
    if (argc > 2)
        std::fputs("kelvane: one argument at most\n", stderr);
    else
        std::fprintf(stderr, "kelvane: unknown argument '%s'\n", arg);
    std::fputs(kUsage, stderr);
    // Usage errors give 2, apart from the 1 of a failed apply.
    return 2;
}
