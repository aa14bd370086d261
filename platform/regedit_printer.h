#pragma once
// Writing REGEDIT4 text: whole files and the sections appended for changes.
#include <string>
#include <string_view>

#include "platform/regedit_tree.h"

// Escapes '\' and '"' for a quoted name or text.
std::string regeditEscape(std::string_view raw);

// The whole tree as a REGEDIT4 file with CRLF line ends.
std::string regeditPrint(const RegTree& tree);

// One value line with its line break; `value.data` as stored in the tree.
void regeditAppendValue(std::string& out, const RegValue& value);

// A key line: "[path]" or, for a deletion, "[-path]", with its line break.
void regeditAppendKey(std::string& out, std::string_view path, bool deletion);
