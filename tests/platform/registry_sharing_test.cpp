// Several users of one store file: objects in one process and other processes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/regedit_store.h"
#include "platform/registry.h"
#include "tests/platform/registry_files.h"
#include "tests/platform/registry_test_access.h"

namespace {

// Runs `body` in `n` child processes at once; true when all exit cleanly.
template <typename F>
bool inChildren(int n, F body) {
    std::vector<pid_t> pids;
    for (int i = 0; i < n; ++i) {
        pid_t pid = ::fork();
        if (pid == 0) {
            int rc = 0;
            try {
                body(i);
            } catch (...) {
                rc = 1;
            }
            ::_exit(rc);
        }
        pids.push_back(pid);
    }
    bool ok = true;
    for (pid_t p : pids) {
        int status = 0;
        ::waitpid(p, &status, 0);
        ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return ok;
}

TEST(RegistrySharing, TwoStoresSeeEachOthersChanges) {
    QTemporaryDir dir;
    const QString path = dir.filePath("system.reg");
    RegStore a(path);
    RegStore b(path);
    writeValue(a, "\\Shared\\One", "v", "from a");
    EXPECT_EQ(readValue(b, "\\Shared\\One", "V"), "from a");
    writeValue(b, "\\Shared\\One", "v", "from b");
    writeValue(b, "\\Shared\\Two", "w", "2");
    EXPECT_EQ(readValue(a, "\\Shared\\One", "v"), "from b");
    TRegistry rb(b);
    EXPECT_TRUE(rb.DeleteKey("\\Shared\\One"));
    EXPECT_EQ(readValue(a, "\\Shared\\One", "v"), "<no key>");

    // A rewrite by one store replaces the file; the other follows it and
    // its writes land in the new file.
    compactStore(a);
    EXPECT_EQ(readValue(b, "\\Shared\\Two", "w"), "2");
    writeValue(b, "\\Shared\\Two", "w", "3");
    EXPECT_EQ(readValue(a, "\\Shared\\Two", "w"), "3");
    RegStore c(path);
    EXPECT_EQ(readValue(c, "\\Shared\\Two", "w"), "3");
    EXPECT_EQ(readValue(c, "\\Shared\\One", "v"), "<no key>");

    // A hand edit of the file (not an append) is read in full.
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Edited]\r\n\"e\"=\"1\"\r\n");
    }
    EXPECT_EQ(readValue(a, "\\Edited", "e"), "1");
    EXPECT_EQ(readValue(a, "\\Shared\\Two", "w"), "<no key>");
}

// An editor that saves in place (same file) and leaves it longer changed
// more than what it added at the end: the store reads it in full rather
// than taking the new text as an append.
TEST(RegistrySharing, LongerFileEditedInPlaceIsReadInFull) {
    QTemporaryDir dir;
    const QString path = dir.filePath("system.reg");
    const std::string head = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\S]\r\n";
    writeAllBytes(path, head + "\"v\"=\"old\"\r\n\r\n");
    RegStore store(path);
    ASSERT_EQ(readValue(store, "\\S", "v"), "old");
    writeAllBytes(path, head + "\"v\"=\"new\"\r\n\r\n[HKEY_LOCAL_MACHINE\\T]\r\n\"w\"=\"1\"\r\n");
    EXPECT_EQ(readValue(store, "\\T", "w"), "1");
    EXPECT_EQ(readValue(store, "\\S", "v"), "new");
    // Its next write lands after the edited text.
    writeValue(store, "\\S", "x", "2");
    RegStore again(path);
    EXPECT_EQ(readValue(again, "\\S", "v"), "new");
    EXPECT_EQ(readValue(again, "\\S", "x"), "2");
}

TEST(RegistrySharing, ProcessesWritingAtOnceLoseNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath("system.reg");
    { RegStore create(path); }
    constexpr int kProcs = 3, kWrites = 60;
    ASSERT_TRUE(inChildren(kProcs, [&](int i) {
        RegStore store(path);
        for (int k = 0; k < kWrites; ++k) {
            writeValue(store, QStringLiteral("\\P%1").arg(i), QStringLiteral("v%1").arg(k),
                       QString::number(k));
            if (k % 10 == 9) {
                TRegistry reg(store);
                reg.DeleteKey(QStringLiteral("\\P%1\\Gone").arg(i));
                writeValue(store, QStringLiteral("\\P%1\\Gone").arg(i), "x", "y");
            }
        }
    }));
    RegStore store(path);
    ASSERT_TRUE(store.loadError().isEmpty()) << store.loadError().toStdString();
    for (int i = 0; i < kProcs; ++i)
        for (int k = 0; k < kWrites; ++k)
            EXPECT_EQ(
                readValue(store, QStringLiteral("\\P%1").arg(i), QStringLiteral("v%1").arg(k)),
                QString::number(k));
}

TEST(RegistrySharing, IncrementsUnderTheLockLoseNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath("system.reg");
    {
        RegStore create(path);
        writeValue(create, "\\Counter", "n", "0");
    }
    constexpr int kProcs = 2, kIncrements = 100;
    ASSERT_TRUE(inChildren(kProcs, [&](int) {
        RegStore store(path);
        for (int k = 0; k < kIncrements; ++k) {
            store.transaction([&] {
                TRegistry reg(store);
                if (!reg.OpenKey("\\Counter", false)) throw std::runtime_error("no key");
                reg.WriteString("n", QString::number(reg.ReadString("n").toInt() + 1));
            });
            // Rewrites now and then, so the file is replaced under the others.
            if (k % 25 == 24) compactStore(store);
        }
    }));
    RegStore store(path);
    EXPECT_EQ(readValue(store, "\\Counter", "n"), QString::number(kProcs * kIncrements));
}

}  // namespace
