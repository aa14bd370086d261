#include "platform/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/cp1252.h"
#include "platform/errors.h"
#include "platform/ini_text.h"
#include "platform/int_text.h"

namespace {

// Closes the descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    // The close's own result: a deferred write error may show up only here.
    bool close() {
        const int f = fd;
        fd = -1;
        return ::close(f) == 0;
    }
};

// Opening with O_NONBLOCK keeps a FIFO from holding the program; only a
// regular file is ever read or written.
int openRegular(const QByteArray& path, int flags, struct stat& st) {
    const int fd = ::open(path.constData(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

bool readFd(int fd, QByteArray& out) {
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(buf, n);
    }
}

// A missing or unreadable file reads as empty.
QByteArray readAll(const QString& path) {
    struct stat st {};
    Fd in{openRegular(QFile::encodeName(path), O_RDONLY, st)};
    QByteArray text;
    if (in.fd < 0 || !readFd(in.fd, text)) return {};
    return text;
}

bool writeAllAt(int fd, QByteArrayView bytes, off_t offset) {
    while (!bytes.isEmpty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), std::size_t(bytes.size()), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes = bytes.sliced(n);
        offset += n;
    }
    return true;
}

// Read-only means no write permission for us, or no write bit at all: the
// latter keeps a file or folder marked read-only safe from root, too.
bool isWritable(const QByteArray& native, const struct stat& st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
           ::access(native.constData(), W_OK) == 0;
}

bool isWritable(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    return ::stat(native.constData(), &st) == 0 && isWritable(native, st);
}

mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

enum class TempResult { Written, Failed, FolderRefused };

// The atomic way: the whole text in a temporary file beside the target, synced,
// then renamed over it. Any failed step removes the temporary file and leaves
// the target as it was.
TempResult replaceByRename(const QString& target, QByteArrayView text, mode_t mode) {
    QByteArray tmpl = QFile::encodeName(target) + ".XXXXXX";
    Fd out{::mkostemp(tmpl.data(), O_CLOEXEC)};
    if (out.fd < 0)
        return errno == EACCES || errno == EPERM || errno == EROFS ? TempResult::FolderRefused
                                                                   : TempResult::Failed;
    const bool ok = ::fchmod(out.fd, mode) == 0 && writeAllAt(out.fd, text, 0) &&
                    ::fsync(out.fd) == 0 && out.close() &&
                    ::rename(tmpl.constData(), QFile::encodeName(target).constData()) == 0;
    if (!ok) {
        ::unlink(tmpl.constData());
        return TempResult::Failed;
    }
    // The rename itself reaches the disk with the folder.
    Fd folder{::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd >= 0) ::fsync(folder.fd);
    return TempResult::Written;
}

// For a folder that takes no new files: the file itself is rewritten. The
// growth is written first, beyond the old end, so that a full disk is found
// while the old bytes are still untouched, and is cut off again.
bool rewriteInPlace(const QByteArray& native, QByteArrayView oldText, QByteArrayView text) {
    struct stat st {};
    Fd out{openRegular(native, O_WRONLY, st)};
    if (out.fd < 0 || st.st_size != oldText.size()) return false;
    const qsizetype keep = std::min(oldText.size(), text.size());
    if (text.size() > keep &&
        (!writeAllAt(out.fd, text.sliced(keep), keep) || ::fsync(out.fd) != 0)) {
        ::ftruncate(out.fd, keep);
        return false;
    }
    return writeAllAt(out.fd, text.first(keep), 0) && ::ftruncate(out.fd, text.size()) == 0 &&
           ::fsync(out.fd) == 0 && out.close();
}

// Replaces the text of the file at `path` with update(old text), old text
// empty when the file does not exist. A link is followed, so the file it names
// is the one written and the link stays. Anything but a writable regular file
// fails. On failure the file is left byte for byte as it was.
bool writeText(const QString& path, const std::function<QByteArray(const QByteArray&)>& update) {
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    const bool exists = info.exists();
    QString target = info.absoluteFilePath();
    if (exists)
        target = info.canonicalFilePath();
    else if (info.isSymLink())  // a dangling link: the file is made where it points
        target = QFileInfo(info.symLinkTarget()).absoluteFilePath();
    const QByteArray native = QFile::encodeName(target);

    QByteArray old;
    mode_t mode = newFileMode();
    if (exists) {
        struct stat st {};
        Fd in{openRegular(native, O_RDONLY, st)};
        if (in.fd < 0 || !isWritable(native, st) || !readFd(in.fd, old)) return false;
        mode = st.st_mode & 07777;
    }
    const QByteArray text = update(old);
    if (exists && text == old) return true;

    if (isWritable(QFileInfo(target).absolutePath())) {
        const TempResult result = replaceByRename(target, text, mode);
        if (result != TempResult::FolderRefused) return result == TempResult::Written;
    }
    return exists && rewriteInPlace(native, old, text);
}

bool writeEntry(const QString& path, QByteArrayView section, QByteArrayView key,
                QByteArrayView value) {
    if (!ini::canStore(section, key, value)) return false;
    return writeText(
        path, [&](const QByteArray& old) { return ini::setValue(old, section, key, value); });
}

// Names and values travel in the ANSI code page; text it cannot hold has no
// bytes, so it is never found and never written.
std::optional<QByteArray> toAnsi(const QString& text) {
    const auto bytes = cp1252::encode(text);
    if (!bytes) return std::nullopt;
    return QByteArray(bytes->data(), qsizetype(bytes->size()));
}

QString readFrom(const QByteArray& text, const QString& section, const QString& key,
                 const QString& def) {
    const auto s = toAnsi(section), k = toAnsi(key);
    if (!s || !k) return def;
    const auto value = ini::findValue(text, *s, *k);
    return value ? cp1252::decode(std::string_view(value->constData(), std::size_t(value->size())))
                 : def;
}

int integerOr(const QString& text, int def) {
    int value = 0;
    return readProfileInteger(text, value) ? value : def;
}

[[noreturn]] void unableToWrite(const QString& file) {
    throw KError("Unable to write to " +
                 QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()).toStdString());
}

}  // namespace

