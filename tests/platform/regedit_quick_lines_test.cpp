// The reader's shortcuts for common lines must read every text exactly as
// the general steps do: the same tree, the same values, the same error on
// the same line, the same place to go on from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/regedit_parser.h"
#include "platform/regedit_printer.h"

namespace {

// Everything a reading leaves behind, as one comparable text. Values are
// taken in from their lines on the way, as a lookup would.
std::string reading(const std::string& bytes, bool quick) {
    // The switch is global. It is set to true again at once, so later readings and other tests
    // start with the shortcuts on.
    regeditSetQuickLines(quick);
    RegLoad load = regeditLoad(bytes);
    regeditSetQuickLines(true);
    // Besides the verdict, this records the error's line, text and reason, whether the tail was
    // torn, where reading would go on (offset and line), the bytes applied, and the tree's garbage
    // count.
    std::string out = load.result.ok ? "ok" : "error";
    out += " line=" + std::to_string(load.result.error.line) + " text=" + load.result.error.text +
           " why=" + load.result.error.reason + " torn=" + std::to_string(load.result.tornTail) +
           " at=" + std::to_string(load.cursor.offset) + "/" + std::to_string(load.cursor.line) +
           " applied=" + std::to_string(load.appliedBytes) +
           " garbage=" + std::to_string(load.tree->garbage()) + "\n";
    // Depth-first walk with an explicit stack. Children are pushed in reverse so that they pop in
    // list order, which lists each node's children first to last, indented one step more than
    // their parent.
    std::vector<std::pair<const RegNode*, int>> stack{{load.tree->top(), 0}};
    while (!stack.empty()) {
        auto [n, depth] = stack.back();
        stack.pop_back();
        out.append(static_cast<size_t>(depth), ' ').append(n->name).push_back('\n');
        for (const RegValue* v = load.tree->firstValue(n); v; v = v->next)
            out.append(static_cast<size_t>(depth), ' ')
                .append("= ")
                .append(v->name)
                .append(v->text ? " text " : " data ")
                .append(v->data)
                .push_back('\n');
        std::vector<const RegNode*> children;
        for (const RegNode* c = load.tree->firstChild(n); c; c = c->next) children.push_back(c);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back({*it, depth + 1});
    }
    // On success the tree is also printed in the format it was read with, so anything the printer
    // relies on is compared too.
    if (load.result.ok) out += regeditPrintFile(*load.tree, load.format);
    return out;
}

struct Case {
    const char* what;
    std::string body;  // after the header and the first key line
};

const std::string kKey = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\A]\r\n";

// A text with an escape at every offset across a sixteen-byte block.
std::vector<Case> escapesAcrossBlocks() {
    std::vector<Case> cases;
    // at runs from 0 to 33, and each text is 40 x's with the piece between them, so the piece
    // falls at every offset over more than two sixteen-byte spans. The pieces are an escaped
    // backslash, an escaped quote, an unknown escape, and a bare quote that ends the text early.
    for (size_t at = 0; at < 34; ++at) {
        const std::string before(at, 'x'), after(40 - at, 'x');
        for (const char* piece : {"\\\\", "\\\"", "\\q", "\"x"})
            cases.push_back({piece, "\"v\"=\"" + before + piece + after + "\"\r\n"});
    }
    return cases;
}

// Hex data of 40 bytes with one flaw at every place across the blocks.
std::vector<Case> hexAcrossBlocks() {
    std::vector<Case> cases;
    std::string good;
    // Makes "a0,a0,...,a0": 40 bytes in 119 characters.
    for (int i = 0; i < 40; ++i) good += i ? ",a0" : "a0";
    cases.push_back({"long hex", "\"h\"=hex:" + good + "\r\n"});
    // Each of the 119 characters is replaced in turn by each of five flaws, giving 595 cases
    // besides the sound one.
    for (size_t at = 0; at < good.size(); ++at)
        for (char flaw : {'g', ' ', ';', 'F', '\\'}) {
            std::string bad = good;
            bad[at] = flaw;
            cases.push_back({"hex flaw", "\"h\"=hex:" + bad + "\r\n"});
        }
    return cases;
}

