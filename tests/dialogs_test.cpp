// The dialog seam: captions, icons, buttons, the default and escape buttons,
// and the input dialog's focus, as the user meets them.
#include "ui/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

struct BoxCase {
    const char* name;
    std::function<void(Dialogs&)> show;
    const char* caption;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
    QMessageBox::StandardButton escapeButton;
};

class MessageBoxes : public ::testing::TestWithParam<BoxCase> {};

// The runner inspects the box instead of executing it, then returns the default button's code as
// if it had been pressed. Returning Yes is what lets the warning and confirm case lambdas expect
// true.
TEST_P(MessageBoxes, HaveTheirCaptionButtonsAndKeys) {
    const BoxCase& c = GetParam();
    Dialogs dialogs;
    // The flag catches a show function that never reaches the runner; the expectations inside the
    // runner would then never run, and nothing else would fail.
    bool seen = false;
    dialogs.runner = [&](QDialog& d) {
        auto* box = qobject_cast<QMessageBox*>(&d);
        EXPECT_NE(box, nullptr);
        // Returning 0 stops the null box from being dereferenced below; EXPECT_NE has already
        // recorded the failure.
        if (!box) return 0;
        seen = true;
        EXPECT_EQ(box->windowTitle(), QString::fromLatin1(c.caption));
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_EQ(box->standardButtons(), c.buttons);
        // button() maps the standard value to the box's own push button, so these checks compare
        // widgets rather than button codes.
        EXPECT_EQ(box->defaultButton(), box->button(c.defaultButton));
        EXPECT_EQ(box->escapeButton(), box->button(c.escapeButton));
        // Every case passes a null parent, and the box must still be a top-level window of its
        // own.
        EXPECT_TRUE(box->isWindow());
        // The value stands in for what exec() would have returned for that button.
        return static_cast<int>(c.defaultButton);
    };
    c.show(dialogs);
    EXPECT_TRUE(seen);
}

// The last argument names each instance after its case's name field, so a failing instance is
// reported as, for example, warning rather than by index.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MessageBoxes,
    ::testing::Values(
        BoxCase{"plain", [](Dialogs& d) { d.message(nullptr, "text"); }, "Kelvane 1.4",
                QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok},
        BoxCase{"error", [](Dialogs& d) { d.error(nullptr, "text"); }, "Error",
                QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok},
        BoxCase{"warning", [](Dialogs& d) { EXPECT_TRUE(d.warningYesNo(nullptr, "text")); },
                "Warning", QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No,
                QMessageBox::Yes, QMessageBox::No},
        BoxCase{"confirm", [](Dialogs& d) { EXPECT_TRUE(d.confirmYesNo(nullptr, "text")); },
                "Confirm", QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                QMessageBox::Yes, QMessageBox::No},
        BoxCase{"uncaught", [](Dialogs& d) { d.uncaughtError(nullptr, "text"); }, "Kelvane 1.4",
                QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok}),
    [](const auto& info) { return std::string(info.param.name); });

// Keys pressed in a shown box: Return picks the default, Escape answers No.
TEST(MessageBoxKeys, ReturnIsYesAndEscapeIsNo) {
    for (const auto& [key, expected] : {std::pair{Qt::Key_Return, true}, {Qt::Key_Escape, false}}) {
        Dialogs dialogs;
        // The structured binding is copied into an ordinary capture, since structured bindings
        // cannot be captured before C++20.
        dialogs.runner = [key = key](QDialog& d) {
            // The click is queued so that it runs only once exec() has started the dialog's own
            // event loop. Sent straight away, it would reach the dialog before it was shown.
            QMetaObject::invokeMethod(
                &d, [&d, key] { QTest::keyClick(&d, key); }, Qt::QueuedConnection);
            // This runner really executes the box, so the answer comes from Qt's own key handling:
            // Return triggers the default Yes, and Escape the escape No.
            return d.exec();
        };
        EXPECT_EQ(dialogs.confirmYesNo(nullptr, "Keep this setting?"), expected) << key;
    }
}

