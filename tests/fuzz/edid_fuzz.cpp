// Feeds arbitrary bytes to the EDID reader. Besides not reading out of
// bounds: only a block with the header and a good checksum is read, only its
// first 128 bytes count, and every field stays within what its bits can say.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "platform/edid.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void checkRead(const std::uint8_t* data, std::size_t size) {
    const auto edid = parseEdid(data, size);
    if (!edid) return;
    check(size >= 128);
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < 128; ++i) sum = std::uint8_t(sum + data[i]);
    check(sum == 0 && data[0] == 0 && data[1] == 0xFF && data[7] == 0);

    const auto again = parseEdid(data, 128);
    check(again.has_value() && again->name == edid->name &&
          again->ranges.has_value() == edid->ranges.has_value() &&
          again->preferred.has_value() == edid->preferred.has_value());

    if (edid->preferred) {
        const EdidTiming& t = *edid->preferred;
        check(t.width < 4096 && t.height < 4096 && t.hTotal >= t.width && t.vTotal >= t.height);
        check(t.pixelClock > 0 && t.pixelClock <= 65535ull * 10000);
        check(t.separateSync || (!t.hSyncPositive && !t.vSyncPositive));
    }
    if (edid->ranges) {
        const EdidRanges& r = *edid->ranges;
        check(r.vMin <= 510 && r.vMax <= 510 && r.hMin <= 510 && r.hMax <= 510);
        check(r.maxPixelClockMHz <= 2550);
    }
    check(edid->name.size() <= 13);
    for (char c : edid->name) check(c >= 0x20 && c < 0x7F);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkRead(data, size);
    // Random bytes seldom pass the header and checksum: a copy made to pass
    // them reaches the descriptors, and must be read.
    if (size < 128) return 0;
    std::vector<std::uint8_t> block(data, data + 128);
    const std::uint8_t header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::copy(std::begin(header), std::end(header), block.begin());
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < 127; ++i) sum = std::uint8_t(sum + block[i]);
    block[127] = std::uint8_t(0x100 - sum);
    check(parseEdid(block.data(), block.size()).has_value());
    checkRead(block.data(), block.size());
    return 0;
}
