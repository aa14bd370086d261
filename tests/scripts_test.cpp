// The shell scripts as Debian's /bin/sh (dash) runs them: syntax, shellcheck,
// argument handling, and the bounded waits for a window and a program's end.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// The root of the source tree, from a macro defined at build time; every script the tests run or
// copy is taken from here, so they check the scripts in the tree and not installed ones.
const QString kSource = QString::fromUtf8(KELVANE_SOURCE_DIR);

// A status of -1 marks a run that timed out or ended by a signal, so it can never match the 0, 1,
// 2, 3 or 124 the tests expect.
struct Outcome {
    int status = -1;
    QString out, err;
};

// Runs a command under dash (what /bin/sh is on Debian) with extra PATH
// entries in front, and the environment changes given.
Outcome runSh(const QStringList& args, const QString& pathFront = {},
              const QList<QPair<QString, QString>>& env = {}, int timeoutMs = 30000) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // The given folder goes first so its executables shadow the system's cmake, nproc, ctest,
    // xdotool or xdpyinfo; an empty argument leaves PATH as inherited.
    if (!pathFront.isEmpty()) e.insert("PATH", pathFront + ':' + e.value("PATH"));
    // A null value, written {} as in {"CI", {}}, removes the variable, while an empty but non-null
    // string would set it to empty.
    for (const auto& [name, value] : env) {
        if (value.isNull())
            e.remove(name);
        else
            e.insert(name, value);
    }
    p.setProcessEnvironment(e);
    // dash is started by name rather than /bin/sh, so syntax that only bash accepts fails even
    // where /bin/sh is bash.
    p.start("dash", args);
    Outcome r;
    // On a timeout the child is killed and briefly waited for, so the QProcess is not destroyed
    // while its process still runs; the result keeps status -1 and says "timed out".
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        r.err = "timed out";
        return r;
    }
    // A crash gives -1, because exitCode() carries no meaning after an abnormal exit.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

void writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    // ASSERT in a void helper returns only from the helper: the test is marked failed but its
    // caller goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(text), text.size());
}

void writeExecutable(const QString& path, const QByteArray& text) {
    writeFile(path, text);
    // The owner's execute bit is added to the existing permissions so a PATH lookup can run the
    // file; its "#!/bin/sh" first line picks the interpreter.
    QFile(path).setPermissions(QFile(path).permissions() | QFile::ExeOwner);
}

// Runs git in a test's own repository; a failure fails the test.
void runGit(const QString& repo, const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(repo);
    p.start("git", args);
    ASSERT_TRUE(p.waitForFinished(30000));
    // git's error output is attached, so a failing init or add names its cause.
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// Every shell script of the project, by path relative to the source folder.
QStringList shellScripts() {
    QStringList scripts;
    // QDir::Files keeps folders out; only names ending in .sh are picked up here, which is why the
    // two scripts below are added by hand.
    for (const QString& name : QDir(kSource + "/scripts").entryList({"*.sh"}, QDir::Files))
        scripts << "scripts/" + name;
    scripts << "tests/xorg/start-xorg.sh"
            << ".ci/run";
    return scripts;
}

TEST(ShellScripts, ParseUnderDashAndPassShellcheck) {
    const QStringList scripts = shellScripts();
    // The two known names prove the glob found the scripts folder, since the list would otherwise
    // still hold the two fixed entries.
    ASSERT_TRUE(scripts.contains("scripts/build.sh"));
    ASSERT_TRUE(scripts.contains("scripts/run.sh"));
    ASSERT_FALSE(QStandardPaths::findExecutable("shellcheck").isEmpty())
        << "shellcheck is missing (scripts/deps.sh installs it)";
    for (const QString& script : scripts) {
        SCOPED_TRACE(script.toStdString());
        const QString path = kSource + '/' + script;
        ASSERT_TRUE(QFile::exists(path));
        // dash -n parses the script without running any of it.
        const Outcome syntax = runSh({"-n", path});
        EXPECT_EQ(syntax.status, 0) << syntax.err.toStdString();
        QProcess check;
        // shellcheck runs from the source root on the relative path so -x can follow sourced
        // files; -s sh checks the POSIX dialect whatever the script's first line says.
        check.setWorkingDirectory(kSource);
        check.start("shellcheck", {"-x", "-s", "sh", script});
        ASSERT_TRUE(check.waitForFinished(60000));
        EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
    }
}

// build.sh with stand-ins for cmake and nproc that record how they were called.
class BuildScript : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(bin_.isValid());
        log_ = bin_.filePath("calls");
        // Each call of cmake appends one line "cmake <its arguments>" to the log; nproc always
        // prints 3, which is where the expected -j3 comes from.
        writeExecutable(bin_.filePath("cmake"),
                        "#!/bin/sh\necho \"cmake $*\" >>\"" + log_.toUtf8() + "\"\n");
        writeExecutable(bin_.filePath("nproc"), "#!/bin/sh\necho 3\n");
    }
    QStringList calls() const {
        QFile f(log_);
        // No log file means cmake was never called, shown as an empty list; SkipEmptyParts drops
        // the empty piece after the final newline.
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    QTemporaryDir bin_;
    QString log_;
};

