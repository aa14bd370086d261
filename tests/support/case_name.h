#pragma once
// Parameterised tests named by their case's description, so that a failure
// names the case and not its place in the table.
#include <cctype>
#include <string>

// Letters and digits of `name`, every other run of characters one '_'.
inline std::string caseName(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        if (std::isalnum(c))
            out += char(c);
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out.empty() ? "unnamed" : out;
}

// For INSTANTIATE_TEST_SUITE_P, over cases with a `name` member.
struct NamedCase {
    template <class Info>
    std::string operator()(const Info& info) const {
        return caseName(info.param.name);
    }
};
