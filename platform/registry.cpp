/*
 * Keeps the machine registry as a file-backed tree: RegStore forwards its public calls to the
 * RegStoreImpl it owns. TRegistry works on that same impl through a key path whose first part is
 * the handle's root name and whose other parts are the encoded key names. A handle remembers the
 * open key as an absolute path string (current_) plus the open_ flag. Every path passes through
 * absolutePath and then splitPath before the store sees it. Refusals are thrown as
 * ERegistryException, while a missing key or value is reported through the return value.
 */
#include "platform/registry.h"

#include "platform/regedit_store.h"

RegStore::RegStore(const QString& path, const std::function<std::string()>& firstStart,
                   RegFileOps* ops)
    : d(std::make_unique<RegStoreImpl>(path, ops, firstStart)) {}
RegStore::~RegStore() = default;

QString RegStore::path() const {
    return d->path();
}
QString RegStore::loadError() const {
    return d->loadError();
}
void RegStore::transaction(const std::function<void()>& fn) {
    d->transaction(fn);
}

namespace {

// A line of the file cannot hold line breaks or NUL.
bool fitsOnLine(std::string_view s) {
    for (char c : s)
        if (c == '\r' || c == '\n' || c == '\0') return false;
    return true;
}

// The message goes into the exception as the UTF-8 bytes that QString::toStdString gives.
[[noreturn]] void refuse(const QString& what) {
    throw ERegistryException(what.toStdString());
}

// A name or text quoted in an error, safe to show.
QString shown(const QString& s) {
    return regeditPrintable(s);
}

}  // namespace

TRegistry::TRegistry(RegStore& store, const char* rootKey)
    : store_(store), root_(QString::fromLatin1(rootKey)) {}

TRegistry::~TRegistry() {
    CloseKey();
}

// Paths without a leading '\' are taken from the open key.
static QString absolutePath(const QString& path, bool open, const QString& current) {
    // A lone "\" names the root, so it maps to the empty path, as does an empty path with no key
    // open; "" with a key open means the open key itself.
    if (path.startsWith(QLatin1Char('\\'))) return path == QLatin1String("\\") ? QString() : path;
    if (path.isEmpty()) return open ? current : QString();
    // Example: "Modes" with "\Display" open gives "\Display\Modes"; with no key open it gives
    // "\Modes", from the root.
    return (open ? current : QString()) + QLatin1Char('\\') + path;
}

// Splits an absolute path into the store's key path; false when no key can
// have that name (an empty part, a character the code page lacks).
static bool splitPath(const RegStoreImpl& store, const QString& root, const QString& abs,
                      RegStoreImpl::Path& out) {
    // The root name is always the first part, so an empty abs yields just {root}.
    out.assign(1, root.toStdString());
    if (abs.isEmpty()) return true;
    // mid(1) drops the leading '\'; "\System\Foo" becomes the parts "System" and "Foo" after the
    // root.
    auto bytes = regeditFromQString(abs.mid(1), store.encoding());
    if (!bytes || !fitsOnLine(*bytes)) return false;
    std::string_view s = *bytes;
    while (true) {
        size_t cut = s.find('\\');
        std::string_view part = s.substr(0, cut);
        // A doubled or trailing separator, as in "\a\\b" or "\a\", leaves an empty part, and no
        // key can have that name.
        if (part.empty()) return false;
        out.emplace_back(part);
        if (cut == std::string_view::npos) return true;
        s.remove_prefix(cut + 1);
    }
}

bool TRegistry::OpenKey(const QString& path, bool canCreate) {
    QString abs = absolutePath(path, open_, current_);
    RegStoreImpl& s = store_.impl();
    // The store is refreshed before the lookup, so a key that another process has made or removed
    // is seen here.
    s.refresh();
    RegStoreImpl::Path key;
    if (!splitPath(s, root_, abs, key)) {
        // An unusable name is an error only when creating; a plain open just reports that the key
        // is absent.
        if (canCreate) refuse(QStringLiteral("Invalid registry key name: %1").arg(shown(path)));
        return false;
    }
    if (!s.exists(key)) {
        if (!canCreate) return false;
        s.create(key);
    }
    // current_ and open_ change only after the key is known or made, so every failure above leaves
    // the previous key open.
    current_ = abs;
    open_ = true;
    return true;
}

QString TRegistry::ReadString(const QString& name) {
    if (!open_)
        refuse(
            QStringLiteral("Cannot read registry value \"%1\": no key is open").arg(shown(name)));
    RegStoreImpl& s = store_.impl();
    RegStoreImpl::Path key;
    auto bytes = regeditFromQString(name, s.encoding());
    // A name that cannot be encoded cannot exist in the store, so it reads as missing, giving
    // empty text.
    if (!bytes || !splitPath(s, root_, current_, key)) return QString();
    RegStoreImpl::ValueRead v = s.read(key, *bytes);
    if (!v.found) return QString();
    if (!v.text)
        refuse(QStringLiteral("Registry value \"%1\" of key %2\\%3 is not a text value")
                   .arg(shown(name), root_, shown(current_.mid(1))));
    return s.toText(v.data);
}

void TRegistry::WriteString(const QString& name, const QString& value) {
    if (!open_)
        refuse(
            QStringLiteral("Cannot write registry value \"%1\": no key is open").arg(shown(name)));
    RegStoreImpl& s = store_.impl();
    auto nameBytes = regeditFromQString(name, s.encoding());
    auto valueBytes = regeditFromQString(value, s.encoding());
    if (!nameBytes || !valueBytes)
        refuse(QStringLiteral("Cannot write registry value \"%1\": the text has characters that "
                              "Windows-1252 cannot hold")
                   .arg(shown(name)));
    // Both the name and the value are checked because each is written as part of one file line.
    if (!fitsOnLine(*nameBytes) || !fitsOnLine(*valueBytes))
        refuse(QStringLiteral("Cannot write registry value \"%1\": the text has a line break or "
                              "NUL character")
                   .arg(shown(name)));
    RegStoreImpl::Path key;
    splitPath(s, root_, current_, key);
    s.writeText(key, *nameBytes, *valueBytes);
}

bool TRegistry::DeleteKey(const QString& path) {
    QString abs = absolutePath(path, open_, current_);
    // The empty absolute path is the root, reached by "\" or by "" with no key open.
    if (abs.isEmpty()) refuse(QStringLiteral("Cannot delete the root key %1").arg(root_));
    RegStoreImpl::Path key;
    if (!splitPath(store_.impl(), root_, abs, key)) return false;
    // DeleteKey neither needs nor changes an open key; a relative path is taken from the open key
    // if there is one, else from the root.
    return store_.impl().remove(key);
}

QStringList TRegistry::GetKeyNames() {
    QStringList out;
    // With no key open there is nothing to list, so the result is an empty list rather than an
    // exception.
    if (!open_) return out;
    RegStoreImpl& s = store_.impl();
    RegStoreImpl::Path key;
    splitPath(s, root_, current_, key);
    // Stored names are bytes in the store's encoding; toText turns each back into a QString.
    for (const std::string& n : s.subkeys(key)) out << s.toText(n);
    return out;
}

void TRegistry::CloseKey() {
    // Once current_ is cleared, a relative path given later resolves from the root again.
    open_ = false;
    current_.clear();
}
