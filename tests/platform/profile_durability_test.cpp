// How an options write reaches the disk, watched through its file operations:
// the temporary is synced and closed before its rename and the folder synced
// after it; a failed close fails the write; a temporary that a killed write
// left is removed by the next write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/profile.h"

namespace {

// Keeps what follows the last slash; with no slash, lastIndexOf gives -1 and +1 makes it 0, so the
// whole path is kept.
std::string base(const QByteArray& path) {
    return path.mid(path.lastIndexOf('/') + 1).toStdString();
}

// Records every call as "<op> <file name>", and passes it on.
class RecordingOps : public ProfileFileOps {
  public:
    // Only a successful open names its descriptor, but a failed one is still recorded by its path.
    int open(const QByteArray& path, int flags, mode_t mode) override {
        const int fd = ProfileFileOps::open(path, flags, mode);
        if (fd >= 0) names_[fd] = base(path);
        calls.push_back("open " + base(path));
        return fd;
    }
    bool write(int fd, QByteArrayView bytes, off_t at) override {
        calls.push_back("write " + names_[fd]);
        return ProfileFileOps::write(fd, bytes, at);
    }
    int sync(int fd) override {
        calls.push_back("sync " + names_[fd]);
        // The hook runs before the real sync, so a hook that ends the process leaves the temporary
        // written but neither synced nor renamed.
        if (onSync) onSync();
        return ProfileFileOps::sync(fd);
    }
    int truncate(int fd, off_t length) override {
        calls.push_back("truncate " + names_[fd]);
        return ProfileFileOps::truncate(fd, length);
    }
    int rename(const QByteArray& from, const QByteArray& to) override {
        calls.push_back("rename " + base(from) + " " + base(to));
        return ProfileFileOps::rename(from, to);
    }
    int syncDir(const QByteArray& dir) override {
        calls.push_back("syncDir " + base(dir));
        return ProfileFileOps::syncDir(dir);
    }
    int unlink(const QByteArray& path) override {
        calls.push_back("unlink " + base(path));
        return ProfileFileOps::unlink(path);
    }
    int close(int fd) override {
        calls.push_back("close " + names_[fd]);
        // The real close always runs first, so the descriptor is released even when closeFails
        // makes every close, of any file, report EIO.
        const int r = ProfileFileOps::close(fd);
        if (closeFails) {
            errno = EIO;
            return -1;
        }
        return r;
    }
    // Where a call stands in the record; -1 when it was not made.
    long at(const std::string& call) const {
        const auto it = std::find(calls.begin(), calls.end(), call);
        return it == calls.end() ? -1 : long(it - calls.begin());
    }

    std::vector<std::string> calls;
    bool closeFails = false;
    std::function<void()> onSync;

  private:
    std::map<int, std::string> names_;
};

// The two ways a write reaches the file.
enum class Writer { PerEntry, Update };

// PerEntry relies on TIniFile reaching the file from WriteInteger alone, while Update needs the
// explicit UpdateFile; both go through the same ops.
void writeTab(Writer writer, const QString& path, ProfileFileOps& ops, int tab) {
    if (writer == Writer::PerEntry) {
        TIniFile ini(path, ops);
        ini.WriteInteger("Options", "Selected tab", tab);
    } else {
        TMemIniFile ini(path, ops);
        ini.WriteInteger("Options", "Selected tab", tab);
        ini.UpdateFile();
    }
}

class ProfileDurability : public ::testing::TestWithParam<Writer> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(tmp.path()).mkdir("cfg"));
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kOld);
    }
    QString path() const { return tmp.filePath("cfg/Kelvane.ini"); }
    QByteArray contents() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList entries() const {
        return QDir(tmp.filePath("cfg"))
            .entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    }
    // Temporaries are named after the file plus .new. and the writer's process id, so a child's
    // leftover can be told apart from the parent's own.
    static std::string temporaryOf(pid_t pid) { return "Kelvane.ini.new." + std::to_string(pid); }

    const QByteArray kOld = "[Options]\r\nSelected tab=1\r\n";
    const QByteArray kNew = "[Options]\r\nSelected tab=2\r\n";
    QTemporaryDir tmp;
};

TEST_P(ProfileDurability, TemporaryIsSyncedAndClosedBeforeItsRenameAndTheFolderAfter) {
    RecordingOps ops;
    writeTab(GetParam(), path(), ops, 2);
    EXPECT_EQ(contents(), kNew);
    const std::string t = temporaryOf(::getpid());
    // A missing call reads as -1; once write is asserted present, any missing later step fails its
    // greater-than check.
    const long write = ops.at("write " + t), sync = ops.at("sync " + t),
               close = ops.at("close " + t), rename = ops.at("rename " + t + " Kelvane.ini"),
               folder = ops.at("syncDir cfg");
    ASSERT_GE(write, 0);
    EXPECT_GT(sync, write) << "the temporary's text is synced";
    EXPECT_GT(close, sync);
    EXPECT_GT(rename, close) << "renamed only once synced and closed";
    EXPECT_GT(folder, rename) << "the rename is made durable with its folder";
    // Only the target remains, so no temporary outlives a completed write.
    EXPECT_EQ(entries(), QStringList{"Kelvane.ini"});
}

