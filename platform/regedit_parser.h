#pragma once
// Reading REGEDIT4 text (and the version 5 export format) into a RegTree.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/regedit_text.h"
#include "platform/regedit_tree.h"

// The program frames each change it appends between these two comment lines,
// so that a change cut short by a crash is told apart from a user's bad line,
// and a change of many sections counts whole or not at all.
inline constexpr std::string_view kRecordBegin = ";kelvane:begin";
inline constexpr std::string_view kRecordEnd = ";kelvane:end";

struct RegParseError {
    size_t line = 0;   // 1-based
    std::string text;  // the start of the offending line as stored (tree text)
    bool cut = false;  // the line goes on beyond `text`
    std::string reason;
};

// How much of a bad line an error keeps: enough to find it by.
inline constexpr size_t kRegQuoteBytes = 160;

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
    // True when the text ends in a framed change without its closing line,
    // or in zeros from where an append starts: what an interrupted append
    // leaves behind. None of it is applied, and the cursor stops before it.
    bool tornTail = false;
};

// Applies `text`, the tree text that follows what the cursor has applied.
// `text` must be owned by the tree (see RegTree::adopt) since names and data
// stay views into it. With cursor.line 0 it starts with the header line. On
// error nothing of the bad statement is applied and the cursor (offset within
// `text`, line within the file) stays before it.
RegParseResult regeditParse(RegTree& tree, std::string_view text, RegParseCursor& cursor);

// Parses a complete file of tree text (no byte-order mark) into `tree`.
RegParseResult regeditParseBuffer(RegTree& tree, std::string text);

// How a file is written: its encoding, line end and header line.
struct RegFormat {
    RegEncoding encoding = RegEncoding::Ansi;
    std::string nl = "\r\n";
    std::string header = "REGEDIT4";
};

// A whole file turned into a tree.
struct RegLoad {
    std::unique_ptr<RegTree> tree;
    RegParseResult result;
    RegFormat format;
    RegParseCursor cursor;
    size_t appliedBytes = 0;  // file bytes (mark included) that the tree holds
};

// Parses a complete file held in memory, in whatever encoding it announces.
RegLoad regeditLoad(RegBytes bytes);
RegLoad regeditLoad(std::string_view bytes);

// Parses the file bytes that follow `appliedBytes` of a loaded file into its
// tree; `bytes` starts at that offset. Advances cursor and appliedBytes.
RegParseResult regeditLoadMore(RegLoad& load, std::string bytes);

// Whether the reader takes its shortcuts through the common lines. They are
// on; tests turn them off to check that both readings agree.
void regeditSetQuickLines(bool on);

// The text of a stored text value, escapes removed.
std::string regeditUnescape(std::string_view escaped);
