// Options file speed on a large hand-grown file: the ten reads of a start-up
// and the ten writes of a close, each through one read of the file
// (TMemIniFile, as the window does) and through a read per entry (TIniFile).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "platform/profile.h"

namespace {

// A long hand-written section and unknown sections before the program's own,
// so that every lookup has to pass them.
QByteArray largeOptions(std::size_t size) {
    std::string out;
    out.reserve(size + 512);
    out += "[Frequencies]\r\n";
    char buf[128];
    for (unsigned i = 0; out.size() < size / 2; ++i) {
        std::snprintf(buf, sizeof buf, "%u,%u = %u Hz\r\n", 320 + i % 4000, 200 + i / 4000,
                      60 + i % 40);
        out += buf;
    }
    for (unsigned i = 0; out.size() < size; ++i) {
        std::snprintf(buf, sizeof buf, "[Notes %u]\r\n; kept by hand\r\nline=%u\r\n\r\n", i, i);
        out += buf;
    }
    out +=
        "[Enabled bitdepths]\r\n8-bit=1\r\n16-bit=1\r\n24-bit=0\r\n32-bit=1\r\n"
        "[Change resolution]\r\nInstant switch=0\r\nConfirm change=1\r\nSet as default=0\r\n"
        "[Options]\r\nSelected driver=0\r\nSelected monitor=0\r\nSelected tab=2\r\n";
    return QByteArray::fromStdString(out);
}

struct LargeFile {
    explicit LargeFile(std::size_t size) {
        QFile f(path());
        if (!f.open(QIODevice::WriteOnly) || f.write(largeOptions(size)) < 0) std::abort();
    }
    QString path() const { return dir.filePath("Kelvane.ini"); }
    QTemporaryDir dir;
};

const QString kDepths = QStringLiteral("Enabled bitdepths");
const QString kSwitches = QStringLiteral("Change resolution");
const QString kOptions = QStringLiteral("Options");

// The reads of a start-up, one call per entry as the window makes them.
template <class Ini>
int readTen(const Ini& ini) {
    int sum = 0;
    sum += ini.ReadBool(kDepths, QStringLiteral("8-bit"), true);
    sum += ini.ReadBool(kDepths, QStringLiteral("16-bit"), true);
    sum += ini.ReadBool(kDepths, QStringLiteral("24-bit"), false);
    sum += ini.ReadBool(kDepths, QStringLiteral("32-bit"), true);
    sum += ini.ReadBool(kSwitches, QStringLiteral("Instant switch"), false);
    sum += ini.ReadBool(kSwitches, QStringLiteral("Confirm change"), true);
    sum += ini.ReadBool(kSwitches, QStringLiteral("Set as default"), false);
    sum += ini.ReadInteger(kOptions, QStringLiteral("Selected driver"), 0);
    sum += ini.ReadInteger(kOptions, QStringLiteral("Selected monitor"), 0);
    sum += ini.ReadInteger(kOptions, QStringLiteral("Selected tab"), 0);
    return sum;
}

void BM_StartupReadPerEntry(benchmark::State& state) {
    const LargeFile file(std::size_t(state.range(0)) << 20);
    for (auto _ : state) {
        const TIniFile ini(file.path());
        benchmark::DoNotOptimize(readTen(ini));
    }
    state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}
BENCHMARK(BM_StartupReadPerEntry)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_StartupReadOnce(benchmark::State& state) {
    const LargeFile file(std::size_t(state.range(0)) << 20);
    for (auto _ : state) {
        const TMemIniFile ini(file.path());
        benchmark::DoNotOptimize(readTen(ini));
    }
    state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}
BENCHMARK(BM_StartupReadOnce)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

// The writes of a close; every other iteration changes the page so that each
// close has something to write.
template <class Ini>
void writeTen(Ini& ini, int tab) {
    ini.WriteBool(kDepths, QStringLiteral("8-bit"), true);
    ini.WriteBool(kDepths, QStringLiteral("16-bit"), true);
    ini.WriteBool(kDepths, QStringLiteral("24-bit"), false);
    ini.WriteBool(kDepths, QStringLiteral("32-bit"), true);
    ini.WriteBool(kSwitches, QStringLiteral("Instant switch"), false);
    ini.WriteBool(kSwitches, QStringLiteral("Confirm change"), true);
    ini.WriteBool(kSwitches, QStringLiteral("Set as default"), false);
    ini.WriteInteger(kOptions, QStringLiteral("Selected driver"), 0);
    ini.WriteInteger(kOptions, QStringLiteral("Selected monitor"), 1);
    ini.WriteInteger(kOptions, QStringLiteral("Selected tab"), tab);
}

void BM_CloseWritePerEntry(benchmark::State& state) {
    const LargeFile file(std::size_t(state.range(0)) << 20);
    int tab = 0;
    for (auto _ : state) {
        TIniFile ini(file.path());
        writeTen(ini, tab ^= 1);
    }
}
BENCHMARK(BM_CloseWritePerEntry)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_CloseWriteOnce(benchmark::State& state) {
    const LargeFile file(std::size_t(state.range(0)) << 20);
    int tab = 0;
    for (auto _ : state) {
        TMemIniFile ini(file.path());
        writeTen(ini, tab ^= 1);
        ini.UpdateFile();
    }
}
BENCHMARK(BM_CloseWriteOnce)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
