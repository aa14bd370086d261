#include "platform/regedit_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "platform/cp1252.h"
#include "platform/default_machine.h"
#include "platform/errors.h"
#include "platform/regedit_printer.h"

namespace {

constexpr size_t kTailCheck = 32;
constexpr size_t kGarbageFloor = 64 * 1024;

long long mtimeOf(const struct stat& st) {
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

bool writeAll(int fd, const char* p, size_t n, off_t at) {
    while (n > 0) {
        ssize_t w = ::pwrite(fd, p, n, at);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
        at += w;
    }
    return true;
}

bool readAll(int fd, char* p, size_t n, off_t at) {
    while (n > 0) {
        ssize_t r = ::pread(fd, p, n, at);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
        at += r;
    }
    return true;
}

int flockRetry(int fd, int op) {
    int r;
    do r = ::flock(fd, op);
    while (r < 0 && errno == EINTR);
    return r;
}

void syncDirOf(const std::string& file) {
    std::string dir = file;
    size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : dir.substr(0, slash));
    int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        ::fsync(d);
        ::close(d);
    }
}

}  // namespace

// Holds the file lock for one operation; nested uses share the outer lock.
class RegStoreImpl::Lock {
  public:
    Lock(RegStoreImpl& s, int op) : s_(s) { ok_ = s_.acquire(op); }
    ~Lock() {
        if (ok_) s_.release();
    }
    bool ok() const { return ok_; }

  private:
    RegStoreImpl& s_;
    bool ok_;
};

RegStoreImpl::RegStoreImpl(const QString& path, const std::function<std::string()>& firstStart)
    : path_(path),
      fsPath_(QFile::encodeName(path).toStdString()),
      tree_(std::make_unique<RegTree>()) {
    struct stat st;
    if (::stat(fsPath_.c_str(), &st) != 0 && errno == ENOENT) createDefault(firstStart);
    if (!error_.isEmpty()) return;
    Lock lock(*this, LOCK_SH);
    if (!lock.ok()) {
        error_ = QStringLiteral("Cannot open the registry file %1: %2")
                     .arg(QDir::toNativeSeparators(path_), QString::fromLocal8Bit(strerror(errno)));
        return;
    }
    fullLoad();
}

RegStoreImpl::~RegStoreImpl() {
    if (fd_ >= 0) ::close(fd_);
}

void RegStoreImpl::ioFailure(const char* what, int err) const {
    throw ERegistryException(QStringLiteral("Cannot %1 the registry file %2: %3")
                                 .arg(QString::fromLatin1(what), QDir::toNativeSeparators(path_),
                                      QString::fromLocal8Bit(strerror(err)))
                                 .toStdString());
}

void RegStoreImpl::createDefault(const std::function<std::string()>& firstStart) {
    // Written aside and linked into place, so a reader never sees a partial
    // file and a store created meanwhile by another process is kept.
    std::string tmp = fsPath_ + ".new." + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool ok = fd >= 0;
    int err = errno;
    if (ok) {
        std::string text = firstStart ? firstStart() : defaultMachineRegistry();
        ok = writeAll(fd, text.data(), text.size(), 0) && ::fsync(fd) == 0;
        err = errno;
        ::close(fd);
        if (ok && ::link(tmp.c_str(), fsPath_.c_str()) != 0 && errno != EEXIST) {
            ok = false;
            err = errno;
        }
        ::unlink(tmp.c_str());
        if (ok) syncDirOf(fsPath_);
    }
    if (!ok)
        error_ = QStringLiteral("Cannot create the registry file %1: %2")
                     .arg(QDir::toNativeSeparators(path_), QString::fromLocal8Bit(strerror(err)));
}

