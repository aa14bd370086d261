// Reading and writing the REGEDIT4 text itself.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/cp1252.h"
#include "platform/regedit_parser.h"
#include "platform/regedit_printer.h"
#include "platform/registry.h"

namespace {

// Parses the text into a fresh tree, hands the result back when asked, and records any failure
// with its line and reason. It then prints the tree even when parsing failed, so a failing case
// also shows whatever the tree held at that point.
std::string parseAndPrint(const std::string& text, RegParseResult* result = nullptr) {
    RegTree tree;
    RegParseResult r = regeditParseBuffer(tree, text);
    if (result) *result = r;
    EXPECT_TRUE(r.ok) << r.error.line << ": " << r.error.reason;
    return regeditPrint(tree);
}

// Walks down from the tree's top node, one child lookup per path element, and returns nullptr at
// the first missing step. An empty path returns the top node itself. Because each step goes
// through `tree.child`, these lookups ignore case, as the tests below rely on.
const RegNode* findKey(const RegTree& tree, std::initializer_list<std::string_view> path) {
    const RegNode* n = tree.top();
    for (auto p : path) {
        n = tree.child(n, p);
        if (!n) return nullptr;
    }
    return n;
}

// Uses EXPECT rather than ASSERT, so a failed open still returns empty bytes. The caller's byte
// comparison then fails with its own case name.
QByteArray readFile(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Truncate makes the file hold exactly these bytes. A failed ASSERT here only leaves this helper;
// the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

}  // namespace

// The text is already in printed form: CRLF line ends, a blank line after each key section, hex
// continued with a two-space indent, and bytes above 0x7f left raw. It must come back byte for
// byte. That only holds if values keep the text they were written in rather than being decoded and
// encoded again.
TEST(RegeditFormat, CleanFileReprintsByteForByte) {
    const std::string text =
        "REGEDIT4\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\System\\Key]\r\n"
        "@=\"default text\"\r\n"
        "\"Path\"=\"C:\\\\WINDOWS\\\\SYSTEM\"\r\n"
        "\"Quote\"=\"say \\\"hi\\\"\"\r\n"
        "\"Na\\\"me\"=\"\"\r\n"
        "\"Count\"=dword:0000002a\r\n"
        "\"Blob\"=hex:01,02,03,\\\r\n"
        "  04,05\r\n"
        "\"Expand\"=hex(2):25,00\r\n"
        "\"Empty\"=hex:\r\n"
        "\"High\"=\"caf\xe9 \x80\"\r\n"
        "\r\n"
        "[HKEY_LOCAL_MACHINE\\System\\Key\\Sub]\r\n"
        "\r\n"
        "[HKEY_CURRENT_CONFIG\\Display]\r\n"
        "\r\n";
    EXPECT_EQ(parseAndPrint(text), text);
}

// What a rewrite prints reads back to the same tree and prints the same again,
// also for lines with stray carriage returns and in either line end.
TEST(RegeditFormat, PrintReadsBackAndPrintsTheSame) {
    // The cases mix LF and CRLF and put extra carriage returns before line ends. The first print
    // need not match the input; only the print of its reload must match the first print.
    const std::string cases[] = {
        "REGEDIT4\n\n; note\r\r\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=\"1\"\r\r\n",
        "REGEDIT4\r\n\r\n[-HKEY_LOCAL_MACHINE\\Gone]\r\r\n[HKEY_LOCAL_MACHINE\\A]\r\n",
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\A]\r\n; last\r\r\r\n",
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\A]\n\"b\"=hex:01,\\\r\r\r\n  02\r\r\n",
    };
    for (const std::string& text : cases) {
        RegLoad first = regeditLoad(text);
        ASSERT_TRUE(first.result.ok) << text;
        // Printing with the format found by the load keeps the file's own line-end style.
        const std::string printed = regeditPrintFile(*first.tree, first.format);
        RegLoad again = regeditLoad(printed);
        ASSERT_TRUE(again.result.ok) << printed;
        EXPECT_EQ(regeditPrintFile(*again.tree, again.format), printed) << text;
    }
}

TEST(RegeditFormat, ValuesReadBackUnescaped) {
    RegTree tree;
    // In the file, the name is written with an escaped backslash, and the data holds an escaped
    // quote and an escaped backslash.
    ASSERT_TRUE(regeditParseBuffer(tree,
                                   "REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n"
                                   "\"a\\\\b\"=\"x\\\"y\\\\\"\n\"d\"=dword:1\n")
                    .ok);
    const RegNode* k = findKey(tree, {"HKEY_LOCAL_MACHINE", "K"});
    ASSERT_NE(k, nullptr);
    // The lookup passes the name unescaped and in other case, so names are stored unescaped and
    // matched ignoring case.
    const RegValue* v = tree.value(k, "A\\B");
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->text);
    // Text data keeps its escaped form, and `regeditUnescape` turns it into the real string.
    EXPECT_EQ(regeditUnescape(v->data), "x\"y\\");
    const RegValue* d = tree.value(k, "D");
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->text);
    // Non-text data keeps its type prefix and digits as written; a one-digit dword is accepted and
    // not padded.
    EXPECT_EQ(d->data, "dword:1");
}

