#include "platform/profile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/cp1252.h"
#include "platform/errors.h"
#include "platform/ini_text.h"
#include "platform/int_text.h"

namespace {

// A missing or unreadable file reads as empty.
QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Read-only means no write permission for us, or no write bit at all: the
// latter keeps a file or folder marked read-only safe from root, too.
bool isWritable(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
           ::access(native.constData(), W_OK) == 0;
}

// Sets one entry of the file at `path`, keeping the rest of the file. The new
// text goes to a temporary file in the same folder that then replaces the old
// one, so a failure midway leaves the old file whole.
bool writeEntry(const QString& path, QByteArrayView section, QByteArrayView key,
                QByteArrayView value) {
    if (path.isEmpty() || !ini::canStore(section, key, value)) return false;
    QFileInfo info(path);
    const bool exists = info.exists();
    // A link is followed so that the file it names is the one replaced.
    const QString target = exists ? info.canonicalFilePath() : info.absoluteFilePath();
    if (exists && (!QFileInfo(target).isFile() || !isWritable(target))) return false;
    if (!isWritable(QFileInfo(target).absolutePath())) return false;

    QByteArray old;
    if (exists) {
        QFile in(target);
        if (!in.open(QIODevice::ReadOnly)) return false;  // its lines could not be kept
        old = in.readAll();
        if (in.error() != QFileDevice::NoError) return false;
    }
    const QByteArray text = ini::setValue(old, section, key, value);
    if (exists && text == old) return true;

    QSaveFile out(target);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) return false;
    if (out.write(text) != text.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

}  // namespace

std::uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* def,
                                       char* buf, std::uint32_t size, const char* fileName) {
    if (buf == nullptr || size == 0) return 0;
    // Listing all sections or keys (a null name) is not offered; the default stands.
    std::optional<QByteArray> value;
    if (section != nullptr && key != nullptr && fileName != nullptr)
        value = ini::findValue(readAll(QString::fromLocal8Bit(fileName)), section, key);
    const QByteArray text = value ? *value : QByteArray(def != nullptr ? def : "");
    const std::uint32_t n =
        std::min<std::uint32_t>(static_cast<std::uint32_t>(text.size()), size - 1);
    std::memcpy(buf, text.constData(), n);
    buf[n] = '\0';
    return n;
}

bool WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* fileName) {
    // Deleting a key or a section (a null key or value) is not offered.
    if (section == nullptr || key == nullptr || value == nullptr || fileName == nullptr)
        return false;
    return writeEntry(QString::fromLocal8Bit(fileName), section, key, value);
}

namespace {

// Names and values travel in the ANSI code page; text it cannot hold has no
// bytes, so it is never found and never written.
std::optional<QByteArray> toAnsi(const QString& text) {
    const auto bytes = cp1252::encode(text);
    if (!bytes) return std::nullopt;
    return QByteArray(bytes->data(), qsizetype(bytes->size()));
}

}  // namespace

TIniFile::TIniFile(const QString& fileName) : file_(fileName) {}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    const auto s = toAnsi(section), k = toAnsi(key);
    if (!s || !k) return def;
    const auto value = ini::findValue(readAll(file_), *s, *k);
    return value ? cp1252::decode(std::string_view(value->constData(), std::size_t(value->size())))
                 : def;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    int value = 0;
    return readProfileInteger(ReadString(section, key, QString()), value) ? value : def;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    const auto s = toAnsi(section), k = toAnsi(key), v = toAnsi(value);
    if (!s || !k || !v || !writeEntry(file_, *s, *k, *v))
        throw KError("Unable to write to " +
                     QDir::toNativeSeparators(QFileInfo(file_).absoluteFilePath()).toStdString());
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool readProfileInteger(const QString& text, int& value) {
    std::int32_t v = 0;
    if (!readInt32(text, Int32Syntax::optionsFile(), v)) return false;
    value = v;
    return true;
}
