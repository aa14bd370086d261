#include "platform/regedit_tree.h"

#include <sys/mman.h>

#include <cstring>
#include <new>

#include "platform/regedit_text.h"

namespace {

// Eight name bytes at a time, mapped so that bytes equal ignoring case map
// alike: ASCII letters differ only in bit 5, and the code page's case pairs
// all lie above 0x7F, which map to one byte (equal names still hash equal;
// the full comparison sorts out the rest).
inline uint64_t foldWord(uint64_t w) {
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    uint64_t high = ((w & kHigh) >> 7) * 0xFF;
    return ((w | 0x2020202020202020ull) & ~high) | (high & 0xA0A0A0A0A0A0A0A0ull);
}

// Names are short: compared here rather than through a library call.
[[gnu::always_inline]] inline bool sameBytes(const char* a, const char* b, size_t n) {
    for (; n >= 8; a += 8, b += 8, n -= 8) {
        uint64_t x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y) return false;
    }
    for (; n; --n)
        if (*a++ != *b++) return false;
    return true;
}

[[gnu::always_inline]] inline bool sameName(std::string_view a, std::string_view b, bool unicode) {
    return a.size() == b.size() &&
           (sameBytes(a.data(), b.data(), a.size()) || regeditNamesEqual(a, b, unicode));
}

inline uint64_t mix(uint64_t h, uint64_t w) {
    return (h ^ w) * 0x9E3779B97F4A7C15ull;
}

// A cheaper hash for a cache slot, where a clash costs only a miss: the
// length and the first and last eight bytes, folded as foldHash folds them.
inline uint64_t slotHash(std::string_view s) {
    const size_t n = s.size();
    uint64_t first = 0, last = 0;
    if (n) std::memcpy(&first, s.data(), n < 8 ? n : 8);
    if (n > 8) std::memcpy(&last, s.data() + n - 8, 8);
    return mix(mix(n, foldWord(first)), foldWord(last));
}

}  // namespace

size_t foldHash(std::string_view s) noexcept {
    uint64_t h = 0x243F6A8885A308D3ull ^ s.size();
    const char* p = s.data();
    size_t n = s.size();
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = mix(h, foldWord(w));
    }
    if (n) {
        uint64_t w = 0;
        std::memcpy(&w, p, n);
        h = mix(h, foldWord(w));
    }
    return h ^ (h >> 29);
}

bool RegTree::sameName(std::string_view a, std::string_view b) const {
    return ::sameName(a, b, unicode_);
}

template <typename T>
T* NameIndex<T>::find(std::string_view name, size_t hash, bool unicode) const {
    if (entries_.empty()) return nullptr;
    const size_t mask = entries_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Entry& e = entries_[i];
        if (!e.item) return nullptr;
        if (e.hash == hash && sameName(e.item->name, name, unicode)) return e.item;
    }
}

template <typename T>
void NameIndex<T>::insert(size_t hash, T* item) {
    // At most half full, so that a miss ends after a probe or two.
    if ((used_ + 1) * 2 > entries_.size()) grow();
    const size_t mask = entries_.size() - 1;
    size_t i = hash & mask;
    while (entries_[i].item) i = (i + 1) & mask;
    entries_[i] = {hash, item};
    ++used_;
}

template <typename T>
void NameIndex<T>::reserve(size_t n) {
    size_t size = 32;
    while (size < n * 2) size *= 2;
    entries_.assign(size, Entry{0, nullptr});
    used_ = 0;
}

template <typename T>
void NameIndex<T>::grow() {
    std::vector<Entry> old = std::move(entries_);
    entries_.assign(old.empty() ? 32 : old.size() * 2, Entry{0, nullptr});
    used_ = 0;
    for (const Entry& e : old)
        if (e.item) insert(e.hash, e.item);
}

template class NameIndex<RegNode>;
template class NameIndex<RegValue>;

