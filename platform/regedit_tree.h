#pragma once
// The parsed registry: keys in stored order, names matched ignoring letter
// case. Names and data are views into text that the tree owns (the file's
// bytes as read, plus strings kept for later changes). Keys and values live
// in a few large blocks and are chained in lists, so loading a large file
// costs a handful of allocations instead of several per key; a key's values
// are taken from its lines only when first used.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Hash of a name that is the same for names equal ignoring letter case.
size_t foldHash(std::string_view s) noexcept;

// Open-addressing index from a folded name to an item (a key or a value),
// for keys with many children or values. Built on the first lookup that
// needs it; hashes are stored, so growing never rehashes names.
template <typename T>
class NameIndex {
  public:
    T* find(std::string_view name, size_t hash, bool unicode) const;
    void insert(size_t hash, T* item);
    // Room for `n` items without growing.
    void reserve(size_t n);

  private:
    struct Entry {
        size_t hash;
        T* item;  // null: empty
    };
    void grow();
    std::vector<Entry> entries_;
    size_t used_ = 0;
};

struct RegValue {
    std::string_view name;  // unescaped; empty for the default value
    // Text values: the body between the quotes, still escaped as in the file.
    // Other values: everything after '=' as in the file, line breaks included.
    std::string_view data;
    bool text = true;
    RegValue* next = nullptr;  // the key's next value in stored order
};

// A key's values once they are in use: most keys of a large file are never
// read, so they keep only the span of their value lines (see RegNode::lazy).
struct RegValues {
    RegValue* first = nullptr;  // in stored order
    RegValue* last = nullptr;
    uint32_t count = 0;
    // Built once a lookup meets many values; dropped on removal.
    std::unique_ptr<NameIndex<RegValue>> index;
};

struct RegNode {
    std::string_view name;  // as first written
    RegNode* parent = nullptr;
    RegNode* firstChild = nullptr;  // children in stored order, chained by `next`
    RegNode* lastChild = nullptr;
    RegNode* next = nullptr;
    // Built once a lookup meets many children; dropped on removal.
    std::unique_ptr<NameIndex<RegNode>> childIndex;
    RegValues* values = nullptr;  // null: none in use yet
    // The value lines of the key's one section as read (checked, not yet
    // applied): they become `values` on first use. Tree text; only a text
    // shorter than kLazyLimit leaves its lines waiting.
    const char* lazy = nullptr;
    static constexpr size_t kLazyLimit = size_t(1) << 28;
    uint32_t lazySize : 28 = 0;
    uint32_t listed : 1 = false;         // has a key line of its own, not only as a parent
    uint32_t madeByKeyLine : 1 = false;  // made as the key a key line names
    // Children were appended without looking for their names: a name may
    // come more than once until the first lookup merges them.
    uint32_t unmerged : 1 = false;
    // Merged into an earlier key of the same name, which `parent` then is.
    uint32_t merged : 1 = false;
    uint32_t childCount = 0;
};

// A line that carries no key or value but is kept through a rewrite: a
// comment, or the deletion of a key. It is written before the section of
// `anchor` (the key line that followed it), or at the end without one.
struct RegExtra {
    std::string_view line;         // as in the file, without its line break
    std::string_view deletedPath;  // for "[-path]" lines, else empty
    const RegNode* anchor = nullptr;
};

// Fixed-address storage in growing blocks: items are never moved or freed
// before the pool itself.
template <typename T>
class RegPool {
  public:
    T* make() {
        if (blocks_.empty() || blocks_.back().size() == blocks_.back().capacity()) {
            blocks_.emplace_back();
            blocks_.back().reserve(nextBlock_);
            if (nextBlock_ < 8192) nextBlock_ *= 2;
        }
        return &blocks_.back().emplace_back();
    }

  private:
    std::vector<std::vector<T>> blocks_;
    size_t nextBlock_ = 32;
};

// File bytes as read, for a tree to hold. A large file gets memory of its
// own, aligned for huge pages: a new process then takes a handful of page
// faults instead of thousands to read it. Throws std::bad_alloc, as a string
// of that size would, when there is no room.
class RegBytes {
  public:
    RegBytes() = default;
    explicit RegBytes(size_t size);
    explicit RegBytes(std::string_view bytes);
    ~RegBytes();
    RegBytes(RegBytes&& o) noexcept;
    RegBytes& operator=(RegBytes&& o) noexcept;
    RegBytes(const RegBytes&) = delete;
    RegBytes& operator=(const RegBytes&) = delete;

    char* data() { return p_; }
    size_t size() const { return size_; }
    std::string_view view() const { return {p_, size_}; }

