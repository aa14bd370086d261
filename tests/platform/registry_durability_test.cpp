// The order of the store's durability calls, what a failing disk leaves, and
// the faults a hostile user or a second instance bring: all through a
// recording stand-in for the file operations or on real files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/regedit_store.h"
#include "platform/registry.h"
#include "tests/platform/registry_files.h"
#include "tests/platform/registry_recording_ops.h"
#include "tests/platform/registry_test_access.h"

namespace {

using Trace = std::vector<std::string>;

// A Save's worth of changes in one transaction.
void save(RegStore& store, const QString& tag) {
    store.transaction([&] {
        for (int i = 0; i < 17; ++i)
            writeValue(store, QStringLiteral("\\S\\K%1").arg(i), "RefreshRate", tag);
    });
}

bool noTemporaries(const QString& dir) {
    return QDir(dir).entryList({"*.new.*"}, QDir::Files | QDir::Hidden | QDir::System).isEmpty();
}

class RegistryDurability : public ::testing::Test {
  protected:
    void SetUp() override {
        writeAllBytes(path, "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\S]\r\n\"v\"=\"old\"\r\n\r\n");
    }
    QTemporaryDir dir;
    QString path = dir.filePath("system.reg");
    RecordingOps ops;
};

}  // namespace

// Each change is written, then synced, before the call returns; a Save of
// many changes is one write and one sync.
TEST_F(RegistryDurability, ChangesAreWrittenThenSynced) {
    RegStore store(path, &ops);
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"write a value", [&] { writeValue(store, "\\S", "v", "new"); }},
        {"create a key", [&] { TRegistry(store).OpenKey("\\S\\New", true); }},
        {"delete a key", [&] { TRegistry(store).DeleteKey("\\S\\New"); }},
        {"a whole Save", [&] { save(store, "75"); }},
    };
    for (const Case& c : cases) {
        ops.calls.clear();
        c.change();
        EXPECT_EQ(ops.trace(), (Trace{"write system.reg", "datasync system.reg"})) << c.name;
    }
}

// A rewrite syncs its temporary file, renames it over the store, then syncs
// the folder, and leaves no temporary behind.
TEST_F(RegistryDurability, RewriteSyncsRenamesThenSyncsTheFolder) {
    RegStore store(path, &ops);
    writeValue(store, "\\S", "v", "new");
    ops.calls.clear();
    compactStore(store);
    const std::string folder = QFileInfo(dir.path()).fileName().toStdString();
    EXPECT_EQ(ops.trace(),
              (Trace{"open system.reg.new.N", "write system.reg.new.N", "sync system.reg.new.N",
                     "rename system.reg.new.N>system.reg", "syncdir " + folder}));
    EXPECT_TRUE(noTemporaries(dir.path()));
    RegStore again(path);
    EXPECT_EQ(readValue(again, "\\S", "v"), "new");
}

// Nobody can take the lock of the file a rewrite makes, from before it gets
// the store's name until the rewrite is done: a change appended to it in
// that window could be lost with the rename.
TEST_F(RegistryDurability, RewrittenFileIsLockedUntilTheRewriteEnds) {
    RegStore store(path, &ops);
    writeValue(store, "\\S", "v", "new");
    const std::string target = QFile::encodeName(path).toStdString();
    std::vector<std::string> seen;
    const auto probe = [&](const std::string& when, const std::string& file) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            seen.push_back(when + ": cannot open");
            return;
        }
        const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        seen.push_back(when + (taken ? ": lock taken" : ": locked"));
    };
    ops.fail = [&](const RecordingOps::Call& c) {
        if (c.op == "rename")
            probe("before the rename", target + ".new." + std::to_string(::getpid()));
        if (c.op == "syncdir") probe("after the rename", target);
        return 0;
    };
    compactStore(store);
    ops.fail = nullptr;
    EXPECT_EQ(seen,
              (std::vector<std::string>{"before the rename: locked", "after the rename: locked"}));
    probe("after the rewrite", target);
    EXPECT_EQ(seen.back(), "after the rewrite: lock taken");
    EXPECT_EQ(readValue(store, "\\S", "v"), "new");
}