TIniFile::TIniFile(const QString& fileName) : file_(fileName) {}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    return readFrom(readAll(file_), section, key, def);
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    return integerOr(ReadString(section, key, QString()), def);
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    const auto s = toAnsi(section), k = toAnsi(key), v = toAnsi(value);
    if (!s || !k || !v || !writeEntry(file_, *s, *k, *v)) unableToWrite(file_);
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

TMemIniFile::TMemIniFile(const QString& fileName) : file_(fileName) {}

QString TMemIniFile::ReadString(const QString& section, const QString& key,
                                const QString& def) const {
    if (!text_) text_ = readAll(file_);
    const auto s = toAnsi(section), k = toAnsi(key);
    if (!s || !k) return def;
    auto known = std::find_if(sections_.begin(), sections_.end(),
                              [&](const auto& entry) { return entry.first == *s; });
    if (known == sections_.end())
        known = sections_.insert(sections_.end(), {*s, ini::sectionBody(*text_, *s)});
    const auto value = ini::findValueIn(*text_, known->second, *k);
    return value ? cp1252::decode(std::string_view(value->constData(), std::size_t(value->size())))
                 : def;
}

int TMemIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    return integerOr(ReadString(section, key, QString()), def);
}

bool TMemIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TMemIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    const auto s = toAnsi(section), k = toAnsi(key), v = toAnsi(value);
    if (!s || !k || !v || !ini::canStore(*s, *k, *v)) {
        unstorable_ = true;
        return;
    }
    pending_.push_back({*s, *k, *v});
}

void TMemIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void TMemIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TMemIniFile::UpdateFile() {
    if (unstorable_) unableToWrite(file_);
    if (pending_.empty()) return;
    QByteArray written;
    const bool ok = writeText(file_, [&](const QByteArray& old) {
        written = old;
        for (const Entry& e : pending_) written = ini::setValue(written, e.section, e.key, e.value);
        return written;
    });
    if (!ok) unableToWrite(file_);
    pending_.clear();
    // Later reads see what is now in the file.
    text_ = std::move(written);
    sections_.clear();
}

bool readProfileInteger(const QString& text, int& value) {
    std::int32_t v = 0;
    if (!readInt32(text, Int32Syntax::optionsFile(), v)) return false;
    value = v;
    return true;
}
