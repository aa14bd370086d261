#include "platform/regedit_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/default_machine.h"
#include "platform/errors.h"
#include "platform/regedit_printer.h"

namespace {

constexpr size_t kTailCheck = 32;
// Far above any machine's registry; a larger file is refused unread.
constexpr off_t kMaxFileSize = off_t{256} << 20;
// How much of a bad line an error shows.
constexpr int kQuoteChars = 60;
constexpr size_t kGarbageFloor = 64 * 1024;
constexpr const char* kNothingWritten = "Nothing was written.";

long long mtimeOf(const struct stat& st) {
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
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

std::string dirOf(const std::string& file) {
    size_t slash = file.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : file.substr(0, slash));
}

std::string withNothingWritten(std::string message) {
    if (message.ends_with(kNothingWritten)) return message;
    if (!message.empty() && message.back() != '.') message.push_back('.');
    if (!message.empty()) message.push_back(' ');
    return message + kNothingWritten;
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

// The write lock with the file's news taken in, for one change or one
// transaction; within a transaction nested scopes share the outer one.
class RegStoreImpl::WriteScope {
  public:
    explicit WriteScope(RegStoreImpl& s) : lock_(s, LOCK_EX) {
        if (!lock_.ok()) s.ioFailure("lock", errno, true);
        if (!s.inTransaction_) s.syncLocked();
    }

  private:
    Lock lock_;
};

RegStoreImpl::RegStoreImpl(const QString& path, RegFileOps* ops,
                           const std::function<std::string()>& firstStart)
    : path_(path),
      fsPath_(QFile::encodeName(path).toStdString()),
      ops_(ops ? *ops : regPosixFileOps()) {
    doc_.tree = std::make_unique<RegTree>();
    removeStaleTemporaries();
    struct stat st;
    if (ops_.stat(fsPath_, &st) != 0 && errno == ENOENT) createDefault(firstStart);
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
    unpin();
}

void RegStoreImpl::unpin() {
    if (pinFd_ >= 0) ::close(pinFd_);
    pinFd_ = -1;
}

void RegStoreImpl::ioFailure(const char* what, int err, bool nothingWritten) const {
    std::string message = QStringLiteral("Cannot %1 the registry file %2: %3")
                              .arg(QString::fromLatin1(what), QDir::toNativeSeparators(path_),
                                   QString::fromLocal8Bit(strerror(err)))
                              .toStdString();
    throw ERegistryException(nothingWritten ? withNothingWritten(message) : message);
}

QString RegStoreImpl::toText(std::string_view treeText) const {
    return regeditToQString(treeText, encoding());
}

// The file that a rewrite replaces: the one a symbolic link points to.
std::string RegStoreImpl::targetPath() const {
    char buf[PATH_MAX];
    if (::realpath(fsPath_.c_str(), buf)) return buf;
    return fsPath_;
}

// A rewrite killed before its rename leaves "<name>.new.<pid>" behind. One is
// stale once its process is gone and nobody holds its lock.
void RegStoreImpl::removeStaleTemporaries() {
    const std::string target = targetPath();
    const std::string dir = dirOf(target);
    const std::string prefix = target.substr(target.rfind('/') + 1) + ".new.";
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(d)) {
        std::string_view name = e->d_name;
        if (!name.starts_with(prefix) || name.size() == prefix.size()) continue;
        std::string_view digits = name.substr(prefix.size());
        if (digits.find_first_not_of("0123456789") != std::string_view::npos || digits.size() > 9)
            continue;
        const pid_t pid = static_cast<pid_t>(std::atol(std::string(digits).c_str()));
        if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        stale.emplace_back(dir + "/" + std::string(name));
    }
    ::closedir(d);
    for (const std::string& f : stale) {
        int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        if (flockRetry(fd, LOCK_EX | LOCK_NB) == 0) ops_.unlink(f);
        ::close(fd);
    }
}

void RegStoreImpl::createDefault(const std::function<std::string()>& firstStart) {
    // Written aside and linked into place, so a reader never sees a partial
    // file and a store created meanwhile by another process is kept.
    std::string tmp = fsPath_ + ".new." + std::to_string(::getpid());
    int fd = ops_.open(tmp, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool ok = fd >= 0;
    int err = errno;
    if (ok) {
        ops_.lock(fd, LOCK_EX);
        std::string text = firstStart ? firstStart() : defaultMachineRegistry();
        ok = ops_.write(fd, text.data(), text.size(), 0) && ops_.sync(fd) == 0;
        err = errno;
        if (ok && ::link(tmp.c_str(), fsPath_.c_str()) != 0 && errno != EEXIST) {
            ok = false;
            err = errno;
        }
        ops_.unlink(tmp);
        ops_.close(fd);
        if (ok) ops_.syncDir(dirOf(fsPath_));
    }
    if (!ok)
        error_ = QStringLiteral("Cannot create the registry file %1: %2")
                     .arg(QDir::toNativeSeparators(path_), QString::fromLocal8Bit(strerror(err)));
}

bool RegStoreImpl::openFile() {
    fd_ = ::open(fsPath_.c_str(), O_RDWR | O_CLOEXEC);
    fdLoaded_ = false;
    writable_ = fd_ >= 0;
    // A file the user marked read-only stays so, even for the superuser.
    struct stat st;
    if (writable_ && ops_.fstat(fd_, &st) == 0 && (st.st_mode & 0222) == 0) writable_ = false;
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
        if (ops_.lock(fd_, op) != 0) return false;
        struct stat a, b;
        // A file without a name left was replaced, whatever number it has.
        if (ops_.fstat(fd_, &a) == 0 && a.st_nlink > 0 && ops_.stat(fsPath_, &b) == 0 &&
            a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
            lockDepth_ = 1;
            return true;
        }
        ops_.lock(fd_, LOCK_UN);
        if (fdLoaded_ && pinFd_ < 0) {
            pinFd_ = fd_;
        } else {
            ::close(fd_);
        }
        fd_ = -1;
        fdLoaded_ = false;
    }
    errno = EAGAIN;
    return false;
}

void RegStoreImpl::release() {
    if (--lockDepth_ == 0) ops_.lock(fd_, LOCK_UN);
}

void RegStoreImpl::refresh() {
    if (inTransaction_) return;
    struct stat st, own;
    if (ops_.stat(fsPath_, &st) != 0) return;  // keep what we have
    // The number compares true only while fd_ keeps the file it names.
    if (fdLoaded_ && st.st_dev == dev_ && st.st_ino == ino_ && st.st_size == size_ &&
        mtimeOf(st) == mtimeNs_ && ops_.fstat(fd_, &own) == 0 && own.st_nlink > 0)
        return;
    Lock lock(*this, LOCK_SH);
    if (lock.ok()) syncLocked();
}

void RegStoreImpl::syncLocked() {
    struct stat st;
    if (ops_.fstat(fd_, &st) != 0) return;
    // The descriptor the tree was read through, not an inode number that a
    // newer file may have been given.
    const bool sameFile = fdLoaded_;
    if (sameFile && st.st_size == size_ && mtimeOf(st) == mtimeNs_) return;
    if (sameFile && error_.isEmpty() && st.st_size >= static_cast<off_t>(doc_.appliedBytes) &&
        tailLoad(st.st_size))
        return;
    fullLoad();
}

// What came before the bad line stays readable; nothing is written.
void RegStoreImpl::setBroken(const RegParseError& e) {
    error_ = QStringLiteral("The registry file %1 cannot be read: line %2 (%3): %4")
                 .arg(QDir::toNativeSeparators(path_))
                 .arg(e.line)
                 .arg(regeditPrintable(toText(e.text), kQuoteChars, e.cut),
                      QString::fromStdString(e.reason));
    refusal_ = error_;
}

void RegStoreImpl::rememberTail() {
    const size_t applied = doc_.appliedBytes;
    const size_t n = std::min(applied, kTailCheck);
    lastBytes_.assign(n, '\0');
    if (n && !readAll(fd_, lastBytes_.data(), n, static_cast<off_t>(applied - n)))
        lastBytes_.clear();
    endsInLineBreak_ = doc_.format.encoding == RegEncoding::Utf16
                           ? lastBytes_.ends_with(std::string_view("\n\0", 2))
                           : lastBytes_.ends_with('\n');
}

void RegStoreImpl::fullLoad() {
    struct stat st;
    if (ops_.fstat(fd_, &st) != 0) return;
    fdLoaded_ = true;
    unpin();
    if (st.st_size > kMaxFileSize) {
        dev_ = st.st_dev;
        ino_ = st.st_ino;
        size_ = st.st_size;
        mtimeNs_ = mtimeOf(st);
        error_ = QStringLiteral(
                     "The registry file %1 is %2 MiB, larger than the 256 MiB a registry "
                     "file may be; it was not read, and is left as it is")
                     .arg(QDir::toNativeSeparators(path_))
                     .arg(st.st_size >> 20);
        refusal_ = error_;
        doc_.tree = std::make_unique<RegTree>();
        doc_.cursor = {};
        return;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    RegBytes bytes(size);
    if (!readAll(fd_, bytes.data(), size, 0)) {
        error_ = QStringLiteral("Cannot read the registry file %1: %2")
                     .arg(QDir::toNativeSeparators(path_), QString::fromLocal8Bit(strerror(errno)));
        doc_.tree = std::make_unique<RegTree>();
        return;
    }
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    size_ = st.st_size;
    mtimeNs_ = mtimeOf(st);
    error_.clear();
    doc_ = regeditLoad(std::move(bytes));
    if (!doc_.result.ok) {
        setBroken(doc_.result.error);
        return;
    }
    rememberTail();
}

bool RegStoreImpl::tailLoad(off_t newSize) {
    // Only text appended after what was applied is new, as long as the bytes
    // before it are still the ones we applied.
    if (newSize > kMaxFileSize) return false;
    const off_t from = static_cast<off_t>(doc_.appliedBytes - lastBytes_.size());
    std::string bytes(static_cast<size_t>(newSize - from), '\0');
    if (!readAll(fd_, bytes.data(), bytes.size(), from)) return false;
    if (bytes.compare(0, lastBytes_.size(), lastBytes_) != 0) return false;
    bytes.erase(0, lastBytes_.size());
    RegParseResult r = regeditLoadMore(doc_, std::move(bytes));
    struct stat st;
    ops_.fstat(fd_, &st);
    size_ = newSize;
    mtimeNs_ = mtimeOf(st);
    if (!r.ok) {
        setBroken(r.error);
        return true;
    }
    rememberTail();
    return true;
}

void RegStoreImpl::checkWritable() {
    if (!refusal_.isEmpty()) throw ERegistryException(withNothingWritten(refusal_.toStdString()));
    if (!error_.isEmpty()) throw ERegistryException(withNothingWritten(error_.toStdString()));
    if (!writable_)
        throw ERegistryException(
            withNothingWritten(QStringLiteral("The registry file %1 is read-only")
                                   .arg(QDir::toNativeSeparators(path_))
                                   .toStdString()));
}

// A section of the open transaction: applied to the tree now, so that later
// reads see it, and written with the rest when the transaction ends.
void RegStoreImpl::stage(std::string section) {
    staged_.append(section);
    std::string_view text = tree().adopt(std::move(section));
    RegParseResult r = regeditParse(tree(), text, doc_.cursor);
    (void)r;  // built from the tree's own names: it always parses
}

void RegStoreImpl::rollback() {
    if (staged_.empty()) return;
    staged_.clear();
    // The file still holds the state before the transaction.
    fullLoad();
}

// Called with the write lock held, the tree in step with the file plus what
// was staged.
void RegStoreImpl::commit() {
    if (staged_.empty()) return;
    const std::string& nl = doc_.format.nl;
    std::string record;
    if (!endsInLineBreak_) record.append(nl);
    record.append(kRecordBegin).append(nl).append(staged_).append(kRecordEnd).append(nl);
    const std::string bytes = regeditToFile(record, doc_.format.encoding);
    const off_t at = static_cast<off_t>(doc_.appliedBytes);
    if (at + static_cast<off_t>(bytes.size()) > kMaxFileSize) {
        rollback();
        throw ERegistryException(
            withNothingWritten(QStringLiteral("The registry file %1 would grow beyond 256 MiB")
                                   .arg(QDir::toNativeSeparators(path_))
                                   .toStdString()));
    }
    // What an interrupted append (a cut record, or the zeros a crash left in
    // its place) left beyond the applied text goes first.
    if (size_ > at && ops_.truncate(fd_, at) != 0) {
        int err = errno;
        rollback();
        ioFailure("write to", err, true);
    }
    if (!ops_.write(fd_, bytes.data(), bytes.size(), at) || ops_.datasync(fd_) != 0) {
        int err = errno;
        if (ops_.truncate(fd_, at) == 0) ops_.datasync(fd_);
        rollback();
        ioFailure("write to", err, true);
    }
    staged_.clear();
    doc_.appliedBytes += bytes.size();
    doc_.cursor.line += 2;  // the frame's two lines
    struct stat st;
    ops_.fstat(fd_, &st);
    size_ = st.st_size;
    mtimeNs_ = mtimeOf(st);
    rememberTail();
    maybeCompact();
}

void RegStoreImpl::maybeCompact() {
    const size_t garbage = tree().garbage();
    if (garbage <= kGarbageFloor || garbage <= static_cast<size_t>(size_) / 2 ||
        garbage < retryCompactAt_)
        return;
    try {
        compactLocked();
        retryCompactAt_ = 0;
    } catch (const ERegistryException&) {
        // The change itself is on disk; the rewrite waits for more garbage.
        retryCompactAt_ = garbage + kGarbageFloor;
    }
}

void RegStoreImpl::compact() {
    checkWritable();
    WriteScope scope(*this);
    checkWritable();
    compactLocked();
}

void RegStoreImpl::compactLocked() {
    const std::string text = regeditPrintFile(tree(), doc_.format);
    const std::string target = targetPath();
    const std::string tmp = target + ".new." + std::to_string(::getpid());
    int fd = ops_.open(tmp, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) ioFailure("rewrite", errno);
    struct stat old;
    if (ops_.fstat(fd_, &old) == 0) ::fchmod(fd, old.st_mode & 07777);
    // Lock the new file before it gets the name, so nobody writes to it
    // before we are done.
    ops_.lock(fd, LOCK_EX);
    if (!ops_.write(fd, text.data(), text.size(), 0) || ops_.sync(fd) != 0 ||
        ops_.rename(tmp, target) != 0) {
        int err = errno;
        ops_.close(fd);
        ops_.unlink(tmp);
        ioFailure("rewrite", err);
    }
    ops_.syncDir(dirOf(target));
    ::close(fd_);
    fd_ = fd;
    fullLoad();
}

const RegNode* RegStoreImpl::find(const Path& key) const {
    const RegNode* n = tree().top();
    for (const std::string& c : key) {
        n = tree().child(n, c);
        if (!n) return nullptr;
    }
    return n;
}

bool RegStoreImpl::exists(const Path& key) const {
    // A root key is there even before the file names it.
    return key.size() == 1 || find(key) != nullptr;
}

RegStoreImpl::ValueRead RegStoreImpl::read(const Path& key, std::string_view name) const {
    ValueRead out;
    const RegNode* n = find(key);
    const RegValue* v = n ? tree().value(n, name) : nullptr;
    if (!v) return out;
    out.found = true;
    out.text = v->text;
    out.data = v->text ? regeditUnescape(v->data) : std::string(v->data);
    return out;
}

std::vector<std::string> RegStoreImpl::subkeys(const Path& key) const {
    std::vector<std::string> out;
    if (const RegNode* n = find(key))
        for (const RegNode* c = tree().firstChild(n); c; c = c->next) out.emplace_back(c->name);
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

void RegStoreImpl::transaction(const std::function<void()>& fn) {
    if (inTransaction_) {
        fn();
        return;
    }
    WriteScope scope(*this);
    inTransaction_ = true;
    staged_.clear();
    try {
        fn();
    } catch (const ERegistryException& e) {
        inTransaction_ = false;
        rollback();
        throw ERegistryException(withNothingWritten(e.what()));
    } catch (...) {
        inTransaction_ = false;
        rollback();
        throw;
    }
    inTransaction_ = false;
    commit();
}

void RegStoreImpl::change(const std::function<void()>& edit) {
    transaction([&] {
        checkWritable();
        edit();
    });
}

void RegStoreImpl::create(const Path& key) {
    change([&] {
        if (find(key)) return;
        std::string section;
        regeditAppendKey(section, spelledPath(tree(), key), false, doc_.format.nl);
        section.append(doc_.format.nl);
        stage(std::move(section));
    });
}

void RegStoreImpl::writeText(const Path& key, std::string_view name, std::string_view text) {
    change([&] {
        // Writing to a key that another user deleted meanwhile must not bring it back.
        const RegNode* n = find(key);
        if (key.size() > 1 && !n)
            throw ERegistryException(QStringLiteral("The registry key %1 no longer exists")
                                         .arg(regeditPrintable(toText(spelledPath(tree(), key))))
                                         .toStdString());
        const std::string& nl = doc_.format.nl;
        std::string section;
        regeditAppendKey(section, spelledPath(tree(), key), false, nl);
        const RegValue* old = n ? tree().value(n, name) : nullptr;
        std::string escaped = regeditEscape(text);
        regeditAppendValue(section, RegValue{old ? old->name : name, escaped, true}, nl);
        section.append(nl);
        stage(std::move(section));
    });
}

bool RegStoreImpl::remove(const Path& key) {
    bool found = false;
    change([&] {
        if (!find(key)) return;
        found = true;
        std::string section;
        regeditAppendKey(section, spelledPath(tree(), key), true, doc_.format.nl);
        section.append(doc_.format.nl);
        stage(std::move(section));
    });
    return found;
}