// The timed question: shown as the plain one, closed with No when nobody
// answers in time; an answer in time stands, and nothing of the wait is left
// behind it.
TEST(TimedConfirmation, UnansweredItAnswersNoByItself) {
    Dialogs dialogs;
    QStringList shown;
    // The runner records the caption and text, then runs exec() with no input queued, so only the
    // time limit can end the box.
    dialogs.runner = [&](QDialog& d) {
        auto* box = qobject_cast<QMessageBox*>(&d);
        EXPECT_NE(box, nullptr);
        if (box) {
            shown << box->windowTitle() << box->text();
            EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
        }
        return d.exec();
    };
    EXPECT_FALSE(
        dialogs.confirmYesNo(nullptr, "Keep this setting?", std::chrono::milliseconds(200)));
    // Exactly one box is shown, with the same caption as the untimed question.
    EXPECT_EQ(shown, (QStringList{"Confirm", "Keep this setting?"}));
    // Once the call returns, no modal widget is left, so the timed box was really closed.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(TimedConfirmation, AnAnswerInTimeStands) {
    for (const auto& [key, expected] : {std::pair{Qt::Key_Return, true}, {Qt::Key_Escape, false}}) {
        Dialogs dialogs;
        dialogs.runner = [key = key](QDialog& d) {
            QMetaObject::invokeMethod(
                &d, [&d, key] { QTest::keyClick(&d, key); }, Qt::QueuedConnection);
            return d.exec();
        };
        // The queued click answers at once, well inside the 300 ms limit, so the key alone decides
        // the result.
        EXPECT_EQ(
            dialogs.confirmYesNo(nullptr, "Keep this setting?", std::chrono::milliseconds(300)),
            expected)
            << key;
        // The wait's end finds no box to close.
        QTest::qWait(500);
    }
}

TEST(TimedConfirmation, TheTrialWaitsFifteenSecondsUnlessATestShortensIt) {
    // Only the default is checked here; the other timed tests pass their own shorter durations
    // explicitly.
    EXPECT_EQ(Dialogs().trialWait, std::chrono::seconds(15));
}

TEST(InputDialog, EditHasTheFocusAndEscapeCancels) {
    Dialogs dialogs;
    bool focused = false;
    dialogs.runner = [&](QDialog& d) {
        EXPECT_NE(qobject_cast<QInputDialog*>(&d), nullptr);
        QMetaObject::invokeMethod(
            &d,
            [&] {
                // Pending events are handled first, so the focus the dialog sets on showing has
                // settled before it is read.
                QApplication::processEvents();
                auto* edit = d.findChild<QLineEdit*>();
                // Either check is accepted. hasFocus() is false while the window is inactive, but
                // focusWidget() still reports the child the dialog gave focus to.
                focused = edit && (edit->hasFocus() || d.focusWidget() == edit);
                // Escape rejects the dialog, so input() must return false.
                QTest::keyClick(&d, Qt::Key_Escape);
            },
            Qt::QueuedConnection);
        return d.exec();
    };
    QString text;
    EXPECT_FALSE(dialogs.input(nullptr, "Enter new frequency", "Type in the frequency", text));
    EXPECT_TRUE(focused);
}

TEST(InputDialog, ReturnAcceptsTheTypedText) {
    Dialogs dialogs;
    dialogs.runner = [&](QDialog& d) {
        QMetaObject::invokeMethod(
            &d,
            [&] {
                QApplication::processEvents();
                // The line edit gets the typed characters directly, leading blank included.
                QTest::keyClicks(d.findChild<QLineEdit*>(), " 90");
                // Return goes to the focused widget if there is one, otherwise to the dialog, and
                // either way it reaches the default accept button.
                QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Return);
            },
            Qt::QueuedConnection);
        return d.exec();
    };
    QString text;
    // ASSERT, because the text is only worth checking when the dialog was accepted.
    ASSERT_TRUE(dialogs.input(nullptr, "Enter new frequency", "Type in the frequency", text));
    // The text comes back exactly as typed, without trimming the leading space.
    EXPECT_EQ(text, " 90");
}

}  // namespace
