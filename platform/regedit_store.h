#pragma once
// The registry file on disk and its parsed tree, shared safely between
// processes.
//
// The tree is kept in memory. Each change is appended to the file as a small
// REGEDIT4 section ("[key]" plus a value line, or "[-key]") with one write and
// an fdatasync, so its cost does not depend on the size of the store, and an
// append cut short by a crash leaves only an unterminated last line, which
// loading skips. When replaced or deleted data makes up half of the file, it
// is rewritten in clean form (temporary file, fsync, rename, fsync of the
// folder). An flock on the file orders the processes that share it; before a
// key is opened the file's identity, size and time are compared with what
// was loaded, and only appended text is parsed when that is all that changed.
#include <sys/types.h>

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/regedit_parser.h"
#include "platform/regedit_tree.h"

class RegStoreImpl {
  public:
    // A key path from the top: the root key's name first (code-page bytes).
    using Path = std::vector<std::string>;

    // `firstStart` supplies the text of a store created here; empty: the
    // built-in default machine.
    explicit RegStoreImpl(const QString& path, const std::function<std::string()>& firstStart = {});
    ~RegStoreImpl();
    RegStoreImpl(const RegStoreImpl&) = delete;
    RegStoreImpl& operator=(const RegStoreImpl&) = delete;

    QString path() const { return path_; }
    QString loadError() const { return error_; }

    // Takes in what other users of the file wrote since the last look.
    void refresh();

    bool exists(const Path& key) const;
    // Creates the key and every missing key above it.
    void create(const Path& key);
    struct ValueRead {
        bool found = false;
        bool text = false;
        std::string data;  // unescaped text, or the raw non-text data
    };
    ValueRead read(const Path& key, std::string_view name) const;
    void writeText(const Path& key, std::string_view name, std::string_view text);
    // False when the key does not exist.
    bool remove(const Path& key);
    std::vector<std::string> subkeys(const Path& key) const;

    // Runs `fn` holding the file's write lock: reads and writes made inside
    // cannot interleave with another user of the file.
    void exclusive(const std::function<void()>& fn);

    // Rewrites the file in clean form now.
    void compact();

  private:
    class Lock;
    friend class Lock;

    const RegNode* find(const Path& key) const;
    bool acquire(int op);
    void release();
    bool openFile();
    void syncLocked();
    void fullLoad();
    bool tailLoad(off_t newSize);
    void setBroken(const RegParseError& e);
    void checkWritable();
    void append(std::string record);
    void compactLocked();
    void createDefault(const std::function<std::string()>& firstStart);
    [[noreturn]] void ioFailure(const char* what, int err) const;

    QString path_;
    std::string fsPath_;
    QString error_;
    std::unique_ptr<RegTree> tree_;
    RegParseCursor cursor_;

    int fd_ = -1;
    bool writable_ = false;
    int lockDepth_ = 0;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    off_t size_ = -1;  // size when last looked at
    long long mtimeNs_ = 0;
    off_t applied_ = 0;          // bytes applied to the tree; a cut-off tail lies beyond
    std::string lastBytes_;      // the applied text's last bytes, to recognise an append
    bool needsRewrite_ = false;  // UTF-16 text, which cannot take appended sections
};