// What regedit accepts besides its own output comes back in clean form, with
// its comments and the deletions of keys that it no longer holds.
TEST(RegeditFormat, ReadsWhatRegeditReads) {
    // Each case pairs input that regedit accepts with the exact clean text the printer must
    // produce.
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const std::string head = "REGEDIT4\r\n\r\n";
    // The outputs show the clean form: CRLF, a blank line after the header and after every
    // section, and blank lines from the input dropped. A comment before a key stays before it, and
    // a comment after a section's values prints after its blank line with its indent kept.
    // Deletion lines of keys are printed after the kept keys. A deletion followed by re-creating
    // the same name in other case vanishes. "A"=- removes "a", and deleting the absent "zz"
    // changes nothing. A merged key keeps the first spelling of itself and of its value names.
    const Case cases[] = {
        {"LF line ends, comments and blank lines",
         "REGEDIT4\n; a comment\n\n   \n[HKEY_LOCAL_MACHINE\\A]\n  ; indented "
         "comment\n\"v\"=\"1\"\n",
         head + "; a comment\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"v\"=\"1\"\r\n\r\n  ; indented "
                "comment\r\n"},
        {"hex continuation with LF ends keeps its lines as CRLF",
         "REGEDIT4\n[HKEY_LOCAL_MACHINE]\n\"h\"=hex:01,\\\n  02\n",
         head + "[HKEY_LOCAL_MACHINE]\r\n\"h\"=hex:01,\\\r\n  02\r\n\r\n"},
        {"key deletion removes the subtree",
         head + "[HKEY_LOCAL_MACHINE\\A\\B]\r\n\"x\"=\"1\"\r\n[HKEY_LOCAL_MACHINE\\A\\C]\r\n"
                "[-HKEY_LOCAL_MACHINE\\A\\B]\r\n",
         head + "[HKEY_LOCAL_MACHINE\\A\\C]\r\n\r\n[-HKEY_LOCAL_MACHINE\\A\\B]\r\n\r\n"},
        {"deleting a missing key is no error", head + "[-HKEY_LOCAL_MACHINE\\Nothing\\Here]\r\n",
         head + "[-HKEY_LOCAL_MACHINE\\Nothing\\Here]\r\n\r\n"},
        {"a deletion of a key made again later is dropped",
         head + "[-HKEY_LOCAL_MACHINE\\A]\r\n[HKEY_LOCAL_MACHINE\\a]\r\n",
         head + "[HKEY_LOCAL_MACHINE\\a]\r\n\r\n"},
        {"value deletion",
         head + "[HKEY_LOCAL_MACHINE]\r\n\"a\"=\"1\"\r\n\"b\"=\"2\"\r\n\"A\"=-\r\n\"zz\"=-\r\n",
         head + "[HKEY_LOCAL_MACHINE]\r\n\"b\"=\"2\"\r\n\r\n"},
        {"a later section adds to an earlier key; names match ignoring case",
         head + "[HKEY_LOCAL_MACHINE\\Key]\r\n\"RefreshRate\"=\"60\"\r\n"
                "[hkey_local_machine\\KEY\\sub]\r\n[HKEY_LOCAL_MACHINE\\key]\r\n"
                "\"REFRESHRATE\"=\"75\"\r\n\"x\"=\"y\"\r\n",
         head +
             "[HKEY_LOCAL_MACHINE\\Key]\r\n"
             "\"RefreshRate\"=\"75\"\r\n\"x\"=\"y\"\r\n\r\n[HKEY_LOCAL_MACHINE\\Key\\sub]\r\n\r\n"},
        {"version 5 header", "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE]\r\n",
         head + "[HKEY_LOCAL_MACHINE]\r\n\r\n"},
        {"an unterminated final line that parses is kept",
         head + "[HKEY_LOCAL_MACHINE]\r\n\"a\"=\"1\"",
         head + "[HKEY_LOCAL_MACHINE]\r\n\"a\"=\"1\"\r\n\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(parseAndPrint(c.in), c.out) << c.name;
}

struct Malformed {
    const char* name;
    std::string_view text;
    size_t line;
};

using namespace std::string_view_literals;

const Malformed kMalformed[] = {
    {"no header", "[HKEY_LOCAL_MACHINE\\A]\r\n", 1},
    {"wrong header", "REGEDIT5\r\n\r\n[HKEY_LOCAL_MACHINE\\A]\r\n", 1},
    {"empty file", "", 1},
    {"key line without ]", "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\A\r\n\r\n", 3},
    {"unknown root", "REGEDIT4\r\n[HKEY_NOWHERE\\A]\r\n", 2},
    {"empty key name", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\\\A]\r\n", 2},
    {"value before any key", "REGEDIT4\r\n\"a\"=\"1\"\r\n", 2},
    {"value after a deletion", "REGEDIT4\r\n[-HKEY_LOCAL_MACHINE\\A]\r\n\"a\"=\"1\"\r\n", 3},
    {"unterminated text", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE]\r\n\"a\"=\"abc\r\n\r\n", 3},
    {"bad escape", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE]\r\n\"a\"=\"C:\\WINDOWS\"\r\n", 3},
    {"bad escape in name", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE]\r\n\"a\\n\"=\"1\"\r\n", 3},
    {"text after the quote", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE]\r\n\"a\"=\"1\" x\r\n", 3},
    {"missing =", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE]\r\n\"a\" \"1\"\r\n", 3},
    {"missing data", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE]\r\n\"a\"=\r\n", 3},
    {"stray line", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE]\r\nhello\r\n", 3},
    {"bad hex byte", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE]\r\n\"a\"=hex:01,zz\r\n", 3},
    {"three-digit hex byte", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE]\r\n\"a\"=hex:012\r\n", 3},
    {"bad hex continuation", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE]\r\n\"a\"=hex:01,\\\r\n  0g\r\n", 3},
    {"hex continued past the end", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE]\r\n\"a\"=hex:01,\\\r\n", 3},
    {"bad hex type", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE]\r\n\"a\"=hex(x):01\r\n", 3},
    {"long dword", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE]\r\n\"a\"=dword:123456789\r\n", 3},
    {"bad dword", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE]\r\n\"a\"=dword:12g4\r\n", 3},
    {"unknown type", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE]\r\n\"a\"=qword:1\r\n", 3},
    {"first of two errors", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE]\r\n\"ok\"=\"1\"\r\nx\r\ny\r\n", 4},
    // Only a change the program framed may be cut short; a user's bad last
    // line or a file cut inside a key line is as malformed as any other.
    {"bad last line without a line break", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE]\r\n\"Note\"=keep me",
     3},
    {"file cut inside a key line", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n[HKEY_LOCAL_MA", 3},
    // Zeros are a torn append only where they run to the end of the file.
    {"zeros within the file", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE]\r\n\0\0\0\r\n\"a\"=\"1\"\r\n"sv, 3},
    {"zeros after a bad last line", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE]\r\n\"a\"=keep me\0\0\0"sv, 3},
    {"a file of zeros", "\0\0\0\0\0\0"sv, 1},
    {"cut framed change after a bad line",
     "REGEDIT4\r\n;kelvane:begin\r\n[HKEY_LOCAL_MACHINE]\r\nbad\r\n\"a\"=\"", 4},
    // A framed change starts with a key line, read whole or cut short alike.
    {"framed change opening with a value",
     "REGEDIT4\r\n[HKEY_LOCAL_MACHINE]\r\n;kelvane:begin\r\n\"a\"=\"1\"\r\n;kelvane:end\r\n", 4},
    {"cut framed change opening with a value",
     "REGEDIT4\r\n[HKEY_LOCAL_MACHINE]\r\n;kelvane:begin\r\n\"a\"=\"1\"\r\n", 4},

};