TEST_P(ProfileDurability, FailedCloseOfTheTemporaryFailsTheWrite) {
    RecordingOps ops;
    // With every close failing, the write must throw, leave kOld in place, never rename, and still
    // remove its own temporary.
    ops.closeFails = true;
    EXPECT_THROW(writeTab(GetParam(), path(), ops, 2), KError);
    EXPECT_EQ(contents(), kOld);
    EXPECT_EQ(ops.at("rename " + temporaryOf(::getpid()) + " Kelvane.ini"), -1);
    EXPECT_EQ(entries(), QStringList{"Kelvane.ini"}) << "the temporary is removed";
}

// A write killed between its temporary's text and its rename leaves the
// temporary; the next write removes it and lands as usual.
TEST_P(ProfileDurability, TemporaryOfAKilledWriteIsRemovedByTheNextWrite) {
    // The child exits with code 9 at the first sync; _exit skips destructors, so nothing gets a
    // chance to remove the temporary.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RecordingOps ops;
        ops.onSync = [] { ::_exit(9); };
        // Swallowing any exception keeps it from reaching the test framework inside the child;
        // exit code 0 then shows that no sync happened.
        try {
            writeTab(GetParam(), path(), ops, 3);
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Code 9 proves the write got as far as syncing its temporary.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9);
    // The leftover carries the child's id, and the child has already been reaped.
    const QString left = QString::fromStdString(temporaryOf(child));
    ASSERT_EQ(entries(), (QStringList{"Kelvane.ini", left}));
    EXPECT_EQ(contents(), kOld);

    // The parent writes next, so the dead child's temporary is stale and must go.
    RecordingOps ops;
    writeTab(GetParam(), path(), ops, 2);
    EXPECT_EQ(contents(), kNew);
    EXPECT_EQ(entries(), QStringList{"Kelvane.ini"});
}

INSTANTIATE_TEST_SUITE_P(Writers, ProfileDurability,
                         ::testing::Values(Writer::PerEntry, Writer::Update), [](const auto& info) {
                             return info.param == Writer::PerEntry ? "PerEntry" : "Update";
                         });

// Only a temporary whose process is gone and that nobody holds is stale;
// other files that look alike are the user's.
TEST(ProfileTemporaries, OnlyStaleOnesAreRemoved) {
    QTemporaryDir tmp;
    // Forked and reaped at once, so its id belongs to a process that has ended.
    const pid_t dead = ::fork();
    ASSERT_GE(dead, 0);
    if (dead == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    const pid_t alive = ::fork();
    ASSERT_GE(alive, 0);
    // This child stays paused until the test kills it, so its id stays live through both writes.
    if (alive == 0) {
        ::pause();
        ::_exit(0);
    }
    const QString d = QString::number(dead), a = QString::number(alive);
    // Each kept name differs from a stale temporary in one way: a live owner, a non-numeric or
    // empty id, another suffix, another base name, or an id with extra digits.
    const QStringList kept = {"Kelvane.ini.new." + a, "Kelvane.ini.new.x" + d,
                              "Kelvane.ini.backup",   "Kelvane.ini.new.",
                              "system.reg.new." + d,  "Kelvane.ini.new.1" + d + "0000000"};
    for (const QString& name : kept + QStringList{"Kelvane.ini.new." + d, "held.ini.new." + d}) {
        QFile f(tmp.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A dead process's temporary that someone still holds locked stays too.
    const int held = ::open(QFile::encodeName(tmp.filePath("held.ini.new." + d)).constData(),
                            O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    // Each write may clear stale temporaries of its own file; only Kelvane.ini.new. with the dead
    // id is expected to vanish.
    TIniFile(tmp.filePath("Kelvane.ini")).WriteInteger("Options", "Selected tab", 2);
    TIniFile(tmp.filePath("held.ini")).WriteInteger("Options", "Selected tab", 2);
    ::close(held);
    ::kill(alive, SIGKILL);
    ::waitpid(alive, nullptr, 0);

    // The kept names plus the two written files and the locked temporary, sorted to compare with
    // QDir's name order.
    QStringList want = kept + QStringList{"Kelvane.ini", "held.ini", "held.ini.new." + d};
    want.sort();
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name),
              want);
}

}  // namespace
