/*
 * Passes each operation of the registry store to its POSIX call, with datasync, stat, fstat and
 * flock beyond the profile set. open and lock retry while a signal interrupts them, and write
 * loops until every byte is written.
 */
#include "platform/regedit_fileops.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int RegFileOps::open(const std::string& path, int flags, mode_t mode) {
    int fd;
    do fd = ::open(path.c_str(), flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool RegFileOps::write(int fd, const char* p, size_t n, off_t at) {
    while (n > 0) {
        ssize_t w = ::pwrite(fd, p, n, at);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Pointer, count and file offset advance together, so the next pwrite resumes where the
        // last one stopped.
        p += w;
        n -= static_cast<size_t>(w);
        at += w;
    }
    return true;
}

int RegFileOps::datasync(int fd) {
    // fdatasync flushes the data and only the metadata needed to read it back, such as the size;
    // fsync flushes all of it.
    return ::fdatasync(fd);
}

int RegFileOps::sync(int fd) {
    return ::fsync(fd);
}

int RegFileOps::truncate(int fd, off_t length) {
    return ::ftruncate(fd, length);
}

int RegFileOps::rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str());
}

int RegFileOps::syncDir(const std::string& dir) {
    // O_DIRECTORY makes the open fail unless the path is a folder.
    int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return -1;
    int r = ::fsync(d);
    ::close(d);
    return r;
}

int RegFileOps::unlink(const std::string& path) {
    return ::unlink(path.c_str());
}

int RegFileOps::close(int fd) {
    return ::close(fd);
}

int RegFileOps::stat(const std::string& path, struct stat* st) {
    return ::stat(path.c_str(), st);
}

int RegFileOps::fstat(int fd, struct stat* st) {
    return ::fstat(fd, st);
}

int RegFileOps::lock(int fd, int op) {
    int r;
    do r = ::flock(fd, op);
    while (r < 0 && errno == EINTR);
    return r;
}

RegFileOps& regPosixFileOps() {
    static RegFileOps ops;
    return ops;
}
