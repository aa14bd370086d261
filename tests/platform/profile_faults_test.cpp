// The options file under a failing machine: full disk, read-only folders,
// links and odd files. A write either lands whole or leaves every byte as it
// was, with no temporary file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <optional>

#include "platform/errors.h"
#include "platform/profile.h"
#include "tests/support/file_size_limit.h"

namespace {

// The hand-written comment line and CRLF ends show that a rewrite keeps whatever it doesn't
// change.
const QByteArray kOld =
    "[Frequencies]\r\n640,480=85 Hz\r\n; by hand\r\n[Options]\r\nSelected tab=1\r\n";
// kOld after the writes below: one value changed, one key added.
const QByteArray kNew =
    "[Frequencies]\r\n640,480=85 Hz\r\n; by hand\r\n[Options]\r\nSelected tab=13\r\n"
    "Selected monitor=12\r\n";

// Converts to the local file-name encoding for the POSIX calls.
QByteArray bytes(const QString& s) {
    return QFile::encodeName(s);
}

// Gives nullopt when the path is missing, unreadable, or not a regular file after following links,
// so a vanished file differs from an empty one.
std::optional<QByteArray> contents(const QString& path) {
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

// Keeps the old file open across a write: once it is replaced its last name
// is gone, while a file rewritten in place keeps its name.
class HeldFile {
  public:
    // Opened at construction; if the path is missing, fd_ is -1, fstat fails and replaced() is
    // false.
    explicit HeldFile(const QString& path) : fd_(::open(bytes(path).constData(), O_RDONLY)) {}
    ~HeldFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool replaced() const {
        struct stat st {};
        // A link count of zero means the inode lost its last name, which happens when a rename
        // puts a new file in its place.
        return ::fstat(fd_, &st) == 0 && st.st_nlink == 0;
    }

  private:
    int fd_;
};

class ProfileFaults : public ::testing::Test {
  public:
    void SetUp() override {
        ASSERT_TRUE(QDir(tmp.path()).mkdir("rw"));
        ASSERT_TRUE(QDir(tmp.path()).mkdir("ro"));
    }
    // Restores access so QTemporaryDir can remove everything the cases locked down.
    void TearDown() override {
        ::chmod(bytes(ro()).constData(), 0700);
        for (const char* f : {"rw/Kelvane.ini", "ro/Kelvane.ini", "rw/target.ini"})
            ::chmod(bytes(tmp.filePath(f)).constData(), 0600);
    }
    QString rw() const { return tmp.filePath("rw"); }
    QString ro() const { return tmp.filePath("ro"); }
    static void put(const QString& path, const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(text), text.size());
    }
    QStringList entries(const QString& folder) const {
        // System also lists FIFOs and dangling links, and AllEntries lists folders, so a stray
        // entry of any kind shows up.
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                                      QDir::Name);
    }
    QTemporaryDir tmp;
};

// The two ways a write reaches the file: one entry at a time, and the whole
// close in one update.
enum class Writer { PerEntry, Update };

// Returns the error text, or "" when the write succeeded.
std::string writeBoth(Writer writer, const QString& path) {
    try {
        if (writer == Writer::PerEntry) {
            TIniFile ini(path);
            ini.WriteInteger("Options", "Selected tab", 13);
            ini.WriteInteger("Options", "Selected monitor", 12);
        } else {
            TMemIniFile ini(path);
            ini.WriteInteger("Options", "Selected tab", 13);
            ini.WriteInteger("Options", "Selected monitor", 12);
            ini.UpdateFile();
        }
    } catch (const KError& e) {
        return e.what();
    }
    return "";
}

struct FaultCase {
    const char* name;
    // Prepares the folders; returns the path the program writes to.
    std::function<QString(ProfileFaults&)> setup;
    // With kOld.size() as the limit, the longer kNew can never be written whole; 0 fails on the
    // very first byte.
    std::optional<rlim_t> sizeLimit;  // a full disk from this size on
    bool succeeds;
    // Where the text lands (relative to the temp folder) and whether the old
    // file is replaced (a new inode) or rewritten in place.
    const char* landsIn;
    // Replaced expects the held inode to lose its name; InPlace and Untouched expect it to keep
    // it.
    enum { Replaced, InPlace, Untouched } how;
};

}  // namespace

