// Applying the picked mode: interim step, storing, confirmation, revert,
// result messages and the instant switch, on the simulated display.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <tuple>

#include "tests/modes_machine.h"

namespace {

// Every recorded change must carry this fields mask. requests() checks it on each change, so the
// tuples the tests compare leave it out.
constexpr DWORD kFields = 0x001C0000;
using Request = std::tuple<DWORD, DWORD, DWORD, DWORD>;  // width, height, depth, flags

// Each test starts on modesMachine(kThreeSizes), whose current mode, as the expectations show, is
// 1024 × 768 × 16 at 0 flags.
class ModeChange : public ::testing::Test {
  protected:
    void SetUp() override { startOn(h, modesMachine(kThreeSizes)); }

    // Selects from code, as a refill would: no handler runs.
    void select(QComboBox* box, const QString& text) {
        const int index = items(box).indexOf(text);
        // A fatal assertion in this void helper only leaves the helper; the test itself goes on
        // with the box unchanged.
        ASSERT_GE(index, 0) << text.toStdString();
        // setCurrentIndex does not emit activated, so the instant-switch handlers do not run.
        box->setCurrentIndex(index);
    }
    // The user's pick in a list.
    void pick(QComboBox* box, const QString& text) {
        select(box, text);
        // Emitting activated by hand stands for the user's choice and reaches the instant-switch
        // handler.
        emit box->activated(box->currentIndex());
    }
    void apply(int w, int hgt, const QString& depth) {
        select(h.k().ResolutionBox, res(w, hgt));
        select(h.k().HzBox, depth);
        // Emitting Click on Image5 is how the tests apply the two selected list texts.
        emit h.k().Image5->Click();
    }
    std::vector<Request> requests() const {
        std::vector<Request> out;
        // Changes come out in the order the display received them, which is the order the tests
        // compare.
        for (const auto& c : h.display->changes) {
            EXPECT_EQ(c.fields, kFields);
            out.emplace_back(c.width, c.height, c.depth, c.flags);
        }
        return out;
    }
    QString screen() const {
        const StoredDisplayMode m = h.display->currentMode();
        // The separators are multiplication signs with spaces, as on the Monitor page.
        return QString("%1 \u00D7 %2 \u00D7 %3").arg(m.width).arg(m.height).arg(m.depth);
    }
    QString monitorPage() { return h.k().curr_res->text(); }

