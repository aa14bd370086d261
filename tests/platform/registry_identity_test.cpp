// Telling the file a store read from apart from the one that replaced it,
// when a second instance rewrites the file while this one waits for its lock
// and the new file comes out with the old one's inode number: on a real ext4
// filesystem, where a freed inode number is handed out again at once, and
// through file operations that give every file the same inode number.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <deque>
#include <functional>

#include "platform/regedit_fileops.h"
#include "platform/registry.h"
#include "tests/platform/registry_files.h"
#include "tests/platform/registry_test_access.h"

namespace {

// Runs the next queued step of another instance just before each lock the
// store asks for, as if that instance held the lock meanwhile.
class InterleavingOps : public RegFileOps {
  public:
    std::deque<std::function<void()>> beforeLock;
    bool sameInode = false;  // every file reports inode number 1

    int lock(int fd, int op) override {
        if ((op & (LOCK_SH | LOCK_EX)) && !beforeLock.empty()) {
            auto step = std::move(beforeLock.front());
            beforeLock.pop_front();
            step();
        }
        return RegFileOps::lock(fd, op);
    }
    int stat(const std::string& path, struct stat* st) override {
        return disguise(RegFileOps::stat(path, st), st);
    }
    int fstat(int fd, struct stat* st) override { return disguise(RegFileOps::fstat(fd, st), st); }

  private:
    int disguise(int r, struct stat* st) const {
        if (r == 0 && sameInode) st->st_ino = 1;
        return r;
    }
};

// A small ext4 filesystem mounted in a temp folder for one test.
class Ext4Image {
  public:
    Ext4Image() {
        if (::geteuid() != 0) {
            why_ = "mounting an ext4 image needs root";
            return;
        }
        const QString mkfs =
            QStandardPaths::findExecutable("mkfs.ext4", {"/sbin", "/usr/sbin", "/usr/bin"});
        if (mkfs.isEmpty()) {
            why_ = "mkfs.ext4 (e2fsprogs) is missing";
            return;
        }
        const QString image = tmp_.filePath("ext4.img");
        QDir(tmp_.path()).mkdir("mnt");
        {
            QFile f(image);
            if (!f.open(QIODevice::WriteOnly) || !f.resize(8 << 20)) {
                why_ = "cannot make the image file";
                return;
            }
        }
        if (!run(mkfs, {"-q", "-F", image})) return;
        if (!run("mount", {"-o", "loop", image, tmp_.filePath("mnt")})) return;
        mounted_ = true;
    }
    ~Ext4Image() {
        if (mounted_ && !run("umount", {tmp_.filePath("mnt")}))
            run("umount", {"-l", tmp_.filePath("mnt")});
    }
    bool ok() const { return mounted_; }
    std::string whyNot() const { return why_; }
    QString dir() const { return tmp_.filePath("mnt"); }

  private:
    bool run(const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished(5000);
            why_ = (program + " did not finish").toStdString();
            return false;
        }
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            why_ = (program + " failed: " + QString::fromLocal8Bit(p.readAllStandardError()))
                       .trimmed()
                       .toStdString();
            return false;
        }
        return true;
    }
    QTemporaryDir tmp_;
    bool mounted_ = false;
    std::string why_;
};

const QString kKey = QStringLiteral("\\S");

// B has read the file; while it waits for the lock to save a change of its
// own, A saves twice, each time rewriting the file. The rewrites differ from
// B's file only in a value of the same length away from the end. B must
// follow A's file, so that A's value stays and B's change lands beside it.
void bothSavesLand(const QString& dir, InterleavingOps& opsB) {
    const QString path = dir + "/system.reg";
    {
        RegStore make(path);
        ASSERT_TRUE(make.loadError().isEmpty()) << make.loadError().toStdString();
        writeValue(make, kKey, "RefreshRate", "60");
        for (int i = 0; i < 8; ++i)
            writeValue(make, QStringLiteral("\\S\\Mode%1").arg(i), "RefreshRate", "Default");
        compactStore(make);  // B reads a file in the form a rewrite gives
    }
    RegStore b(path, &opsB);
    ASSERT_TRUE(b.loadError().isEmpty()) << b.loadError().toStdString();
    ASSERT_EQ(readValue(b, kKey, "RefreshRate"), "60");
    RegStore a(path);
    for (const char* rate : {"75", "85"})
        opsB.beforeLock.push_back([&a, rate] {
            writeValue(a, kKey, "RefreshRate", rate);
            compactStore(a);
        });
    writeValue(b, kKey, "Mine", "b");
    EXPECT_EQ(readValue(b, kKey, "RefreshRate"), "85");
    compactStore(b);
    RegStore fresh(path);
    EXPECT_EQ(readValue(fresh, kKey, "RefreshRate"), "85");
    EXPECT_EQ(readValue(fresh, kKey, "Mine"), "b");
    EXPECT_EQ(readValue(fresh, "\\S\\Mode7", "RefreshRate"), "Default");
}

}  // namespace

TEST(RegistryIdentity, RecycledInodeOnExt4IsNotTakenForTheOldFile) {
    Ext4Image fs;
    if (!fs.ok()) GTEST_SKIP() << fs.whyNot();
    InterleavingOps ops;
    bothSavesLand(fs.dir(), ops);
}

TEST(RegistryIdentity, FilesSharingAnInodeNumberAreToldApart) {
    QTemporaryDir dir;
    InterleavingOps ops;
    ops.sameInode = true;
    bothSavesLand(dir.path(), ops);
}