bool RegStoreImpl::openFile() {
    fd_ = ::open(fsPath_.c_str(), O_RDWR | O_CLOEXEC);
    writable_ = fd_ >= 0;
    // A file the user marked read-only stays so, even for the superuser.
    struct stat st;
    if (writable_ && ::fstat(fd_, &st) == 0 && (st.st_mode & 0222) == 0) writable_ = false;
    if (fd_ < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd_ = ::open(fsPath_.c_str(), O_RDONLY | O_CLOEXEC);
    return fd_ >= 0;
}

bool RegStoreImpl::acquire(int op) {
    if (lockDepth_ > 0) {
        ++lockDepth_;
        return true;
    }
    // The file may be replaced by a rewrite while we wait for its lock; then
    // the lock is on the old file and we start over on the new one.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (fd_ < 0 && !openFile()) return false;
        if (flockRetry(fd_, op) != 0) return false;
        struct stat a, b;
        if (::fstat(fd_, &a) == 0 && ::stat(fsPath_.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
            a.st_ino == b.st_ino) {
            lockDepth_ = 1;
            return true;
        }
        ::close(fd_);  // also drops the lock
        fd_ = -1;
    }
    errno = EAGAIN;
    return false;
}

void RegStoreImpl::release() {
    if (--lockDepth_ == 0) flockRetry(fd_, LOCK_UN);
}

void RegStoreImpl::refresh() {
    struct stat st;
    if (::stat(fsPath_.c_str(), &st) != 0) return;  // keep what we have
    if (st.st_dev == dev_ && st.st_ino == ino_ && st.st_size == size_ && mtimeOf(st) == mtimeNs_)
        return;
    Lock lock(*this, LOCK_SH);
    if (lock.ok()) syncLocked();
}

void RegStoreImpl::syncLocked() {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return;
    bool sameFile = st.st_dev == dev_ && st.st_ino == ino_;
    if (sameFile && st.st_size == size_ && mtimeOf(st) == mtimeNs_) return;
    if (sameFile && error_.isEmpty() && !needsRewrite_ && st.st_size >= applied_ &&
        tailLoad(st.st_size))
        return;
    fullLoad();
}

void RegStoreImpl::setBroken(const RegParseError& e) {
    QString text = cp1252::decode(e.text);
    if (text.size() > 120) text = text.left(117) + QStringLiteral("...");
    error_ = QStringLiteral("The registry file %1 cannot be read: line %2 (%3): %4")
                 .arg(QDir::toNativeSeparators(path_))
                 .arg(e.line)
                 .arg(text, QString::fromStdString(e.reason));
    tree_ = std::make_unique<RegTree>();
    cursor_ = {};
}

void RegStoreImpl::fullLoad() {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return;
    // Read into memory that is not cleared first: the read fills all of it.
    const size_t size = static_cast<size_t>(st.st_size);
    auto buffer = std::make_unique_for_overwrite<char[]>(size);
    if (!readAll(fd_, buffer.get(), size, 0)) {
        error_ = QStringLiteral("Cannot read the registry file %1: %2")
                     .arg(QDir::toNativeSeparators(path_), QString::fromLocal8Bit(strerror(errno)));
        tree_ = std::make_unique<RegTree>();
        return;
    }
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    size_ = st.st_size;
    mtimeNs_ = mtimeOf(st);
    error_.clear();
    auto tree = std::make_unique<RegTree>();
    bool wasUtf16 = size >= 2 && static_cast<unsigned char>(buffer[0]) == 0xFF &&
                    static_cast<unsigned char>(buffer[1]) == 0xFE;
    std::string_view text;
    if (wasUtf16) {
        std::string bytes(buffer.get(), size);
        buffer.reset();
        RegParseError decodeError;
        if (!regeditDecode(bytes, decodeError)) {
            setBroken(decodeError);
            return;
        }
        text = tree->adopt(std::move(bytes));
    } else {
        text = tree->adopt(std::move(buffer), size);
    }
    RegParseCursor cursor;
    RegParseResult r = regeditParse(*tree, text, cursor);
    if (!r.ok) {
        setBroken(r.error);
        return;
    }
    tree_ = std::move(tree);
    cursor_ = cursor;
    needsRewrite_ = wasUtf16;
    // For UTF-16 text the offsets differ from the file's; it is rewritten
    // before the first change anyway.
    applied_ = wasUtf16 ? st.st_size : static_cast<off_t>(cursor.offset);
    size_t keepFrom = cursor.offset > kTailCheck ? cursor.offset - kTailCheck : 0;
    lastBytes_ =
        wasUtf16 ? std::string() : std::string(text.substr(keepFrom, cursor.offset - keepFrom));
}

bool RegStoreImpl::tailLoad(off_t newSize) {
    // Only text appended after what was applied is new, as long as the bytes
    // before it are still the ones we applied.
    off_t from = applied_ - static_cast<off_t>(lastBytes_.size());
    std::string bytes(static_cast<size_t>(newSize - from), '\0');
    if (!readAll(fd_, bytes.data(), bytes.size(), from)) return false;
    if (bytes.compare(0, lastBytes_.size(), lastBytes_) != 0) return false;
    bytes.erase(0, lastBytes_.size());
    std::string_view text = tree_->adopt(std::move(bytes));
    RegParseCursor cursor = cursor_;
    RegParseResult r = regeditParse(*tree_, text, cursor);
    struct stat st;
    ::fstat(fd_, &st);
    size_ = newSize;
    mtimeNs_ = mtimeOf(st);
    if (!r.ok) {
        setBroken(r.error);
        return true;
    }
    cursor_ = cursor;
    applied_ += static_cast<off_t>(cursor.offset);
    std::string merged = lastBytes_;
    merged.append(text.substr(0, cursor.offset));
    lastBytes_ = merged.substr(merged.size() > kTailCheck ? merged.size() - kTailCheck : 0);
    return true;
}

void RegStoreImpl::checkWritable() {
    if (!error_.isEmpty())
        throw ERegistryException((error_ + QStringLiteral(" Nothing was written.")).toStdString());
    if (!writable_)
        throw ERegistryException(QStringLiteral("The registry file %1 is read-only")
                                     .arg(QDir::toNativeSeparators(path_))
                                     .toStdString());
}

// Called with the write lock held and the tree in step with the file.
void RegStoreImpl::append(std::string record) {
    if (needsRewrite_) compactLocked();
    // Drop what an interrupted append left, and end an unterminated last line.
    if (size_ > applied_ && ::ftruncate(fd_, applied_) != 0) ioFailure("repair", errno);
    if (!lastBytes_.empty() && lastBytes_.back() != '\n') record.insert(0, "\r\n");
    if (!writeAll(fd_, record.data(), record.size(), applied_) || ::fdatasync(fd_) != 0) {
        int err = errno;
        // Leave no partial section behind.
        if (::ftruncate(fd_, applied_) == 0) ::fdatasync(fd_);
        ioFailure("write to", err);
    }
    struct stat st;
    ::fstat(fd_, &st);
    std::string_view text = tree_->adopt(std::move(record));
    RegParseResult r = regeditParse(*tree_, text, cursor_);
    (void)r;  // built from the tree's own names: it always parses
    applied_ += static_cast<off_t>(text.size());
    size_ = st.st_size;
    mtimeNs_ = mtimeOf(st);
    std::string merged = lastBytes_;
    merged.append(text);
    lastBytes_ = merged.substr(merged.size() > kTailCheck ? merged.size() - kTailCheck : 0);
    if (tree_->garbage() > kGarbageFloor && tree_->garbage() > static_cast<size_t>(size_) / 2)
        compactLocked();
}

void RegStoreImpl::compact() {
    checkWritable();
    Lock lock(*this, LOCK_EX);
    if (!lock.ok()) ioFailure("lock", errno);
    syncLocked();
    checkWritable();
    compactLocked();
}

void RegStoreImpl::compactLocked() {
    std::string text = regeditPrint(*tree_);
    std::string tmp = fsPath_ + ".new." + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) ioFailure("rewrite", errno);
    struct stat old;
    if (::fstat(fd_, &old) == 0) ::fchmod(fd, old.st_mode & 07777);
    // Lock the new file before it gets the name, so nobody writes to it
    // before we are done.
    flockRetry(fd, LOCK_EX);
    if (!writeAll(fd, text.data(), text.size(), 0) || ::fsync(fd) != 0 ||
        ::rename(tmp.c_str(), fsPath_.c_str()) != 0) {
        int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        ioFailure("rewrite", err);
    }
    syncDirOf(fsPath_);
    ::close(fd_);
    fd_ = fd;
    needsRewrite_ = false;
    fullLoad();
}

