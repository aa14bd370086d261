#pragma once
// The file operations through which the registry store changes its file and
// makes the change durable. The store takes them at construction, so a test
// can watch their order or make one of them fail.
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

class RegFileOps {
  public:
    virtual ~RegFileOps() = default;
    // As open(2); -1 with errno on failure.
    virtual int open(const std::string& path, int flags, mode_t mode);
    // Writes all `n` bytes at `at`; false with errno when it cannot.
    virtual bool write(int fd, const char* p, size_t n, off_t at);
    virtual int datasync(int fd);
    virtual int sync(int fd);
    virtual int truncate(int fd, off_t length);
    virtual int rename(const std::string& from, const std::string& to);
    // Makes the entries of a folder (a rename or a new name) durable.
    virtual int syncDir(const std::string& dir);
    virtual int unlink(const std::string& path);
    virtual int close(int fd);
    // As stat(2), fstat(2) and flock(2): how the store tells which file it
    // holds and orders its users.
    virtual int stat(const std::string& path, struct stat* st);
    virtual int fstat(int fd, struct stat* st);
    virtual int lock(int fd, int op);
};

// The system's own operations.
RegFileOps& regPosixFileOps();