// Goes through `regeditLoad`, the same path the store reads with, so any handling of a cut tail
// cannot hide these errors.
TEST(RegeditFormat, MalformedTextNamesItsFirstBadLine) {
    for (const Malformed& m : kMalformed) {
        RegParseResult r = regeditLoad(m.text).result;
        EXPECT_FALSE(r.ok) << m.name;
        EXPECT_EQ(r.error.line, m.line) << m.name;
    }
}

// Each malformed text goes into a fresh temporary file and is opened through `RegStore`. The store
// must keep the file's bytes unchanged while reporting where the text went wrong.
TEST(RegeditFormat, MalformedFileIsNeverTouched) {
    for (const Malformed& m : kMalformed) {
        QTemporaryDir dir;
        const QString path = dir.filePath("system.reg");
        const QByteArray before(m.text.data(), qsizetype(m.text.size()));
        writeFile(path, before);
        {
            // Inner scope: the store and the registry handle are destroyed before the file is
            // compared. Anything they do on destruction is therefore covered by the check at the
            // end.
            RegStore store(path);
            const QString err = store.loadError();
            const QString line = QStringLiteral("line %1").arg(m.line);
            // The load error must name both the file path and the "line N" of the first bad line.
            EXPECT_TRUE(err.contains(path)) << m.name << ": " << err.toStdString();
            EXPECT_TRUE(err.contains(line)) << m.name << ": " << err.toStdString();
            // Stray carriage returns or zeros from the file must not reach the message as control
            // characters.
            for (QChar c : err) EXPECT_GE(c.unicode(), 0x20) << m.name << ": a control character";
            TRegistry reg(store);
            try {
                // Open-or-create must throw rather than create the key.
                reg.OpenKey("\\New", true);
                // Reached only when no exception was thrown.
                ADD_FAILURE() << m.name << ": open-or-create succeeded";
            } catch (const ERegistryException& e) {
                const QString what = QString::fromStdString(e.what());
                EXPECT_TRUE(what.contains(path) && what.contains(line))
                    << m.name << ": " << e.what();
                // Besides the path and line, the thrown message must end with the sentence saying
                // nothing was written.
                EXPECT_TRUE(what.endsWith("Nothing was written.")) << m.name << ": " << e.what();
            }
            // Deleting a key must be refused too, so no write path gets through on a bad file.
            EXPECT_THROW(reg.DeleteKey("\\A"), ERegistryException) << m.name;
        }
        // The bytes on disk must match what was written before the store opened the file.
        EXPECT_EQ(readFile(path), before) << m.name;
    }
}

