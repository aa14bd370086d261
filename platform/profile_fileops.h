#pragma once
// The file operations through which an options file is replaced and made
// durable. Profile files take them at construction, so a test can watch
// their order or make one of them fail.
#include <sys/types.h>

#include <QByteArray>
#include <QByteArrayView>

class ProfileFileOps {
  public:
    virtual ~ProfileFileOps() = default;
    // As open(2), retried on EINTR; -1 with errno on failure.
    virtual int open(const QByteArray& path, int flags, mode_t mode);
    // Writes all of `bytes` at `at`; false with errno when it cannot.
    virtual bool write(int fd, QByteArrayView bytes, off_t at);
    virtual int sync(int fd);
    virtual int truncate(int fd, off_t length);
    virtual int rename(const QByteArray& from, const QByteArray& to);
    // Makes the entries of a folder (a rename) durable.
    virtual int syncDir(const QByteArray& dir);
    virtual int unlink(const QByteArray& path);
    // Its result counts: a deferred write error may show up only here.
    virtual int close(int fd);
};

// The system's own operations.
ProfileFileOps& profilePosixFileOps();