TEST_F(BuildScript, ConfiguresAndBuildsTheFolderGiven) {
    // The expected paths use the canonical source path, so they match only when build.sh passes it
    // with symlinks resolved.
    const QString top = QDir(kSource).canonicalPath();
    // %1 takes the build folder: for "/elsewhere/b" it reads "cmake -S <top> -B /elsewhere/b -G
    // Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo".
    const QString configure =
        "cmake -S " + top + " -B %1 -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo";
    // Without arguments the folder is <top>/build; the first plain argument is the folder and
    // later ones are appended to the configure call; every "--target name" pair, even before the
    // folder, is gathered after -j3 under one --target, so two pairs give "--target kelvane
    // scripts_test".
    struct Case {
        QStringList args;
        QString configure, build;
    } cases[] = {
        {{}, configure.arg(top + "/build"), "cmake --build " + top + "/build -j3"},
        {{"/elsewhere/b"}, configure.arg("/elsewhere/b"), "cmake --build /elsewhere/b -j3"},
        {{"/elsewhere/b", "-DKELVANE_BENCH=OFF", "-DX=1"},
         configure.arg("/elsewhere/b") + " -DKELVANE_BENCH=OFF -DX=1",
         "cmake --build /elsewhere/b -j3"},
        {{"--target", "kelvane"},
         configure.arg(top + "/build"),
         "cmake --build " + top + "/build -j3 --target kelvane"},
        {{"--target", "kelvane", "--target", "scripts_test", "/elsewhere/b", "-DX=1"},
         configure.arg("/elsewhere/b") + " -DX=1",
         "cmake --build /elsewhere/b -j3 --target kelvane scripts_test"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // The log is removed first so calls() shows only this case's run.
        QFile::remove(log_);
        const Outcome r = runSh(QStringList{kSource + "/scripts/build.sh"} + c.args, bin_.path());
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        // Exactly two calls in this order: configure, then build.
        EXPECT_EQ(calls().join('\n').toStdString(), (c.configure + '\n' + c.build).toStdString());
    }
}

TEST_F(BuildScript, RefusesATargetWithoutAName) {
    // A name is missing in three ways: --target last, an empty name, and a second --target left
    // without one.
    for (const QStringList& args : {QStringList{"--target"}, QStringList{"--target", ""},
                                    QStringList{"--target", "kelvane", "--target"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QFile::remove(log_);
        const Outcome r = runSh(QStringList{kSource + "/scripts/build.sh"} + args, bin_.path());
        // Status 2 with the usage text and no cmake call at all, so the arguments are checked
        // before anything is configured.
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains("usage: build.sh")) << r.err.toStdString();
        EXPECT_TRUE(calls().isEmpty()) << calls().join('|').toStdString();
    }
}

// run.sh and test.sh in a copy of the tree whose deps.sh, build.sh, program
// and ctest are stand-ins that record how they were called: the run command
// builds the program alone, the test command everything.
TEST(RunAndTestScripts, RunBuildsTheProgramAloneAndTestBuildsEverything) {
    // The copied run.sh and test.sh reach the recording deps.sh, build.sh and program through the
    // copied tree, since bin only holds ctest and xdpyinfo.
    QTemporaryDir tree, bin;
    ASSERT_TRUE(tree.isValid() && bin.isValid());
    const QString top = QDir(tree.path()).canonicalPath();
    const QString log = top + "/calls";
    ASSERT_TRUE(QDir(top).mkpath("scripts"));
    ASSERT_TRUE(QDir(top).mkpath("build"));
    for (const char* script : {"run.sh", "test.sh", "x-window.sh"})
        ASSERT_TRUE(QFile::copy(kSource + "/scripts/" + script, top + "/scripts/" + script));
    // Each stand-in logs its name and arguments, and where it ran.
    auto recorder = [&](const QString& path, const QByteArray& name) {
        // The line is "name args in folder"; with no arguments that leaves two spaces, which is
        // why the expected "deps  in" has two.
        writeExecutable(
            path, "#!/bin/sh\necho \"" + name + " $* in $(pwd)\" >>\"" + log.toUtf8() + "\"\n");
    };
    recorder(top + "/scripts/deps.sh", "deps");
    recorder(top + "/scripts/build.sh", "build");
    recorder(top + "/build/kelvane", "kelvane");
    recorder(bin.filePath("ctest"), "ctest");
    // runSh sets no working folder, so dash inherits the test's one; deps and build are expected
    // to run there, the program and ctest in build.
    const QString here = QDir::currentPath();
    // This xdpyinfo always exits 0, so any xdpyinfo check of the :97 display set below succeeds
    // though nothing listens there.
    writeExecutable(bin.filePath("xdpyinfo"), "#!/bin/sh\nexit 0\n");
    const QString build = top + "/build";
    // run.sh builds only the program's target and starts it in build; test.sh passes the build
    // folder to build.sh and runs ctest in build with -j2 and a 600 second timeout.
    struct Case {
        const char* script;
        QStringList calls;
    } cases[] = {
        {"run.sh",
         {"deps  in " + here, "build --target kelvane in " + here, "kelvane  in " + build}},
        {"test.sh",
         {"deps  in " + here, "build " + build + " in " + here,
          "ctest --output-on-failure -j2 --timeout 600 in " + build}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        QFile::remove(log);
        // CI and KELVANE_FULL are removed so values in the environment of the machine running the
        // tests cannot change the calls.
        const Outcome r = runSh({top + "/scripts/" + c.script}, bin.path(),
                                {{"DISPLAY", ":97"}, {"CI", {}}, {"KELVANE_FULL", {}}});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        QFile f(log);
        // The log must exist and hold exactly these lines, each ending in a newline.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(f.readAll()).toStdString(),
                  (c.calls.join('\n') + '\n').toStdString());
    }
}

// format-check.sh in a small repository of its own, with the project's
// .clang-format: tracked files only, the unformatted ones named, --fix fixes.
TEST(FormatCheckScript, NamesUnformattedTrackedFilesAndFixesThem) {
    if (QStandardPaths::findExecutable("clang-format").isEmpty() ||
        QStandardPaths::findExecutable("git").isEmpty())
        GTEST_SKIP() << "clang-format or git is missing (scripts/deps.sh installs them)";
    QTemporaryDir repo;
    ASSERT_TRUE(repo.isValid());
    const QString top = repo.path();
    ASSERT_TRUE(QDir(top).mkpath("scripts"));
    ASSERT_TRUE(QDir(top).mkpath("src"));
    ASSERT_TRUE(QFile::copy(kSource + "/.clang-format", top + "/.clang-format"));
    ASSERT_TRUE(
        QFile::copy(kSource + "/scripts/format-check.sh", top + "/scripts/format-check.sh"));
    auto write = [&](const QString& name, const QByteArray& text) {
        writeFile(top + '/' + name, text);
    };
    // good.cpp is already formatted; bad.h and untracked.cpp share the same unformatted text, but
    // only bad.h is added to the index.
    const QByteArray good = "int f(int x) {\n    return x + 1;\n}\n";
    const QByteArray bad = "int  g( int x ){return x;}\n";
    write("src/good.cpp", good);
    write("src/bad.h", bad);
    write("src/untracked.cpp", bad);
    auto git = [&](const QStringList& args) { runGit(top, args); };
    git({"init", "-q"});
    git({"add", ".clang-format", "scripts", "src/good.cpp", "src/bad.h"});

    const QString script = top + "/scripts/format-check.sh";
    // The script runs from the test's working folder, not from inside the repository; it must exit
    // 1 and name only the tracked unformatted file, by its path within the repository.
    Outcome r = runSh({script});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.trimmed(), "not formatted: src/bad.h") << r.err.toStdString();

    // --fix exits 0, and a second check then also passes, so the fix left nothing unformatted.
    r = runSh({script, "--fix"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    r = runSh({script});
    EXPECT_EQ(r.status, 0) << r.out.toStdString();
    QFile fixed(top + "/src/bad.h"), untracked(top + "/src/untracked.cpp");
    ASSERT_TRUE(fixed.open(QIODevice::ReadOnly));
    EXPECT_EQ(fixed.readAll(), "int g(int x) {\n    return x;\n}\n");
    ASSERT_TRUE(untracked.open(QIODevice::ReadOnly));
    // Sharing bad.h's text, this file would be named too if untracked files were checked.
    EXPECT_EQ(untracked.readAll(), bad) << "an untracked file is left alone";
}

// layers-check.sh in a small repository of its own: an include of a folder
// above the file's layer is named, one at or below it is not.
TEST(LayersCheckScript, NamesIncludesOfHigherLayersOnly) {
    if (QStandardPaths::findExecutable("git").isEmpty())
        GTEST_SKIP() << "git is missing (scripts/deps.sh installs it)";
    QTemporaryDir repo;
    ASSERT_TRUE(repo.isValid());
    const QString top = repo.path();
    // The expectations below order the layers as platform, drivers, ui, app from lowest to
    // highest.
    for (const char* folder : {"scripts", "platform", "drivers", "ui", "app"})
        ASSERT_TRUE(QDir(top).mkpath(folder));
    ASSERT_TRUE(
        QFile::copy(kSource + "/scripts/layers-check.sh", top + "/scripts/layers-check.sh"));
    auto write = [&](const QString& name, const QByteArray& text) {
        writeFile(top + '/' + name, text);
    };
    // Every include here is of the file's own layer or a lower one, and <QString> names no layer
    // folder, so the first run must report nothing and exit 0.
    write("platform/store.h", "#pragma once\n#include <QString>\n");
    write("drivers/table.cpp", "#include \"drivers/table.h\"\n#include \"platform/store.h\"\n");
    write("drivers/table.h", "#pragma once\n#include \"platform/store.h\"\n");
    // "  #  include" with spaces still counts as an include; the "# include" written into
    // table.cpp below shows that spaced forms are caught.
    write("ui/view.cpp", "#include \"drivers/table.h\"\n  #  include \"ui/view.h\"\n");
    write("ui/view.h", "#pragma once\n");
    write("app/main.cpp", "#include \"ui/view.h\"\n#include \"drivers/table.h\"\n");
    auto git = [&](const QStringList& args) { runGit(top, args); };
    git({"init", "-q"});
    // Files must be tracked for the script to look at them.
    git({"add", "."});
    const QString script = top + "/scripts/layers-check.sh";
    Outcome r = runSh({script});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();

    // These edits come after the add, so the check reads the working tree; app/main.h need not
    // exist for its include to be named.
    write("platform/store.h", "#pragma once\n#include \"drivers/table.h\"\n");
    write("drivers/table.cpp", "#include \"drivers/table.h\"\n# include \"app/main.h\"\n");
    r = runSh({script});
    // Status 1 with one line on standard error for each offending file, compared in this order.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.trimmed().split('\n'),
              QStringList({"platform/store.h includes drivers/, above its layer",
                           "drivers/table.cpp includes app/, above its layer"}));
}

// Each bad case must exit 2 before doing anything: nothing on standard output and no file created
// at the path given.
TEST(XorgStartScript, RefusesBadArgumentsWithStatus2) {
    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());
    const QString script = kSource + "/tests/xorg/start-xorg.sh";
    // A path in the temporary folder passed as the second positional argument; no case may create
    // it.
    const QString unused = logs.filePath("unused");
    struct Case {
        QStringList args;
        QString timeout;  // XORG_START_TIMEOUT; null leaves it unset
        QString says;
    } cases[] = {
        {{}, {}, "usage"},
        {{"--stop"}, {}, "usage"},
        {{"--stop", "12x"}, {}, "process id"},
        {{"--owner"}, {}, "--owner needs a process id"},
        {{"--owner", "me", "auto", unused}, {}, "--owner needs a process id"},
        {{"fifty", unused}, {}, "bad display number 'fifty'"},
        {{"auto", unused}, "soon", "XORG_START_TIMEOUT"},
        {{"auto", unused, "a", "b"}, {}, "usage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // XORG_START_TIMEOUT is always passed: a null value removes it, so a value in the test's
        // environment cannot make the wrong check fire.
        const Outcome r =
            runSh(QStringList{script} + c.args, {}, {{"XORG_START_TIMEOUT", c.timeout}});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_FALSE(QFile::exists(unused));
    }
}

// The waits of scripts/x-window.sh, with a stand-in xdotool.
class WindowWaits : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(bin_.isValid()); }
    // Runs SNIPPET after sourcing x-window.sh; $p is a started "sleep N" or
    // "exit N" child as PROCESS says.
    Outcome run(const QString& process, const QString& snippet) {
        // Under dash -c, "sh" becomes $0 and x-window.sh $1, so ". \"$1\"" sources it; the process
        // starts in the background with $! kept as p, and the snippet runs in the same shell with
        // the sourced functions.
        const QString script = ". \"$1\"\n" + process + " &\np=$!\n" + snippet + "\n";
        return runSh({"-c", script, "sh", kSource + "/scripts/x-window.sh"}, bin_.path());
    }
    void xdotoolFinds(const QByteArray& answer) {
        // Each call rewrites the script, truncating the last case's one; with no answer it prints
        // nothing and exits 1.
        writeExecutable(bin_.filePath("xdotool"),
                        answer.isEmpty() ? QByteArray("#!/bin/sh\nexit 1\n")
                                         : QByteArray("#!/bin/sh\necho ") + answer + "\n");
    }
    QTemporaryDir bin_;
};