const RegNode* RegStoreImpl::find(const Path& key) const {
    const RegNode* n = tree_->top();
    for (const std::string& c : key) {
        n = tree_->child(n, c);
        if (!n) return nullptr;
    }
    return n;
}

bool RegStoreImpl::exists(const Path& key) const {
    if (!error_.isEmpty()) return false;
    // A root key is there even before the file names it.
    return key.size() == 1 || find(key) != nullptr;
}

RegStoreImpl::ValueRead RegStoreImpl::read(const Path& key, std::string_view name) const {
    ValueRead out;
    if (!error_.isEmpty()) return out;
    const RegNode* n = find(key);
    const RegValue* v = n ? tree_->value(n, name) : nullptr;
    if (!v) return out;
    out.found = true;
    out.text = v->text;
    out.data = v->text ? regeditUnescape(v->data) : std::string(v->data);
    return out;
}

std::vector<std::string> RegStoreImpl::subkeys(const Path& key) const {
    std::vector<std::string> out;
    if (!error_.isEmpty()) return out;
    if (const RegNode* n = find(key))
        for (const RegNode* c = n->firstChild; c; c = c->next) out.emplace_back(c->name);
    return out;
}

namespace {
// The path as the file spells it: stored names where keys exist.
std::string spelledPath(const RegTree& tree, const RegStoreImpl::Path& key) {
    std::string out;
    const RegNode* n = tree.top();
    for (const std::string& c : key) {
        n = n ? tree.child(n, c) : nullptr;
        if (!out.empty()) out.push_back('\\');
        out.append(n ? std::string_view(n->name) : std::string_view(c));
    }
    return out;
}
}  // namespace