TEST_F(ProfileFaults, WritesLandWholeOrNotAtAll) {
    const QString dirPath = tmp.path();
    auto file = [dirPath](const char* rel) { return dirPath + '/' + rel; };
    const FaultCase cases[] = {
        {"writable folder: replaced through a temporary file",
         [&](ProfileFaults&) {
             put(file("rw/Kelvane.ini"), kOld);
             return file("rw/Kelvane.ini");
         },
         std::nullopt, true, "rw/Kelvane.ini", FaultCase::Replaced},
        {"read-only folder, writable file: rewritten in place",
         [&](ProfileFaults& t) {
             put(file("ro/Kelvane.ini"), kOld);
             ::chmod(bytes(t.ro()).constData(), 0555);
             return file("ro/Kelvane.ini");
         },
         std::nullopt, true, "ro/Kelvane.ini", FaultCase::InPlace},
        {"read-only folder, read-only file",
         [&](ProfileFaults& t) {
             put(file("ro/Kelvane.ini"), kOld);
             ::chmod(bytes(file("ro/Kelvane.ini")).constData(), 0444);
             ::chmod(bytes(t.ro()).constData(), 0555);
             return file("ro/Kelvane.ini");
         },
         std::nullopt, false, "ro/Kelvane.ini", FaultCase::Untouched},
        {"full disk, writable folder",
         [&](ProfileFaults&) {
             put(file("rw/Kelvane.ini"), kOld);
             return file("rw/Kelvane.ini");
         },
         rlim_t(kOld.size()), false, "rw/Kelvane.ini", FaultCase::Untouched},
        {"full disk, read-only folder",
         [&](ProfileFaults& t) {
             put(file("ro/Kelvane.ini"), kOld);
             ::chmod(bytes(t.ro()).constData(), 0555);
             return file("ro/Kelvane.ini");
         },
         rlim_t(kOld.size()), false, "ro/Kelvane.ini", FaultCase::Untouched},
        {"full disk right at the start of the temporary file",
         [&](ProfileFaults&) {
             put(file("rw/Kelvane.ini"), kOld);
             return file("rw/Kelvane.ini");
         },
         rlim_t(0), false, "rw/Kelvane.ini", FaultCase::Untouched},
        {"link in a read-only folder to a file in a writable one",
         [&](ProfileFaults& t) {
             put(file("rw/target.ini"), kOld);
             // The link sits in the read-only folder, yet the text lands by replacing its target
             // in the writable one, and the link stays a link.
             EXPECT_TRUE(QFile::link(file("rw/target.ini"), file("ro/Kelvane.ini")));
             ::chmod(bytes(t.ro()).constData(), 0555);
             return file("ro/Kelvane.ini");
         },
         std::nullopt, true, "rw/target.ini", FaultCase::Replaced},
        {"link in a writable folder to a file in a read-only one",
         [&](ProfileFaults& t) {
             put(file("ro/Kelvane.ini"), kOld);
             // Here the target's folder is read-only, so the target is rewritten in place through
             // the link.
             EXPECT_TRUE(QFile::link(file("ro/Kelvane.ini"), file("rw/Kelvane.ini")));
             ::chmod(bytes(t.ro()).constData(), 0555);
             return file("rw/Kelvane.ini");
         },
         std::nullopt, true, "ro/Kelvane.ini", FaultCase::InPlace},
        {"link, full disk",
         [&](ProfileFaults&) {
             put(file("rw/target.ini"), kOld);
             EXPECT_TRUE(QFile::link(file("rw/target.ini"), file("rw/Kelvane.ini")));
             return file("rw/Kelvane.ini");
         },
         rlim_t(kOld.size()), false, "rw/target.ini", FaultCase::Untouched},
    };
    for (const Writer writer : {Writer::PerEntry, Writer::Update}) {
        for (const FaultCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) +
                         (writer == Writer::PerEntry ? " (per entry)" : " (update)"));
            ::chmod(bytes(ro()).constData(), 0700);
            for (const QString& d : {rw(), ro()}) {
                for (const QString& f : entries(d)) {
                    ::chmod(bytes(d + '/' + f).constData(), 0600);
                    ASSERT_TRUE(QFile::remove(d + '/' + f));
                }
            }
            const QString path = c.setup(*this);
            const QString lands = file(c.landsIn);
            // Taken before the write so replaced() can later tell whether the landing file kept
            // its inode.
            const HeldFile before(lands);
            const QStringList rwBefore = entries(rw()), roBefore = entries(ro());

            std::string error;
            if (c.sizeLimit) {
                // The limit object lives only in this branch, so the setup and the checks run
                // without it.
                const FileSizeLimit full(*c.sizeLimit);
                error = writeBoth(writer, path);
            } else {
                error = writeBoth(writer, path);
            }

            if (c.succeeds) {
                EXPECT_EQ(error, "");
                EXPECT_EQ(contents(lands), kNew);
            } else {
                // A failed write reports the path it was given, even when that path is a link.
                EXPECT_EQ(error, "Unable to write to " + path.toStdString());
                EXPECT_EQ(contents(lands), kOld) << "the old file stays byte for byte";
            }
            EXPECT_EQ(before.replaced(), c.how == FaultCase::Replaced);
            // No temporary file is left, and links stay links.
            EXPECT_EQ(entries(rw()), rwBefore);
            EXPECT_EQ(entries(ro()), roBefore);
            // A name list can't tell a link from a file, so a link that was given is checked to
            // still be one.
            if (lands != path) {
                EXPECT_TRUE(QFileInfo(path).isSymLink());
            }
        }
    }
}

