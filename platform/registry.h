#pragma once
// The machine registry, kept as a registry text file (system.reg).
//
// RegStore owns the file and the parsed tree; TRegistry is the short-lived
// handle that the handlers open, use and close within one event.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

#include "platform/errors.h"

class RegStoreImpl;
class RegFileOps;

// Root keys a handle can be set to; the store holds each as a top-level key.
inline constexpr const char* HKEY_LOCAL_MACHINE = "HKEY_LOCAL_MACHINE";
inline constexpr const char* HKEY_CURRENT_CONFIG = "HKEY_CURRENT_CONFIG";

class RegStore {
  public:
    // Opens (or, when missing, creates from the built-in default machine) the
    // store at `path`. Never throws for a malformed file: see loadError().
    // `firstStart`, when given, supplies the REGEDIT4 text a new store is
    // created with instead of the built-in machine. `ops`, when given, carries
    // out the file changes and must outlive the store.
    explicit RegStore(const QString& path, const std::function<std::string()>& firstStart = {},
                      RegFileOps* ops = nullptr);
    RegStore(const QString& path, RegFileOps* ops) : RegStore(path, {}, ops) {}
    ~RegStore();
    RegStore(const RegStore&) = delete;
    RegStore& operator=(const RegStore&) = delete;

    QString path() const;
    // Empty when the file parsed; otherwise names the file and its first bad line.
    QString loadError() const;

    // Runs `fn` holding the store's write lock, so that its reads and writes
    // cannot interleave with another process's changes, and its writes reach
    // the file all together or not at all. An error thrown out of `fn`, or a
    // failed write, leaves the file as it was; its text then says so.
    void transaction(const std::function<void()>& fn);

  private:
    // The handle works on the store itself; tests reach it through a class
    // of their own.
    friend class TRegistry;
    friend struct RegStoreTestAccess;
    RegStoreImpl& impl() { return *d; }
    std::unique_ptr<RegStoreImpl> d;
};

// One registry handle, rooted at HKEY_LOCAL_MACHINE. Paths begin with "\" and
// are taken from the root; the empty path is the root itself.
class TRegistry {
  public:
    explicit TRegistry(RegStore& store, const char* rootKey = HKEY_LOCAL_MACHINE);
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // Opens an existing key (canCreate false) or creates it with every missing
    // parent (canCreate true). A failed open leaves the previous key open.
    bool OpenKey(const QString& path, bool canCreate);
    // Empty text for a missing value; ERegistryException for a non-text value.
    QString ReadString(const QString& name);
    // Creates or replaces a text value; ERegistryException when refused.
    void WriteString(const QString& name, const QString& value);
    // Removes the key with everything below it; false when it did not exist.
    bool DeleteKey(const QString& path);
    // Direct subkey names of the open key, in stored order.
    QStringList GetKeyNames();
    void CloseKey();

  private:
    RegStore& store_;
    QString root_;
    QString current_;
    bool open_ = false;
};