// What an append cut short by a crash leaves: a framed change without its
// closing line. None of it counts.
TEST(RegeditFormat, CutOffFramedChangeIsLeftOut) {
    // A complete file in which A's value "a" is "1"; every cut below is appended to it.
    const std::string good = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"a\"=\"1\"\r\n\r\n";
    // Longer and longer prefixes of one framed change that would set "a" to "2". Even the last,
    // which has its end marker but not the line break after it, counts as cut short.
    const std::string cuts[] = {
        ";kel",
        ";kelvane:begin",
        ";kelvane:begin\r\n[HKEY_LOCAL_MACH",
        ";kelvane:begin\r\n[-HKEY_LOCAL_MACHINE\\A",
        ";kelvane:begin\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"a\"=\"2",
        ";kelvane:begin\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"a\"=\"2\"\r\n",
        ";kelvane:begin\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"a\"=\"2\"\r\n;kelvane:end"};
    // Each cut must parse without error, set `tornTail`, and leave "a" at "1", so no part of the
    // unfinished change is applied.
    for (const std::string& cut : cuts) {
        RegTree tree;
        RegParseResult r = regeditParseBuffer(tree, good + cut);
        EXPECT_TRUE(r.ok) << cut;
        EXPECT_TRUE(r.tornTail) << cut;
        const RegNode* k = findKey(tree, {"HKEY_LOCAL_MACHINE", "A"});
        ASSERT_NE(k, nullptr) << cut;
        EXPECT_EQ(tree.value(k, "a")->data, "1") << cut;
    }
    // Zeros to the end of the file: what is left when the file's new size
    // reached the disk and the append's data did not, in whole or in part.
    for (const std::string& cut : cuts) {
        RegTree tree;
        // The same cuts followed by a run of zero bytes must give the same result.
        RegParseResult r = regeditParseBuffer(tree, good + cut + std::string(117, '\0'));
        EXPECT_TRUE(r.ok && r.tornTail) << cut << ": " << r.error.reason;
        EXPECT_EQ(tree.value(findKey(tree, {"HKEY_LOCAL_MACHINE", "A"}), "a")->data, "1") << cut;
    }
    {
        RegTree tree;
        // Zeros right after complete text, with no framed change at all, also count as a torn tail
        // rather than an error. This differs from zeros followed by more lines, which `kMalformed`
        // rejects.
        RegParseResult r = regeditParseBuffer(tree, good + std::string(117, '\0'));
        EXPECT_TRUE(r.ok && r.tornTail) << r.error.reason;
    }
    RegTree tree;
    // Adding the line break after the end marker completes the change: it applies, "a" becomes
    // "2", and `tornTail` stays clear.
    RegParseResult r = regeditParseBuffer(tree, good + std::string(cuts[6]) + "\r\n");
    EXPECT_TRUE(r.ok && !r.tornTail);
    EXPECT_EQ(tree.value(findKey(tree, {"HKEY_LOCAL_MACHINE", "A"}), "a")->data, "2");
}

