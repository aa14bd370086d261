#include "platform/regedit_printer.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

std::string regeditEscape(std::string_view raw) {
    std::string out;
    out.reserve(raw.size() + 2);
    for (char c : raw) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

void regeditAppendKey(std::string& out, std::string_view path, bool deletion, std::string_view nl) {
    out.append(deletion ? "[-" : "[");
    out.append(path);
    out.push_back(']');
    out.append(nl);
}

void regeditAppendValue(std::string& out, const RegValue& value, std::string_view nl) {
    if (value.name.empty()) {
        out.push_back('@');
    } else {
        out.push_back('"');
        out.append(regeditEscape(value.name));
        out.push_back('"');
    }
    out.push_back('=');
    if (value.text) {
        out.push_back('"');
        out.append(value.data);
        out.push_back('"');
    } else {
        // Continued hex data keeps its lines, in the file's line end.
        for (size_t i = 0; i < value.data.size(); ++i) {
            char c = value.data[i];
            if (c == '\r') {
                // Every carriage return before a break is part of the line end.
                size_t j = i;
                while (j < value.data.size() && value.data[j] == '\r') ++j;
                if (j < value.data.size() && value.data[j] == '\n') {
                    i = j - 1;
                    continue;
                }
            }
            if (c == '\n')
                out.append(nl);
            else
                out.push_back(c);
        }
    }
    out.append(nl);
}

namespace {

bool holdsPath(const RegTree& tree, std::string_view path) {
    const RegNode* n = tree.top();
    while (n) {
        size_t cut = path.find('\\');
        n = tree.child(n, path.substr(0, cut));
        if (cut == std::string_view::npos) break;
        path.remove_prefix(cut + 1);
    }
    return n != nullptr;
}

std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

}  // namespace

std::string regeditPrint(const RegTree& tree, const RegFormat& format) {
    const std::string_view nl = format.nl;
    std::string out = format.header;
    out.append(nl);
    out.append(nl);

    // Repeated names still apart are merged first: that moves the extras
    // that came before their key lines.
    for (std::vector<const RegNode*> keys{tree.top()}; !keys.empty();) {
        const RegNode* n = keys.back();
        keys.pop_back();
        for (const RegNode* c = tree.firstChild(n); c; c = c->next) keys.push_back(c);
    }

    // Extras go before the key line that followed them; those whose key is
    // gone, or that came last, go at the end.
    std::unordered_map<const RegNode*, std::vector<const RegExtra*>> before;
    std::vector<const RegExtra*> atEnd;
    for (const RegExtra& e : tree.extras()) {
        if (e.anchor && e.anchor->parent)
            before[e.anchor].push_back(&e);
        else
            atEnd.push_back(&e);
    }
    std::unordered_set<std::string> deletions;
    auto extra = [&](const RegExtra* e) {
        if (e->deletedPath.empty()) {
            out.append(e->line);
            out.append(nl);
            return;
        }
        // A deletion still means something only while the key is absent.
        if (holdsPath(tree, e->deletedPath) || !deletions.insert(asciiLower(e->deletedPath)).second)
            return;
        out.append(e->line);
        out.append(nl);
        out.append(nl);
    };

    std::string path;
    // Depth-first, parents before children, in stored order: reading the
    // result back gives the same order. A key that only ever appeared as a
    // parent gets no line of its own while a key below it keeps it in being.
    auto section = [&](const RegNode* n) {
        if (!before.empty()) {
            auto it = before.find(n);
            if (it != before.end())
                for (const RegExtra* e : it->second) extra(e);
        }
        const RegValue* first = tree.firstValue(n);
        if (!n->listed && !first && tree.firstChild(n)) return;
        regeditAppendKey(out, path, false, nl);
        for (const RegValue* v = first; v; v = v->next) regeditAppendValue(out, *v, nl);
        out.append(nl);
    };
    struct Frame {
        const RegNode* next;  // the child to visit next
        size_t pathLen;
    };
    std::vector<Frame> stack;
    for (const RegNode* root = tree.firstChild(tree.top()); root; root = root->next) {
        path.assign(root->name);
        section(root);
        stack.push_back({tree.firstChild(root), path.size()});
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (!f.next) {
                stack.pop_back();
                continue;
            }
            const RegNode* c = f.next;
            f.next = c->next;
            path.resize(f.pathLen);
            path.push_back('\\');
            path.append(c->name);
            section(c);
            stack.push_back({tree.firstChild(c), path.size()});
        }
    }
    for (const RegExtra* e : atEnd) extra(e);
    return out;
}

std::string regeditPrintFile(const RegTree& tree, const RegFormat& format) {
    std::string text = regeditPrint(tree, format);
    switch (format.encoding) {
        case RegEncoding::Utf16:
            return std::string(kUtf16Bom) + regeditToUtf16(text);
        case RegEncoding::Utf8Bom:
            return std::string(kUtf8Bom) + text;
        case RegEncoding::Ansi:
            break;
    }
    return text;
}
