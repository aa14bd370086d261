/*
 * Passes each profile file operation to its POSIX call. Three add work of their own: open retries
 * while a signal interrupts it, write loops until every byte is written, and syncDir opens the
 * folder only long enough to fsync it.
 */
#include "platform/profile_fileops.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

int ProfileFileOps::open(const QByteArray& path, int flags, mode_t mode) {
    int fd;
    do fd = ::open(path.constData(), flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool ProfileFileOps::write(int fd, QByteArrayView bytes, off_t at) {
    while (!bytes.isEmpty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), std::size_t(bytes.size()), at);
        if (n < 0 && errno == EINTR) continue;
        // A partial write moves the offset on and loops again; writing zero bytes or any other
        // error ends with false.
        if (n <= 0) return false;
        bytes = bytes.sliced(n);
        at += n;
    }
    return true;
}

int ProfileFileOps::sync(int fd) {
    return ::fsync(fd);
}

int ProfileFileOps::truncate(int fd, off_t length) {
    return ::ftruncate(fd, length);
}

int ProfileFileOps::rename(const QByteArray& from, const QByteArray& to) {
    return ::rename(from.constData(), to.constData());
}

int ProfileFileOps::syncDir(const QByteArray& dir) {
    const int d = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return -1;
    const int r = ::fsync(d);
    ::close(d);
    return r;
}

int ProfileFileOps::unlink(const QByteArray& path) {
    return ::unlink(path.constData());
}

int ProfileFileOps::close(int fd) {
    return ::close(fd);
}

ProfileFileOps& profilePosixFileOps() {
    // One shared instance, built at the first call.
    static ProfileFileOps ops;
    return ops;
}