RegNode* RegTree::findChild(const RegNode* parent, std::string_view name, size_t& hash) const {
    if (parent->unmerged) const_cast<RegTree*>(this)->mergeChildren(const_cast<RegNode*>(parent));
    // An index, once there (a merge makes one for any list), is kept up to
    // date with the hash found here.
    if (parent->childIndex || parent->childCount > kIndexFrom) {
        if (!parent->childIndex) {
            // Built on first use: small keys never need one.
            auto* p = const_cast<RegNode*>(parent);
            p->childIndex = std::make_unique<NameIndex<RegNode>>();
            p->childIndex->reserve(p->childCount);
            for (RegNode* c = p->firstChild; c; c = c->next)
                p->childIndex->insert(foldHash(c->name), c);
        }
        hash = foldHash(name);
        return parent->childIndex->find(name, hash, unicode_);
    }
    for (RegNode* c = parent->firstChild; c; c = c->next)
        if (::sameName(c->name, name, unicode_)) return c;
    return nullptr;
}

RegNode* RegTree::child(const RegNode* parent, std::string_view name) const {
    size_t hash;
    return findChild(parent, name, hash);
}

const RegNode* RegTree::firstChild(const RegNode* parent) const {
    if (parent->unmerged) const_cast<RegTree*>(this)->mergeChildren(const_cast<RegNode*>(parent));
    return parent->firstChild;
}

RegNode* RegTree::childOrAdd(RegNode* parent, std::string_view name, bool& created) {
    size_t hash = 0;
    // A key with tens of thousands of children (a device or class list) is
    // mostly written once and never looked into: its names are compared
    // only if a lookup comes.
    const bool unchecked = parent->childCount > kIndexFrom && !parent->childIndex;
    RecentChild* recent = nullptr;
    size_t slot = 0;
    RegNode* found = nullptr;
    if (unchecked) {
        slot = slotHash(name) ^ (reinterpret_cast<uintptr_t>(parent) >> 4);
        recent = &recent_[(slot ^ (slot >> 17)) % recent_.size()];
        // The hash first: a node looked at is mostly long out of the cache.
        // A node removed or merged since has another parent (or none).
        RegNode* r = recent->node;
        if (r && recent->hash == slot && r->parent == parent && !r->merged &&
            ::sameName(r->name, name, unicode_))
            found = r;
    } else {
        found = findChild(parent, name, hash);
    }
    created = !found;
    if (found) return found;
    RegNode* n = nodes_.make();
    n->name = name;
    n->parent = parent;
    if (parent->lastChild)
        parent->lastChild->next = n;
    else
        parent->firstChild = n;
    parent->lastChild = n;
    ++parent->childCount;
    if (unchecked) {
        parent->unmerged = true;
        *recent = {slot, n};
    }
    if (parent->childIndex) parent->childIndex->insert(hash, n);
    return n;
}

RegNode* RegTree::settle(RegNode* key) {
    while (true) {
        key = live(key);
        RegNode* topmost = nullptr;
        for (RegNode* n = key->parent; n; n = n->parent)
            if (n->unmerged) topmost = n;
        if (!topmost) return key;
        mergeChildren(topmost);
    }
}

void RegTree::mergeChildren(RegNode* parent) {
    parent->unmerged = false;
    auto index = std::make_unique<NameIndex<RegNode>>();
    index->reserve(parent->childCount);
    bool merged = false;
    RegNode* prev = nullptr;
    for (RegNode* c = parent->firstChild; c;) {
        RegNode* next = c->next;
        const size_t hash = foldHash(c->name);
        if (RegNode* first = index->find(c->name, hash, unicode_)) {
            prev->next = next;  // the first of the name comes before: prev is set
            if (parent->lastChild == c) parent->lastChild = prev;
            --parent->childCount;
            absorb(first, c);
            merged = true;
        } else {
            index->insert(hash, c);
            prev = c;
        }
        c = next;
    }
    parent->childIndex = std::move(index);
    if (merged)
        for (RegExtra& e : extras_) e.anchor = live(const_cast<RegNode*>(e.anchor));
}

