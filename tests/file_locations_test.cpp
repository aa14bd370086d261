// Where system.reg and Kelvane.ini live: beside the executable, or in the
// user's configuration folder.
#include "app/file_locations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

namespace {

// One case of chooseFileLocations: the inputs, a fake file system given by two sets, and the
// expected folder, portable flag and saving flag. saving defaults to true.
struct LocationCase {
    const char* name;
    LocationInputs in;
    // Full file paths, e.g. "/opt/kv/system.reg".
    QSet<QString> existing;  // files present
    // Folder paths, spelled as the inputs spell them, with a trailing slash.
    QSet<QString> writable;  // folders that take new files
    QString folder;
    bool portable;
    bool saving = true;
};

TEST(FileLocations, FollowsTheRule) {
    const QString exe = QStringLiteral("/opt/kv/");
    const QString bin = QStringLiteral("/usr/local/bin");
    // The table holds these outcomes. A writable executable folder is used portably. Otherwise an
    // absolute XDG folder plus "kelvane/" is used, else home plus ".config/kelvane/". An
    // executable folder holding both files is portable even when read-only, but one file alone is
    // not. The install bin folder is never portable, even when writable or holding both files.
    // With no portable folder and no usable home, the folder is empty and saving is false.
    // Example: XDG "cfg" is not absolute, and home "/home/u/" gives "/home/u/.config/kelvane/"
    // with no doubled slash.
    const LocationCase cases[] = {
        {"writable folder", {exe, "/x/cfg", "/home/u", bin}, {}, {exe}, exe, true},
        {"read-only folder, XDG set",
         {exe, "/x/cfg", "/home/u", bin},
         {},
         {},
         "/x/cfg/kelvane/",
         false},
        {"read-only folder, XDG unset",
         {exe, "", "/home/u", bin},
         {},
         {},
         "/home/u/.config/kelvane/",
         false},
        {"read-only folder, XDG not absolute",
         {exe, "cfg", "/home/u/", bin},
         {},
         {},
         "/home/u/.config/kelvane/",
         false},
        {"read-only folder, XDG with a trailing slash",
         {exe, "/x/cfg/", "/home/u", bin},
         {},
         {},
         "/x/cfg/kelvane/",
         false},
        {"read-only folder holding both files",
         {exe, "/x/cfg", "/home/u", bin},
         {exe + "system.reg", exe + "Kelvane.ini"},
         {},
         exe,
         true},
        {"read-only folder holding only system.reg (left by a run as root)",
         {exe, "/x/cfg", "/home/u", bin},
         {exe + "system.reg"},
         {},
         "/x/cfg/kelvane/",
         false},
        {"read-only folder holding only Kelvane.ini",
         {exe, "", "/home/u", bin},
         {exe + "Kelvane.ini"},
         {},
         "/home/u/.config/kelvane/",
         false},
        {"files of another folder do not count",
         {exe, "/x/cfg", "/home/u", bin},
         {"/opt/system.reg"},
         {},
         "/x/cfg/kelvane/",
         false},
        {"install bin folder, writable (root)",
         {"/usr/local/bin/", "", "/root", bin},
         {},
         {"/usr/local/bin/"},
         "/root/.config/kelvane/",
         false},
        {"install bin folder, spelled with a trailing slash",
         {"/usr/local/bin/", "", "/root", "/usr/local/bin/"},
         {},
         {"/usr/local/bin/"},
         "/root/.config/kelvane/",
         false},
        {"install bin folder holding both files an older version left",
         {"/usr/local/bin/", "", "/root", bin},
         {"/usr/local/bin/system.reg", "/usr/local/bin/Kelvane.ini"},
         {"/usr/local/bin/"},
         "/root/.config/kelvane/",
         false},
        {"another writable bin folder",
         {"/usr/bin/", "", "/root", bin},
         {},
         {"/usr/bin/"},
         "/usr/bin/",
         true},
        {"writable folder and no home at all", {exe, "", "", bin}, {}, {exe}, exe, true},
        {"read-only folder and no home at all", {exe, "", "", bin}, {}, {}, "", false, false},
        {"read-only folder holding system.reg, no home",
         {exe, "", "", bin},
         {exe + "system.reg"},
         {},
         "",
         false,
         false},
        {"install bin folder, writable (root), no home",
         {"/usr/local/bin/", "", "", bin},
         {"/usr/local/bin/system.reg"},
         {"/usr/local/bin/"},
         "",
         false,
         false},
        {"home not absolute", {exe, "", "home/u", bin}, {}, {}, "", false, false},
    };
    for (const LocationCase& c : cases) {
        // Names the failing case in the assertion output.
        SCOPED_TRACE(c.name);
        // The probe answers from the sets without touching the disk. Matches are exact strings, so
        // each path must be spelled the way chooseFileLocations builds it.
        const FolderProbe probe{[&](const QString& p) { return c.existing.contains(p); },
                                [&](const QString& f) { return c.writable.contains(f); }};
        const FileLocations got = chooseFileLocations(c.in, probe);
        EXPECT_EQ(got.folder, c.folder);
        EXPECT_EQ(got.portable, c.portable);
        EXPECT_EQ(got.saving, c.saving);
        // The file paths are only checked when saving, since the folder is empty otherwise.
        if (c.saving) {
            EXPECT_EQ(got.registry(), c.folder + "system.reg");
            EXPECT_EQ(got.options(), c.folder + "Kelvane.ini");
        }
    }
}

TEST(FileLocations, SystemProbe) {
    QTemporaryDir tmp;
    const QByteArray ro = QFile::encodeName(tmp.filePath("ro"));
    ASSERT_TRUE(QDir(tmp.path()).mkpath("ro"));
    // The link is left dangling on purpose: exists must count the link itself, even though its
    // target is missing.
    ASSERT_TRUE(QFile::link(tmp.filePath("nowhere"), tmp.filePath("dangling")));
    // With no write bits the folder must count as read-only, even for root. The mode is set back
    // to 0700 at the end so the temporary folder can be removed.
    ASSERT_EQ(::chmod(ro.constData(), 0555), 0);
    const FolderProbe probe = systemFolderProbe();
    EXPECT_TRUE(probe.writable(tmp.path()));
    EXPECT_FALSE(probe.writable(tmp.filePath("ro"))) << "no write bit is read-only, for root too";
    EXPECT_FALSE(probe.writable(tmp.filePath("missing")));
    EXPECT_TRUE(probe.exists(tmp.filePath("dangling")));
    EXPECT_FALSE(probe.exists(tmp.filePath("nowhere")));
    ::chmod(ro.constData(), 0700);
}

TEST(FileLocations, PrivateFolderIsMadeWithItsParents) {
    QTemporaryDir tmp;
    const QString folder = tmp.filePath("a/b/kelvane/");
    // Every missing parent is made too, each with mode 0700, and a folder that already exists is
    // accepted.
    EXPECT_TRUE(makePrivateFolder(folder));
    EXPECT_TRUE(makePrivateFolder(folder)) << "an existing folder is fine";
    for (const char* made : {"a", "a/b", "a/b/kelvane"}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(tmp.filePath(made)).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
    }
    ASSERT_TRUE(QFile(tmp.filePath("file")).open(QIODevice::WriteOnly));
    // A plain file in the path makes the call fail.
    EXPECT_FALSE(makePrivateFolder(tmp.filePath("file/kelvane/")));
}

// The built program, copied into a read-only folder, makes its store in the
// configuration folder on its first start, and leaves its own folder alone.
TEST(FileLocations, ProgramInReadOnlyFolderUsesTheConfigurationFolder) {
    QTemporaryDir tmp;
    const QString bin = tmp.filePath("bin"), cfg = tmp.filePath("cfg");
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QFile::copy(KELVANE_EXE, bin + "/kelvane"));
    // The folder is read-only, so the program cannot write beside itself. The mode is restored
    // after the kill and before the checks, so the temporary folder can be removed even when a
    // check fails.
    ASSERT_EQ(::chmod(QFile::encodeName(bin).constData(), 0555), 0);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", cfg);
    // The offscreen platform lets the program run without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(tmp.path());
    program.start(bin + "/kelvane", {});
    ASSERT_TRUE(program.waitForStarted(10000));
    QElapsedTimer waited;
    waited.start();
    const QString store = cfg + "/kelvane/system.reg";
    while (!QFileInfo(store).isFile() && waited.elapsed() < 20000) QThread::msleep(50);
    program.kill();
    program.waitForFinished(10000);
    ::chmod(QFile::encodeName(bin).constData(), 0700);

