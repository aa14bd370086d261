// Registry files against a real peer: Debian's wine exports its own machine
// hive, the store loads it and makes the program's usual changes, and wine
// imports the result into a fresh prefix and exports it again. Every value
// must come back as the store holds it.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <set>

#include "platform/regedit_store.h"
#include "platform/registry.h"
#include "tests/platform/registry_test_access.h"
#include "tests/platform/registry_values.h"

namespace {

constexpr int kWineTimeoutMs = 240000;

std::string readAllBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

class WineOracle {
  public:
    explicit WineOracle(const QString& wine) : wine_(wine) {}
    ~WineOracle() {
        // Each prefix leaves a server running for a while; end them now.
        for (const QString& prefix : prefixes_) {
            QProcess p;
            p.setProcessEnvironment(env(prefix));
            p.start(QStringLiteral("wineserver"), {QStringLiteral("-k")});
            if (p.waitForStarted(10000) && !p.waitForFinished(30000)) p.kill();
        }
    }
    // Runs `regedit` with `args` in the prefix (made on first use); empty
    // when it worked, else why not.
    QString regedit(const QString& prefix, const QStringList& args) {
        prefixes_.insert(prefix);
        QProcess p;
        p.setProcessEnvironment(env(prefix));
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(wine_, QStringList{QStringLiteral("regedit")} + args);
        if (!p.waitForStarted(30000)) return QStringLiteral("wine did not start");
        if (!p.waitForFinished(kWineTimeoutMs)) {
            p.kill();
            p.waitForFinished(5000);
            return QStringLiteral("wine regedit timed out");
        }
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return QStringLiteral("wine regedit failed: ") + QString::fromLocal8Bit(p.readAll());
        return {};
    }

  private:
    static QProcessEnvironment env(const QString& prefix) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("WINEPREFIX"), prefix);
        e.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        e.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
        e.remove(QStringLiteral("DISPLAY"));
        return e;
    }
    QString wine_;
    std::set<QString> prefixes_;
};

const QString kDriver =
    QStringLiteral("\\System\\CurrentControlSet\\Services\\Class\\Display\\0000");

// What one press of Save writes: a rate or a deletion for each of the 20
// mode rows in each checked colour depth, then the driver's two flags.
void saveRates(RegStore& store, int round) {
    store.transaction([&] {
        TRegistry reg(store);
        reg.OpenKey(kDriver + QStringLiteral("\\default"), true);
        for (int row = 0; row < 20; ++row) {
            const QString res = QStringLiteral("%1,%2").arg(640 + 64 * row).arg(480 + 48 * row);
            for (int depth : {8, 16, 32}) {
                const QString key = kDriver + QStringLiteral("\\MODES\\%1\\").arg(depth) + res;
                if ((row + round) % 3 == 0) {
                    reg.DeleteKey(key);
                } else {
                    reg.OpenKey(key, true);
                    reg.WriteString(QStringLiteral("RefreshRate"),
                                    QString::number(60 + row + round));
                }
            }
        }
        reg.OpenKey(kDriver + QStringLiteral("\\default"), false);
        reg.WriteString(QStringLiteral("ddc"), QStringLiteral("1"));
        reg.WriteString(QStringLiteral("resumereset"), QString::number(round % 2));
    });
}

// Every value the store's file holds comes back from wine alike, and the
// deleted mode keys stay deleted. Wine changes a few values on import (it
// rebuilds its display adapters' keys, it ends a text list that lacks its
// final terminator): a value the store left alone may differ only as wine's
// own import of the original export (`control`) differs.
void expectSameValues(const std::string& ours, const std::string& wines,
                      const std::map<std::string, std::string>& original,
                      const std::map<std::string, std::string>& control) {
    const auto expected = valuesOf(ours);
    const auto got = valuesOf(wines);
    auto at = [](const std::map<std::string, std::string>& m, const std::string& key) {
        auto it = m.find(key);
        return it == m.end() ? std::string("<missing>") : it->second;
    };
    size_t differ = 0;
    for (const auto& [key, data] : expected) {
        const std::string theirs = at(got, key);
        if (theirs == data) continue;
        if (at(original, key) == data && at(control, key) == theirs) continue;
        if (++differ <= 5) {
            ADD_FAILURE() << key << ": ours " << data << ", wine's " << theirs;
        }
    }
    EXPECT_EQ(differ, 0u) << "of " << expected.size() << " values";
    const std::string modes =
        "\\hkey_local_machine\\system\\currentcontrolset\\services\\class\\display\\0000\\modes\\";
    for (const auto& [key, data] : got) {
        if (key.starts_with(modes)) {
            EXPECT_TRUE(expected.count(key)) << key << " not deleted";
        }
    }
}

}  // namespace

TEST(RegistryInterop, WineImportsWhatTheStoreKeeps) {
    const QString wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
    if (wine.isEmpty()) GTEST_SKIP() << "wine is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WineOracle oracle(wine);
    const QString exported = dir.filePath(QStringLiteral("hklm.reg"));
    const QString err =
        oracle.regedit(dir.filePath(QStringLiteral("source")),
                       {QStringLiteral("/E"), exported, QStringLiteral("HKEY_LOCAL_MACHINE")});
    if (!err.isEmpty() && !QFile::exists(exported)) GTEST_SKIP() << err.toStdString();
    const std::string original = readAllBytes(exported);
    ASSERT_TRUE(original.starts_with("\xff\xfe")) << "wine exports UTF-16";

    const QString path = dir.filePath(QStringLiteral("system.reg"));
    ASSERT_TRUE(QFile::copy(exported, path));
    {
        RegStore store(path);
        ASSERT_TRUE(store.loadError().isEmpty()) << store.loadError().toStdString();
        for (int round = 0; round < 3; ++round) saveRates(store, round);
    }
    const std::string appended = readAllBytes(path);
    ASSERT_EQ(appended.substr(0, original.size()), original);

    // Wine's own round trip of the untouched export.
    const QString controlBack = dir.filePath(QStringLiteral("control.reg"));
    ASSERT_EQ(
        oracle.regedit(dir.filePath(QStringLiteral("control")), {QStringLiteral("/S"), exported}),
        QString());
    ASSERT_EQ(
        oracle.regedit(dir.filePath(QStringLiteral("control")),
                       {QStringLiteral("/E"), controlBack, QStringLiteral("HKEY_LOCAL_MACHINE")}),
        QString());
    const auto originalValues = valuesOf(original);
    const auto controlValues = valuesOf(readAllBytes(controlBack));

    struct Step {
        const char* name;
        bool rewrite;
    };
    int n = 0;
    for (Step step : {Step{"appended", false}, Step{"rewritten", true}}) {
        SCOPED_TRACE(step.name);
        if (step.rewrite) {
            RegStore store(path);
            compactStore(store);
        }
        const std::string ours = readAllBytes(path);
        ASSERT_TRUE(ours.starts_with("\xff\xfe"));
        const QString prefix = dir.filePath(QStringLiteral("fresh%1").arg(n));
        const QString back = dir.filePath(QStringLiteral("back%1.reg").arg(n++));
        ASSERT_EQ(oracle.regedit(prefix, {QStringLiteral("/S"), path}), QString());
        ASSERT_EQ(oracle.regedit(
                      prefix, {QStringLiteral("/E"), back, QStringLiteral("HKEY_LOCAL_MACHINE")}),
                  QString());
        expectSameValues(ours, readAllBytes(back), originalValues, controlValues);
    }
}
