#pragma once
// Writing registry text: whole files and the sections appended for changes.
// Output is tree text; regeditToFile turns it into the file's encoding.
#include <string>
#include <string_view>

#include "platform/regedit_parser.h"
#include "platform/regedit_tree.h"

// Escapes '\' and '"' for a quoted name or text.
std::string regeditEscape(std::string_view raw);

// The whole tree as a file in `format` (header line first, no byte-order
// mark). Comments and the deletions of keys the tree does not hold are kept.
std::string regeditPrint(const RegTree& tree, const RegFormat& format = {});

// The whole file as stored: mark, then the text in the file's encoding.
std::string regeditPrintFile(const RegTree& tree, const RegFormat& format);

// One value line with its line break; `value.data` as stored in the tree.
void regeditAppendValue(std::string& out, const RegValue& value, std::string_view nl = "\r\n");

// A key line: "[path]" or, for a deletion, "[-path]", with its line break.
void regeditAppendKey(std::string& out, std::string_view path, bool deletion,
                      std::string_view nl = "\r\n");