// `dup` came later in the file than `into`: its key line repeated one, its
// values override, its children follow.
void RegTree::absorb(RegNode* into, RegNode* dup) {
    if (dup->madeByKeyLine) {
        // The key line that made it named a key that was there: replaced text.
        size_t line = 4;
        for (const RegNode* n = dup; n->parent; n = n->parent) line += n->name.size() + 1;
        garbage_ += line - 1;
    }
    into->listed = into->listed || dup->listed;
    if (dup->lazy) {
        useValues(into);
        const std::string_view lines(dup->lazy, dup->lazySize);
        dup->lazy = nullptr;
        dup->lazySize = 0;
        regeditApplyValueLines(*this, into, lines);
    } else if (dup->values) {
        for (const RegValue* v = dup->values->first; v; v = v->next)
            setValue(into, v->name, v->data, v->text);
        *dup->values = RegValues{};
    }
    if (dup->firstChild) {
        for (RegNode* c = dup->firstChild; c; c = c->next) c->parent = into;
        if (into->lastChild)
            into->lastChild->next = dup->firstChild;
        else
            into->firstChild = dup->firstChild;
        into->lastChild = dup->lastChild;
        into->childCount += dup->childCount;
        into->childIndex.reset();
        into->unmerged = true;
    }
    dup->firstChild = dup->lastChild = dup->next = nullptr;
    dup->childCount = 0;
    dup->childIndex.reset();
    dup->merged = true;
    dup->parent = into;
}

void RegTree::removeChild(RegNode* parent, RegNode* child) {
    RegNode* prev = nullptr;
    for (RegNode* c = parent->firstChild; c != child; c = c->next) prev = c;
    (prev ? prev->next : parent->firstChild) = child->next;
    if (parent->lastChild == child) parent->lastChild = prev;
    --parent->childCount;
    parent->childIndex.reset();
    // The nodes stay in the pool, unlinked; count what their text held.
    std::vector<RegNode*> stack{child};
    while (!stack.empty()) {
        RegNode* n = stack.back();
        stack.pop_back();
        garbage_ += n->name.size() * 2 + 8;
        useValues(n);
        if (n->unmerged) mergeChildren(n);
        if (n->values)
            for (const RegValue* v = n->values->first; v; v = v->next)
                garbage_ += v->name.size() + v->data.size() + 6;
        for (RegNode* c = n->firstChild; c; c = c->next) stack.push_back(c);
        n->firstChild = n->lastChild = n->next = nullptr;
        n->childCount = 0;
        n->childIndex.reset();
        if (n->values) *n->values = RegValues{};
        n->parent = nullptr;
    }
}

void RegTree::useValues(RegNode* key) {
    if (!key->lazy) return;
    const std::string_view lines(key->lazy, key->lazySize);
    key->lazy = nullptr;
    key->lazySize = 0;
    regeditApplyValueLines(*this, key, lines);
}

RegValues& RegTree::valuesOf(RegNode* key) {
    useValues(key);
    if (!key->values) key->values = valueLists_.make();
    return *key->values;
}

RegValue* RegTree::findValue(RegNode* key, std::string_view name, size_t& hash) {
    useValues(key);
    RegValues* vs = key->values;
    if (!vs) return nullptr;
    if (vs->index || vs->count > kIndexFrom) {
        if (!vs->index) {
            vs->index = std::make_unique<NameIndex<RegValue>>();
            vs->index->reserve(vs->count);
            for (RegValue* v = vs->first; v; v = v->next) vs->index->insert(foldHash(v->name), v);
        }
        hash = foldHash(name);
        return vs->index->find(name, hash, unicode_);
    }
    for (RegValue* v = vs->first; v; v = v->next)
        if (::sameName(v->name, name, unicode_)) return v;
    return nullptr;
}

const RegValue* RegTree::value(const RegNode* key, std::string_view name) const {
    size_t hash;
    // Taking in the key's lines or building an index changes no contents.
    return const_cast<RegTree*>(this)->findValue(const_cast<RegNode*>(key), name, hash);
}

const RegValue* RegTree::firstValue(const RegNode* key) const {
    auto* k = const_cast<RegNode*>(key);
    const_cast<RegTree*>(this)->useValues(k);
    return k->values ? k->values->first : nullptr;
}

