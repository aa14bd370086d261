#include "platform/regedit_tree.h"

#include <algorithm>

#include "platform/cp1252.h"

size_t foldHash(std::string_view s) noexcept {
    size_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ cp1252::fold(c)) * 1099511628211ull;
    return h ^ (h >> 29);
}

bool FoldEqual::operator()(std::string_view a, std::string_view b) const noexcept {
    return cp1252::equalsFolded(a, b);
}

void NameIndex::insert(size_t hash, size_t slot) {
    if ((used_ + 1) * 4 > entries_.size() * 3) grow();
    const size_t mask = entries_.size() - 1;
    size_t i = hash & mask;
    while (entries_[i].slot != kNone) i = (i + 1) & mask;
    entries_[i] = {hash, slot};
    ++used_;
}

void NameIndex::grow() {
    std::vector<Entry> old = std::move(entries_);
    entries_.assign(old.empty() ? 32 : old.size() * 2, Entry{0, kNone});
    used_ = 0;
    for (const Entry& e : old)
        if (e.slot != kNone) insert(e.hash, e.slot);
}

void RegTree::reindexChildren(RegNode* parent) {
    if (!parent->childIndex) parent->childIndex = std::make_unique<NameIndex>();
    parent->childIndex->clear();
    for (size_t i = 0; i < parent->children.size(); ++i)
        parent->childIndex->insert(foldHash(parent->children[i]->name), i);
}

void RegTree::reindexValues(RegNode* key) {
    if (!key->valueIndex) key->valueIndex = std::make_unique<NameIndex>();
    key->valueIndex->clear();
    for (size_t i = 0; i < key->values.size(); ++i)
        key->valueIndex->insert(foldHash(key->values[i].name), i);
}

size_t RegTree::childPos(const RegNode* parent, std::string_view name, size_t hash) const {
    if (parent->childIndex)
        return parent->childIndex->find(name, hash,
                                        [&](size_t i) { return parent->children[i]->name; });
    for (size_t i = 0; i < parent->children.size(); ++i)
        if (cp1252::equalsFolded(parent->children[i]->name, name)) return i;
    return NameIndex::kNone;
}

RegNode* RegTree::child(const RegNode* parent, std::string_view name) const {
    size_t pos = childPos(parent, name, parent->childIndex ? foldHash(name) : 0);
    return pos == NameIndex::kNone ? nullptr : parent->children[pos];
}

RegNode* RegTree::childOrAdd(RegNode* parent, std::string_view name, bool& created) {
    size_t hash = parent->childIndex || parent->children.size() >= kIndexFrom ? foldHash(name) : 0;
    size_t pos = childPos(parent, name, hash);
    created = pos == NameIndex::kNone;
    if (!created) return parent->children[pos];
    RegNode& n = nodes_.emplace_back();
    n.name = name;
    n.parent = parent;
    parent->children.push_back(&n);
    if (parent->childIndex)
        parent->childIndex->insert(hash, parent->children.size() - 1);
    else if (parent->children.size() > kIndexFrom)
        reindexChildren(parent);
    return &n;
}

RegNode* RegTree::addChild(RegNode* parent, std::string_view name) {
    bool created;
    return childOrAdd(parent, name, created);
}

void RegTree::removeChild(RegNode* parent, RegNode* child) {
    auto& v = parent->children;
    v.erase(std::find(v.begin(), v.end(), child));
    if (parent->childIndex) reindexChildren(parent);
    // The node stays in the arena; drop what it holds.
    std::vector<RegNode*> stack{child};
    while (!stack.empty()) {
        RegNode* n = stack.back();
        stack.pop_back();
        garbage_ += n->name.size() * 2 + 8;
        for (const RegValue& val : n->values) garbage_ += val.name.size() + val.data.size() + 6;
        stack.insert(stack.end(), n->children.begin(), n->children.end());
        n->children = {};
        n->values = {};
        n->childIndex.reset();
        n->valueIndex.reset();
        n->parent = nullptr;
    }
}

size_t RegTree::valuePos(const RegNode* key, std::string_view name) const {
    if (key->valueIndex)
        return key->valueIndex->find(name, foldHash(name),
                                     [&](size_t i) { return key->values[i].name; });
    for (size_t i = 0; i < key->values.size(); ++i)
        if (cp1252::equalsFolded(key->values[i].name, name)) return i;
    return NameIndex::kNone;
}

const RegValue* RegTree::value(const RegNode* key, std::string_view name) const {
    size_t pos = valuePos(key, name);
    return pos == NameIndex::kNone ? nullptr : &key->values[pos];
}

void RegTree::setValue(RegNode* key, std::string_view name, std::string_view data, bool text) {
    size_t pos = valuePos(key, name);
    if (pos != NameIndex::kNone) {
        RegValue& v = key->values[pos];
        garbage_ += v.name.size() + v.data.size() + 6;
        v.data = data;
        v.text = text;
        return;
    }
    key->values.push_back(RegValue{name, data, text});
    if (key->valueIndex)
        key->valueIndex->insert(foldHash(name), key->values.size() - 1);
    else if (key->values.size() > kIndexFrom)
        reindexValues(key);
}

bool RegTree::removeValue(RegNode* key, std::string_view name) {
    size_t pos = valuePos(key, name);
    if (pos == NameIndex::kNone) return false;
    const RegValue& v = key->values[pos];
    garbage_ += v.name.size() + v.data.size() + 6;
    key->values.erase(key->values.begin() + static_cast<std::ptrdiff_t>(pos));
    if (key->valueIndex) reindexValues(key);
    return true;
}

std::string_view RegTree::keep(std::string_view s) {
    return strings_.emplace_back(s);
}

std::string_view RegTree::adopt(std::string&& buffer) {
    return strings_.emplace_back(std::move(buffer));
}

std::string RegTree::pathOf(const RegNode* key) {
    std::vector<const RegNode*> chain;
    for (const RegNode* n = key; n && n->parent; n = n->parent) chain.push_back(n);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!out.empty()) out.push_back('\\');
        out.append((*it)->name);
    }
    return out;
}