// The `toUnicode` and `fromUnicode` mappings are checked on single points and on a round trip of
// all 256 bytes. Characters outside the table give a false result from `fromUnicode`.
TEST(Cp1252, TableFacts) {
    EXPECT_EQ(cp1252::toUnicode(0x41), u'A');
    EXPECT_EQ(cp1252::toUnicode(0x80), u'\u20ac');
    EXPECT_EQ(cp1252::toUnicode(0x9f), u'\u0178');
    EXPECT_EQ(cp1252::toUnicode(0xe9), u'\u00e9');
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(cp1252::fromUnicode(cp1252::toUnicode(static_cast<unsigned char>(b))), b) << b;
    EXPECT_FALSE(cp1252::fromUnicode(u'\u4e2d'));
    EXPECT_FALSE(cp1252::fromUnicode(u'\u0100'));
    // Case folding applies to bytes above 0x7f as well as to ASCII.
    EXPECT_TRUE(cp1252::equalsFolded("\xc9t\xe9 \x8a\x9f", "\xe9T\xc9 \x9a\xff"));
    EXPECT_FALSE(cp1252::equalsFolded("\xd7", "\xf7"));  // multiply and divide signs
    // Strings of different lengths never compare equal, even when one is a prefix of the other.
    EXPECT_FALSE(cp1252::equalsFolded("ab", "abc"));
}

// Removing from the front, middle and end of a key's children and values, then
// adding again, for short lists (scanned) and long ones (looked up by index).
TEST(RegeditFormat, RemovalsKeepOrderAndLookups) {
    // The same script runs on a short and a long list. The key P gets n values V0..V(n-1) and n
    // subkeys K0..K(n-1). P is then reopened to delete values v0, Vmid and vlast, add New and
    // overwrite v1. Subkeys k0, kmid and klast are deleted, klast is re-created in lower case, and
    // K1 is named again.
    for (int n : {4, 12}) {
        const std::string head = "REGEDIT4\r\n\r\n";
        const std::string p = "HKEY_LOCAL_MACHINE\\P";
        std::string in = head + "[" + p + "]\r\n";
        for (int i = 0; i < n; ++i)
            in += "\"V" + std::to_string(i) + "\"=\"" + std::to_string(i) + "\"\r\n";
        for (int i = 0; i < n; ++i) in += "[" + p + "\\K" + std::to_string(i) + "]\r\n";
        // For n = 4: mid = 2 and last = 3. The kept values are then V1 only, now "one", followed
        // by New, and the kept subkey is K1. The deletions of k0 and k2 print next, then k3 in its
        // new spelling.
        const int mid = n / 2, last = n - 1;
        in += "[" + p + "]\r\n\"v0\"=-\r\n\"V" + std::to_string(mid) + "\"=-\r\n\"v" +
              std::to_string(last) + "\"=-\r\n\"New\"=\"x\"\r\n\"v1\"=\"one\"\r\n";
        // The deletions are written in lower case; they still match the K-named keys because names
        // compare ignoring case.
        for (int i : {0, mid, last}) in += "[-" + p + "\\k" + std::to_string(i) + "]\r\n";
        in += "[" + p + "\\k" + std::to_string(last) + "]\r\n[" + p + "\\K1]\r\n";

        std::string out = head + "[" + p + "]\r\n";
        for (int i = 1; i < last; ++i)
            if (i != mid)
                out += "\"V" + std::to_string(i) + "\"=\"" + (i == 1 ? "one" : std::to_string(i)) +
                       "\"\r\n";
        out += "\"New\"=\"x\"\r\n\r\n";
        for (int i = 1; i < last; ++i)
            if (i != mid) out += "[" + p + "\\K" + std::to_string(i) + "]\r\n\r\n";
        for (int i : {0, mid}) out += "[-" + p + "\\k" + std::to_string(i) + "]\r\n\r\n";
        out += "[" + p + "\\k" + std::to_string(last) + "]\r\n\r\n";
        EXPECT_EQ(parseAndPrint(in), out) << n;

        // Lookups are checked straight after parsing, without a print in between.
        RegTree tree;
        ASSERT_TRUE(regeditParseBuffer(tree, in).ok);
        const RegNode* k = findKey(tree, {"hkey_local_machine", "p"});
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(tree.child(k, "k0"), nullptr) << n;
        EXPECT_EQ(tree.child(k, "K" + std::to_string(mid)), nullptr) << n;
        ASSERT_NE(tree.child(k, "K" + std::to_string(last)), nullptr) << n;
        // The re-created key is found under either case but keeps the lower-case spelling it was
        // made with.
        EXPECT_EQ(tree.child(k, "K" + std::to_string(last))->name, "k" + std::to_string(last));
        EXPECT_EQ(tree.value(k, "v0"), nullptr) << n;
        ASSERT_NE(tree.value(k, "v1"), nullptr) << n;
        EXPECT_EQ(tree.value(k, "v1")->data, "one") << n;
        ASSERT_NE(tree.value(k, "NEW"), nullptr) << n;
    }
}

