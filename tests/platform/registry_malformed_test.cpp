// A registry file the store cannot take as it is: one with a bad line, one
// far too large. What is shown of it, what is refused, and that the file is
// left as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "platform/regedit_parser.h"
#include "platform/registry.h"
#include "tests/platform/registry_files.h"

namespace {

// The text of the error a write is refused with; empty when it is not.
QString refusal(const std::function<void()>& write) {
    try {
        write();
    } catch (const ERegistryException& e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

struct FileFacts {
    off_t size;
    long long mtimeNs;
    bool operator==(const FileFacts&) const = default;
};

FileFacts factsOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return {st.st_size, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
}

}  // namespace

// Everything up to the bad line is shown; nothing can be written while the
// program runs, and the refusal names the file and the line.
TEST(RegistryMalformed, WhatComesBeforeTheBadLineIsShown) {
    struct Case {
        const char* name;
        std::string text;
        int line;
    };
    const std::string before =
        "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\D\\0000]\r\n\"DriverDesc\"=\"First\"\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\D\\0001]\r\n\"DriverDesc\"=\"Second\"\r\n";
    const std::string after = "\r\n[HKEY_LOCAL_MACHINE\\D\\0002]\r\n\"DriverDesc\"=\"Third\"\r\n";
    const Case cases[] = {
        {"stray line", before + "this is no registry line\r\n" + after, 8},
        {"bad value", before + "\"Version\"=1.4\r\n" + after, 8},
        {"line of zeros", before + std::string(40, '\0') + "\r\n" + after, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("system.reg");
        writeAllBytes(path, c.text);
        {
            RegStore store(path);
            ASSERT_TRUE(store.loadError().contains(QStringLiteral("line %1").arg(c.line)))
                << store.loadError().toStdString();
            EXPECT_EQ(readValue(store, "\\D\\0000", "DriverDesc"), "First");
            EXPECT_EQ(readValue(store, "\\D\\0001", "DriverDesc"), "Second");
            EXPECT_EQ(readValue(store, "\\D\\0002", "DriverDesc"), "<no key>");
            TRegistry reg(store);
            ASSERT_TRUE(reg.OpenKey("\\D", false));
            EXPECT_EQ(reg.GetKeyNames(), (QStringList{"0000", "0001"}));
            for (const auto& write : std::initializer_list<std::function<void()>>{
                     [&] { writeValue(store, "\\D\\0000", "DriverDesc", "Changed"); },
                     [&] { TRegistry(store).OpenKey("\\D\\0009", true); },
                     [&] { TRegistry(store).DeleteKey("\\D\\0001"); },
                 }) {
                const QString why = refusal(write);
                EXPECT_TRUE(why.contains(path) &&
                            why.contains(QStringLiteral("line %1").arg(c.line)) &&
                            why.endsWith("Nothing was written."))
                    << why.toStdString();
            }
            EXPECT_EQ(readAllBytes(path), c.text);
            // Also once the file is put right meanwhile: the run that found
            // it malformed writes nothing.
            writeAllBytes(path, before);
            EXPECT_EQ(readValue(store, "\\D\\0001", "DriverDesc"), "Second");
            EXPECT_FALSE(refusal([&] { writeValue(store, "\\D\\0000", "x", "1"); }).isEmpty());
        }
        EXPECT_EQ(readAllBytes(path), before);
    }
}

// A bad line is quoted by a short piece of it, whatever its length.
TEST(RegistryMalformed, LongBadLineIsQuotedShort) {
    for (char fill : {'x', '\0', '\x01'}) {
        SCOPED_TRACE(int(fill));
        const std::string text = "REGEDIT4\r\n[HKEY_LOCAL_MACHINE]\r\n" +
                                 std::string(1 << 20, fill) + "\r\n\"a\"=\"1\"\r\n";
        const RegLoad load = regeditLoad(text);
        ASSERT_FALSE(load.result.ok);
        EXPECT_EQ(load.result.error.line, 3u);
        EXPECT_LE(load.result.error.text.size(), 200u);

        QTemporaryDir dir;
        const QString path = dir.filePath("system.reg");
        writeAllBytes(path, text);
        RegStore store(path);
        const QString err = store.loadError();
        EXPECT_LT(err.size(), 400) << err.toStdString();
        EXPECT_TRUE(err.endsWith("not a key, value or comment line")) << err.toStdString();
        for (QChar c : err) ASSERT_GE(c.unicode(), 0x20) << "a control character";
    }
}

// A file far larger than any machine's registry is refused before it is
// read: the program comes up, says why, and leaves the file alone.
TEST(RegistryMalformed, OversizedFileIsRefusedUnread) {
    for (long long size : {(256LL << 20) + 1, 64LL << 30}) {
        SCOPED_TRACE(size);
        QTemporaryDir dir;
        const QString path = dir.filePath("system.reg");
        writeAllBytes(path, "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\D]\r\n\"a\"=\"1\"\r\n");
        ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), size), 0);
        const FileFacts facts = factsOf(path);
        {
            RegStore store(path);
            const QString err = store.loadError();
            EXPECT_TRUE(err.contains(path) && err.contains("256 MiB")) << err.toStdString();
            EXPECT_EQ(readValue(store, "\\D", "a"), "<no key>");
            const QString why = refusal([&] { writeValue(store, "\\D", "a", "2"); });
            EXPECT_TRUE(why.contains(path) && why.endsWith("Nothing was written."))
                << why.toStdString();
        }
        EXPECT_EQ(factsOf(path), facts);
    }
}