// A window id from xdotool is printed with status 0; with none the wait fails with status 1, its
// message telling a 1 s timeout apart from a program that already ended.
TEST_F(WindowWaits, WindowIsFoundOrTheWaitEndsWithAReason) {
    struct Case {
        QByteArray xdotool;  // the window id it prints; empty: finds nothing
        QString process;
        int status;
        QString out, says;
    } cases[] = {
        {"4242", "sleep 30", 0, "4242\n", ""},
        {"", "sleep 30", 1, "", "the window '^Kelvane 1.4$' did not appear within 1 s"},
        {"", "(exit 0)", 1, "", "the program ended before its window '^Kelvane 1.4$' appeared"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.process.toStdString() + " / " + c.xdotool.toStdString());
        xdotoolFinds(c.xdotool);
        const Outcome r = run(c.process,
                              "s=0; wait_for_window '^Kelvane 1.4$' \"$p\" 1 || s=$?\n"
                              "kill \"$p\" 2>/dev/null; exit $s");
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        EXPECT_EQ(r.out, c.out);
        // contains("") is always true, so a case with an empty reason checks nothing on standard
        // error.
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    }
}

// The process's own status is passed on, 0 or 3 here even after a 0.3 s delay; one still running
// after the 1 s limit gives 124 and a message.
TEST_F(WindowWaits, ExitStatusIsPassedOnOrTheWaitTimesOut) {
    struct Case {
        QString process;
        int status;
        QString says;
    } cases[] = {
        {"(exit 0)", 0, ""},
        {"(sleep 0.3; exit 3)", 3, ""},
        {"sleep 30", 124, "did not end within 1 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.process.toStdString());
        const Outcome r = run(c.process,
                              "s=0; wait_for_exit \"$p\" 1 || s=$?\n"
                              "kill \"$p\" 2>/dev/null; exit $s");
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    }
}

}  // namespace
