#pragma once
// The registry file on disk and its parsed tree, shared safely between
// processes.
//
// The tree is kept in memory. Each change (or a transaction of several) is
// appended to the file as one framed record of small sections, in the file's
// own encoding and line end, with one write and an fdatasync, so its cost
// does not depend on the size of the store; a record cut short by a crash is
// recognised by its frame and left out whole. When replaced or deleted data
// makes up half of the file, it is rewritten in clean form (temporary file,
// fsync, rename, fsync of the folder); a rewrite that fails is tried again
// later and does not undo the change that was already written. An flock on
// the file orders the processes that share it; before a key is opened the
// file's identity, size and time are compared with what was loaded, and only
// appended text is parsed when that is all that changed. The file is told by
// the descriptor it was read through, which stays open, not by its inode
// number alone: a rewrite frees numbers that the next one may reuse.
#include <sys/types.h>

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/regedit_fileops.h"
#include "platform/regedit_parser.h"
#include "platform/regedit_tree.h"

class RegStoreImpl {
  public:
    // A key path from the top: the root key's name first (tree text).
    using Path = std::vector<std::string>;

    // `ops` (default: the system's) must outlive the store. `firstStart`
    // supplies the text of a store created here; empty: the built-in default
    // machine.
    explicit RegStoreImpl(const QString& path, RegFileOps* ops = nullptr,
                          const std::function<std::string()>& firstStart = {});
    ~RegStoreImpl();
    RegStoreImpl(const RegStoreImpl&) = delete;
    RegStoreImpl& operator=(const RegStoreImpl&) = delete;

    QString path() const { return path_; }
    QString loadError() const { return error_; }
    const RegFormat& format() const { return doc_.format; }
    RegEncoding encoding() const { return doc_.format.encoding; }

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

    // Runs `fn` holding the file's write lock; the changes it makes reach the
    // file as one record when it returns, or none of them do (when it throws,
    // or the write fails: the error then says that nothing was written).
    void transaction(const std::function<void()>& fn);

    // Rewrites the file in clean form now.
    void compact();

    // Text in tree form and back, in the file's encoding.
    QString toText(std::string_view treeText) const;

  private:
    class Lock;
    friend class Lock;
    class WriteScope;
    friend class WriteScope;

    const RegNode* find(const Path& key) const;
    RegTree& tree() { return *doc_.tree; }
    const RegTree& tree() const { return *doc_.tree; }
    bool acquire(int op);
    void release();
    bool openFile();
    void syncLocked();
    void fullLoad();
    bool tailLoad(off_t newSize);
    void rememberTail();
    void setBroken(const RegParseError& e);
    void unpin();
    void checkWritable();
    // One change on its own or within a transaction: `edit` runs with the
    // write lock held, the file taken in and the store found writable.
    void change(const std::function<void()>& edit);
    void stage(std::string section);
    void commit();
    void rollback();
    void maybeCompact();
    void compactLocked();
    void createDefault(const std::function<std::string()>& firstStart);
    void removeStaleTemporaries();
    std::string targetPath() const;
    [[noreturn]] void ioFailure(const char* what, int err, bool nothingWritten = false) const;

    QString path_;
    std::string fsPath_;
    QString error_;
    // Set once the file was found malformed or too large: nothing is written
    // for the rest of the run, even when the file is put right meanwhile.
    QString refusal_;
    RegFileOps& ops_;
    RegLoad doc_;

    int fd_ = -1;
    bool fdLoaded_ = false;  // fd_ is the file the tree was read from
    // That file, once fd_ left it for the one that replaced it: kept open
    // until the tree is read again, so that its inode number cannot pass to
    // a new file meanwhile.
    int pinFd_ = -1;
    bool writable_ = false;
    int lockDepth_ = 0;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    off_t size_ = -1;  // size when last looked at
    long long mtimeNs_ = 0;
    std::string lastBytes_;  // the file bytes before doc_.appliedBytes, to recognise an append
    bool endsInLineBreak_ = true;  // the applied text ends with a line break
    bool inTransaction_ = false;
    std::string staged_;         // sections of the open transaction, applied to the tree
    size_t retryCompactAt_ = 0;  // garbage at which a failed rewrite is tried again
};