  private:
    void release();
    char* p_ = nullptr;
    size_t size_ = 0;
    size_t mapped_ = 0;  // length of the mapping; 0: from new[]
};

class RegTree;

// Applies value lines that the reader has already checked (tree text) to
// `key`, in order, as reading them would have. Defined with the reader.
void regeditApplyValueLines(RegTree& tree, RegNode* key, std::string_view lines);

class RegTree {
  public:
    // `unicode`: names and texts are UTF-8 rather than code-page bytes, which
    // changes how letter case is matched.
    explicit RegTree(bool unicode = false) : unicode_(unicode) {}
    bool unicode() const { return unicode_; }
    bool sameName(std::string_view a, std::string_view b) const;
    RegTree(const RegTree&) = delete;
    RegTree& operator=(const RegTree&) = delete;

    // The invisible node above the root keys (HKEY_LOCAL_MACHINE, ...).
    RegNode* top() { return &top_; }
    const RegNode* top() const { return &top_; }

    RegNode* child(const RegNode* parent, std::string_view name) const;
    // The key's first child in stored order (chained by `next`), or null.
    const RegNode* firstChild(const RegNode* parent) const;
    // Finds the child or adds it; `created` tells which. A new child keeps
    // `name` as a view: it must stay valid as long as the tree (see keep()).
    // Below a key with many children and no index yet, the child is appended
    // without a look: a repeated name then stays apart until the first
    // lookup or listing merges it into the first of its name, its values and
    // children applied after that one's, as if it had been found at once.
    RegNode* childOrAdd(RegNode* parent, std::string_view name, bool& created);
    // Merges the repeats on the way down to `key` and returns the key that
    // stands for it then. Its values may be taken in after that: a repeat
    // must not apply its lines apart (a value deletion in them would then
    // not reach the first key's value).
    RegNode* settle(RegNode* key);
    // The key that `key` was merged into, or `key` itself.
    static RegNode* live(RegNode* key) {
        while (key && key->merged) key = key->parent;
        return key;
    }
    void removeChild(RegNode* parent, RegNode* child);

    const RegValue* value(const RegNode* key, std::string_view name) const;
    // The key's first value in stored order (chained by `next`), or null.
    const RegValue* firstValue(const RegNode* key) const;
    // Whether the key holds values, used or not.
    static bool hasValues(const RegNode* key) {
        return key->lazy || (key->values && key->values->count);
    }
    // Applies the key's unread value lines, if any.
    void useValues(RegNode* key);
    // Replaces the data of an existing value (keeping its name and place) or
    // appends a new one. Views must stay valid as long as the tree.
    void setValue(RegNode* key, std::string_view name, std::string_view data, bool text);
    bool removeValue(RegNode* key, std::string_view name);

    // Keeps a copy of `s` for the tree's lifetime and returns a view of it.
    std::string_view keep(std::string_view s);
    // Takes ownership of a whole buffer (the file's bytes) that views point into.
    std::string_view adopt(std::string&& buffer);
    std::string_view adopt(RegBytes&& buffer);

    // Bytes of file text that no longer count (replaced values, deleted keys,
    // repeated key lines): how much rewriting the file would save.
    size_t garbage() const { return garbage_; }
    void addGarbage(size_t n) { garbage_ += n; }

    // Comments and deletion lines, in file order.
    void addExtra(std::string_view line, std::string_view deletedPath);
    // Ties the extras read since the last key line to `key`.
    void anchorExtras(const RegNode* key);
    const std::vector<RegExtra>& extras() const { return extras_; }

  private:
    // Lists up to this long are scanned; longer ones get an index.
    static constexpr uint32_t kIndexFrom = 8;
    // `hash` is set when the list has an index, for adding the name to it.
    RegNode* findChild(const RegNode* parent, std::string_view name, size_t& hash) const;
    RegValue* findValue(RegNode* key, std::string_view name, size_t& hash);
    RegValues& valuesOf(RegNode* key);
    void mergeChildren(RegNode* parent);
    void absorb(RegNode* into, RegNode* dup);
    bool unicode_ = false;
    size_t garbage_ = 0;
    std::vector<RegExtra> extras_;
    size_t unanchored_ = 0;  // extras from here on have no key line yet
    RegNode top_;
    RegPool<RegNode> nodes_;
    RegPool<RegValue> values_;
    RegPool<RegValues> valueLists_;
    // Children lately added unchecked, by name hash: names that come back
    // often (a vendor key between device keys) are found here instead of
    // piling up repeats for the merge.
    struct RecentChild {
        size_t hash = 0;
        RegNode* node = nullptr;
    };
    std::array<RecentChild, 256> recent_{};
    std::deque<std::string> strings_;
    std::vector<RegBytes> buffers_;
};
