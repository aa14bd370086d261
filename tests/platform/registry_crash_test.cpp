// Killing a writer at any moment leaves a store that loads and holds exactly
// the operations that finished (plus, perhaps, the one under way).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <random>

#include "platform/regedit_store.h"
#include "platform/registry.h"

namespace {

using Model = std::map<int, QString>;  // key number -> value "v" ("" when not yet written)

// Operation i of a round: create key Ki, write its value, or delete an earlier key.
void applyToModel(Model& m, int i) {
    // Mirrors runOp. Every seventh operation deletes the key made four steps earlier. Other even
    // operations make Ki with no value yet, and other odd ones write the value of K(i-1) if it
    // still exists. Worked example: i=6 deletes K2, i=13 deletes K9 (never made, so nothing
    // happens), and i=20 deletes K16.
    if (i % 7 == 6)
        m.erase(i - 4);
    else if (i % 2 == 0)
        m[i] = QString();
    else if (m.count(i - 1))
        m[i - 1] = QStringLiteral("value %1 \"quoted\" \\").arg(i);
}

// Each operation uses a new TRegistry on the shared store. An odd operation whose key is gone does
// nothing, as the model does.
void runOp(RegStore& store, const QString& base, int i) {
    TRegistry reg(store);
    if (i % 7 == 6) {
        reg.DeleteKey(QStringLiteral("%1\\K%2").arg(base).arg(i - 4));
    } else if (i % 2 == 0) {
        reg.OpenKey(QStringLiteral("%1\\K%2").arg(base).arg(i), true);
    } else {
        if (!reg.OpenKey(QStringLiteral("%1\\K%2").arg(base).arg(i - 1), false)) return;
        reg.WriteString("v", QStringLiteral("value %1 \"quoted\" \\").arg(i));
    }
}

Model readBack(RegStore& store, const QString& base) {
    Model m;
    TRegistry reg(store);
    if (!reg.OpenKey(base, false)) return m;
    for (const QString& k : reg.GetKeyNames()) {
        TRegistry r(store);
        EXPECT_TRUE(r.OpenKey(base + "\\" + k, false));
        // Key names are "K" and a number, and mid(1) drops the "K". A key whose value was never
        // written reads as "", as in the model.
        m[k.mid(1).toInt()] = r.ReadString("v");
    }
    return m;
}

// These keys lie outside the "\Crash" keys the rounds change, so their readings must be the same
// after every kill.
QByteArray displayClassText(RegStore& store) {
    // Everything the rounds never touch, read through the handle.
    QByteArray out;
    TRegistry reg(store);
    const QString cls = "\\System\\CurrentControlSet\\Services\\Class\\Monitor\\0000";
    reg.OpenKey(cls, false);
    for (const char* n : {"DriverDesc", "MaxResolution", "DPMS"})
        out += reg.ReadString(n).toUtf8() + "|";
    EXPECT_THROW(reg.ReadString("EDID"), ERegistryException);
    reg.OpenKey(cls + "\\MODES\\1280,1024", false);
    out += reg.ReadString("Mode1").toUtf8();
    return out;
}

TEST(RegistryCrash, KilledWriterLeavesExactlyACompletedPrefix) {
    QTemporaryDir dir;
    const QString path = dir.filePath("system.reg");
    QByteArray untouched;
    {
        RegStore store(path);
        untouched = displayClassText(store);
    }
    // A fixed seed makes the kill times the same on every run.
    std::mt19937 rng(20240611);
    constexpr int kRounds = 30;
    int maxOps = 0;
    Model firstRound;
    for (int round = 0; round < kRounds; ++round) {
        const QString base = QStringLiteral("\\Crash\\R%1").arg(round);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t pid = ::fork();
        // The child performs operations forever, and only SIGKILL stops it.
        if (pid == 0) {
            ::close(fds[0]);
            RegStore store(path);
            for (int i = 0;; ++i) {
                runOp(store, base, i);
                // Rewrites happen too, and may be cut short as well.
                if (i % 40 == 39) store.impl().compact();
                // The index is reported only after the operation, and any compaction after it, has
                // returned, so a reported operation has finished. If the pipe write fails, the
                // child exits.
                if (::write(fds[1], &i, sizeof i) != sizeof i) ::_exit(2);
            }
        }
        ::close(fds[1]);
        std::uniform_int_distribution<int> wait(5000, 150000);
        ::usleep(static_cast<useconds_t>(wait(rng)));
        ::kill(pid, SIGKILL);
        int status;
        ::waitpid(pid, &status, 0);
        // done is one past the last index reported. The operation under way at the kill has index
        // done, which is why the store may also match oneMore.
        int done = 0, i;
        while (::read(fds[0], &i, sizeof i) == sizeof i) done = i + 1;
        ::close(fds[0]);
        maxOps = std::max(maxOps, done);

        // A new store opened from the file alone must load without error after the kill.
        RegStore store(path);
        ASSERT_TRUE(store.loadError().isEmpty()) << store.loadError().toStdString();
        const Model got = readBack(store, base);
        Model finished, oneMore;
        for (int k = 0; k < done; ++k) applyToModel(finished, k);
        oneMore = finished;
        applyToModel(oneMore, done);
        EXPECT_TRUE(got == finished || got == oneMore)
            << "round " << round << ": " << done << " operations reported, store has " << got.size()
            << " keys";
        EXPECT_EQ(displayClassText(store), untouched) << "round " << round;
        // Earlier rounds stay as they were left.
        if (round == 0) firstRound = got;
        EXPECT_EQ(readBack(store, QStringLiteral("\\Crash\\R0")), firstRound) << round;
    }
    // Fails if no round got past its first few operations.
    EXPECT_GT(maxOps, 5) << "the writer never got going";
}

}  // namespace
