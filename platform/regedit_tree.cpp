#include "platform/regedit_tree.h"

#include <algorithm>

#include "platform/cp1252.h"

size_t FoldHash::operator()(std::string_view s) const noexcept {
    size_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ cp1252::fold(c)) * 1099511628211ull;
    return h;
}

bool FoldEqual::operator()(std::string_view a, std::string_view b) const noexcept {
    return cp1252::equalsFolded(a, b);
}

RegNode* RegTree::child(const RegNode* parent, std::string_view name) const {
    if (parent->childIndex) {
        auto it = parent->childIndex->find(name);
        return it == parent->childIndex->end() ? nullptr : it->second;
    }
    for (RegNode* c : parent->children)
        if (cp1252::equalsFolded(c->name, name)) return c;
    return nullptr;
}

RegNode* RegTree::addChild(RegNode* parent, std::string_view name) {
    RegNode& n = nodes_.emplace_back();
    n.name = name;
    n.parent = parent;
    parent->children.push_back(&n);
    if (parent->childIndex) {
        parent->childIndex->emplace(name, &n);
    } else if (parent->children.size() > kIndexFrom) {
        parent->childIndex =
            std::make_unique<std::unordered_map<std::string_view, RegNode*, FoldHash, FoldEqual>>();
        for (RegNode* c : parent->children) parent->childIndex->emplace(c->name, c);
    }
    return &n;
}

void RegTree::removeChild(RegNode* parent, RegNode* child) {
    auto& v = parent->children;
    v.erase(std::find(v.begin(), v.end(), child));
    if (parent->childIndex) parent->childIndex->erase(child->name);
    // The node stays in the arena; drop what it holds.
    std::vector<RegNode*> stack{child};
    while (!stack.empty()) {
        RegNode* n = stack.back();
        stack.pop_back();
        garbage_ += n->name.size() * 2 + 8;
        for (const RegValue& v : n->values) garbage_ += v.name.size() + v.data.size() + 6;
        stack.insert(stack.end(), n->children.begin(), n->children.end());
        n->children = {};
        n->values = {};
        n->childIndex.reset();
        n->valueIndex.reset();
        n->parent = nullptr;
    }
}

const RegValue* RegTree::value(const RegNode* key, std::string_view name) const {
    if (key->valueIndex) {
        auto it = key->valueIndex->find(name);
        return it == key->valueIndex->end() ? nullptr : &key->values[it->second];
    }
    for (const RegValue& v : key->values)
        if (cp1252::equalsFolded(v.name, name)) return &v;
    return nullptr;
}

void RegTree::setValue(RegNode* key, std::string_view name, std::string_view data, bool text) {
    if (auto* v = const_cast<RegValue*>(value(key, name))) {
        garbage_ += v->name.size() + v->data.size() + 6;
        v->data = data;
        v->text = text;
        return;
    }
    key->values.push_back(RegValue{name, data, text});
    if (key->valueIndex) {
        key->valueIndex->emplace(name, key->values.size() - 1);
    } else if (key->values.size() > kIndexFrom) {
        key->valueIndex =
            std::make_unique<std::unordered_map<std::string_view, size_t, FoldHash, FoldEqual>>();
        for (size_t i = 0; i < key->values.size(); ++i)
            key->valueIndex->emplace(key->values[i].name, i);
    }
}

bool RegTree::removeValue(RegNode* key, std::string_view name) {
    const RegValue* v = value(key, name);
    if (!v) return false;
    garbage_ += v->name.size() + v->data.size() + 6;
    key->values.erase(key->values.begin() + (v - key->values.data()));
    if (key->valueIndex) {
        key->valueIndex->clear();
        for (size_t i = 0; i < key->values.size(); ++i)
            key->valueIndex->emplace(key->values[i].name, i);
    }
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