void RegStoreImpl::create(const Path& key) {
    checkWritable();
    Lock lock(*this, LOCK_EX);
    if (!lock.ok()) ioFailure("lock", errno);
    syncLocked();
    checkWritable();
    if (find(key)) return;
    std::string record;
    regeditAppendKey(record, spelledPath(*tree_, key), false);
    record.append("\r\n");
    append(std::move(record));
}

void RegStoreImpl::writeText(const Path& key, std::string_view name, std::string_view text) {
    checkWritable();
    Lock lock(*this, LOCK_EX);
    if (!lock.ok()) ioFailure("lock", errno);
    syncLocked();
    checkWritable();
    // Writing to a key that another user deleted meanwhile must not bring it back.
    if (key.size() > 1 && !find(key))
        throw ERegistryException(QStringLiteral("The registry key %1 no longer exists")
                                     .arg(cp1252::decode(spelledPath(*tree_, key)))
                                     .toStdString());
    std::string record;
    regeditAppendKey(record, spelledPath(*tree_, key), false);
    const RegNode* n = find(key);
    const RegValue* old = n ? tree_->value(n, name) : nullptr;
    std::string escaped = regeditEscape(text);
    regeditAppendValue(record, RegValue{old ? old->name : name, escaped, true});
    record.append("\r\n");
    append(std::move(record));
}

bool RegStoreImpl::remove(const Path& key) {
    checkWritable();
    Lock lock(*this, LOCK_EX);
    if (!lock.ok()) ioFailure("lock", errno);
    syncLocked();
    checkWritable();
    if (!find(key)) return false;
    std::string record;
    regeditAppendKey(record, spelledPath(*tree_, key), true);
    record.append("\r\n");
    append(std::move(record));
    return true;
}

void RegStoreImpl::exclusive(const std::function<void()>& fn) {
    Lock lock(*this, LOCK_EX);
    if (!lock.ok()) ioFailure("lock", errno);
    syncLocked();
    fn();
}