    Harness h;
};

// An interim step is taken only when the requested mode equals the current one. Here that is 1024
// × 768 × 16, so 640 × 480 at the same depth comes first. Answering No then requests the old mode
// again, giving three requests.
TEST_F(ModeChange, TheCurrentModeGoesThrough640x480AndNoRequestsItOnceMore) {
    ASSERT_TRUE(h.k().ConfirmChange->isChecked());
    h.script.answer(QMessageBox::No);
    apply(1024, 768, "16 bpp");
    EXPECT_EQ(requests(),
              (std::vector<Request>{{640, 480, 16, 0}, {1024, 768, 16, 0}, {1024, 768, 16, 0}}));
    ASSERT_EQ(h.script.seen.size(), 1u) << h.script.texts().join(" | ").toStdString();
    const SeenDialog& question = h.script.seen[0];
    EXPECT_EQ(question.caption, "Confirm");
    EXPECT_EQ(question.text, "Keep this setting?");
    EXPECT_EQ(question.buttons, (QStringList{"Yes", "No"}));
    EXPECT_EQ(question.defaultButton, "Yes");
    EXPECT_EQ(screen(), "1024 \u00D7 768 \u00D7 16");
    // No device context may stay open after the change and its revert.
    EXPECT_EQ(h.svc->display.openContexts(), 0);
}

TEST_F(ModeChange, YesKeepsTheNewModeAndTheMonitorPageShowsIt) {
    h.script.answer(QMessageBox::Yes);
    apply(800, 600, "32 bpp");
    // 800 × 600 differs from the current mode, so there is no interim step and a single request.
    EXPECT_EQ(requests(), (std::vector<Request>{{800, 600, 32, 0}}));
    EXPECT_EQ(h.script.texts(), QStringList{"Keep this setting?"});
    EXPECT_EQ(screen(), "800 \u00D7 600 \u00D7 32");
    EXPECT_EQ(monitorPage(), "Current resolution: 800 \u00D7 600 \u00D7 32");
}

TEST_F(ModeChange, NoRevertsButTheListsKeepThePick) {
    h.script.answer(QMessageBox::No);
    apply(640, 480, "8 bpp");
    // The revert requests the mode the screen had before, but the lists keep showing the user's
    // pick.
    EXPECT_EQ(requests(), (std::vector<Request>{{640, 480, 8, 0}, {1024, 768, 16, 0}}));
    EXPECT_EQ(screen(), "1024 \u00D7 768 \u00D7 16");
    EXPECT_EQ(monitorPage(), "Current resolution: 1024 \u00D7 768 \u00D7 16");
    EXPECT_EQ(selected(h.k().ResolutionBox), res(640, 480));
    EXPECT_EQ(selected(h.k().HzBox), "8 bpp");
}

TEST_F(ModeChange, WithoutConfirmationASuccessShowsNothing) {
    h.k().ConfirmChange->setChecked(false);
    apply(800, 600, "16 bpp");
    EXPECT_EQ(requests(), (std::vector<Request>{{800, 600, 16, 0}}));
    EXPECT_TRUE(h.script.seen.empty()) << h.script.texts().join(" | ").toStdString();
    EXPECT_EQ(screen(), "800 \u00D7 600 \u00D7 16");
}

TEST_F(ModeChange, SetAsDefaultStoresTheChangeAndItsRevertButNeverTheInterimStep) {
    // Both rounds answer No. The change and its revert carry CDS_UPDATEREGISTRY only when the box
    // is checked, while the interim 640 × 480 step always has flags 0.
    for (const bool store : {false, true}) {
        SCOPED_TRACE(store);
        h.k().setdefault->setChecked(store);
        h.display->changes.clear();
        h.script.answer(QMessageBox::No);
        apply(1024, 768, "16 bpp");
        const DWORD flags = store ? CDS_UPDATEREGISTRY : 0;
        EXPECT_EQ(requests(),
                  (std::vector<Request>{
                      {640, 480, 16, 0}, {1024, 768, 16, flags}, {1024, 768, 16, flags}}));
    }
    // A kept change with the box checked becomes the stored default.
    h.k().ConfirmChange->setChecked(false);
    h.display->changes.clear();
    apply(800, 600, "32 bpp");
    EXPECT_EQ(requests(), (std::vector<Request>{{800, 600, 32, CDS_UPDATEREGISTRY}}));
    // With the change kept, the stored mode read back from the store has the new width.
    EXPECT_EQ(readStoredDisplayMode(*h.store)->width, 800u);
}

// Every code but 0 is told in an error dialog; a failed change asks nothing.
TEST_F(ModeChange, AFailedRequestIsShownAndNeitherConfirmedNorReverted) {
    // Codes outside the named results fall to the same text, including 2, -5, -6 and both 32-bit
    // extremes.
    const std::pair<LONG, QString> cases[] = {
        {DISP_CHANGE_RESTART,
         "The computer must be restarted in order for the graphics mode to work"},
        {DISP_CHANGE_FAILED, "The display driver failed the specified graphics mode"},
        {DISP_CHANGE_BADMODE, "The graphics mode is not supported"},
        {DISP_CHANGE_NOTUPDATED, "Unable to write settings to the registry"},
        {DISP_CHANGE_BADFLAGS, "An invalid set of flags was passed"},
        {2, "Unknown return code!"},
        {-5, "Unknown return code!"},
        {-6, "Unknown return code!"},
        {INT32_MIN, "Unknown return code!"},
        {INT32_MAX, "Unknown return code!"},
    };
    for (const auto& [code, text] : cases) {
        SCOPED_TRACE(code);
        h.script.clear();
        h.display->changes.clear();
        // One scripted result covers the only request. A failed change is neither confirmed nor
        // reverted, so the page still shows the old mode.
        h.display->scriptedResults = {code};
        apply(800, 600, "16 bpp");
        EXPECT_EQ(requests(), (std::vector<Request>{{800, 600, 16, 0}}));
        ASSERT_EQ(h.script.seen.size(), 1u) << h.script.texts().join(" | ").toStdString();
        const SeenDialog& d = h.script.seen[0];
        EXPECT_EQ(d.caption, "Error");
        EXPECT_EQ(d.text, text);
        EXPECT_EQ(d.icon, QMessageBox::Critical);
        EXPECT_EQ(d.buttons, QStringList{"OK"});
        EXPECT_EQ(selected(h.k().ResolutionBox), res(800, 600));
        EXPECT_EQ(monitorPage(), "Current resolution: 1024 \u00D7 768 \u00D7 16");
    }
}

TEST_F(ModeChange, AFailedRevertIsShownAndNothingMoreIsTried) {
    // The change succeeds and the revert fails. The revert's error is shown, nothing else is
    // requested, and the page reports the mode the screen is left in.
    h.display->scriptedResults = {DISP_CHANGE_SUCCESSFUL, DISP_CHANGE_FAILED};
    h.script.answer(QMessageBox::No);
    apply(800, 600, "16 bpp");
    EXPECT_EQ(requests(), (std::vector<Request>{{800, 600, 16, 0}, {1024, 768, 16, 0}}));
    EXPECT_EQ(h.script.texts(),
              (QStringList{"Keep this setting?",
                           "The display driver failed the specified graphics mode"}));
    // The screen stayed in the rejected mode, and the page says so.
    EXPECT_EQ(monitorPage(), "Current resolution: 800 \u00D7 600 \u00D7 16");
    EXPECT_EQ(selected(h.k().ResolutionBox), res(800, 600));
}

TEST_F(ModeChange, AFailedInterimStepIsShownAndTheRequestStillMade) {
    h.display->scriptedResults = {DISP_CHANGE_BADMODE};
    // Scripted answers are used in order: Ok closes the interim step's error, and No answers the
    // confirmation, which causes the third request.
    h.script.answer(QMessageBox::Ok);
    h.script.answer(QMessageBox::No);
    apply(1024, 768, "16 bpp");
    EXPECT_EQ(requests(),
              (std::vector<Request>{{640, 480, 16, 0}, {1024, 768, 16, 0}, {1024, 768, 16, 0}}));
    EXPECT_EQ(h.script.texts(),
              (QStringList{"The graphics mode is not supported", "Keep this setting?"}));
}

TEST_F(ModeChange, AtMostTwoMessagesWhenTheInterimStepAndTheRevertFail) {
    // The results are taken in request order: the interim step fails, the change succeeds and the
    // revert fails. This gives two error texts around the one question.
    h.display->scriptedResults = {DISP_CHANGE_FAILED, DISP_CHANGE_SUCCESSFUL, DISP_CHANGE_BADMODE};
    h.script.answer(QMessageBox::Ok);
    h.script.answer(QMessageBox::No);
    apply(1024, 768, "16 bpp");
    EXPECT_EQ(requests().size(), 3u);
    EXPECT_EQ(h.script.texts(),
              (QStringList{"The display driver failed the specified graphics mode",
                           "Keep this setting?", "The graphics mode is not supported"}));
}

TEST_F(ModeChange, APairTheDriverDoesNotOfferIsRequestedAndItsAnswerShown) {
    // 8 bpp is listed for 1024 × 768, but not 1024 × 768 at 4 bpp.
    h.deleteKey(kDisplay0 + "\\MODES\\8\\1024,768");
    h.setValue(kDisplay0 + "\\MODES\\4\\640,480", "RefreshRate", "0");
    h.k().guarded([&] { h.k().GetResolutions(); });
    apply(1024, 768, "8 bpp");
    EXPECT_EQ(requests(), (std::vector<Request>{{1024, 768, 8, 0}}));
    EXPECT_EQ(h.script.texts(), QStringList{"The graphics mode is not supported"});
}

TEST_F(ModeChange, InstantSwitchAppliesAPickFromEitherListAtOnce) {
    h.k().Instantswitch->setChecked(true);
    h.k().ConfirmChange->setChecked(false);
    // With instant switch on, a pick in either list applies at once, taking the other list's
    // current text; confirmation is off so no dialog comes.
    pick(h.k().ResolutionBox, res(800, 600));
    EXPECT_EQ(requests(), (std::vector<Request>{{800, 600, 16, 0}}));
    pick(h.k().HzBox, "32 bpp");
    EXPECT_EQ(requests(), (std::vector<Request>{{800, 600, 16, 0}, {800, 600, 32, 0}}));
    EXPECT_EQ(monitorPage(), "Current resolution: 800 \u00D7 600 \u00D7 32");

    // With the keyboard, as the user picks: the next item of the list.
    select(h.k().ResolutionBox, res(1024, 768));
    h.display->changes.clear();
    // Key Down makes QComboBox select the next item and emit activated, so it applies like a pick;
    // the item after 1024 × 768 here is 640 × 480.
    QTest::keyClick(h.k().ResolutionBox, Qt::Key_Down);
    EXPECT_EQ(selected(h.k().ResolutionBox), res(640, 480));
    EXPECT_EQ(requests(), (std::vector<Request>{{640, 480, 32, 0}}));

    // Picking the mode the screen now has goes through the interim step.
    h.display->changes.clear();
    // The screen already has 640 × 480 × 32, so the interim step and the request name the same
    // mode.
    pick(h.k().HzBox, "32 bpp");
    EXPECT_EQ(requests(), (std::vector<Request>{{640, 480, 32, 0}, {640, 480, 32, 0}}));
    EXPECT_TRUE(h.script.seen.empty()) << h.script.texts().join(" | ").toStdString();
}

TEST_F(ModeChange, WithoutInstantSwitchAPickOnlySelects) {
    pick(h.k().ResolutionBox, res(800, 600));
    pick(h.k().HzBox, "8 bpp");
    // Without instant switch, picking neither requests a change nor shows a dialog; only Image5's
    // Click applies.
    EXPECT_TRUE(h.display->changes.empty());
    EXPECT_TRUE(h.script.seen.empty());
    h.script.answer(QMessageBox::Yes);
    emit h.k().Image5->Click();
    EXPECT_EQ(requests(), (std::vector<Request>{{800, 600, 8, 0}}));
}

TEST(ModeChangeEmpty, NothingSelectedRequests0x0At0AndShowsTheAnswer) {
    Harness h;
    startOn(h, modesMachine({}));
    // With empty lists, nothing is selected.
    ASSERT_EQ(h.k().ResolutionBox->currentIndex(), -1);
    emit h.k().Image5->Click();
    ASSERT_EQ(h.display->changes.size(), 1u);
    const auto& c = h.display->changes[0];
    EXPECT_EQ(std::tuple(c.width, c.height, c.depth, c.fields, c.flags),
              std::tuple(0u, 0u, 0u, kFields, 0u));
    EXPECT_EQ(h.script.texts(), QStringList{"The graphics mode is not supported"});
}

// The list texts are read with the number rule: leading blanks skipped, an
// optional sign and digits that fill the rest, anything else 0.
TEST_F(ModeChange, ListTextsAreReadByTheNumberRule) {
    struct Case {
        QString resolution, depth;
        DWORD width, height, bpp;
    };
    // Worked from the cases below: a number that does not fit a signed 32-bit value, such as
    // 2147483648 or 99999999999, gives 0. A text with no multiplication sign gives height 0. A
    // negative such as -600 is sent as its DWORD wrap, 4294966696.
    const Case cases[] = {
        {res(1280, 1024), "24 bpp", 1280, 1024, 24},
        {"800\u00D7600", "16", 800, 600, 16},
        {"800 x 600", "16 bpp", 800, 0, 16},         // no multiplication sign: no height
        {"  800 \u00D7 600", " 16 bpp", 0, 600, 0},  // cut at the first blank: nothing left
        {"800 \u00D7 600 ", "16bpp", 800, 0, 0},     // a trailing blank, letters
        {"+800 \u00D7   -600", "-8 bpp", 800, DWORD(-600), DWORD(-8)},
        {"- \u00D7 +", "+ bpp", 0, 0, 0},
        {"2147483647 \u00D7 -2147483648", "2147483648 bpp", 2147483647u, 0x80000000u, 0},
        {"99999999999 \u00D7 0x10", "$10 bpp", 0, 0, 0},
        {"\u00D7 768", "16 bpp", 0, 768, 16},
    };
    h.k().ConfirmChange->setChecked(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolution.toStdString() + " / " + c.depth.toStdString());
        // Inserting each case at index 0 and selecting it puts the texts in front without a refill
        // of the lists.
        h.k().ResolutionBox->insertItem(0, c.resolution);
        h.k().HzBox->insertItem(0, c.depth);
        h.k().ResolutionBox->setCurrentIndex(0);
        h.k().HzBox->setCurrentIndex(0);
        h.display->changes.clear();
        // A failed result means no confirmation and no revert, so each case records exactly one
        // request.
        h.display->scriptedResults = {DISP_CHANGE_BADMODE};
        emit h.k().Image5->Click();
        EXPECT_EQ(requests(), (std::vector<Request>{{c.width, c.height, c.bpp, 0}}));
    }
}

}  // namespace