void RegTree::setValue(RegNode* key, std::string_view name, std::string_view data, bool text) {
    size_t hash = 0;
    if (RegValue* v = findValue(key, name, hash)) {
        garbage_ += v->name.size() + v->data.size() + 6;
        v->data = data;
        v->text = text;
        return;
    }
    RegValues& vs = valuesOf(key);
    RegValue* v = values_.make();
    v->name = name;
    v->data = data;
    v->text = text;
    if (vs.last)
        vs.last->next = v;
    else
        vs.first = v;
    vs.last = v;
    ++vs.count;
    if (vs.index) vs.index->insert(hash, v);
}

bool RegTree::removeValue(RegNode* key, std::string_view name) {
    useValues(key);
    RegValues* vs = key->values;
    if (!vs) return false;
    RegValue* prev = nullptr;
    RegValue* v = vs->first;
    for (; v && !::sameName(v->name, name, unicode_); v = v->next) prev = v;
    if (!v) return false;
    garbage_ += v->name.size() + v->data.size() + 6;
    (prev ? prev->next : vs->first) = v->next;
    if (vs->last == v) vs->last = prev;
    --vs->count;
    vs->index.reset();
    return true;
}

std::string_view RegTree::keep(std::string_view s) {
    return strings_.emplace_back(s);
}

std::string_view RegTree::adopt(std::string&& buffer) {
    return strings_.emplace_back(std::move(buffer));
}

std::string_view RegTree::adopt(RegBytes&& buffer) {
    return buffers_.emplace_back(std::move(buffer)).view();
}

namespace {
constexpr size_t kHugePage = 2u << 20;
constexpr size_t kMapFrom = 4u << 20;
}  // namespace

RegBytes::RegBytes(size_t size) : size_(size) {
    if (size < kMapFrom) {
        p_ = new char[size ? size : 1];
        return;
    }
    const size_t len = (size + kHugePage - 1) / kHugePage * kHugePage;
    void* m = ::mmap(nullptr, len + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                     -1, 0);
    if (m == MAP_FAILED) throw std::bad_alloc();
    auto* base = static_cast<char*>(m);
    const auto addr = reinterpret_cast<uintptr_t>(base);
    char* aligned = base + ((kHugePage - addr % kHugePage) % kHugePage);
    if (aligned > base) ::munmap(base, static_cast<size_t>(aligned - base));
    const size_t tail = static_cast<size_t>(base + len + kHugePage - (aligned + len));
    if (tail) ::munmap(aligned + len, tail);
    // A hint (without it, small pages) for the whole huge pages only: the
    // last part stays in small pages rather than fill one of its own.
    if (size >= kHugePage) ::madvise(aligned, size / kHugePage * kHugePage, MADV_HUGEPAGE);
    p_ = aligned;
    mapped_ = len;
}

RegBytes::RegBytes(std::string_view bytes) : RegBytes(bytes.size()) {
    if (!bytes.empty()) std::memcpy(p_, bytes.data(), bytes.size());
}

RegBytes::~RegBytes() {
    release();
}

void RegBytes::release() {
    if (mapped_)
        ::munmap(p_, mapped_);
    else
        delete[] p_;
    p_ = nullptr;
    size_ = mapped_ = 0;
}

RegBytes::RegBytes(RegBytes&& o) noexcept : p_(o.p_), size_(o.size_), mapped_(o.mapped_) {
    o.p_ = nullptr;
    o.size_ = o.mapped_ = 0;
}

RegBytes& RegBytes::operator=(RegBytes&& o) noexcept {
    if (this != &o) {
        release();
        p_ = o.p_;
        size_ = o.size_;
        mapped_ = o.mapped_;
        o.p_ = nullptr;
        o.size_ = o.mapped_ = 0;
    }
    return *this;
}

void RegTree::addExtra(std::string_view line, std::string_view deletedPath) {
    extras_.push_back({line, deletedPath, nullptr});
}

void RegTree::anchorExtras(const RegNode* key) {
    for (; unanchored_ < extras_.size(); ++unanchored_) extras_[unanchored_].anchor = key;
}
