#pragma once
// Reading back what a model wrote: one value through the registry's own
// reader, or the whole file as bytes.
#include <QByteArray>
#include <QFile>
#include <QString>

#include "platform/registry.h"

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
