#pragma once
// The registry tests' ways into a store file: its bytes, and single values
// through the store's own handle.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <string>

#include "platform/registry.h"

inline std::string readAllBytes(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll().toStdString();
}

inline void writeAllBytes(const QString& path, const std::string& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
}

// "<no key>" when the key does not exist.
inline QString readValue(RegStore& store, const QString& key, const QString& name) {
    TRegistry reg(store);
    if (!reg.OpenKey(key, false)) return QStringLiteral("<no key>");
    return reg.ReadString(name);
}

inline void writeValue(RegStore& store, const QString& key, const QString& name, const QString& v) {
    TRegistry reg(store);
    reg.OpenKey(key, true);
    reg.WriteString(name, v);
}
