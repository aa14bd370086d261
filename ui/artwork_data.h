#pragma once
// The pictures as the build drew them: a table generated at build time.
#include <cstdint>

namespace artwork::data {
struct Picture {
    const char* name;
    int width, height;
    int colours;
    const std::uint32_t* palette;  // ARGB, `colours` entries
    const unsigned char* pixels;   // one palette index per pixel, rows without padding
};
extern const Picture kPictures[];
extern const int kPictureCount;
}  // namespace artwork::data