// Anything but a regular file is neither read nor replaced; a FIFO holds
// nothing up.
TEST_F(ProfileFaults, OddFilesAreRefusedWithoutHanging) {
    struct Odd {
        const char* name;
        std::function<void(const QString&)> make;
    };
    // Opening a FIFO for reading waits for a writer, the link leads to a device, and a folder
    // holds no text.
    const Odd odds[] = {
        {"FIFO", [](const QString& p) { ASSERT_EQ(::mkfifo(bytes(p).constData(), 0600), 0); }},
        {"link to a device", [](const QString& p) { ASSERT_TRUE(QFile::link("/dev/null", p)); }},
        {"folder", [](const QString& p) { ASSERT_TRUE(QDir().mkdir(p)); }},
    };
    for (const Odd& odd : odds) {
        SCOPED_TRACE(odd.name);
        QTemporaryDir d;
        const QString path = d.filePath("Kelvane.ini");
        odd.make(path);
        const QFileInfo before(path);
        TIniFile ini(path);
        // Both readers fall back to the default 7 rather than reading anything.
        EXPECT_EQ(ini.ReadInteger("Options", "Selected tab", 7), 7);
        EXPECT_EQ(TMemIniFile(path).ReadInteger("Options", "Selected tab", 7), 7);
        for (const Writer writer : {Writer::PerEntry, Writer::Update})
            EXPECT_EQ(writeBoth(writer, path), "Unable to write to " + path.toStdString());
        const QFileInfo after(path);
        // The odd entry keeps its kind, and no temporary is left beside it.
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.isDir(), before.isDir());
        EXPECT_EQ(QDir(d.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                  QStringList{"Kelvane.ini"});
    }
}

// A dangling link gets its file made where it points.
TEST_F(ProfileFaults, DanglingLinkCreatesItsTarget) {
    const QString link = rw() + "/Kelvane.ini", target = rw() + "/target.ini";
    // The link points at a name that doesn't exist yet.
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_EQ(writeBoth(Writer::Update, link), "");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    // A file made from nothing gets LF line ends, unlike the kOld-based files, which keep their
    // CRLF.
    EXPECT_EQ(contents(target), "[Options]\nSelected tab=13\nSelected monitor=12\n");
}

// In place, a shorter text leaves no stale tail behind.
TEST_F(ProfileFaults, ShrinkingInPlaceCutsTheOldTail) {
    const QString path = ro() + "/Kelvane.ini";
    put(path, "[Options]\r\nSelected tab=123456789\r\nSelected monitor=123456\r\n; end\r\n");
    // The 0555 folder forces an in-place rewrite, where a shorter text could leave old bytes
    // behind.
    ASSERT_EQ(::chmod(bytes(ro()).constData(), 0555), 0);
    const HeldFile before(path);
    EXPECT_EQ(writeBoth(Writer::Update, path), "");
    EXPECT_FALSE(before.replaced());
    // The new text is 11 bytes shorter (7 from the tab, 4 from the monitor); without cutting,
    // those old bytes would follow "; end".
    EXPECT_EQ(contents(path), "[Options]\r\nSelected tab=13\r\nSelected monitor=12\r\n; end\r\n");
}