// A Save that fails at any step of its write leaves the file byte for byte
// as it was, says that nothing was written, and the next Save lands whole.
TEST_F(RegistryDurability, FailedSaveWritesNothing) {
    struct Case {
        const char* name;
        const char* op;
        int err;
        size_t partial;
    };
    const Case cases[] = {
        {"disk full at once", "write", ENOSPC, 0},
        {"disk full half way", "write", ENOSPC, 100},
        {"sync fails", "datasync", EIO, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const std::string before = readAllBytes(path);
        RegStore store(path, &ops);
        ops.partial = c.partial;
        ops.fail = [&](const RecordingOps::Call& call) { return call.op == c.op ? c.err : 0; };
        try {
            save(store, "85");
            ADD_FAILURE() << "the Save reported success";
        } catch (const ERegistryException& e) {
            EXPECT_TRUE(std::string(e.what()).ends_with("Nothing was written.")) << e.what();
            EXPECT_TRUE(std::string(e.what()).find(strerror(c.err)) != std::string::npos)
                << e.what();
        }
        EXPECT_EQ(readAllBytes(path), before);
        EXPECT_EQ(readValue(store, "\\S\\K0", "RefreshRate"), "<no key>");
        ops.fail = nullptr;
        save(store, "90");
        RegStore again(path);
        for (int i = 0; i < 17; ++i)
            EXPECT_EQ(readValue(again, QStringLiteral("\\S\\K%1").arg(i), "RefreshRate"), "90");
        EXPECT_TRUE(noTemporaries(dir.path()));
    }
}

// An error inside a transaction undoes what it changed, in memory too.
TEST_F(RegistryDurability, ErrorInsideATransactionWritesNothing) {
    const std::string before = readAllBytes(path);
    RegStore store(path);
    try {
        store.transaction([&] {
            writeValue(store, "\\S", "v", "changed");
            TRegistry(store).OpenKey("\\S\\Made", true);
            throw ERegistryException("Registry value \"x\" is not a text value");
        });
        ADD_FAILURE();
    } catch (const ERegistryException& e) {
        EXPECT_STREQ(e.what(), "Registry value \"x\" is not a text value. Nothing was written.");
    }
    EXPECT_EQ(readAllBytes(path), before);
    EXPECT_EQ(readValue(store, "\\S", "v"), "old");
    EXPECT_EQ(readValue(store, "\\S\\Made", "v"), "<no key>");
}

// With room to append but not to rewrite, every change still lands and is
// reported as done; the rewrite is tried again later and then succeeds.
TEST_F(RegistryDurability, FailedRewriteNeitherBlocksNorMislabelsASave) {
    const std::string big(100 * 1024, 'b');
    writeAllBytes(path,
                  "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\S]\r\n\"big\"=\"" + big + "\"\r\n\r\n");
    RegStore store(path, &ops);
    int renames = 0;
    ops.fail = [&](const RecordingOps::Call& c) {
        if (c.op == "rename") ++renames;
        return c.op == "rename" && renames == 1 ? EXDEV : 0;
    };
    writeValue(store, "\\S", "big", "small");  // the old text is now stale: a rewrite is due
    EXPECT_EQ(renames, 1);
    EXPECT_TRUE(noTemporaries(dir.path()));
    save(store, "60");  // not blocked, not mislabelled
    EXPECT_EQ(renames, 1) << "a failed rewrite waits for more stale text";
    {
        RegStore again(path);
        EXPECT_EQ(readValue(again, "\\S", "big"), "small");
        EXPECT_EQ(readValue(again, "\\S\\K16", "RefreshRate"), "60");
    }
    writeValue(store, "\\S", "big", QString::fromStdString(big));
    writeValue(store, "\\S", "big", "again");
    EXPECT_EQ(renames, 2);
    EXPECT_LT(readAllBytes(path).size(), 4096u) << "the retried rewrite took place";
    RegStore again(path);
    EXPECT_EQ(readValue(again, "\\S", "big"), "again");
    EXPECT_EQ(readValue(again, "\\S\\K3", "RefreshRate"), "60");
}

// Two instances saving at once: each Save reaches the file whole, so the
// keys end up all from one Save.
TEST_F(RegistryDurability, ConcurrentSavesDoNotInterleave) {
    { RegStore create(path); }
    pid_t kids[2];
    for (int k = 0; k < 2; ++k) {
        kids[k] = ::fork();
        ASSERT_GE(kids[k], 0);
        if (kids[k] == 0) {
            RegStore store(path);
            for (int i = 0; i < 40; ++i) {
                save(store, QStringLiteral("%1-%2").arg(k).arg(i));
                // Each Save reads back whole, whatever the other one did.
                const QString first = readValue(store, "\\S\\K0", "RefreshRate");
                store.transaction([&] {
                    for (int j = 1; j < 17; ++j)
                        if (readValue(store, QStringLiteral("\\S\\K%1").arg(j), "RefreshRate") !=
                            readValue(store, "\\S\\K0", "RefreshRate"))
                            ::_exit(2);
                });
                (void)first;
            }
            ::_exit(0);
        }
    }
    for (pid_t kid : kids) {
        int status = 0;
        ASSERT_EQ(::waitpid(kid, &status, 0), kid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    RegStore store(path);
    const QString tag = readValue(store, "\\S\\K0", "RefreshRate");
    EXPECT_TRUE(tag.endsWith("-39")) << tag.toStdString();
    for (int i = 1; i < 17; ++i)
        EXPECT_EQ(readValue(store, QStringLiteral("\\S\\K%1").arg(i), "RefreshRate"), tag);
}

// A rewrite of a store reached through a symbolic link writes the link's
// target and keeps the link.
TEST_F(RegistryDurability, RewriteFollowsASymbolicLink) {
    QDir(dir.path()).mkdir("real");
    const QString target = dir.filePath("real/machine.reg");
    ASSERT_TRUE(QFile::rename(path, target));
    ASSERT_TRUE(QFile::link("real/machine.reg", path));
    {
        RegStore store(path);
        writeValue(store, "\\S", "v", "through the link");
        compactStore(store);
        writeValue(store, "\\S", "w", "after the rewrite");
    }
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    RegStore store(target);
    EXPECT_EQ(readValue(store, "\\S", "v"), "through the link");
    EXPECT_EQ(readValue(store, "\\S", "w"), "after the rewrite");
    EXPECT_TRUE(noTemporaries(dir.path()));
    EXPECT_TRUE(noTemporaries(dir.filePath("real")));
}

// What a rewrite killed before its rename leaves is removed when the store
// opens; a temporary of a process that still runs is left alone.
TEST_F(RegistryDurability, StaleTemporariesAreRemovedOnOpen) {
    pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const QString stale = path + QStringLiteral(".new.%1").arg(gone);
    const QString live = path + QStringLiteral(".new.%1").arg(::getppid());
    writeAllBytes(stale, "REGEDIT4\r\n");
    writeAllBytes(live, "REGEDIT4\r\n");
    RegStore store(path);
    EXPECT_TRUE(store.loadError().isEmpty());
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(live));
}

// A rewrite keeps every key, also one that exists only as a parent.
TEST_F(RegistryDurability, RewriteKeepsKeysThatAreOnlyParents) {
    RegStore store(path);
    TRegistry(store).OpenKey("\\Z\\A\\B", true);
    TRegistry(store).DeleteKey("\\Z\\A\\B");
    ASSERT_TRUE(TRegistry(store).OpenKey("\\Z\\A", false));
    compactStore(store);
    RegStore again(path);
    EXPECT_TRUE(TRegistry(again).OpenKey("\\Z\\A", false));
    EXPECT_FALSE(TRegistry(again).OpenKey("\\Z\\A\\B", false));
}