const std::vector<Case> kCases = {
    {"export lines",
     "\"DeviceDesc\"=\"PCI Device 5\"\r\n@=\"C:\\\\WINDOWS\\\\X.DLL\"\r\n"
     "\"Flags\"=hex:00,00,00,00\r\n\"Version\"=dword:0001a2b3\r\n"
     "\"Pos\"=hex:2c,00,00,00,00,00,00,00,01,00,00,00,ff,ff,ff,ff,ff,ff,ff,ff,\\\r\n"
     "  00,00,00,00,20,03,00,00,58,02,00,00\r\n\r\n"},
    {"line feeds only", "\"a\"=\"1\"\n\"b\"=dword:00000002\n\"c\"=hex:03,\\\n  04\n\n"},
    {"no line break at the end", "\"a\"=\"1\"\r\n\"b\"=\"2\""},
    {"unterminated hex at the end", "\"a\"=hex:00,\\\r\n"},
    {"extra carriage return", "\"a\"=\"1\"\r\r\n\"b\"=\"2\"\r\n"},
    {"carriage return inside", "\"a\r\"=\"1\r2\"\r\n"},
    {"blanks around", "  \"a\" = \"1\" \r\n\"b\"=\t\"2\"\r\n\"c\"=dword:1 \r\n"},
    {"text past its line", "\"a\"=\"1\r\n\"b\"=\"2\"\r\n"},
    {"name past its line", "\"a=\"1\"\r\n\"b\"=\"2\"\r\n"},
    {"escaped name", "\"a\\\\b\"=\"1\"\r\n\"A\\\\B\"=\"2\"\r\n"},
    {"text after the value", "\"a\"=\"1\"x\r\n"},
    {"no data", "\"a\"=\r\n"},
    {"dword digits", "\"a\"=dword:1\r\n\"b\"=DWORD:FFFFFFFF\r\n\"c\"=Dword:00000000\r\n"},
    {"dword too long", "\"a\"=dword:123456789\r\n"},
    {"dword not hex", "\"a\"=dword:0000000g\r\n"},
    {"dword empty", "\"a\"=dword:\r\n"},
    {"dword without colon", "\"a\"=dword\r\n"},
    {"hex forms", "\"a\"=hex:\r\n\"b\"=hex:00,\r\n\"c\"=HEX:AB\r\n\"d\"=hex(2):41,00\r\n"},
    {"hex single digits", "\"a\"=hex:0,1\r\n"},
    {"hex continued onto an empty line", "\"a\"=hex:00,\\\r\n\r\n\"b\"=\"1\"\r\n"},
    {"hex continued with tabs", "\"a\"=hex:00,\\\r\n\t01\r\n"},
    {"hex continued twice", "\"a\"=hex:00,\\\r\n  01,\\\r\n  02\r\n"},
    {"hex backslash then text", "\"a\"=hex:00,\\ x\r\n"},
    {"hex with blank after the backslash", "\"a\"=hex:00,\\ \r\n  01\r\n"},
    {"deletion", "\"a\"=\"1\"\r\n\"a\"=-\r\n"},
    {"value replaced", "\"a\"=\"1\"\r\n\"A\"=\"2\"\r\n"},
    {"default value", "@=\"1\"\r\n@=dword:2\r\n"},
    {"key seen again has values at once",
     "\"a\"=\"1\"\r\n[HKEY_LOCAL_MACHINE\\Software\\B]\r\n\"b\"=\"2\"\r\n"
     "[HKEY_LOCAL_MACHINE\\Software\\A]\r\n\"a\"=\"3\"\r\n\"c\"=\"4\"\r\n"},
    {"key paths sharing text",
     "[HKEY_LOCAL_MACHINE\\Software\\AB]\r\n\"x\"=\"1\"\r\n"
     "[HKEY_LOCAL_MACHINE\\Software\\A\\B]\r\n[HKEY_LOCAL_MACHINE\\Software]\r\n"
     "[hkey_local_machine\\software\\a\\b\\C]\r\n\"y\"=\"2\"\r\n"},
    {"trailing backslash in a key path", "[HKEY_LOCAL_MACHINE\\Software\\A\\]\r\n"},
    {"empty name in a key path", "[HKEY_LOCAL_MACHINE\\Software\\\\A]\r\n"},
    {"unknown root after a known one", "[HKEY_LOCAL_MACHINEX\\A]\r\n"},
    {"key deleted then written",
     "[-HKEY_LOCAL_MACHINE\\Software\\A]\r\n[HKEY_LOCAL_MACHINE\\Software\\A\\B]\r\n"
     "\"z\"=\"1\"\r\n"},
    {"comments kept",
     "; note\r\n\"a\"=\"1\"\r\n;kelvane:begin\r\n[HKEY_LOCAL_MACHINE\\B]\r\n"
     "\"b\"=\"2\"\r\n;kelvane:end\r\n"},
    {"torn framed change", "\"a\"=\"1\"\r\n;kelvane:begin\r\n[HKEY_LOCAL_MACHINE\\B]\r\n\"b\"=\"2"},
    {"stray line", "\"a\"=\"1\"\r\nstray\r\n"},
};

