#include "platform/profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// --- the file's own form ------------------------------------------------

// An options file is read as what it is: ANSI bytes, or text in UTF-8 or
// UTF-16 behind its byte-order mark; its lines end in LF, CR LF or CR alone.
// The INI code reads the text as ANSI bytes or as UTF-8 with LF line ends,
// and what it writes goes back in the file's own form.
enum class Encoding { Ansi, Utf8, Utf16LE, Utf16BE };

struct Form {
    Encoding encoding = Encoding::Ansi;
    bool crOnly = false;  // lines end in CR alone
};

struct IniText {
    Form form;
    QByteArray text;       // as the INI code reads it
    bool readable = true;  // false: left as it is, never rewritten
};

const QByteArray kUtf8Mark("\xEF\xBB\xBF");
const QByteArray kUtf16LEMark("\xFF\xFE");
const QByteArray kUtf16BEMark("\xFE\xFF");

bool validUtf16(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return false;
    }
    return true;
}

IniText parseFile(const QByteArray& raw) {
    IniText t;
    if (raw.startsWith(kUtf16LEMark) || raw.startsWith(kUtf16BEMark)) {
        const bool le = raw.startsWith(kUtf16LEMark);
        t.form.encoding = le ? Encoding::Utf16LE : Encoding::Utf16BE;
        const QByteArrayView body = QByteArrayView(raw).sliced(2);
        QStringDecoder decode(le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                              QStringDecoder::Flag::Stateless);
        const QString text = decode(body);
        t.readable = body.size() % 2 == 0 && !decode.hasError() && validUtf16(text);
        t.text = text.toUtf8();
    } else if (raw.startsWith(kUtf8Mark)) {
        t.form.encoding = Encoding::Utf8;
        t.text = raw.sliced(kUtf8Mark.size());
        QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decode(t.text);
        t.readable = !decode.hasError();
    } else {
        t.text = raw;
        // No ANSI text holds a NUL: most likely UTF-16 without its mark.
        t.readable = !raw.contains('\0');
    }
    if (!t.text.contains('\n') && t.text.contains('\r')) {
        t.form.crOnly = true;
        t.text.replace('\r', '\n');
    }
    return t;
}

QByteArray fileBytes(const Form& form, QByteArray text) {
    if (form.crOnly) text.replace('\n', '\r');
    switch (form.encoding) {
        case Encoding::Ansi:
            return text;
        case Encoding::Utf8:
            return kUtf8Mark + text;
        case Encoding::Utf16LE:
        case Encoding::Utf16BE: {
            const bool le = form.encoding == Encoding::Utf16LE;
            QStringEncoder encode(le ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE);
            const QByteArray body = encode(QString::fromUtf8(text));
            return (le ? kUtf16LEMark : kUtf16BEMark) + body;
        }
    }
    return text;
}

ini::Encoding iniEncoding(const Form& form) {
    return form.encoding == Encoding::Ansi ? ini::Encoding::Ansi : ini::Encoding::Utf8;
}

// Names and values travel in the ANSI code page, or in UTF-8 for a Unicode
// file; text the code page cannot hold has no bytes, so it is never found and
// never written.
std::optional<QByteArray> toFileText(const QString& text, const Form& form) {
    if (form.encoding != Encoding::Ansi) return text.toUtf8();
    const auto bytes = cp1252::encode(text);
    if (!bytes) return std::nullopt;
    return QByteArray(bytes->data(), qsizetype(bytes->size()));
}

QString fromFileText(QByteArrayView bytes, const Form& form) {
    if (form.encoding != Encoding::Ansi) return QString::fromUtf8(bytes);
    return cp1252::decode(std::string_view(bytes.data(), std::size_t(bytes.size())));
}

// --- writing ------------------------------------------------------------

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

int flockRetry(int fd, int op) {
    int r;
    do r = ::flock(fd, op);
    while (r != 0 && errno == EINTR);
    return r;
}

const QByteArray kTemporaryInfix = ".new.";

