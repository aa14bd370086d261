// Registry store speed: cold load of a large store against counting its lines,
// and a save-sized batch of writes and deletes on a small and a large store,
// and on wine's export of its machine hive (UTF-16) against the same content
// as a REGEDIT4 file. Stores: 0 small, 1 large, 2 wine's export, 3 its
// REGEDIT4 twin.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bench/registry_large_store.h"
#include "platform/cp1252.h"
#include "platform/regedit_tree.h"
#include "platform/registry.h"

namespace {

// Wine's export of its own machine hive, made in a throw-away prefix; empty
// when wine is missing or fails.
QByteArray wineExport(const QString& dir) {
    const QString wine = QStandardPaths::findExecutable("wine");
    if (wine.isEmpty()) return {};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("WINEPREFIX", dir + "/prefix");
    env.insert("WINEDEBUG", "-all");
    env.insert("WINEDLLOVERRIDES", "mscoree,mshtml=");
    env.remove("DISPLAY");
    const QString out = dir + "/hklm.reg";
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(wine, {"regedit", "/E", out, "HKEY_LOCAL_MACHINE"});
    if (!p.waitForFinished(240000)) p.kill();
    QProcess k;
    k.setProcessEnvironment(env);
    k.start("wineserver", {"-k"});
    if (!k.waitForFinished(30000)) k.kill();
    QFile f(out);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The same text in REGEDIT4 form: Windows-1252, characters it lacks as '?'.
QByteArray asRegedit4(const QByteArray& utf16) {
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(utf16.constData() + 2),
                                      (utf16.size() - 2) / 2);
    text.replace("Windows Registry Editor Version 5.00", "REGEDIT4");
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) out.append(char(cp1252::fromUnicode(c.unicode()).value_or('?')));
    return out;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

struct Stores {
    QTemporaryDir dir;
    QString small = dir.filePath("small/system.reg");
    QString large = dir.filePath("large/system.reg");
    QString wine = dir.filePath("wine/system.reg");
    QString wine4 = dir.filePath("wine4/system.reg");
    QByteArray wineBytes, wine4Bytes;
    Stores() {
        for (const char* d : {"small", "large", "wine", "wine4"}) QDir(dir.path()).mkpath(d);
        { RegStore create(small); }
        const std::string text = largeStore();
        writeFile(large, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
        wineBytes = wineExport(dir.path());
        if (!wineBytes.isEmpty()) wine4Bytes = asRegedit4(wineBytes);
    }
    // Puts the original text back, so each run starts from the same file.
    bool reset(int which) {
        if (which < 2) return true;
        const QByteArray& bytes = which == 2 ? wineBytes : wine4Bytes;
        if (bytes.isEmpty()) return false;
        writeFile(which == 2 ? wine : wine4, bytes);
        return true;
    }
};

Stores& stores() {
    static Stores s;
    return s;
}

QString storeFor(int which) {
    const Stores& s = stores();
    return which == 0 ? s.small : which == 1 ? s.large : which == 2 ? s.wine : s.wine4;
}

// A line of /proc/self/status ("VmHWM": peak resident size) in MiB.
double statusMiB(const char* field) {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ')[0].toDouble() / 1024;
    return 0;
}

void BM_ColdLoad(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    if (!stores().reset(which)) return state.SkipWithError("wine's export is not available");
    const QString path = storeFor(which);
    const qint64 size = QFile(path).size();
    for (auto _ : state) {
        auto store = std::make_unique<RegStore>(path);
        if (!store->loadError().isEmpty()) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(store.get());
        // Freeing the tree is not part of loading it.
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * size);
    // Memory that a loaded store holds: resident size it adds once what
    // earlier loads freed is handed back (a large file's bytes are mapped
    // apart from the heap), and the process's peak so far.
    ::malloc_trim(0);
    const double before = statusMiB("VmRSS");
    auto store = std::make_unique<RegStore>(path);
    state.counters["store_MiB"] = statusMiB("VmRSS") - before;
    state.counters["peak_MiB"] = statusMiB("VmHWM");
}
BENCHMARK(BM_ColdLoad)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Runs `wc -l FILE` to its end, its output discarded.
bool runWc(const std::string& file) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("wc"), const_cast<char*>("-l"),
                    const_cast<char*>(file.c_str()), nullptr};
    pid_t pid;
    const bool started = ::posix_spawnp(&pid, "wc", &fa, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    return started && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// The yardstick: read the file and count its lines with memchr.
void BM_MemchrLineCount(benchmark::State& state) {
    const QByteArray path = QFile::encodeName(stores().large);
    const qint64 size = QFile(stores().large).size();
    std::string buf(static_cast<size_t>(size), '\0');
    for (auto _ : state) {
        int fd = ::open(path.constData(), O_RDONLY);
        size_t got = 0;
        while (got < buf.size()) {
            ssize_t r = ::read(fd, buf.data() + got, buf.size() - got);
            if (r <= 0) break;
            got += static_cast<size_t>(r);
        }
        ::close(fd);
        size_t lines = 0;
        for (const char* p = buf.data();
             (p = static_cast<const char*>(std::memchr(p, '\n', buf.data() + got - p))); ++p)
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_MemchrLineCount)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with the wc program, started through the shell.
void BM_WcLines(benchmark::State& state) {
    const std::string cmd = "wc -l < '" + QFile::encodeName(stores().large).toStdString() + "'";
    const qint64 size = QFile(stores().large).size();
    for (auto _ : state) {
        FILE* p = ::popen(cmd.c_str(), "r");
        char out[64] = {};
        if (!p || !std::fgets(out, sizeof out, p)) state.SkipWithError("wc failed");
        if (p) ::pclose(p);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_WcLines)->Unit(benchmark::kMillisecond)->UseRealTime();

// What any loader that keeps the text pays before it parses: the file read
// into fresh memory of the kind the store keeps it in, and its lines found.
// wc reads through one small buffer that stays in the cache instead.
size_t readFreshAndCountLines(const QByteArray& path, size_t size) {
    RegBytes bytes(size);
    const int fd = ::open(path.constData(), O_RDONLY);
    size_t got = 0;
    while (fd >= 0 && got < size) {
        const ssize_t r = ::read(fd, bytes.data() + got, size - got);
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    if (fd >= 0) ::close(fd);
    size_t lines = 0;
    const char* end = bytes.data() + got;
    for (const char* p = bytes.data();
         (p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))); ++p)
        ++lines;
    return lines;
}

// The goal as one figure: loads of the large store alternating with runs of
// `wc -l` on the same file (its own process, as a user would time it), so
// that both see the same machine load. `ratio` is the load's speed over wc's;
// `floor_ratio` that of reading the file into fresh memory and counting its
// lines, in the same rounds.
void BM_ColdLoadVsWc(benchmark::State& state) {
    const QString path = stores().large;
    const std::string file = QFile::encodeName(path).toStdString();
    const double mb = double(QFile(path).size()) / 1e6;
    const QByteArray encoded = QFile::encodeName(path);
    const auto size = static_cast<size_t>(QFile(path).size());
    double loadSeconds = 0, wcSeconds = 0, floorSeconds = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!runWc(file)) return state.SkipWithError("wc failed");
        const auto t1 = Clock::now();
        auto store = std::make_unique<RegStore>(path);
        const auto t2 = Clock::now();
        if (!store->loadError().isEmpty()) return state.SkipWithError("load failed");
        store.reset();
        const auto t3 = Clock::now();
        if (readFreshAndCountLines(encoded, size) == 0) return state.SkipWithError("no lines");
        const auto t4 = Clock::now();
        wcSeconds += std::chrono::duration<double>(t1 - t0).count();
        loadSeconds += std::chrono::duration<double>(t2 - t1).count();
        floorSeconds += std::chrono::duration<double>(t4 - t3).count();
    }
    const double n = double(state.iterations());
    state.counters["load_MBps"] = mb * n / loadSeconds;
    state.counters["wc_MBps"] = mb * n / wcSeconds;
    state.counters["ratio"] = wcSeconds / loadSeconds;
    state.counters["floor_ratio"] = wcSeconds / floorSeconds;
}
BENCHMARK(BM_ColdLoadVsWc)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// What saving the refresh grid does: for four colour depths, 20 mode keys
// each written or deleted (alternating between runs, so deletes find keys),
// all in one transaction as the Save button makes them.
void BM_SaveBatch(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    if (!stores().reset(which)) return state.SkipWithError("wine's export is not available");
    static const char* const kRows[20] = {
        "320,200",   "320,240",   "400,300",  "512,384",   "640,400",   "640,480",   "800,600",
        "1024,768",  "1152,864",  "1280,960", "1280,1024", "1600,1200", "1792,1344", "1856,1392",
        "1920,1440", "2048,1536", "1280,720", "1360,768",  "1600,900",  "1920,1080"};
    RegStore store(storeFor(which));
    const QString modes = "\\system\\currentcontrolset\\services\\class\\display\\0000\\MODES\\";
    int run = 0;
    for (auto _ : state) {
        store.transaction([&] {
            for (const char* depth : {"8", "16", "24", "32"}) {
                for (int r = 0; r < 20; ++r) {
                    TRegistry reg(store);
                    const QString key = modes + depth + "\\" + kRows[r];
                    if ((r + run) % 2 == 0) {
                        reg.OpenKey(key, true);
                        reg.WriteString("RefreshRate", QString::number(60 + run % 4 * 5));
                    } else {
                        reg.DeleteKey(key);
                    }
                }
            }
        });
        ++run;
    }
    state.SetItemsProcessed(state.iterations() * 80);
}
BENCHMARK(BM_SaveBatch)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