// Names equal ignoring case must hash alike, whatever bytes they hold.
TEST(RegeditFormat, FoldHashAgreesWithFoldedEquality) {
    // Every pair of bytes in one position, between a fixed prefix and suffix that differ only in
    // case, is tried. Wherever `equalsFolded` accepts the pair, `foldHash` must agree, or a hashed
    // lookup could miss a name that compares equal.
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            const std::string x = "Name" + std::string(1, char(a)) + "0123456789";
            const std::string y = "nAME" + std::string(1, char(b)) + "0123456789";
            if (cp1252::equalsFolded(x, y)) {
                EXPECT_EQ(foldHash(x), foldHash(y)) << a << " " << b;
            }
        }
}

// A key named again later in the file, below a key with few children (looked
// up at once) and below one with many (appended unchecked and merged on the
// first lookup): both read to the same tree, print the same and count the
// same replaced text.
TEST(RegeditFormat, RepeatedKeysMergeAsIfFoundAtOnce) {
    // In `in` and `out`, "P\\" is shorthand expanded by `expand` below.
    struct Case {
        const char* name;
        std::string in;   // sections below HKEY_LOCAL_MACHINE\P, "P" standing for it
        std::string out;  // as printed
    };
    const Case cases[] = {
        {"a later section overrides and adds values",
         "[P\\K]\n\"a\"=\"1\"\n\"b\"=\"2\"\n[P\\L]\n[P\\K]\n\"a\"=\"3\"\n\"c\"=\"4\"\n",
         "[P\\K]\n\"a\"=\"3\"\n\"b\"=\"2\"\n\"c\"=\"4\"\n\n[P\\L]\n\n"},
        {"the first spelling of the key and the value stays",
         "[P\\Key]\n\"x\"=\"1\"\n[P\\M]\n[P\\KEY]\n\"X\"=\"2\"\n",
         "[P\\Key]\n\"x\"=\"2\"\n\n[P\\M]\n\n"},
        {"a later section deletes a value",
         "[P\\K]\n\"a\"=\"1\"\n\"b\"=\"2\"\n[P\\L]\n[P\\k]\n\"A\"=-\n",
         "[P\\K]\n\"b\"=\"2\"\n\n[P\\L]\n\n"},
        {"subkeys of both merge, repeated ones too",
         "[P\\K\\S]\n\"v\"=\"1\"\n[P\\K\\T]\n[P\\L]\n[P\\K\\S]\n\"v\"=\"2\"\n\"w\"=\"3\"\n[P\\K\\U]"
         "\n",
         "[P\\K\\S]\n\"v\"=\"2\"\n\"w\"=\"3\"\n\n[P\\K\\T]\n\n[P\\K\\U]\n\n[P\\L]\n\n"},
        {"a comment before the repeated key line prints before the key",
         "[P\\K]\n\"a\"=\"1\"\n[P\\L]\n; note\n[P\\K]\n\"b\"=\"2\"\n",
         "; note\n[P\\K]\n\"a\"=\"1\"\n\"b\"=\"2\"\n\n[P\\L]\n\n"},
        {"a repeated key deleted later is gone with all it held",
         "[P\\K]\n\"a\"=\"1\"\n[P\\L]\n[P\\K\\S]\n[-P\\K]\n", "[P\\L]\n\n[-P\\K]\n\n"},
        {"a key made again after its deletion starts empty",
         "[P\\K]\n\"a\"=\"1\"\n[P\\L]\n[-P\\K]\n[P\\K]\n\"b\"=\"2\"\n",
         "[P\\L]\n\n[P\\K]\n\"b\"=\"2\"\n\n"},
        {"a key only ever a parent, then named itself",
         "[P\\K\\S]\n[P\\L]\n[P\\K]\n\"a\"=\"1\"\n[P\\L]\n\"b\"=\"2\"\n",
         "[P\\K]\n\"a\"=\"1\"\n\n[P\\K\\S]\n\n[P\\L]\n\"b\"=\"2\"\n\n"},
    };
    // Replaces each "P\\" with the full path under HKEY_LOCAL_MACHINE. Advancing by 20 restarts
    // the search past the inserted "P\\", so the text just inserted is not expanded again.
    auto expand = [](std::string s) {
        for (size_t at = 0; (at = s.find("P\\", at)) != std::string::npos; at += 20)
            s.replace(at, 2, "HKEY_LOCAL_MACHINE\\P\\");
        return s;
    };
    // Nine filler keys F0..F8, placed ahead of a case, give P many children before the case's keys
    // arrive. The same case then runs once with P's children few and once with them many.
    std::string fillers, fillersOut;
    for (int i = 0; i < 9; ++i) {
        fillers += "[P\\F" + std::to_string(i) + "]\n";
        fillersOut += "[P\\F" + std::to_string(i) + "]\n\n";
    }
    for (const Case& c : cases) {
        for (bool many : {false, true}) {
            // The text uses LF only, and the expected print keeps LF because the detected format
            // is reused.
            const std::string text = "REGEDIT4\n\n" + expand((many ? fillers : "") + c.in);
            RegLoad load = regeditLoad(text);
            ASSERT_TRUE(load.result.ok) << c.name;
            const RegNode* p = findKey(*load.tree, {"HKEY_LOCAL_MACHINE", "P"});
            ASSERT_NE(p, nullptr) << c.name;
            EXPECT_EQ(regeditPrintFile(*load.tree, load.format),
                      "REGEDIT4\n\n" + expand((many ? fillersOut : "") + c.out))
                << c.name << (many ? ", many children" : "");
            // With many children, the count of replaced text must equal the count from the same
            // case read with few children.
            if (many) {
                RegLoad few = regeditLoad("REGEDIT4\n\n" + expand(c.in));
                // The print is done before the comparison, so both trees have been through a print
                // when their garbage counts are compared.
                regeditPrintFile(*few.tree, few.format);
                EXPECT_EQ(load.tree->garbage(), few.tree->garbage()) << c.name;
            }
        }
    }
}