    EXPECT_TRUE(QFileInfo(store).isFile()) << "no store made within 20 s";
    // The executable's folder must hold nothing but the executable.
    EXPECT_EQ(QDir(bin).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"kelvane"});
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(cfg).constData(), &st), 0);
    // The configuration folder is only made as a parent of kelvane/, yet it must be private too.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Run as root with no HOME, from a folder without write bits or from an
// install's bin folder, the program leaves no file beside itself: it says so
// and keeps its files in a scratch folder for the run.
TEST(FileLocations, ProgramWithNoHomeAndNoWritableFolderSavesNothing) {
    // One folder layout the program is started from, with the mode its bin folder is given.
    struct Layout {
        const char* name;
        const char* bin;     // the executable's folder, relative to the temp folder
        const char* manual;  // an installed manual, or nullptr
        mode_t binMode;
    };
    // The install layout's bin folder stays writable (0755), so only its place in the install
    // keeps the program from writing there.
    const Layout layouts[] = {
        {"folder without write bits", "bin", nullptr, 0555},
        {"install layout", "usr/bin", "usr/share/kelvane/Kelvane.rtf", 0755},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        QTemporaryDir tmp;
        const QString bin = tmp.filePath(l.bin), scratch = tmp.filePath("scratch");
        ASSERT_TRUE(QDir().mkpath(bin));
        ASSERT_TRUE(QDir().mkpath(scratch));
        ASSERT_TRUE(QFile::copy(KELVANE_EXE, bin + "/kelvane"));
        if (l.manual) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(tmp.filePath(l.manual)).path()));
            ASSERT_TRUE(
                QFile::copy(KELVANE_SOURCE_DIR "/docs/Kelvane.rtf", tmp.filePath(l.manual)));
        }
        ASSERT_EQ(::chmod(QFile::encodeName(bin).constData(), l.binMode), 0);

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without HOME or XDG_CONFIG_HOME there is no configuration folder. TMPDIR sends the
        // scratch folder to a place the test can search.
        env.remove("HOME");
        env.remove("XDG_CONFIG_HOME");
        env.insert("TMPDIR", scratch);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(tmp.path());
        program.start(bin + "/kelvane", {});
        ASSERT_TRUE(program.waitForStarted(10000));
        QElapsedTimer waited;
        waited.start();
        const auto scratchStore = [&] {
            // Any kelvane-* folder in scratch that holds a system.reg counts.
            for (const QString& d : QDir(scratch).entryList({"kelvane-*"}, QDir::Dirs))
                if (QFileInfo(scratch + '/' + d + "/system.reg").isFile()) return true;
            return false;
        };
        while (!scratchStore() && waited.elapsed() < 20000) QThread::msleep(50);
        program.kill();
        program.waitForFinished(10000);
        ::chmod(QFile::encodeName(bin).constData(), 0700);

        EXPECT_TRUE(scratchStore()) << "no store in a scratch folder within 20 s";
        EXPECT_EQ(QDir(bin).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{"kelvane"});
    }
}

}  // namespace
