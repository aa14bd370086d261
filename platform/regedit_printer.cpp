#include "platform/regedit_printer.h"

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

void regeditAppendKey(std::string& out, std::string_view path, bool deletion) {
    out.append(deletion ? "[-" : "[");
    out.append(path);
    out.append("]\r\n");
}

void regeditAppendValue(std::string& out, const RegValue& value) {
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
        // Continued hex data keeps its lines; only bare LF line ends change.
        for (size_t i = 0; i < value.data.size(); ++i) {
            char c = value.data[i];
            if (c == '\n' && (i == 0 || value.data[i - 1] != '\r')) out.push_back('\r');
            out.push_back(c);
        }
    }
    out.append("\r\n");
}

std::string regeditPrint(const RegTree& tree) {
    std::string out = "REGEDIT4\r\n\r\n";
    std::string path;
    // Depth-first, parents before children, in stored order: reading the
    // result back gives the same order. A key that only ever appeared as a
    // parent gets no line of its own, as in the text it came from.
    auto section = [&](const RegNode* n) {
        if (!n->listed && !n->firstValue) return;
        regeditAppendKey(out, path, false);
        for (const RegValue* v = n->firstValue; v; v = v->next) regeditAppendValue(out, *v);
        out.append("\r\n");
    };
    struct Frame {
        const RegNode* next;  // the child to visit next
        size_t pathLen;
    };
    std::vector<Frame> stack;
    for (const RegNode* root = tree.top()->firstChild; root; root = root->next) {
        path.assign(root->name);
        section(root);
        stack.push_back({root->firstChild, path.size()});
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
            stack.push_back({c->firstChild, path.size()});
        }
    }
    return out;
}
