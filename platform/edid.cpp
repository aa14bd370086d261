/*
 * Checks a 128-byte EDID base block by its fixed header and its checksum, then reads the input and
 * feature bits and walks the four 18-byte descriptor slots. A slot holds either a detailed timing,
 * which is kept only from the first slot as the preferred one, or a display descriptor whose tag
 * byte selects range limits or the monitor name. For each kind, the first one found wins.
 */
#include "platform/edid.h"

#include <array>

namespace {

constexpr std::size_t kBlock = 128;
constexpr std::array<std::uint8_t, 8> kHeader{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr std::size_t kFeatures = 0x18;
constexpr std::size_t kInput = 0x14;
constexpr std::size_t kDescriptors[] = {0x36, 0x48, 0x5A, 0x6C};
constexpr std::size_t kDescriptorSize = 18;
constexpr std::uint8_t kRangeTag = 0xFD, kNameTag = 0xFC;

EdidTiming detailedTiming(const std::uint8_t* d) {
    // Each size is a low byte plus a high nibble taken from byte 4 or 7: d[2]=0x80 with d[4]=0x70
    // gives 0x780, which is 1920 pixels. The clock is stored in 10 kHz steps, so a stored 14850
    // becomes 148,500,000 Hz.
    const std::uint32_t hActive = d[2] | std::uint32_t(d[4] >> 4) << 8;
    const std::uint32_t hBlank = d[3] | std::uint32_t(d[4] & 0x0F) << 8;
    const std::uint32_t vActive = d[5] | std::uint32_t(d[7] >> 4) << 8;
    const std::uint32_t vBlank = d[6] | std::uint32_t(d[7] & 0x0F) << 8;
    const std::uint8_t flags = d[17];
    const bool separate = (flags & 0x18) == 0x18;
    return {hActive,
            vActive,
            std::uint64_t(d[0] | d[1] << 8) * 10000,
            hActive + hBlank,
            vActive + vBlank,
            (flags & 0x80) != 0,
            separate,
            separate && (flags & 0x02) != 0,
            separate && (flags & 0x04) != 0};
}

EdidRanges rangeLimits(const std::uint8_t* d) {
    // Byte 4 adds 255 to a bound whose flag is set (EDID 1.4).
    const std::uint8_t offsets = d[4];
    // Bit 1 of the offsets byte lifts the vertical maximum and bit 3 lifts the horizontal one:
    // with offsets 0x02 and d[6]=10, vMax is 265.
    auto bound = [&](std::size_t at, unsigned bit) {
        return std::uint32_t(d[at]) + ((offsets >> bit) & 1 ? 255 : 0);
    };
    // The minimum's flag only counts together with the maximum's.
    const bool vMinPlus = (offsets & 0x03) == 0x03, hMinPlus = (offsets & 0x0C) == 0x0C;
    // The last value counts in 10 MHz steps.
    return {std::uint32_t(d[5]) + (vMinPlus ? 255 : 0), bound(6, 1),
            std::uint32_t(d[7]) + (hMinPlus ? 255 : 0), bound(8, 3), std::uint32_t(d[9]) * 10};
}

std::string descriptorText(const std::uint8_t* d) {
    // 13 bytes, ended by a line feed and padded with blanks.
    std::string text;
    // The text sits in bytes 5 to 17, and any byte outside printable ASCII becomes '?'.
    for (std::size_t i = 5; i < kDescriptorSize && d[i] != 0x0A; ++i)
        text += d[i] >= 0x20 && d[i] < 0x7F ? char(d[i]) : '?';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(text.begin());
    return text;
}

}  // namespace

std::optional<Edid> parseEdid(const std::uint8_t* data, std::size_t size) {
    if (!data || size < kBlock) return std::nullopt;
    for (std::size_t i = 0; i < kHeader.size(); ++i)
        if (data[i] != kHeader[i]) return std::nullopt;
    std::uint8_t sum = 0;
    // All 128 bytes must add up to zero modulo 256; the uint8_t sum wraps on its own.
    for (std::size_t i = 0; i < kBlock; ++i) sum = std::uint8_t(sum + data[i]);
    if (sum != 0) return std::nullopt;

    Edid edid;
    edid.digital = (data[kInput] & 0x80) != 0;
    edid.standby = (data[kFeatures] & 0x80) != 0;
    edid.suspend = (data[kFeatures] & 0x40) != 0;
    edid.activeOff = (data[kFeatures] & 0x20) != 0;
    for (std::size_t at : kDescriptors) {
        const std::uint8_t* d = data + at;
        // Nonzero first two bytes mark a detailed timing.
        if (d[0] != 0 || d[1] != 0) {
            if (!edid.preferred && at == kDescriptors[0]) edid.preferred = detailedTiming(d);
            continue;
        }
        if (d[2] != 0) continue;  // not a display descriptor
        if (d[3] == kRangeTag && !edid.ranges)
            edid.ranges = rangeLimits(d);
        else if (d[3] == kNameTag && edid.name.empty())
            edid.name = descriptorText(d);
    }
    return edid;
}
