// Logging off or shutting down ends the program without the close path: the
// options file is not written and nothing can hold the session up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSessionManager>

#include "tests/support/harness.h"

namespace {

// The session manager's request to save the session: the commit and save
// signals, as the platform emits them before a log-off and at a checkpoint.
void sessionManagerSaves() {
    auto* manager = qApp->findChild<QSessionManager*>();
    ASSERT_NE(manager, nullptr);
    emit qApp->commitDataRequest(*manager);
    emit qApp->saveStateRequest(*manager);
}

// What a session manager's end of session comes to in the running program:
// once the session's data is saved, the manager tells the client to die and
// the platform sends the application the quit request.
void sessionManagerSaysDie() {
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(qApp, &quit);
}

enum class Folder { Writable, OptionsPathIsAFolder };

class SessionEnd : public ::testing::TestWithParam<Folder> {};

TEST_P(SessionEnd, EndsWithoutWritingTheOptionsOrAskingAnything) {
    Harness h;
    if (GetParam() == Folder::OptionsPathIsAFolder) {
        ASSERT_TRUE(QDir(h.dir()).mkdir("Kelvane.ini"));
    }
    h.start();
    h.script.clear();
    int ends = 0;
    QObject::connect(&h.k(), &TKelvane::programEnds, [&] { ++ends; });
    h.k().d24->setChecked(true);
    h.f().show();  // the lists' window is open too

    sessionManagerSaves();
    EXPECT_TRUE(h.k().isVisible());
    sessionManagerSaysDie();

    EXPECT_FALSE(h.k().isVisible());
    EXPECT_FALSE(h.f().isVisible());
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(h.script.seen.empty()) << h.script.texts().join(" | ").toStdString();
    if (GetParam() == Folder::Writable) {
        EXPECT_FALSE(QFile::exists(h.file("Kelvane.ini")));
    } else {
        EXPECT_TRUE(QFileInfo(h.file("Kelvane.ini")).isDir());
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, SessionEnd,
                         ::testing::Values(Folder::Writable, Folder::OptionsPathIsAFolder),
                         [](const auto& info) {
                             return info.param == Folder::Writable ? "Writable"
                                                                   : "OptionsPathIsAFolder";
                         });

// A checkpoint saves the session without ending it: the program runs on and
// the user's close writes the options as ever.
TEST(SessionCheckpoint, LeavesTheProgramRunningAndTheCloseWriting) {
    Harness h;
    h.start();
    h.script.clear();
    sessionManagerSaves();
    EXPECT_TRUE(h.k().isVisible());
    EXPECT_FALSE(QFile::exists(h.file("Kelvane.ini")));
    h.k().d24->setChecked(true);
    EXPECT_TRUE(h.close());
    EXPECT_TRUE(h.readFile("Kelvane.ini").contains("24-bit=1"));
    EXPECT_TRUE(h.script.seen.empty());
}

// The program's own end (after a close by the user) still writes once.
TEST(SessionEndAfterClose, UsersCloseStillWritesOnce) {
    Harness h;
    h.start();
    h.k().d24->setChecked(true);
    EXPECT_TRUE(h.close());
    ASSERT_TRUE(h.readFile("Kelvane.ini").contains("24-bit=1"));
    QFile::remove(h.file("Kelvane.ini"));
    sessionManagerSaysDie();
    EXPECT_FALSE(QFile::exists(h.file("Kelvane.ini")));
}

}  // namespace
