// The registry handle's operations on a real store file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/regedit_parser.h"
#include "platform/regedit_printer.h"
#include "platform/regedit_store.h"
#include "platform/registry.h"
#include "tests/platform/registry_test_access.h"

namespace {

// Paths that begin with '\' are taken from the handle's root (HKEY_LOCAL_MACHINE unless another
// root is given), not from its open key; the default machine file the store writes on first run is
// expected to hold this key and the monitor key below.
const QString kDisplay =
    QStringLiteral("\\System\\CurrentControlSet\\Services\\Class\\Display\\0000");
const QString kMonitor =
    QStringLiteral("\\System\\CurrentControlSet\\Services\\Class\\Monitor\\0000");

// Each test gets a fresh temporary folder whose system.reg does not exist yet, so constructing a
// RegStore on it writes the default machine unless the test first puts its own bytes there with
// setFile.
class RegistryOps : public ::testing::Test {
  protected:
    // Returns the exact bytes on disk, so tests can check that a store operation appended, rewrote
    // or left the file alone; a failed open is recorded as a test failure and yields an empty
    // array.
    QByteArray fileBytes() const {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    // Truncates and replaces the file; tests call it before a RegStore is constructed so the store
    // loads these bytes instead of creating the default machine.
    void setFile(const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Opens the key without creating it and returns "<no key>" when it is missing, which keeps a
    // missing key apart from a missing value, since ReadString gives an empty text for the latter;
    // a fresh handle per call leaves other handles' open keys unchanged.
    QString read(RegStore& store, const QString& key, const QString& name,
                 const char* root = HKEY_LOCAL_MACHINE) {
        TRegistry reg(store, root);
        if (!reg.OpenKey(key, false)) return QStringLiteral("<no key>");
        return reg.ReadString(name);
    }

    QTemporaryDir dir;
    // Members are initialised in declaration order, so dir already exists when this path is built
    // from it.
    QString path = dir.filePath("system.reg");
};

TEST_F(RegistryOps, FirstRunWritesTheDefaultMachine) {
    RegStore store(path);
    ASSERT_TRUE(store.loadError().isEmpty()) << store.loadError().toStdString();
    const QByteArray bytes = fileBytes();
    ASSERT_TRUE(bytes.startsWith("REGEDIT4\r\n\r\n"));
    // Equal counts of "\n" and "\r\n" mean there is no bare LF anywhere in the file.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n")) << "every line ends in CRLF";
    // The file is already in clean form: reading and printing it changes nothing.
    RegTree tree;
    // Parsing and printing the file must reproduce it byte for byte, so later appends and rewrites
    // in other tests start from the printer's own form.
    ASSERT_TRUE(regeditParseBuffer(tree, bytes.toStdString()).ok);
    EXPECT_EQ(regeditPrint(tree), bytes.toStdString());

    EXPECT_EQ(read(store, kDisplay, "driverdesc"), "Generic SVGA Display Adapter");
    EXPECT_FALSE(read(store, kDisplay, "driverdate").isEmpty());
    const QString drv = read(store, kDisplay + "\\default", "drv");
    EXPECT_FALSE(drv.isEmpty());
    EXPECT_NE(drv, "vga.drv");
    EXPECT_EQ(read(store, kDisplay + "\\default", "ddc"), "1");
    EXPECT_EQ(read(store, kDisplay + "\\default", "resumereset"), "0");

    // Walks every mode key under the three colour depths; a mode without a RefreshRate value reads
    // as empty text and is counted, and at least one such mode must exist, next to rates including
    // 0, -1, 60, 75 and 85.
    TRegistry reg(store);
    QSet<QString> rates;
    int withoutRate = 0;
    for (const char* depth : {"8", "16", "32"}) {
        ASSERT_TRUE(reg.OpenKey(kDisplay + "\\MODES\\" + depth, false)) << depth;
        const QStringList modes = reg.GetKeyNames();
        EXPECT_GE(modes.size(), 4) << depth;
        for (const QString& m : modes) {
            ASSERT_TRUE(reg.OpenKey(kDisplay + "\\MODES\\" + depth + "\\" + m, false));
            // The value name is asked for in a case differing from the other tests, so this also
            // relies on case-insensitive value lookup.
            const QString rate = reg.ReadString("Refreshrate");
            if (rate.isEmpty()) ++withoutRate;
            rates.insert(rate);
        }
    }
    // Each listed resolution has to exist under at least one of the 16-bit and 8-bit mode keys.
    for (const char* m : {"640,480", "800,600", "1024,768", "1152,864", "1280,1024", "1600,1200"})
        EXPECT_TRUE(reg.OpenKey(kDisplay + "\\MODES\\16\\" + m, false) ||
                    reg.OpenKey(kDisplay + "\\MODES\\8\\" + m, false))
            << m;
    EXPECT_GT(withoutRate, 0);
    for (const char* r : {"0", "-1", "60", "75", "85"}) EXPECT_TRUE(rates.contains(r)) << r;

    EXPECT_EQ(read(store, kMonitor, "DriverDesc"), "Plug and Play Monitor 17\"");
    EXPECT_EQ(read(store, kMonitor, "maxresolution"), "1280,1024");
    EXPECT_EQ(read(store, kMonitor, "dpms"), "1");
    ASSERT_TRUE(reg.OpenKey(kMonitor + "\\modes", false));
    EXPECT_EQ(reg.GetKeyNames(), QStringList{"1280,1024"});
    EXPECT_EQ(read(store, kMonitor + "\\modes\\1280,1024", "mode1"), "30-70,50-120,+,+");
    EXPECT_EQ(read(store, "\\Display\\Settings", "Resolution", HKEY_CURRENT_CONFIG), "1024,768");
    EXPECT_EQ(read(store, "\\Display\\Settings", "BitsPerPixel", HKEY_CURRENT_CONFIG), "16");

    // A non-text value is an error, not an empty text.
    ASSERT_TRUE(reg.OpenKey(kDisplay, false));
    // ReadString on a dword value must throw rather than return empty text, and the message must
    // name the value, in whatever case it is stored.
    try {
        reg.ReadString("videomemory");
        ADD_FAILURE() << "no error for a dword";
    } catch (const ERegistryException& e) {
        EXPECT_TRUE(QString(e.what()).contains("VideoMemory", Qt::CaseInsensitive)) << e.what();
    }
}

// A file that is already there, even one with LF line ends and none of the default keys, is loaded
// as it is: no default machine is added and its bytes stay the same.
TEST_F(RegistryOps, ExistingFileIsNotReplaced) {
    const QByteArray mine = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Mine]\n\"a\"=\"1\"\n";
    setFile(mine);
    RegStore store(path);
    EXPECT_EQ(read(store, kDisplay, "DriverDesc"), "<no key>");
    EXPECT_EQ(fileBytes(), mine);
}

TEST_F(RegistryOps, OpenKeyRules) {
    RegStore store(path);
    TRegistry reg(store);
    // A fresh handle has no key open: nothing to list, nothing to write to.
    EXPECT_TRUE(reg.GetKeyNames().isEmpty());
    EXPECT_THROW(reg.WriteString("x", "y"), ERegistryException);
    // The empty path opens the root, whose only child in the default machine is System.
    EXPECT_TRUE(reg.OpenKey("", false)) << "the empty path is the root";
    EXPECT_EQ(reg.GetKeyNames(), QStringList{"System"});

    ASSERT_TRUE(reg.OpenKey(kDisplay, false));
    EXPECT_FALSE(reg.OpenKey("\\System\\Nothing", false));
    EXPECT_EQ(reg.ReadString("DriverDate"), "6-15-1998") << "a failed open keeps the previous key";

    // Empty key names never open, so a path that ends in '\' names nothing.
    EXPECT_FALSE(reg.OpenKey(kMonitor + "\\modes\\", false));
    // A doubled backslash contains an empty name, so the path cannot open either.
    EXPECT_FALSE(reg.OpenKey("\\System\\\\CurrentControlSet", false));
    // With create set, an empty name throws instead of returning false, and the previously open
    // key stays open.
    EXPECT_THROW(reg.OpenKey(kMonitor + "\\modes\\", true), ERegistryException);
    EXPECT_EQ(reg.ReadString("DriverDate"), "6-15-1998");

    // Names match ignoring case, also for code-page letters.
    EXPECT_TRUE(reg.OpenKey(kDisplay.toUpper(), false));
    // Keys created with accented letters open again with the letters' case swapped; the CJK name
    // on the next line was never created, so it does not open.
    EXPECT_TRUE(reg.OpenKey(QStringLiteral("\\\u00c9t\u00c9\\\u0160"), true));
    EXPECT_TRUE(reg.OpenKey(QStringLiteral("\\\u00e9T\u00e9\\\u0161"), false));
    EXPECT_FALSE(reg.OpenKey(QStringLiteral("\\\u4e2d"), false));

    // A path without the leading '\' is taken from the open key.
    ASSERT_TRUE(reg.OpenKey(kDisplay, false));
    // A relative path resolves under the currently open key, here the display adapter.
    EXPECT_TRUE(reg.OpenKey("default", false));
    EXPECT_EQ(reg.ReadString("drv"), "svga256.drv");

    reg.CloseKey();
    EXPECT_TRUE(reg.GetKeyNames().isEmpty());
    EXPECT_THROW(reg.WriteString("x", "y"), ERegistryException);
}

TEST_F(RegistryOps, CreateWritesEveryMissingParentAndKeepsCase) {
    const QString key = kDisplay + "\\MODES\\24\\1024,768";
    {
        RegStore store(path);
        TRegistry reg(store);
        EXPECT_FALSE(reg.OpenKey("\\New", false));
        // One call creates New, New\Deeper and New\Deeper\Leaf.
        ASSERT_TRUE(reg.OpenKey("\\New\\Deeper\\Leaf", true));
        ASSERT_TRUE(reg.OpenKey(key, true));
        reg.WriteString("RefreshRate", "72");
        // Existing names keep the case they were first written with.
        ASSERT_TRUE(reg.OpenKey(kDisplay.toLower() + "\\modes\\16\\1024,768", true));
        reg.WriteString("REFRESHRATE", "60");
        ASSERT_TRUE(reg.OpenKey("\\new\\DEEPER", true));
        reg.WriteString("Added", "x");
    }
    // A second store reads back only what the first one wrote to the file.
    RegStore again(path);
    TRegistry reg(again);
    ASSERT_TRUE(reg.OpenKey("\\New", false));
    EXPECT_EQ(reg.GetKeyNames(), QStringList{"Deeper"});
    ASSERT_TRUE(reg.OpenKey("\\New\\Deeper", false));
    EXPECT_EQ(reg.GetKeyNames(), QStringList{"Leaf"});
    EXPECT_EQ(reg.ReadString("added"), "x");
    ASSERT_TRUE(reg.OpenKey(key, false));
    EXPECT_EQ(reg.ReadString("refreshrate"), "72");
    ASSERT_TRUE(reg.OpenKey(kDisplay + "\\MODES", false));
    // The new 24-bit key is listed after the existing ones: enumeration follows creation order,
    // not sorted order.
    EXPECT_EQ(reg.GetKeyNames(), (QStringList{"8", "16", "32", "24"}));

    // compactStore rewrites the whole file, so each key appears once, in its stored case, and the
    // checks below see the merged result rather than appended blocks.
    compactStore(again);
    const QByteArray bytes = fileBytes();
    EXPECT_TRUE(bytes.contains("\\MODES\\16\\1024,768]\r\n\"RefreshRate\"=\"60\"\r\n"));
    EXPECT_FALSE(bytes.contains("REFRESHRATE"));
    EXPECT_FALSE(bytes.contains("\\modes\\"));
    EXPECT_TRUE(bytes.contains("[HKEY_LOCAL_MACHINE\\New\\Deeper]\r\n\"Added\"=\"x\"\r\n"));
}

TEST_F(RegistryOps, WriteReplacesAndEscapes) {
    // The value mixes backslashes, quotes, non-ASCII letters, a tab and the characters ';' and
    // '[', which must all survive saving and reloading unchanged.
    const QString tricky = QStringLiteral("C:\\WIN\\\"q\" \u20ac\u00e9\t;[x]");
    {
        RegStore store(path);
        TRegistry reg(store);
        ASSERT_TRUE(reg.OpenKey(kMonitor, false));
        reg.WriteString("MaxResolution", "1600,1200");
        reg.WriteString("Odd \"name\"\\", tricky);
        // The empty name is the key's default value, which the file format writes as @ (see the
        // test on untouched content, where @="x" reads back under "").
        reg.WriteString("", "default value");
        EXPECT_EQ(reg.ReadString("maxresolution"), "1600,1200");
    }
    RegStore store(path);
    TRegistry reg(store);
    ASSERT_TRUE(reg.OpenKey(kMonitor, false));
    EXPECT_EQ(reg.ReadString("MAXRESOLUTION"), "1600,1200");
    EXPECT_EQ(reg.ReadString("odd \"NAME\"\\"), tricky);
    EXPECT_EQ(reg.ReadString(""), "default value");
    // A missing value in an existing key reads as empty text, not as an error.
    EXPECT_EQ(reg.ReadString("missing"), "");
}

TEST_F(RegistryOps, RefusedTextLeavesTheFileAlone) {
    RegStore store(path);
    const QByteArray before = fileBytes();
    TRegistry reg(store);
    ASSERT_TRUE(reg.OpenKey(kMonitor, false));
    // Each pair is rejected: CJK text in a value or in a name, an embedded line break and a NUL
    // character.
    const QString refused[][2] = {
        {"DriverDesc", QStringLiteral("\u4e2d\u6587 monitor")},
        {QStringLiteral("\u4e2d"), "1"},
        {"DriverDesc", "two\r\nlines"},
        {"DriverDesc", QString(QChar(0)) + "x"},
    };
    for (const auto& r : refused) {
        try {
            reg.WriteString(r[0], r[1]);
            ADD_FAILURE() << r[1].toStdString();
        } catch (const ERegistryException& e) {
            EXPECT_FALSE(QString(e.what()).isEmpty());
        }
    }
    // Every refusal must happen before anything is written, and the old value must still read
    // back.
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(reg.ReadString("DriverDesc"), "Plug and Play Monitor 17\"");
}

TEST_F(RegistryOps, DeleteKey) {
    RegStore store(path);
    TRegistry reg(store);
    const QByteArray before = fileBytes();
    // A missing key, or a path with an empty name in it, makes DeleteKey return false without
    // writing; the empty path, meaning the root, throws instead.
    EXPECT_FALSE(reg.DeleteKey("\\System\\Nothing\\Here"));
    EXPECT_FALSE(reg.DeleteKey("\\System\\\\x"));
    EXPECT_EQ(fileBytes(), before) << "deleting a missing key writes nothing";
    EXPECT_THROW(reg.DeleteKey(""), ERegistryException);

    // The match ignores case, and the whole subtree of 16 goes, its mode keys included.
    EXPECT_TRUE(reg.DeleteKey(kDisplay.toUpper() + "\\MODES\\16"));
    EXPECT_FALSE(reg.OpenKey(kDisplay + "\\MODES\\16\\1024,768", false));
    ASSERT_TRUE(reg.OpenKey(kDisplay + "\\MODES", false));
    EXPECT_EQ(reg.GetKeyNames(), (QStringList{"8", "32"}));
    // A key made again goes to the end of the enumeration.
    ASSERT_TRUE(reg.OpenKey(kDisplay + "\\MODES\\16\\640,480", true));
    ASSERT_TRUE(reg.OpenKey(kDisplay + "\\MODES", false));
    EXPECT_EQ(reg.GetKeyNames(), (QStringList{"8", "32", "16"}));

    // The handle's own key can be deleted; writing to it is then refused.
    ASSERT_TRUE(reg.OpenKey(kDisplay + "\\MODES\\8", false));
    // After its key is deleted the handle reads empty values and refuses writes instead of
    // recreating the key.
    EXPECT_TRUE(reg.DeleteKey(kDisplay + "\\MODES\\8"));
    EXPECT_EQ(reg.ReadString("RefreshRate"), "");
    EXPECT_THROW(reg.WriteString("RefreshRate", "60"), ERegistryException);

    // A fresh store confirms on disk that 8 is gone and that 16 holds only the mode made again.
    RegStore again(path);
    TRegistry reg2(again);
    ASSERT_TRUE(reg2.OpenKey(kDisplay + "\\MODES", false));
    EXPECT_EQ(reg2.GetKeyNames(), (QStringList{"32", "16"}));
    ASSERT_TRUE(reg2.OpenKey(kDisplay + "\\MODES\\16", false));
    EXPECT_EQ(reg2.GetKeyNames(), QStringList{"640,480"});
}

// What the program leaves alone keeps its text, non-text values included,
// through appends and a rewrite.
TEST_F(RegistryOps, UntouchedContentKeepsItsText) {
    // The user's file uses LF line ends, a comment, dword, hex, continued hex and hex(7) values,
    // and lacks a final line break, so the appended text must still start on a line of its own.
    const QByteArray user =
        "REGEDIT4\n\n; exported\n[HKEY_LOCAL_MACHINE\\Software\\Tool]\n\"Path\"=\"C:\\\\TOOL\"\n"
        "\"Flags\"=dword:00000003\n\"Blob\"=hex:00,01,02,\\\n  03,04\n\"Multi\"=hex(7):41,00,00\n\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Other]\n@=\"x\"";  // no final line break
    setFile(user);
    {
        RegStore store(path);
        ASSERT_TRUE(store.loadError().isEmpty()) << store.loadError().toStdString();
        TRegistry reg(store);
        ASSERT_TRUE(reg.OpenKey("\\Software\\Other", false));
        reg.WriteString("New", "1");
        EXPECT_TRUE(fileBytes().startsWith(user)) << "changes are appended";
    }
    RegStore store(path);
    EXPECT_TRUE(store.loadError().isEmpty()) << store.loadError().toStdString();
    EXPECT_EQ(read(store, "\\Software\\Other", ""), "x");
    EXPECT_EQ(read(store, "\\Software\\Other", "new"), "1");
    // After the rewrite the comment and LF ends are kept, a final line break is added, and New
    // follows @ inside its key.
    compactStore(store);
    // The rewrite keeps the file's LF line ends and its comment.
    EXPECT_EQ(
        fileBytes(),
        "REGEDIT4\n\n; exported\n[HKEY_LOCAL_MACHINE\\Software\\Tool]\n\"Path\"=\"C:\\\\TOOL\"\n"
        "\"Flags\"=dword:00000003\n\"Blob\"=hex:00,01,02,\\\n  03,04\n"
        "\"Multi\"=hex(7):41,00,00\n\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Other]\n@=\"x\"\n\"New\"=\"1\"\n\n");
}

TEST_F(RegistryOps, Utf16ExportStaysUtf16) {
    // Builds little-endian UTF-16, low byte first, one code unit per QChar; after the FF FE
    // byte-order mark this matches the UTF-16 form the file uses.
    auto utf16 = [](const QString& text) {
        QByteArray out;
        for (QChar c : text) out.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
        return out;
    };
    const QString text = QStringLiteral(
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Caf\u00e9]\r\n"
        "\"Price\"=\"\u20ac5\"\r\n\"N\"=dword:00000001\r\n\r\n");
    const QByteArray bytes = "\xff\xfe" + utf16(text);
    setFile(bytes);
    {
        RegStore store(path);
        ASSERT_TRUE(store.loadError().isEmpty()) << store.loadError().toStdString();
        EXPECT_EQ(read(store, QStringLiteral("\\CAF\u00c9"), "price"), QStringLiteral("\u20ac5"));
        EXPECT_EQ(fileBytes(), bytes) << "reading changes nothing";
        TRegistry reg(store);
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Caf\u00e9"), false));
        reg.WriteString("Added", QStringLiteral("\u4e2d"));
    }
    // The appended block is UTF-16 as well, uses CRLF, and is framed by the ;kelvane:begin and
    // ;kelvane:end comment lines.
    EXPECT_EQ(fileBytes(),
              bytes + utf16(QStringLiteral(";kelvane:begin\r\n[HKEY_LOCAL_MACHINE\\Caf\u00e9]\r\n"
                                           "\"Added\"=\"\u4e2d\"\r\n\r\n;kelvane:end\r\n")));
    RegStore store(path);
    EXPECT_EQ(read(store, QStringLiteral("\\Caf\u00e9"), "added"), QStringLiteral("\u4e2d"));
}

TEST_F(RegistryOps, ReadOnlyFileRefusesWritesNamingIt) {
    { RegStore create(path); }
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    RegStore store(path);
    TRegistry reg(store);
    ASSERT_TRUE(reg.OpenKey(kMonitor, false));
    try {
        reg.WriteString("DPMS", "0");
        ADD_FAILURE();
    } catch (const ERegistryException& e) {
        EXPECT_TRUE(QString(e.what()).contains(path)) << e.what();
    }
}

// The file ends in an append cut short: a begin marker without its end marker and a value line
// broken off in its text.
TEST_F(RegistryOps, CutOffAppendIsRemovedByTheNextWrite) {
    { RegStore create(path); }
    const QByteArray clean = fileBytes();
    setFile(clean + ";kelvane:begin\r\n[HKEY_LOCAL_MACHINE\\Torn]\r\n\"v\"=\"hal");
    RegStore store(path);
    // Loading ignores the unfinished block without an error, so its key does not appear.
    EXPECT_TRUE(store.loadError().isEmpty()) << store.loadError().toStdString();
    EXPECT_EQ(read(store, "\\Torn", "v"), "<no key>");
    TRegistry reg(store);
    ASSERT_TRUE(reg.OpenKey(kMonitor, false));
    reg.WriteString("DPMS", "0");
    // The next write drops the broken tail and appends one complete block right after the clean
    // content; its key line is the monitor path with its leading '\' replaced by the root's name.
    EXPECT_EQ(fileBytes(), clean + ";kelvane:begin\r\n[" +
                               kMonitor.mid(1).prepend("HKEY_LOCAL_MACHINE\\").toLatin1() +
                               "]\r\n\"DPMS\"=\"0\"\r\n\r\n;kelvane:end\r\n");
}

}  // namespace
