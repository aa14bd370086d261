#pragma once
// Every value of a registry file, for comparing two files by meaning.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/cp1252.h"
#include "platform/regedit_parser.h"

// Keyed by "\path|name" folded to lower case; text values unescaped, other
// data without its layout (blanks and line continuations).
inline std::map<std::string, std::string> valuesOf(const std::string& bytes) {
    RegLoad load = regeditLoad(bytes);
    EXPECT_TRUE(load.result.ok) << load.result.error.line << ": " << load.result.error.reason;
    std::map<std::string, std::string> out;
    std::vector<std::pair<const RegNode*, std::string>> stack{{load.tree->top(), ""}};
    while (!stack.empty()) {
        auto [n, path] = stack.back();
        stack.pop_back();
        for (const RegValue* v = load.tree->firstValue(n); v; v = v->next) {
            std::string data;
            if (v->text) {
                data = "text:" + regeditUnescape(v->data);
            } else {
                for (char c : v->data)
                    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\\') data += c;
            }
            std::string key = path + "|" + std::string(v->name);
            for (char& c : key)
                if (c >= 'A' && c <= 'Z') c = char(c + 32);
            out[key] = data;
        }
        for (const RegNode* c = load.tree->firstChild(n); c; c = c->next)
            stack.push_back({c, path + "\\" + std::string(c->name)});
    }
    return out;
}