// A lookup merges a repeated key before answering, and the merged key takes
// later value lines that continue it in appended text.
TEST(RegeditFormat, LookupsSeeRepeatedKeysAsOne) {
    // Twenty filler children, then K with "a", a repeat of F3, and K again spelled "k" with "b".
    std::string text = "REGEDIT4\r\n\r\n";
    for (int i = 0; i < 20; ++i) text += "[HKEY_LOCAL_MACHINE\\P\\F" + std::to_string(i) + "]\r\n";
    text +=
        "[HKEY_LOCAL_MACHINE\\P\\K]\r\n\"a\"=\"1\"\r\n[HKEY_LOCAL_MACHINE\\P\\F3]\r\n"
        "[HKEY_LOCAL_MACHINE\\P\\k]\r\n\"b\"=\"2\"\r\n";
    RegLoad load = regeditLoad(text);
    ASSERT_TRUE(load.result.ok);
    const RegNode* p = findKey(*load.tree, {"HKEY_LOCAL_MACHINE", "P"});
    ASSERT_NE(p, nullptr);
    // This lookup merges K with its repeat: the first spelling stays, both values are there, and
    // only one child carries the name.
    const RegNode* k = load.tree->child(p, "K");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->name, "K");
    EXPECT_EQ(load.tree->value(k, "a")->data, "1");
    EXPECT_EQ(load.tree->value(k, "b")->data, "2");
    int named = 0;
    for (const RegNode* c = load.tree->firstChild(p); c; c = c->next)
        named += load.tree->sameName(c->name, "k") ? 1 : 0;
    EXPECT_EQ(named, 1);
    // 20 fillers plus K; neither repeat adds a child.
    EXPECT_EQ(p->childCount, 21u);
    // The last key line's key was merged away; what follows still reaches it.
    ASSERT_TRUE(regeditLoadMore(load, "\"c\"=\"3\"\r\n").ok);
    EXPECT_EQ(load.tree->value(k, "c")->data, "3");
}

