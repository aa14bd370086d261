/*
 * Builds a 128-byte EDID base block from a Blob, so each test can ask for just the display traits
 * it checks. The header, maker, version, input type, screen size and colour bytes come first. Up
 * to three 18-byte descriptors follow from byte 54, in the order detailed timing, range limits,
 * name. Each is written only when its Blob field is set, so a missing one moves the later ones up
 * a slot. Leftover slots get dummy descriptors, and the last byte is set so all 128 bytes sum to
 * zero modulo 256. Only after that may the checksum be spoiled and the vector cut or padded to
 * Blob::size.
 */
#pragma once
// EDID base blocks made to measure for the tests.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace edidtest {

struct Timing {
    std::uint32_t width, height;
    std::uint32_t clock10k;  // pixel clock in units of 10 kHz
    std::uint32_t hFront, hSync, hBack;
    std::uint32_t vFront, vSync, vBack;
    std::uint8_t flags;  // byte 17: 0x1E is digital separate, H+ V+
};

struct Ranges {
    std::uint8_t offsets;  // byte 4
    std::uint8_t vMin, vMax, hMin, hMax, clock10M;
};

struct Blob {
    bool digital = true;
    std::uint8_t dpms = 0xE0;  // standby, suspend, active off
    std::optional<Timing> first;
    std::optional<Ranges> ranges;
    std::string name;  // empty: no name descriptor
    bool breakChecksum = false;
    std::size_t size = 128;
};

// Stores the low 16 bits little-endian: 14850 (148.5 MHz in 10 kHz units) gives bytes 0x02, 0x3A.
inline void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v & 0xFF);
    p[1] = std::uint8_t(v >> 8);
}

inline std::vector<std::uint8_t> build(const Blob& b) {
    std::vector<std::uint8_t> e(128, 0);
    const std::uint8_t header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::copy(std::begin(header), std::end(header), e.begin());
    // Maker "KLV", product 0x1234, made in week 10 of 2020.
    e[8] = 0x2D;
    e[9] = 0x96;
    put16(&e[10], 0x1234);
    e[16] = 10;
    e[17] = 30;
    // Bytes 18 and 19 are the EDID version and revision: 1.4 for digital input, 1.3 for analog.
    e[18] = 1;
    e[19] = b.digital ? 4 : 3;
    e[20] = b.digital ? 0xA5 : 0x08;  // 8 bits DisplayPort / 0.7 V, separate sync
    e[21] = 52;
    e[22] = 29;
    e[23] = 0x78;
    e[24] = std::uint8_t(b.dpms | 0x0A);
    const std::uint8_t colour[] = {0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54};
    std::copy(std::begin(colour), std::end(colour), e.begin() + 25);
    for (int i = 38; i < 54; ++i) e[i] = 0x01;  // no standard timings

    std::size_t at = 54;
    auto filler = [&](std::uint8_t* d) {
        d[3] = 0x10;  // a dummy descriptor
    };
    if (b.first) {
        const Timing& t = *b.first;
        std::uint8_t* d = &e[at];
        const std::uint32_t hBlank = t.hFront + t.hSync + t.hBack;
        const std::uint32_t vBlank = t.vFront + t.vSync + t.vBack;
        put16(d, t.clock10k);
        d[2] = std::uint8_t(t.width & 0xFF);
        d[3] = std::uint8_t(hBlank & 0xFF);
        // Each 12-bit field splits into a low byte and a nibble: width 1920 (0x780) with blanking
        // 280 (0x118) gives d[2]=0x80, d[3]=0x18, d[4]=0x71.
        d[4] = std::uint8_t((t.width >> 8) << 4 | (hBlank >> 8));
        d[5] = std::uint8_t(t.height & 0xFF);
        d[6] = std::uint8_t(vBlank & 0xFF);
        d[7] = std::uint8_t((t.height >> 8) << 4 | (vBlank >> 8));
        d[8] = std::uint8_t(t.hFront & 0xFF);
        d[9] = std::uint8_t(t.hSync & 0xFF);
        // Vertical porch and sync keep their 4 low bits here and 2 more in d[11]: vFront 3 with
        // vSync 5 gives 0x35.
        d[10] = std::uint8_t((t.vFront & 0x0F) << 4 | (t.vSync & 0x0F));
        d[11] = std::uint8_t((t.hFront >> 8) << 6 | (t.hSync >> 8) << 4 | (t.vFront >> 4) << 2 |
                             (t.vSync >> 4));
        // Packs 0x208 (520) and 0x122 (290) as two low bytes, with their high nibbles 2 and 1
        // together in d[14].
        d[12] = 0x08;  // 520 x 290 mm
        d[13] = 0x22;
        d[14] = 0x21;
        d[17] = t.flags;
        at += 18;
    }
    if (b.ranges) {
        const Ranges& r = *b.ranges;
        std::uint8_t* d = &e[at];
        // Bytes 0 to 2 stay zero, which marks a display descriptor rather than a timing.
        d[3] = 0xFD;
        d[4] = r.offsets;
        d[5] = r.vMin;
        d[6] = r.vMax;
        d[7] = r.hMin;
        d[8] = r.hMax;
        d[9] = r.clock10M;
        d[10] = 0x01;  // range limits only
        d[11] = 0x0A;
        for (int i = 12; i < 18; ++i) d[i] = 0x20;
        at += 18;
    }
    if (!b.name.empty()) {
        std::uint8_t* d = &e[at];
        d[3] = 0xFC;
        std::size_t i = 5;
        // Up to 13 characters fit in bytes 5 to 17; a 4-character name fills 5 to 8, puts 0x0A at
        // 9 and spaces in 10 to 17, while a 13-character name gets no line feed.
        for (char c : b.name.substr(0, 13)) d[i++] = std::uint8_t(c);
        if (i < 18) d[i++] = 0x0A;
        while (i < 18) d[i++] = 0x20;
        at += 18;
    }
    // Fills the free slots among 54, 72, 90 and 108; byte 126, the extension count, stays zero.
    for (; at < 126; at += 18) filler(&e[at]);
    std::uint8_t sum = 0;
    for (int i = 0; i < 127; ++i) sum = std::uint8_t(sum + e[i]);
    // The cast wraps 0x100 to 0 when the sum is already zero.
    e[127] = std::uint8_t(0x100 - sum);
    if (b.breakChecksum) e[127] ^= 0x5A;
    // Runs after the checksum, so a cut blob loses whole bytes including byte 127, and a longer
    // one only gains zeros past it.
    e.resize(b.size, 0);
    return e;
}

}  // namespace edidtest
