// The About page's version text and web link, and the Manual page.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTabBar>
#include <QTextEdit>
#include <functional>

#include "app/tpagecontrol.h"
#include "tests/support/harness.h"
#include "ui/manual_page.h"
#include "ui/timage.h"

namespace {

// The manual as the user reads it: the Manual page brought to the front with
// a click on its tab.
QString shownManual(Harness& h) {
    h.k().PageControl1->tabBar()->setCurrentIndex(3);
    EXPECT_TRUE(h.k().Readme->isVisible());
    return h.k().Readme->toPlainText();
}

TEST(About, VersionTextComesFromTheBuiltExecutablesRecord) {
    Harness h;
    h.exePath = QString::fromUtf8(KELVANE_EXE);
    h.start();
    EXPECT_EQ(h.k().version->text(), "Version 1.4 build 94");
    unsigned short major, minor, release, build;
    GetVersionNumbers(h.exePath, major, minor, release, build);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 4);
    EXPECT_EQ(release, 0);
    EXPECT_EQ(build, 94);
}

TEST(About, BothLinksOpenTheSameAddress) {
    Harness h;
    h.start();
    h.k().Label5Click();
    h.k().WWWbuttonClick();
    ASSERT_EQ(h.shell.calls.size(), 2u);
    EXPECT_EQ(h.shell.calls[0].operation, "open");
    EXPECT_EQ(h.shell.calls[0].file, h.shell.calls[1].file);
    EXPECT_EQ(h.shell.calls[0].showCmd, 1);
    EXPECT_TRUE(h.shell.calls[0].file.contains(".example"));
    EXPECT_TRUE(h.script.seen.empty());
}

TEST(About, FailedLaunchNamesTheAddress) {
    Harness h;
    h.start();
    h.shell.result = 32;
    h.k().WWWbuttonClick();
    ASSERT_EQ(h.script.seen.size(), 1u);
    EXPECT_EQ(h.script.seen[0].caption, "Kelvane 1.4");
    EXPECT_EQ(h.script.seen[0].text, "Launching " + h.shell.calls[0].file + " failed!");
}

struct ManualCase {
    const char* name;
    const char* content;  // nullptr: no file
    const char* shown;    // text expected in the page
    bool message;
};

class Manual : public ::testing::TestWithParam<ManualCase> {};

