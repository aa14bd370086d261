// "kelvane --apply" against xrandr making the same change on the same X
// server (Xorg on the dummy driver): 800 × 600 to 1024 × 768 at 60 Hz, the
// two taking turns in one run so that both meet the same server state. The
// reported time is the program's; the counters give xrandr's, their ratio,
// and the peak resident size of each (from /usr/bin/time -v).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

namespace {

const QString kStartXorg = KELVANE_SOURCE_DIR "/tests/xorg/start-xorg.sh";

struct Ran {
    int exitCode = -1;
    QString out, err;
};

Ran run(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    Ran r;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// A server of its own, the program beside a store whose default is
// 1024 × 768 at 60 Hz, and the environment both commands run in.
class Bench {
  public:
    QString whyNot;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString output;

    Bench() {
        QDir(dir_.path()).mkpath("logs");
        const Ran server = run(kStartXorg,
                               {"--owner", QString::number(QCoreApplication::applicationPid()),
                                "auto", dir_.filePath("logs")},
                               env);
        const QStringList parts = server.out.split(u' ', Qt::SkipEmptyParts);
        if (server.exitCode != 0 || parts.size() != 2) {
            whyNot = "Xorg with the dummy driver could not start: " + server.err.trimmed();
            return;
        }
        pid_ = parts[0];
        env.insert("DISPLAY", ":" + parts[1].trimmed());
        env.insert("HOME", dir_.filePath("logs"));
        env.insert("XDG_RUNTIME_DIR", dir_.filePath("logs"));
        env.remove("XDG_CONFIG_HOME");
        const auto m = QRegularExpression(R"((?m)^(\S+) connected)")
                           .match(run("xrandr", {"--current"}, env).out);
        output = m.captured(1);
        QFile::copy(QString::fromUtf8(KELVANE_EXE), exe());
        QFile(exe()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString cls = "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\Class";
        const QString store =
            "REGEDIT4\r\n\r\n[" + cls + "\\Display\\0000\\default]\r\n\"ddc\"=\"0\"\r\n" +
            "\"resumereset\"=\"0\"\r\n\r\n[" + cls +
            "\\Display\\0000\\MODES\\32\\1024,768]\r\n\"RefreshRate\"=\"60\"\r\n\r\n[" + cls +
            "\\Monitor\\0000\\modes\\1280,1024]\r\n\"Mode1\"=\"30-70,50-120,+,+\"\r\n\r\n" +
            "[HKEY_CURRENT_CONFIG\\Display\\Settings]\r\n\"Resolution\"=\"1024,768\"\r\n" +
            "\"BitsPerPixel\"=\"32\"\r\n";
        QFile f(dir_.filePath("system.reg"));
        if (!f.open(QIODevice::WriteOnly) || f.write(store.toLatin1()) != store.size())
            whyNot = "cannot write the store";
    }
    ~Bench() {
        if (!pid_.isEmpty()) run(kStartXorg, {"--stop", pid_}, env);
    }
    QString exe() const { return dir_.filePath("kelvane"); }

    QStringList applyCommand() const { return {exe(), "--apply"}; }
    QStringList xrandrCommand() const {
        return {"xrandr", "--output", output, "--mode", "1024x768", "--rate", "60"};
    }
    bool toStart() {
        return run("xrandr", {"--output", output, "--mode", "800x600"}, env).exitCode == 0;
    }
    // The wall time of one command from process start to its end; negative
    // when it failed.
    double timed(const QStringList& command) {
        QElapsedTimer clock;
        clock.start();
        const Ran r = run(command.first(), command.mid(1), env);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        return r.exitCode == 0 ? seconds : -1;
    }
    // Maximum resident set size in kB, from /usr/bin/time -v.
    double peakKb(const QStringList& command) {
        const Ran r = run("/usr/bin/time", QStringList{"-v"} + command, env);
        const auto m =
            QRegularExpression(R"(Maximum resident set size \(kbytes\): (\d+))").match(r.err);
        return r.exitCode == 0 && m.hasMatch() ? m.captured(1).toDouble() : -1;
    }
    bool shows1024at60() {
        const QString out = run("xrandr", {"--current"}, env).out;
        return QRegularExpression(R"((?m)^\s+1024x768\S*\s+60\.\d+\*)").match(out).hasMatch();
    }

  private:
    QTemporaryDir dir_;
    QString pid_;
};

void BM_ApplyAgainstXrandr(benchmark::State& state) {
    Bench bench;
    if (!bench.whyNot.isEmpty()) {
        state.SkipWithError(bench.whyNot.toStdString().c_str());
        return;
    }
    double applyTotal = 0, xrandrTotal = 0;
    std::int64_t turns = 0;
    for (auto _ : state) {
        // Each turn both make the change; who goes first alternates.
        double apply = 0, xrandr = 0;
        for (int i = 0; i < 2; ++i) {
            const bool applyNow = (i == 0) == (turns % 2 == 0);
            if (!bench.toStart()) {
                state.SkipWithError("xrandr could not go back to 800x600");
                return;
            }
            const double t = bench.timed(applyNow ? bench.applyCommand() : bench.xrandrCommand());
            if (t < 0 || !bench.shows1024at60()) {
                state.SkipWithError(applyNow ? "kelvane --apply did not make the change"
                                             : "xrandr did not make the change");
                return;
            }
            (applyNow ? apply : xrandr) = t;
        }
        state.SetIterationTime(apply);
        applyTotal += apply;
        xrandrTotal += xrandr;
        ++turns;
    }
    state.counters["xrandr_ms"] = 1000 * xrandrTotal / double(turns);
    state.counters["apply_ms"] = 1000 * applyTotal / double(turns);
    state.counters["apply_per_xrandr"] = applyTotal / xrandrTotal;
    bench.toStart();
    state.counters["apply_peak_kB"] = bench.peakKb(bench.applyCommand());
    bench.toStart();
    state.counters["xrandr_peak_kB"] = bench.peakKb(bench.xrandrCommand());
}
BENCHMARK(BM_ApplyAgainstXrandr)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
