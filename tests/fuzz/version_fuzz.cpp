// Feeds arbitrary bytes to the executable's version record reader: it must
// neither crash nor read outside the image, and a record it returns is signed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/elf_version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VS_FIXEDFILEINFO record{};
    if (findVersionRecord(data, size, record) && record.dwSignature != 0xFEEF04BDu) std::abort();
    return 0;
}