TEST_P(Manual, LoadsFromTheWorkingDirectory) {
    const ManualCase& c = GetParam();
    Harness h;
    h.withManual = false;
    if (c.content) h.writeFile("Kelvane.rtf", c.content);
    h.start();
    // Told at start-up, before the page is ever shown.
    EXPECT_EQ(h.script.texts().count("Loading Kelvane.rtf failed!"), c.message ? 1 : 0);
    const QString text = shownManual(h);
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.shown))) << text.toStdString();
    if (!c.content) {
        EXPECT_TRUE(text.isEmpty());
    }
    EXPECT_EQ(h.script.texts().count("Loading Kelvane.rtf failed!"), c.message ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Manual,
    ::testing::Values(ManualCase{"rtf", "{\\rtf1\\ansi {\\b Hello} world\\par}", "Hello world",
                                 false},
                      ManualCase{"plain", "Just text, not rich.", "Just text, not rich.", false},
                      ManualCase{"missing", nullptr, "", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Manual, TheShippedManualLoads) {
    Harness h;
    h.withManual = false;
    QFile shipped(QString::fromUtf8(KELVANE_SOURCE_DIR) + "/docs/Kelvane.rtf");
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    h.writeFile("Kelvane.rtf", shipped.readAll());
    h.start();
    EXPECT_TRUE(h.script.seen.empty());
    EXPECT_TRUE(shownManual(h).contains("Ctrl+Shift+Alt+F9"));
    // The page opens at the beginning of the manual.
    EXPECT_EQ(h.k().Readme->textCursor().position(), 0);
}

// The file is read once, at start-up: what the page shows later is what was
// there then, whatever happened to the file since; a file put in place later
// is not picked up.
TEST(Manual, ThePageShowsTheFileAsItWasAtStartUp) {
    struct Later {
        const char* name;
        const char* atStart;  // nullptr: no file
        std::function<void(Harness&)> change;
        const char* shown;
    };
    const Later cases[] = {
        {"deleted", "{\\rtf1\\ansi Read at start\\par}",
         [](Harness& h) { ASSERT_TRUE(QFile::remove(h.file("Kelvane.rtf"))); }, "Read at start"},
        {"rewritten", "{\\rtf1\\ansi Read at start\\par}",
         [](Harness& h) { h.writeFile("Kelvane.rtf", "{\\rtf1\\ansi Written later\\par}"); },
         "Read at start"},
        {"put in place later", nullptr,
         [](Harness& h) { h.writeFile("Kelvane.rtf", "{\\rtf1\\ansi Written later\\par}"); }, ""},
    };
    for (const Later& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.withManual = false;
        if (c.atStart) h.writeFile("Kelvane.rtf", c.atStart);
        h.start();
        c.change(h);
        EXPECT_EQ(shownManual(h).trimmed(), QString::fromUtf8(c.shown));
        EXPECT_EQ(h.script.texts().count("Loading Kelvane.rtf failed!"), c.atStart ? 0 : 1);
        // Shown again, the page keeps its text.
        h.k().PageControl1->tabBar()->setCurrentIndex(0);
        EXPECT_EQ(shownManual(h).trimmed(), QString::fromUtf8(c.shown));
    }
}

// With the Manual page saved as the page in front, the manual shows from the
// start, at its beginning.
TEST(Manual, ShowsAtOnceWhenItsPageIsInFrontAtStartUp) {
    Harness h;
    h.withManual = false;
    h.writeFile("Kelvane.rtf", "{\\rtf1\\ansi First line\\par Second line\\par}");
    h.writeFile("Kelvane.ini", "[Options]\nSelected tab=3\n");
    h.start();
    ASSERT_EQ(h.k().PageControl1->activePageIndex(), 3);
    ASSERT_TRUE(h.k().Readme->isVisible());
    EXPECT_TRUE(h.k().Readme->toPlainText().startsWith("First line\nSecond line"));
    EXPECT_EQ(h.k().Readme->textCursor().position(), 0);
    EXPECT_TRUE(h.script.seen.empty());
}

// An error while the document is made, now that it is made when the page
// shows, is shown in the program's error box and does not reach the event
// loop.
TEST(Manual, AnErrorWhileMakingThePageIsShownAndTheProgramGoesOn) {
    Harness h;
    h.start();
    h.script.clear();
    const auto guard = h.k().Readme->guard;
    h.k().Readme->guard = [&](const std::function<void()>&) {
        guard([] { throw std::runtime_error("Out of memory"); });
    };
    h.k().Readme->setManual("{\\rtf1\\ansi Never shown\\par}");
    EXPECT_TRUE(shownManual(h).isEmpty());
    EXPECT_EQ(h.script.texts(), QStringList{"Out of memory."});
    EXPECT_EQ(h.script.seen[0].caption, "Kelvane 1.4");
}

// Only a regular file of at most 16 MB is a manual; anything else gets the
// message at once, and start-up goes on.
TEST(Manual, OnlyRegularFilesOfBoundedSizeLoad) {
    struct OddCase {
        const char* name;
        std::function<void(Harness&)> make;
        bool loads;
    };
    auto sized = [](Harness& h, qint64 size) {
        QFile f(h.file("Kelvane.rtf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Sparse manual");
        ASSERT_TRUE(f.resize(size));
    };
    const OddCase cases[] = {
        {"FIFO",
         [](Harness& h) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(h.file("Kelvane.rtf")).constData(), 0600), 0);
         },
         false},
        {"link to /dev/zero",
         [](Harness& h) { ASSERT_TRUE(QFile::link("/dev/zero", h.file("Kelvane.rtf"))); }, false},
        {"folder", [](Harness& h) { ASSERT_TRUE(QDir(h.dir()).mkdir("Kelvane.rtf")); }, false},
        {"one byte over 16 MB", [&](Harness& h) { sized(h, (qint64(16) << 20) + 1); }, false},
        {"unreadable file",
         [](Harness& h) {
             h.writeFile("Kelvane.rtf", "Sparse manual");
             ::chmod(QFile::encodeName(h.file("Kelvane.rtf")).constData(), 0);
         },
         // root reads it regardless
         ::geteuid() == 0},
        {"link to a regular file",
         [](Harness& h) {
             h.writeFile("real.rtf", "{\\rtf1\\ansi Sparse manual\\par}");
             ASSERT_TRUE(QFile::link(h.file("real.rtf"), h.file("Kelvane.rtf")));
         },
         true},
        {"a manual of 64 kB", [&](Harness& h) { sized(h, 64 << 10); }, true},
    };
    for (const OddCase& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.withManual = false;
        c.make(h);
        ::alarm(60);  // a start-up held by the file ends the test run
        h.start();
        ::alarm(0);
        EXPECT_EQ(h.script.texts().count("Loading Kelvane.rtf failed!"), c.loads ? 0 : 1);
        EXPECT_EQ(shownManual(h).startsWith("Sparse manual"), c.loads);
        EXPECT_TRUE(h.k().KeyPreview);
    }
}

}  // namespace
