#pragma once
// Reading REGEDIT4 text (and the version 5 export format) into a RegTree.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/regedit_tree.h"

struct RegParseError {
    size_t line = 0;   // 1-based
    std::string text;  // the offending line as stored (code-page bytes)
    std::string reason;
};

// Where a parse stopped, so that text appended to the file later can be
// parsed on its own.
struct RegParseCursor {
    size_t offset = 0;           // bytes of the last parsed text that were applied
    size_t line = 0;             // lines of the file applied so far; 0 before the header
    RegNode* current = nullptr;  // the key that value lines apply to
};

struct RegParseResult {
    bool ok = true;
    RegParseError error;
    // True when the last line lacks its line break and does not parse: what an
    // interrupted append leaves behind. It is not applied, and the cursor
    // stops before it.
    bool tornTail = false;
};

// Turns a file's bytes into code-page text: UTF-16LE text with a byte-order
// mark is converted; anything else is returned as is. False (with `error`)
// when a character has no code-page byte or the UTF-16 text is cut short.
bool regeditDecode(std::string& bytes, RegParseError& error);

// Applies `text`, the file's bytes that follow what the cursor has applied.
// `text` must be owned by the tree (see RegTree::adopt) since names and data
// stay views into it. With cursor.line 0 it starts with the header line. On
// error nothing of the bad statement is applied and the cursor (offset within
// `text`, line within the file) stays before it.
RegParseResult regeditParse(RegTree& tree, std::string_view text, RegParseCursor& cursor);

// Parses a complete file held in memory (decoding included) into `tree`.
RegParseResult regeditParseBuffer(RegTree& tree, std::string bytes);

// The text of a stored text value, escapes removed.
std::string regeditUnescape(std::string_view escaped);
