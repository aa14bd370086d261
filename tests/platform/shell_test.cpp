/*
 * Checks DesktopShell::ShellExecuteA against Qt's URL dispatch. The fixture routes the kelvanetest
 * scheme to a UrlCatcher slot, so an accepted request shows up as a recorded QUrl and a refused
 * one leaves the list empty. Results follow the ShellExecute convention the tests assert: above 32
 * for success, 0 to 32 for failure.
 */
#include "platform/shell.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QGuiApplication>
#include <QObject>
#include <QUrl>
#include <vector>

namespace {

class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    std::vector<QUrl> opened;
  public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

class ShellTest : public ::testing::Test {
  protected:
    // setUrlHandler takes the receiver and the slot's name, which Qt invokes through the
    // meta-object system; hence Q_OBJECT on UrlCatcher and the moc include at the end. TearDown
    // unregisters the scheme so no handler outlives the fixture's catcher.
    void SetUp() override { QDesktopServices::setUrlHandler("kelvanetest", &catcher, "open"); }
    void TearDown() override { QDesktopServices::unsetUrlHandler("kelvanetest"); }

    std::intptr_t open(const char* verb, const char* file) {
        return shell.ShellExecuteA(nullptr, verb, file, "", "", SW_SHOWNORMAL);
    }

    UrlCatcher catcher;
    DesktopShell shell;
};

TEST_F(ShellTest, OpenHandsTheAddressToItsHandler) {
    const char* address = "kelvanetest://example.invalid/a b;$(touch x)&c=1";
    // The spaces, semicolon and $(...) must arrive as one unaltered URL, compared below against
    // QUrl(address).
    EXPECT_GT(open("open", address), 32);
    EXPECT_GT(open("OPEN", "kelvanetest:second"), 32);
    // A null verb is accepted the same way as open.
    EXPECT_GT(open(nullptr, "kelvanetest:default-verb"), 32);
    ASSERT_EQ(catcher.opened.size(), 3u);
    EXPECT_EQ(catcher.opened[0], QUrl(address));
    EXPECT_EQ(catcher.opened[1], QUrl("kelvanetest:second"));
}

TEST_F(ShellTest, RefusedRequestsReachNoHandler) {
    struct Case {
        const char *verb, *file;
    };
    const Case cases[] = {
        {"print", "kelvanetest://x"},
        {"edit", "kelvanetest://x"},
        {"", "kelvanetest://x"},
        {"open", nullptr},
        {"open", ""},
        {"open", "no scheme at all"},
        {"open", "http://[broken"},
    };
    for (const Case& c : cases) {
        const std::intptr_t result = open(c.verb, c.file);
        EXPECT_LE(result, 32) << (c.verb ? c.verb : "null") << " " << (c.file ? c.file : "null");
        EXPECT_GE(result, 0);
    }
    EXPECT_TRUE(catcher.opened.empty());
}

TEST_F(ShellTest, AddressNobodyHandlesFails) {
    // Only the offscreen platform is known to have no handler of its own; a
    // desktop session could start a browser here.
    if (QGuiApplication::platformName() != "offscreen") GTEST_SKIP() << "needs offscreen";
    EXPECT_LE(open("open", "kelvane-nohandler://x"), 32);
    EXPECT_LE(open("open", "https://example.invalid/"), 32);
    EXPECT_TRUE(catcher.opened.empty());
}

}  // namespace

#include "shell_test.moc"
