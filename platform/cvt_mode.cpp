#include "platform/cvt_mode.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <libxcvt/libxcvt.h>
}

std::optional<GeneratedMode> cvtMode(std::uint32_t width, std::uint32_t height, double rate) {
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF || !(rate > 0) ||
        !std::isfinite(rate))
        return std::nullopt;
    libxcvt_mode_info* info =
        libxcvt_gen_mode_info(int(width), int(height), float(rate), false, false);
    if (!info) return std::nullopt;
    GeneratedMode m{info->hdisplay,
                    info->vdisplay,
                    info->hsync_start,
                    info->hsync_end,
                    info->htotal,
                    info->vsync_start,
                    info->vsync_end,
                    info->vtotal,
                    info->dot_clock * 1000,  // the library counts kHz
                    (info->mode_flags & LIBXCVT_MODE_FLAG_HSYNC_POSITIVE) != 0,
                    (info->mode_flags & LIBXCVT_MODE_FLAG_VSYNC_POSITIVE) != 0,
                    {}};
    std::free(info);
    // CVT works in character cells: a width it cannot hold comes back
    // rounded, and that would be another mode than the one asked for.
    const bool sane = m.width == width && m.height == height && m.dotClock > 0 &&
                      m.hSyncStart >= m.width && m.hSyncEnd > m.hSyncStart &&
                      m.hTotal > m.hSyncEnd && m.vSyncStart >= m.height &&
                      m.vSyncEnd > m.vSyncStart && m.vTotal > m.vSyncEnd &&
                      // Past what the formula can reach its clock wraps around.
                      std::fabs(m.refresh() - rate) <= 1.0;
    if (!sane) return std::nullopt;
    char name[64];
    std::snprintf(name, sizeof name, "%ux%u_%.2f", width, height, rate);
    m.name = name;
    return m;
}
