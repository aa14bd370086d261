// The tree `cmake --install` makes: the program, its manual, the menu entry,
// the metainfo and the icon theme pictures, checked with the desktop's own
// validators and against the program's icon drawing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "ui/artwork.h"

namespace {

// Each size is checked twice: the menu entry's icon name must exist under
// share/icons/hicolor/NxN/apps at every size, and each installed picture must match what the
// program draws at that size.
const int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The status stays -1 when the program timed out or did not exit normally, so a test comparing it
// with 0 fails in those cases while the output carries the reason.
struct Outcome {
    int status = -1;
    QString output;
};

// Merging stderr into stdout keeps a validator's warnings in the one output that failure messages
// print. A program that cannot start also lands in the timeout branch, because waitForFinished
// returns false at once when no process is running.
Outcome run(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    Outcome r;
    if (!p.waitForFinished(120000)) {
        // After the 120 s limit the process is killed and given 5 s more to end before the outcome
        // is reported.
        p.kill();
        p.waitForFinished(5000);
        r.output = program + " timed out";
        return r;
    }
    // The exit code only counts after a normal exit; a crash gives -1 like a timeout.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromLocal8Bit(p.readAll());
    return r;
}

// One install into a temp prefix, shared by the tests of this file.
class InstallTree : public ::testing::Test {
  protected:
    // The install runs once for the whole suite into a fresh temporary prefix. A failure is
    // recorded rather than asserted here, so that SetUp can stop every test with the install log
    // attached.
    static void SetUpTestSuite() {
        prefix_ = new QTemporaryDir;
        const Outcome r =
            run(KELVANE_CMAKE, {"--install", KELVANE_BINARY_DIR, "--prefix", prefix_->path()});
        installed_ = r.status == 0;
        installLog_ = new QString(r.output);
    }
    static void TearDownTestSuite() {
        // Deleting the QTemporaryDir removes the prefix with everything installed into it.
        delete prefix_;
        delete installLog_;
    }
    void SetUp() override { ASSERT_TRUE(installed_) << installLog_->toStdString(); }
    // The relative path must not begin with '/', since it is joined with one.
    static QString path(const QString& relative) { return prefix_->path() + '/' + relative; }
    // The single file in a folder of the tree matching a pattern.
    static QString onlyFile(const QString& folder, const QString& pattern) {
        const QStringList found = QDir(path(folder)).entryList({pattern}, QDir::Files);
        // This returns an empty string both when nothing matches and when more than one file
        // matches, so a second entry in the folder fails the test as surely as a missing one.
        return found.size() == 1 ? path(folder) + '/' + found.first() : QString();
    }
    // The keys of the menu entry's [Desktop Entry] group.
    static QMap<QString, QString> entryKeys(const QString& file) {
        QFile f(file);
        QMap<QString, QString> keys;
        if (!f.open(QIODevice::ReadOnly)) return keys;
        bool inGroup = false;
        for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
            if (line.startsWith('[')) inGroup = line == "[Desktop Entry]";
            const int eq = line.indexOf('=');
            if (inGroup && eq > 0) keys.insert(line.left(eq), line.mid(eq + 1));
        }
        return keys;
    }
    static QTemporaryDir* prefix_;
    static bool installed_;
    static QString* installLog_;
};
QTemporaryDir* InstallTree::prefix_ = nullptr;
bool InstallTree::installed_ = false;
QString* InstallTree::installLog_ = nullptr;

TEST_F(InstallTree, ProgramAndManualGoToTheirFolders) {
    const QFileInfo program(path("bin/kelvane"));
    EXPECT_TRUE(program.isFile() && program.isExecutable());
    QFile manual(path("share/kelvane/Kelvane.rtf"));
    QFile source(QString::fromUtf8(KELVANE_SOURCE_DIR) + "/docs/Kelvane.rtf");
    ASSERT_TRUE(manual.open(QIODevice::ReadOnly));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // The installed manual must equal docs/Kelvane.rtf byte for byte.
    EXPECT_EQ(manual.readAll(), source.readAll());
}

TEST_F(InstallTree, MenuEntryValidatesAndStartsTheProgramBesideItsManual) {
    const QString entry = onlyFile("share/applications", "*.desktop");
    ASSERT_FALSE(entry.isEmpty());
    const Outcome valid = run("desktop-file-validate", {entry});
    EXPECT_EQ(valid.status, 0) << valid.output.toStdString();
    // The validator must exit with 0 and also print nothing, so warnings fail the test too.
    EXPECT_TRUE(valid.output.trimmed().isEmpty()) << valid.output.toStdString();

    const QMap<QString, QString> keys = entryKeys(entry);
    EXPECT_EQ(keys.value("Type"), "Application");
    EXPECT_EQ(keys.value("Name"), "Kelvane");
    EXPECT_EQ(keys.value("Exec"), "kelvane");
    // Exec is used as a file name under bin, so it must be a bare program name without arguments.
    EXPECT_TRUE(QFileInfo(path("bin/" + keys.value("Exec"))).isExecutable());
    // The program reads its manual from the working directory.
    EXPECT_EQ(keys.value("Path"), path("share/kelvane"));
    EXPECT_TRUE(QFile::exists(keys.value("Path") + "/Kelvane.rtf"));
    const QString icon = keys.value("Icon");
    ASSERT_FALSE(icon.isEmpty());
    for (int size : kIconSizes)
        EXPECT_TRUE(QFile::exists(
            path(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(icon))))
            << size;
}

