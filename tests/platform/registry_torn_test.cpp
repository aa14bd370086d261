// An append cut short by a crash, at every byte of it, with nothing or zeros
// after the cut: the store still loads, holds the state from before or after
// the change, and the next write lands intact. For each kind of change, in REGEDIT4 and in UTF-16
// text.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <set>

#include "platform/regedit_fileops.h"
#include "platform/regedit_parser.h"
#include "platform/registry.h"
#include "tests/platform/registry_files.h"
#include "tests/platform/registry_values.h"

namespace {

// Keys and values as the store sees them, through its handle.
std::string stateOf(RegStore& store) {
    std::string out;
    std::function<void(const QString&)> walk = [&](const QString& key) {
        TRegistry reg(store);
        if (!reg.OpenKey(key, false)) return;
        out += key.toStdString() + "\n";
        for (const char* name : {"RefreshRate", "v", "ddc"}) {
            const QString v = reg.ReadString(name);
            if (!v.isEmpty()) out += "  " + std::string(name) + "=" + v.toStdString() + "\n";
        }
        for (const QString& sub : reg.GetKeyNames()) walk(key + "\\" + sub);
    };
    walk(QStringLiteral("\\T"));
    return out;
}

const QString kModes = QStringLiteral("\\T\\MODES\\");

struct Change {
    const char* name;
    std::function<void(RegStore&)> run;
};

const Change kChanges[] = {
    {"write a value",
     [](RegStore& s) {
         TRegistry reg(s);
         reg.OpenKey(QStringLiteral("\\T\\Old"), false);
         reg.WriteString("v", "new \"text\" \\");
     }},
    {"create a key",
     [](RegStore& s) { TRegistry(s).OpenKey(QStringLiteral("\\T\\New\\Deep"), true); }},
    {"delete a key", [](RegStore& s) { TRegistry(s).DeleteKey(QStringLiteral("\\T\\Old")); }},
    {"a whole Save",
     [](RegStore& s) {
         s.transaction([&] {
             TRegistry reg(s);
             for (int r = 0; r < 20; ++r) {
                 const QString key = kModes + QStringLiteral("%1,%2").arg(640 + r).arg(480 + r);
                 if (r % 3 == 0) {
                     reg.DeleteKey(key);
                 } else {
                     reg.OpenKey(key, true);
                     reg.WriteString("RefreshRate", QString::number(70 + r));
                 }
             }
             reg.OpenKey(QStringLiteral("\\T"), false);
             reg.WriteString("ddc", "1");
         });
     }},
};

std::string initialText(bool utf16) {
    QString text = QStringLiteral(
        "[HKEY_LOCAL_MACHINE\\T]\r\n\"ddc\"=\"0\"\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\T\\Old]\r\n\"v\"=\"old\"\r\n\r\n");
    for (int r = 0; r < 20; r += 2)
        text += QStringLiteral(
                    "[HKEY_LOCAL_MACHINE\\T\\MODES\\%1,%2]\r\n\"RefreshRate\"=\"60\"\r\n\r\n")
                    .arg(640 + r)
                    .arg(480 + r);
    if (!utf16) return "REGEDIT4\r\n\r\n" + text.toStdString();
    text.prepend(
        QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n; \u00e9\u4e2d note\r\n"));
    std::string out = "\xff\xfe";
    for (QChar c : text) {
        out.push_back(char(c.unicode() & 0xff));
        out.push_back(char(c.unicode() >> 8));
    }
    return out;
}

// The cuts stand for what a crash leaves; making each write durable on the
// way there only costs time.
class NoSyncOps : public RegFileOps {
  public:
    int datasync(int) override { return 0; }
    int sync(int) override { return 0; }
    int syncDir(const std::string&) override { return 0; }
};

bool noTemporaries(const QString& dir) {
    return QDir(dir).entryList({"*.new.*"}, QDir::Files | QDir::Hidden).isEmpty();
}

}  // namespace

TEST(RegistryTorn, EveryCutOfTheLastAppendLoadsBeforeOrAfter) {
    NoSyncOps ops;
    for (bool utf16 : {false, true}) {
        for (const Change& change : kChanges) {
            SCOPED_TRACE(std::string(change.name) + (utf16 ? " / UTF-16" : " / REGEDIT4"));
            QTemporaryDir dir;
            const QString path = dir.filePath("system.reg");
            writeAllBytes(path, initialText(utf16));
            std::string beforeState, afterState;
            {
                RegStore store(path);
                ASSERT_TRUE(store.loadError().isEmpty()) << store.loadError().toStdString();
                beforeState = stateOf(store);
            }
            const std::string before = readAllBytes(path);
            {
                RegStore store(path);
                change.run(store);
                afterState = stateOf(store);
            }
            const std::string after = readAllBytes(path);
            ASSERT_NE(beforeState, afterState);
            ASSERT_GT(after.size(), before.size());
            ASSERT_EQ(after.substr(0, before.size()), before);

            // Besides the cut itself, what a crash leaves when the file's new
            // size reached the disk and its data only up to the cut: zeros.
            for (size_t cut = before.size(); cut <= after.size(); ++cut)
                for (bool zeroFilled : {false, true}) {
                    std::string bytes = after.substr(0, cut);
                    if (zeroFilled) bytes.append(after.size() - cut, '\0');
                    // Zeros in place of the high bytes that end a UTF-16 append
                    // give back the append whole.
                    const bool whole = bytes == after;
                    if (zeroFilled && whole) continue;
                    SCOPED_TRACE("cut at " + std::to_string(cut - before.size()) + " of " +
                                 std::to_string(after.size() - before.size()) +
                                 (zeroFilled ? ", zeros to the end" : ""));
                    writeAllBytes(path, bytes);
                    std::string expected;
                    {
                        RegStore store(path, &ops);
                        ASSERT_TRUE(store.loadError().isEmpty()) << store.loadError().toStdString();
                        const std::string state = stateOf(store);
                        ASSERT_TRUE(state == beforeState || state == afterState) << state;
                        ASSERT_EQ(state == afterState, whole);
                        // The next write lands whole after what counted.
                        TRegistry reg(store);
                        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\T"), false));
                        reg.WriteString("v", "next");
                        expected = stateOf(store);
                    }
                    RegStore again(path);
                    ASSERT_TRUE(again.loadError().isEmpty()) << again.loadError().toStdString();
                    EXPECT_EQ(stateOf(again), expected);
                    const RegLoad load = regeditLoad(readAllBytes(path));
                    EXPECT_TRUE(load.result.ok && !load.result.tornTail);
                    EXPECT_TRUE(noTemporaries(dir.path()));
                }
        }
    }
}
