#pragma once
// A stand-in for the store's file operations that records each call, in
// order, and can make a chosen one fail as a full disk or a failing device
// does.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/regedit_fileops.h"

class RecordingOps : public RegFileOps {
  public:
    struct Call {
        std::string op;    // "write", "datasync", "sync", "truncate", "rename", "syncdir", ...
        std::string file;  // the file's name within its folder ("system.reg", "system.reg.new.N")
    };
    std::vector<Call> calls;
    // Asked before each call; a non-zero errno makes it fail with it. A
    // failing write may first write `partial` bytes.
    std::function<int(const Call&)> fail;
    size_t partial = 0;

    int open(const std::string& path, int flags, mode_t mode) override {
        if (int e = check("open", base(path))) return errno = e, -1;
        int fd = RegFileOps::open(path, flags, mode);
        if (fd >= 0) names_[fd] = base(path);
        return fd;
    }
    bool write(int fd, const char* p, size_t n, off_t at) override {
        if (int e = check("write", nameOf(fd))) {
            if (partial) RegFileOps::write(fd, p, std::min(partial, n), at);
            errno = e;
            return false;
        }
        return RegFileOps::write(fd, p, n, at);
    }
    int datasync(int fd) override {
        if (int e = check("datasync", nameOf(fd))) return errno = e, -1;
        return RegFileOps::datasync(fd);
    }
    int sync(int fd) override {
        if (int e = check("sync", nameOf(fd))) return errno = e, -1;
        return RegFileOps::sync(fd);
    }
    int truncate(int fd, off_t length) override {
        if (int e = check("truncate", nameOf(fd))) return errno = e, -1;
        return RegFileOps::truncate(fd, length);
    }
    int rename(const std::string& from, const std::string& to) override {
        if (int e = check("rename", base(from) + ">" + base(to))) return errno = e, -1;
        return RegFileOps::rename(from, to);
    }
    int syncDir(const std::string& dir) override {
        if (int e = check("syncdir", base(dir))) return errno = e, -1;
        return RegFileOps::syncDir(dir);
    }
    int unlink(const std::string& path) override {
        check("unlink", base(path));
        return RegFileOps::unlink(path);
    }
    int close(int fd) override {
        names_.erase(fd);
        return RegFileOps::close(fd);
    }

    // The calls as "op file" lines, for comparing with an expected order.
    std::vector<std::string> trace() const {
        std::vector<std::string> out;
        for (const Call& c : calls) out.push_back(c.op + " " + c.file);
        return out;
    }

  private:
    // The file's name within its folder; a temporary's process number as "N".
    static std::string base(const std::string& path) {
        size_t slash = path.rfind('/');
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        size_t mark = name.find(".new.");
        if (mark != std::string::npos) name = name.substr(0, mark) + ".new.N";
        return name;
    }
    std::string nameOf(int fd) {
        auto it = names_.find(fd);
        if (it != names_.end()) return it->second;
        // The store's own descriptor, opened outside these operations.
        char link[64], target[4096];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        ssize_t n = ::readlink(link, target, sizeof target - 1);
        if (n <= 0) return "?";
        target[n] = 0;
        return base(target);
    }
    int check(const char* op, const std::string& file) {
        calls.push_back({op, file});
        return fail ? fail(calls.back()) : 0;
    }
    std::map<int, std::string> names_;
};
