// Feeds arbitrary bytes to the registry file reader, in whatever encoding
// they announce (REGEDIT4, UTF-8 with a mark, UTF-16). Besides not crashing:
// whatever it accepts prints to a file that reads back to the same tree, and
// reading the file in two pieces split before a key line, as a second
// process reads what another appended, gives the same tree as one read; and
// the reader's shortcuts for common lines change nothing of any of that.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/regedit_parser.h"
#include "platform/regedit_printer.h"

namespace {

// Keys and values in stored order; non-text data without its carriage
// returns, which a print puts in the file's own line end.
std::string dump(const RegTree& tree) {
    std::string out;
    std::vector<std::pair<const RegNode*, int>> stack{{tree.top(), 0}};
    while (!stack.empty()) {
        auto [n, depth] = stack.back();
        stack.pop_back();
        out.append(static_cast<size_t>(depth), ' ').append(n->name).push_back('\n');
        for (const RegValue* v = tree.firstValue(n); v; v = v->next) {
            out.append(static_cast<size_t>(depth), ' ').append("= ").append(v->name);
            out.append(v->text ? " text " : " data ");
            for (char c : v->data)
                if (v->text || c != '\r') out.push_back(c);
            out.push_back('\n');
        }
        std::vector<const RegNode*> children;
        for (const RegNode* c = tree.firstChild(n); c; c = c->next) children.push_back(c);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back({*it, depth + 1});
    }
    return out;
}

// A split point before a key line, in file bytes, chosen by the input.
size_t splitPoint(std::string_view bytes, RegEncoding e) {
    const std::string_view pattern =
        e == RegEncoding::Utf16 ? std::string_view("\n\0[\0", 4) : std::string_view("\n[");
    std::vector<size_t> cuts;
    for (size_t at = bytes.find(pattern); at != std::string_view::npos;
         at = bytes.find(pattern, at + 1))
        if (e != RegEncoding::Utf16 || at % 2 == 0)
            cuts.push_back(at + (e == RegEncoding::Utf16 ? 2 : 1));
    if (cuts.empty()) return 0;
    return cuts[static_cast<unsigned char>(bytes.back()) % cuts.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    RegLoad whole = regeditLoad(bytes);
    // The reader's shortcuts read every text as its general steps do.
    regeditSetQuickLines(false);
    RegLoad slow = regeditLoad(bytes);
    regeditSetQuickLines(true);
    if (slow.result.ok != whole.result.ok || slow.result.tornTail != whole.result.tornTail ||
        slow.result.error.line != whole.result.error.line ||
        slow.result.error.text != whole.result.error.text ||
        slow.result.error.reason != whole.result.error.reason ||
        slow.appliedBytes != whole.appliedBytes || slow.cursor.line != whole.cursor.line)
        std::abort();
    if (!whole.result.ok) return 0;
    const std::string tree = dump(*whole.tree);
    if (dump(*slow.tree) != tree) std::abort();
    // Repeated keys count as garbage once merged, which listing them does;
    // whether a repeat merges at once depends on where its nodes lie.
    if (slow.tree->garbage() != whole.tree->garbage()) std::abort();

    // Print, read back: the same tree, and the same print again.
    const std::string printed = regeditPrintFile(*whole.tree, whole.format);
    RegLoad again = regeditLoad(printed);
    if (!again.result.ok || again.result.tornTail) std::abort();
    if (again.format.encoding != whole.format.encoding) std::abort();
    if (dump(*again.tree) != tree) std::abort();
    if (regeditPrintFile(*again.tree, again.format) != printed) std::abort();

    // Two reads: up to a key line, then from where the first one stopped.
    const size_t split = splitPoint(bytes, whole.format.encoding);
    if (split == 0) return 0;
    RegLoad part = regeditLoad(bytes.substr(0, split));
    if (!part.result.ok) std::abort();
    if (part.appliedBytes > split) std::abort();
    RegParseResult rest = regeditLoadMore(part, bytes.substr(part.appliedBytes));
    if (!rest.ok || rest.tornTail != whole.result.tornTail) std::abort();
    if (part.appliedBytes != whole.appliedBytes) std::abort();
    if (dump(*part.tree) != tree) std::abort();
    return 0;
}