TEST_F(InstallTree, MetainfoValidatesAndNamesTheMenuEntry) {
    const QString metainfo = onlyFile("share/metainfo", "*.metainfo.xml");
    ASSERT_FALSE(metainfo.isEmpty());
    // --no-net keeps appstreamcli from any network checks, so validation works offline.
    const Outcome valid = run("appstreamcli", {"validate", "--no-net", metainfo});
    EXPECT_EQ(valid.status, 0) << valid.output.toStdString();

    QFile f(metainfo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(f.readAll());
    const auto id = QRegularExpression("<id>([^<]+)</id>").match(xml);
    ASSERT_TRUE(id.hasMatch());
    // The file name must be the first <id> value followed by ".metainfo.xml".
    EXPECT_EQ(QFileInfo(metainfo).fileName(), id.captured(1) + ".metainfo.xml");
    const auto launchable =
        QRegularExpression("<launchable type=\"desktop-id\">([^<]+)</launchable>").match(xml);
    ASSERT_TRUE(launchable.hasMatch());
    // The desktop-id named as launchable must be a file in share/applications.
    EXPECT_TRUE(QFile::exists(path("share/applications/" + launchable.captured(1))));
}

TEST_F(InstallTree, AutostartEntryValidatesAndNamesTheLoginCommand) {
    const QString entry = onlyFile("etc/xdg/autostart", "*.desktop");
    ASSERT_FALSE(entry.isEmpty());
    const Outcome valid = run("desktop-file-validate", {entry});
    EXPECT_EQ(valid.status, 0) << valid.output.toStdString();
    EXPECT_TRUE(valid.output.trimmed().isEmpty()) << valid.output.toStdString();
    const QMap<QString, QString> keys = entryKeys(entry);
    EXPECT_EQ(keys.value("Type"), "Application");
    // Exec is compared as a whole string, arguments included.
    EXPECT_EQ(keys.value("Exec"), "kelvane --apply");
    // A phase key keeps systemd's generator from making a unit of it.
    for (const QString& key : keys.keys())
        EXPECT_FALSE(key.startsWith("X-GNOME-Autostart")) << key.toStdString();
}

// systemd's generator, run as the user manager would, into a folder of our
// own: it makes a unit only of an entry whose program it finds on PATH.
TEST_F(InstallTree, AutostartGeneratorMakesAUserUnitOfTheEntry) {
    const QString generator = "/usr/lib/systemd/user-generators/systemd-xdg-autostart-generator";
    // Without the generator the test is skipped, not failed.
    if (!QFileInfo(generator).isExecutable())
        GTEST_SKIP() << generator.toStdString() << " is missing (package systemd)";
    QTemporaryDir out, home;
    QProcess p;
    QProcessEnvironment env;
    // The environment starts empty, so only these variables exist. The installed bin comes first
    // on PATH so that the generator finds the program. The config dirs point into the prefix, and
    // an empty temporary home keeps the user's own autostart entries out.
    env.insert("PATH", path("bin") + ":/usr/bin:/bin");
    env.insert("XDG_CONFIG_DIRS", path("etc/xdg"));
    env.insert("XDG_CONFIG_HOME", home.path());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The generator takes three output folders; all three point to the same temporary folder, so
    // the unit is found there whichever one it uses.
    p.start(generator, {out.path(), out.path(), out.path()});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAll().toStdString();

    const QString name = QFileInfo(onlyFile("etc/xdg/autostart", "*.desktop")).completeBaseName();
    const QString unitName = "app-" + QString(name).replace("-", "\\x2d") + "@autostart.service";
    QFile unit(out.filePath(unitName));
    ASSERT_TRUE(unit.open(QIODevice::ReadOnly))
        << "no " << unitName.toStdString() << " in "
        << QDir(out.path())
               .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
               .join(' ')
               .toStdString();
    const QString text = QString::fromUtf8(unit.readAll());
    // The ':' before the path tells systemd not to expand variables in the command line.
    EXPECT_TRUE(text.contains("\nExecStart=:" + path("bin/kelvane") + " --apply\n"))
        << text.toStdString();
    // Stopped with the graphical session.
    EXPECT_TRUE(text.contains("\nPartOf=graphical-session.target\n")) << text.toStdString();
    // A link in the target's wants folder is what starts the unit with
    // xdg-desktop-autostart.target.
    EXPECT_TRUE(QFileInfo::exists(out.filePath("xdg-desktop-autostart.target.wants/" + unitName)));
}

TEST_F(InstallTree, IconPicturesAreWhatTheProgramDraws) {
    for (int size : kIconSizes) {
        SCOPED_TRACE(size);
        const QImage installed(
            path(QStringLiteral("share/icons/hicolor/%1x%1/apps/kelvane.png").arg(size)), "PNG");
        ASSERT_FALSE(installed.isNull());
        ASSERT_EQ(installed.size(), QSize(size, size));
        const QImage drawn =
            artwork::iconPicture(size).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage file = installed.convertToFormat(QImage::Format_ARGB32);
        int differing = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) differing += file.pixel(x, y) != drawn.pixel(x, y);
        EXPECT_EQ(differing, 0);
        // Not a blank square: the picture has a transparent margin and a body.
        EXPECT_EQ(qAlpha(file.pixel(0, 0)), 0);
        // A zero-alpha corner and an opaque centre rule out a blank or fully transparent picture
        // that both sides could draw alike.
        EXPECT_EQ(qAlpha(file.pixel(size / 2, size / 2)), 255);
    }
}

}  // namespace
