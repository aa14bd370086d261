// Feeds arbitrary bytes to the registry file reader. Besides not crashing,
// whatever it accepts must print to text that reads back to the same print.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/regedit_parser.h"
#include "platform/regedit_printer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RegTree tree;
    RegParseResult r =
        regeditParseBuffer(tree, std::string(reinterpret_cast<const char*>(data), size));
    if (!r.ok) return 0;
    const std::string printed = regeditPrint(tree);
    RegTree again;
    RegParseResult r2 = regeditParseBuffer(again, printed);
    if (!r2.ok || r2.tornTail || regeditPrint(again) != printed) std::abort();
    return 0;
}
