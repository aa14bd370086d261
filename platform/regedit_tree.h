#pragma once
// The parsed registry: keys in stored order, names matched ignoring letter
// case. Names and data are views into text that the tree owns (the file's
// bytes as read, plus strings kept for later changes), so loading a large
// file allocates little beyond the key nodes.
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct FoldEqual {
    bool operator()(std::string_view a, std::string_view b) const noexcept;
};

// Case-folded hash of a name.
size_t foldHash(std::string_view s) noexcept;

// Open-addressing index from a folded name to a slot number, for keys with
// many children or values. Hashes are stored, so growing never rehashes names.
class NameIndex {
  public:
    static constexpr size_t kNone = ~size_t{0};
    // `nameOf(slot)` gives the name stored at a slot number.
    template <typename NameOf>
    size_t find(std::string_view name, size_t hash, NameOf nameOf) const;
    void insert(size_t hash, size_t slot);
    void clear() {
        entries_.clear();
        used_ = 0;
    }

  private:
    struct Entry {
        size_t hash;
        size_t slot;  // kNone: empty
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
};

struct RegNode {
    std::string_view name;  // as first written
    RegNode* parent = nullptr;
    bool listed = false;  // has a key line of its own, not only as a parent
    std::vector<RegNode*> children;
    std::vector<RegValue> values;
    // Built once a key has many children or values; small keys scan.
    std::unique_ptr<NameIndex> childIndex;  // slot: position in children
    std::unique_ptr<NameIndex> valueIndex;  // slot: position in values
};

class RegTree {
  public:
    RegTree() = default;
    RegTree(const RegTree&) = delete;
    RegTree& operator=(const RegTree&) = delete;

    // The invisible node above the root keys (HKEY_LOCAL_MACHINE, ...).
    RegNode* top() { return &top_; }
    const RegNode* top() const { return &top_; }

    RegNode* child(const RegNode* parent, std::string_view name) const;
    // `name` must stay valid as long as the tree (see keep()).
    RegNode* addChild(RegNode* parent, std::string_view name);
    // Finds the child or adds it; `created` tells which.
    RegNode* childOrAdd(RegNode* parent, std::string_view name, bool& created);
    void removeChild(RegNode* parent, RegNode* child);

    const RegValue* value(const RegNode* key, std::string_view name) const;
    // Replaces the data of an existing value (keeping its name and place) or
    // appends a new one. Views must stay valid as long as the tree.
    void setValue(RegNode* key, std::string_view name, std::string_view data, bool text);
    bool removeValue(RegNode* key, std::string_view name);

    // Keeps a copy of `s` for the tree's lifetime and returns a view of it.
    std::string_view keep(std::string_view s);
    // Takes ownership of a whole buffer (the file's bytes) that views point into.
    std::string_view adopt(std::string&& buffer);

    // Bytes of file text that no longer count (replaced values, deleted keys,
    // repeated key lines): how much rewriting the file would save.
    size_t garbage() const { return garbage_; }
    void addGarbage(size_t n) { garbage_ += n; }

    // The key's path from the top, joined with '\'.
    static std::string pathOf(const RegNode* key);

  private:
    static constexpr size_t kIndexFrom = 8;
    size_t childPos(const RegNode* parent, std::string_view name, size_t hash) const;
    size_t valuePos(const RegNode* key, std::string_view name) const;
    static void reindexChildren(RegNode* parent);
    static void reindexValues(RegNode* key);
    size_t garbage_ = 0;
    RegNode top_;
    std::deque<RegNode> nodes_;
    std::deque<std::string> strings_;
};

template <typename NameOf>
size_t NameIndex::find(std::string_view name, size_t hash, NameOf nameOf) const {
    if (entries_.empty()) return kNone;
    const size_t mask = entries_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Entry& e = entries_[i];
        if (e.slot == kNone) return kNone;
        if (e.hash == hash && FoldEqual()(nameOf(e.slot), name)) return e.slot;
    }
}