// A write killed before its rename leaves "<name>.new.<pid>" behind. One is
// stale once its process is gone and nobody holds its lock.
void removeStaleTemporaries(const QString& target, ProfileFileOps& ops) {
    const QFileInfo info(target);
    const QByteArray dir = QFile::encodeName(info.absolutePath());
    const QByteArray prefix = QFile::encodeName(info.fileName()) + kTemporaryInfix;
    DIR* d = ::opendir(dir.constData());
    if (!d) return;
    std::vector<QByteArray> stale;
    while (const dirent* e = ::readdir(d)) {
        const QByteArrayView name(e->d_name);
        if (!name.startsWith(prefix) || name.size() == prefix.size()) continue;
        const QByteArrayView digits = name.sliced(prefix.size());
        if (digits.size() > 9 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const pid_t pid = pid_t(digits.toInt());
        if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        stale.push_back(dir + '/' + name.toByteArray());
    }
    ::closedir(d);
    for (const QByteArray& f : stale) {
        Fd held{::open(f.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)};
        if (held.fd >= 0 && flockRetry(held.fd, LOCK_EX | LOCK_NB) == 0) ops.unlink(f);
    }
}

enum class TempResult { Written, Failed, FolderRefused };

// The atomic way: the whole text in a temporary file beside the target, synced,
// then renamed over it, and the folder synced. Any failed step removes the
// temporary file and leaves the target as it was. The temporary is named for
// this process and locked while written, so that a later write can tell one
// a killed process left behind.
TempResult replaceByRename(const QString& target, QByteArrayView text, mode_t mode,
                           ProfileFileOps& ops) {
    removeStaleTemporaries(target, ops);
    const QByteArray native = QFile::encodeName(target);
    const QByteArray tmp = native + kTemporaryInfix + QByteArray::number(::getpid());
    // One of this process's own, left by a failed unlink: nobody else writes it.
    ops.unlink(tmp);
    const int fd = ops.open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EACCES || errno == EPERM || errno == EROFS ? TempResult::FolderRefused
                                                                   : TempResult::Failed;
    flockRetry(fd, LOCK_EX);
    const bool written = ::fchmod(fd, mode) == 0 && ops.write(fd, text, 0) && ops.sync(fd) == 0;
    const bool closed = ops.close(fd) == 0;
    if (!written || !closed || ops.rename(tmp, native) != 0) {
        ops.unlink(tmp);
        return TempResult::Failed;
    }
    // The rename itself reaches the disk with the folder.
    ops.syncDir(QFile::encodeName(QFileInfo(target).absolutePath()));
    return TempResult::Written;
}

// For a folder that takes no new files: the file itself is rewritten. The
// growth is written first, beyond the old end, so that a full disk is found
// while the old bytes are still untouched, and is cut off again.
bool rewriteInPlace(const QByteArray& native, QByteArrayView oldText, QByteArrayView text,
                    ProfileFileOps& ops) {
    struct stat st {};
    const int fd = openRegular(native, O_WRONLY, st);
    if (fd < 0) return false;
    const qsizetype keep = std::min(oldText.size(), text.size());
    bool ok = st.st_size == oldText.size();
    if (ok && text.size() > keep &&
        (!ops.write(fd, text.sliced(keep), keep) || ops.sync(fd) != 0)) {
        ops.truncate(fd, keep);
        ok = false;
    }
    ok = ok && ops.write(fd, text.first(keep), 0) && ops.truncate(fd, text.size()) == 0 &&
         ops.sync(fd) == 0;
    return ops.close(fd) == 0 && ok;
}

enum class WriteResult { Written, Failed, Unreadable };

// What a write makes of the file's text: the new text as the INI code reads
// it, or nothing when an entry cannot be stored in the file's form.
using Update = std::function<std::optional<QByteArray>(const IniText& old)>;

// Replaces the text of the file at `path` with update(old text), old text
// empty when the file does not exist, and writes it back in the file's form.
// A link is followed, so the file it names is the one written and the link
// stays. Anything but a writable regular file fails, and so does a file whose
// text cannot be read. On failure the file is left byte for byte as it was.
WriteResult writeText(const QString& path, const Update& update, ProfileFileOps& ops) {
    if (path.isEmpty()) return WriteResult::Failed;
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
        if (in.fd < 0 || !isWritable(native, st) || !readFd(in.fd, old)) return WriteResult::Failed;
        mode = st.st_mode & 07777;
    }
    const IniText parsed = parseFile(old);
    if (!parsed.readable) return WriteResult::Unreadable;
    const std::optional<QByteArray> updated = update(parsed);
    if (!updated) return WriteResult::Failed;
    const QByteArray bytes = *updated == parsed.text ? old : fileBytes(parsed.form, *updated);
    if (exists && bytes == old) return WriteResult::Written;

    if (isWritable(QFileInfo(target).absolutePath())) {
        const TempResult result = replaceByRename(target, bytes, mode, ops);
        if (result != TempResult::FolderRefused)
            return result == TempResult::Written ? WriteResult::Written : WriteResult::Failed;
    }
    return exists && rewriteInPlace(native, old, bytes, ops) ? WriteResult::Written
                                                             : WriteResult::Failed;
}