// More names than the store keeps at hand: most repeated key lines below a
// key of 600 children make a second key of the name, merged on the first
// lookup. A value deleted in a repeat stays deleted however the text was
// read, whole or in two parts as another process's append is.
TEST(RegeditFormat, ManyRepeatedKeysMergeWholeOrInParts) {
    // 600 keys F<i>\S, each with v = "1", followed by a repeat of each written f<i>\s that deletes
    // v and sets w to i. The expected print keeps the first spellings and holds w alone.
    const std::string p = "HKEY_LOCAL_MACHINE\\P\\";
    std::string first, second, expected = "REGEDIT4\n\n";
    for (int i = 0; i < 600; ++i) {
        const std::string n = std::to_string(i);
        first += "[" + p + "F" + n + "\\S]\n\"v\"=\"1\"\n";
        second += "[" + p + "f" + n + "\\s]\n\"v\"=-\n\"w\"=\"" + n + "\"\n";
        expected += "[" + p + "F" + n + "\\S]\n\"w\"=\"" + n + "\"\n\n";
    }
    const std::string text = "REGEDIT4\n\n" + first + second;
    RegLoad whole = regeditLoad(text);
    ASSERT_TRUE(whole.result.ok);
    const RegNode* parent = findKey(*whole.tree, {"HKEY_LOCAL_MACHINE", "P"});
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(regeditPrintFile(*whole.tree, whole.format), expected);
    // After the print the repeats are merged, leaving exactly 600 children.
    EXPECT_EQ(parent->childCount, 600u);

    // Repeats are kept apart until something looks.
    std::string keys = "REGEDIT4\n\n";
    // 1200 key lines: each name once as F and once as f.
    for (const char* f : {"F", "f"})
        for (int i = 0; i < 600; ++i) keys += "[" + p + f + std::to_string(i) + "]\n";
    RegLoad apart = regeditLoad(keys);
    ASSERT_TRUE(apart.result.ok);
    const RegNode* top = apart.tree->child(apart.tree->top(), "HKEY_LOCAL_MACHINE");
    ASSERT_NE(top, nullptr);
    // Reads P's node through the raw pointer, with no lookup, so repeats not yet merged remain
    // visible. P is the only child of HKEY_LOCAL_MACHINE here.
    const RegNode* unmerged = top->firstChild;  // not through a lookup
    ASSERT_NE(unmerged, nullptr);
    // Before any lookup, P counts more than 600 children.
    EXPECT_GT(unmerged->childCount, 600u);
    // This lookup merges the repeats, after which P counts exactly 600.
    ASSERT_NE(apart.tree->child(unmerged, "f599"), nullptr);
    EXPECT_EQ(unmerged->childCount, 600u);

    // Cut before every 50th key line of the repeats.
    for (size_t at = text.find("[" + p + "f"), k = 0; at != std::string::npos;
         at = text.find("[" + p + "f", at + 1), ++k) {
        if (k % 50 != 0) continue;
        // Loads the text up to the cut, as if the rest had not been written yet.
        RegLoad part = regeditLoad(std::string_view(text).substr(0, at));
        ASSERT_TRUE(part.result.ok);
        // `appliedBytes` says how far the first load took the text in. The rest is fed from
        // exactly there, as another process's append would arrive.
        ASSERT_TRUE(regeditLoadMore(part, text.substr(part.appliedBytes)).ok);
        EXPECT_EQ(regeditPrintFile(*part.tree, part.format), expected) << "cut " << k;
        // The split read must end with the same print and the same count of replaced text as the
        // whole read.
        EXPECT_EQ(part.tree->garbage(), whole.tree->garbage()) << "cut " << k;
    }
}

// A key that took in a repeat's children keeps finding each of its children
// by name as it grows past the size that a lookup first indexes.
TEST(RegeditFormat, MergedKeyGrowsWithoutRepeats) {
    const std::string p = "HKEY_LOCAL_MACHINE\\P\\";
    // K\A comes first, then 600 F keys, so P has many children before K is named again.
    std::string text = "REGEDIT4\n\n[" + p + "K\\A]\n";
    for (int i = 0; i < 600; ++i) text += "[" + p + "F" + std::to_string(i) + "]\n";
    // This key line most likely makes a second K under P, kept apart until a lookup.
    text += "[" + p + "K\\B]\n";                       // most likely a repeat of K, kept apart
    // Deleting an absent key makes a lookup below P, which merges the repeated K.
    text += "[-" + p + "None]\n";                      // a lookup: the repeat merges
    // K\Q followed by a deletion below K makes K do its own merge and lookup.
    text += "[" + p + "K\\Q]\n[-" + p + "K\\None]\n";  // K's own merge and lookup
    // New children C through M, plus repeats of C and of D spelled "d". The repeats must be found
    // by name in the grown K and not added twice.
    const char* more[] = {"C", "D", "E", "G", "H", "I", "J", "L", "M", "C", "d"};
    for (const char* m : more) text += "[" + p + "K\\" + m + "]\n";
    RegLoad load = regeditLoad(text);
    ASSERT_TRUE(load.result.ok);
    const RegNode* k = findKey(*load.tree, {"HKEY_LOCAL_MACHINE", "P", "K"});
    ASSERT_NE(k, nullptr);
    std::vector<std::string> names;
    for (const RegNode* c = load.tree->firstChild(k); c; c = c->next) names.emplace_back(c->name);
    // Children come in first-seen order with the first spelling kept: A, B and Q, then the nine
    // new names, twelve in all.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "Q", "C", "D", "E", "G", "H", "I", "J",
                                               "L", "M"}));
}
