#pragma once
// A store over a hand-written file, and reading back what a model wrote: one
// value through the registry's own reader, or the whole file as bytes.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <memory>

#include "platform/regedit_store.h"
#include "platform/registry.h"

// A store over "system.reg" in folder, holding the REGEDIT4 sections given.
inline std::unique_ptr<RegStore> storeOver(const QString& folder, const QString& sections) {
    QFile f(QDir(folder).filePath("system.reg"));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("REGEDIT4\r\n\r\n" + sections.toLatin1());
    f.close();
    return std::make_unique<RegStore>(f.fileName());
}

// "<no key>" when the key is missing, so a test can tell it from an empty value.
inline QString storedValue(RegStore& store, const QString& key, const QString& name) {
    TRegistry reg(store);
    if (!reg.OpenKey(key, false)) return QStringLiteral("<no key>");
    return reg.ReadString(name);
}

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