TEST(RegeditQuickLines, ReadEveryTextAsTheGeneralSteps) {
    std::vector<Case> cases = kCases;
    // Each generated vector is copied into more, then appended to the hand-written cases.
    for (auto more : {escapesAcrossBlocks(), hexAcrossBlocks()})
        cases.insert(cases.end(), more.begin(), more.end());
    for (const Case& c : cases) {
        const std::string text = kKey + c.body;
        // Both readings of the same text must agree in every field, the tree and the printed file.
        EXPECT_EQ(reading(text, true), reading(text, false)) << c.what << ":\n" << c.body;
    }
}

// The shortcuts must not accept what the general steps refuse, nor the
// other way round: a few cases with known outcomes, so that a reading that
// went wrong both ways would still be caught.
TEST(RegeditQuickLines, KnownOutcomes) {
    const struct {
        std::string body;
        bool ok;
        size_t line;
    } cases[] = {
        {"\"a\"=\"x\\\\y\"\r\n", true, 0},
        {"\"a\"=\"x\\qy\"\r\n", false, 4},
        {"\"a\"=hex:00,0g\r\n", false, 4},
        {"\"a\"=dword:123456789\r\n", false, 4},
        {"\"a\"=hex:00,\\\r\n  01\r\n\"b\"=\"1\r\n", false, 6},
        {"\"a\"=\"1\"\r\n\r\n\"b\"=\"1\"x\r\n", false, 6},
    };
    for (const auto& c : cases) {
        RegLoad load = regeditLoad(kKey + c.body);
        EXPECT_EQ(load.result.ok, c.ok) << c.body;
        if (!c.ok) {
            EXPECT_EQ(load.result.error.line, c.line) << c.body;
        }
    }
}

// Key lines reuse the keys of the line before as far as whole names agree:
// a name that only starts the same is another key.
TEST(RegeditQuickLines, KeyLinesReuseOnlyWholeNames) {
    // "A" shares its first letter with "AB" but must become a key of its own, and "AB\C" must go
    // back to the existing AB, not to A.
    RegLoad load = regeditLoad(
        "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\AB]\r\n\"x\"=\"1\"\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\A\\B]\r\n\"y\"=\"2\"\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\A]\r\n\"z\"=\"3\"\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\AB\\C]\r\n");
    ASSERT_TRUE(load.result.ok) << load.result.error.reason;
    RegTree& t = *load.tree;
    RegNode* sw = t.child(t.child(t.top(), "HKEY_LOCAL_MACHINE"), "Software");
    ASSERT_NE(sw, nullptr);
    RegNode* ab = t.child(sw, "AB");
    RegNode* a = t.child(sw, "A");
    ASSERT_TRUE(ab && a);
    // Software has exactly the two children AB and A, and no third key was made from the shared
    // letter.
    EXPECT_EQ(sw->childCount, 2u);
    EXPECT_NE(t.child(a, "B"), nullptr);
    EXPECT_NE(t.child(ab, "C"), nullptr);
    EXPECT_EQ(t.child(ab, "B"), nullptr);
    EXPECT_EQ(t.child(a, "C"), nullptr);
    // Each value belongs to the key of the line before it, so x stays in AB and never reaches A.
    EXPECT_NE(t.value(ab, "x"), nullptr);
    EXPECT_NE(t.value(a, "z"), nullptr);
    EXPECT_EQ(t.value(a, "x"), nullptr);
}

}  // namespace