int integerOr(const QString& text, int def) {
    int value = 0;
    return readProfileInteger(text, value) ? value : def;
}

[[noreturn]] void unableToWrite(const QString& file, WriteResult why = WriteResult::Failed) {
    std::string text = "Unable to write to " +
                       QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()).toStdString();
    if (why == WriteResult::Unreadable)
        text +=
            ": its text is neither ANSI nor Unicode with a byte-order mark, so it is left as "
            "it is";
    throw KError(text);
}

}  // namespace

ProfileFile::ProfileFile(const QString& fileName, ProfileFileOps& ops, Writes writes)
    : file_(fileName), ops_(&ops), writes_(writes) {}

ProfileFile::Text ProfileFile::load(const QString& file) {
    IniText t = parseFile(readAll(file));
    return Text{std::move(t.text), t.form.encoding != Encoding::Ansi, t.readable, {}};
}

QString ProfileFile::lookUp(Text& t, const QString& section, const QString& key,
                            const QString& def) {
    if (!t.readable) return def;
    const Form form{t.unicode ? Encoding::Utf8 : Encoding::Ansi, false};
    const auto s = toFileText(section, form), k = toFileText(key, form);
    if (!s || !k) return def;
    auto known = std::find_if(t.sections.begin(), t.sections.end(),
                              [&](const auto& entry) { return entry.first == *s; });
    if (known == t.sections.end())
        known = t.sections.insert(t.sections.end(),
                                  {*s, ini::sectionBody(t.text, *s, iniEncoding(form))});
    const auto value = ini::findValueIn(t.text, known->second, *k, iniEncoding(form));
    return value ? fromFileText(*value, form) : def;
}

QString ProfileFile::ReadString(const QString& section, const QString& key,
                                const QString& def) const {
    if (writes_ == Writes::AtOnce) {
        Text fresh = load(file_);
        return lookUp(fresh, section, key, def);
    }
    if (!text_) text_ = load(file_);
    return lookUp(*text_, section, key, def);
}

int ProfileFile::ReadInteger(const QString& section, const QString& key, int def) const {
    return integerOr(ReadString(section, key, QString()), def);
}

bool ProfileFile::ReadBool(const QString& section, const QString& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void ProfileFile::WriteString(const QString& section, const QString& key, const QString& value) {
    pending_.push_back({section, key, value});
    if (writes_ == Writes::AtOnce) update();
}

void ProfileFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void ProfileFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void ProfileFile::update() {
    if (pending_.empty()) return;
    QByteArray written;
    bool unicode = false;
    const WriteResult result = writeText(
        file_,
        [&](const IniText& old) -> std::optional<QByteArray> {
            QByteArray text = old.text;
            for (const Entry& e : pending_) {
                const auto s = toFileText(e.section, old.form), k = toFileText(e.key, old.form),
                           v = toFileText(e.value, old.form);
                if (!s || !k || !v || !ini::canStore(*s, *k, *v)) return std::nullopt;
                text = ini::setValue(text, *s, *k, *v, iniEncoding(old.form));
            }
            written = text;
            unicode = old.form.encoding != Encoding::Ansi;
            return text;
        },
        *ops_);
    if (result != WriteResult::Written) {
        if (writes_ == Writes::AtOnce) pending_.clear();
        unableToWrite(file_, result);
    }
    pending_.clear();
    // Later reads see what is now in the file.
    if (writes_ == Writes::OnUpdate) text_ = Text{std::move(written), unicode, true, {}};
}

bool readProfileInteger(const QString& text, int& value) {
    std::int32_t v = 0;
    if (!readInt32(text, Int32Syntax::optionsFile(), v)) return false;
    value = v;
    return true;
}
