#pragma once
// A small reader for the common subset of RTF: paragraphs, character and
// paragraph formatting, the font and colour tables, code-page bytes and
// Unicode escapes. Everything else is skipped.
//
// It reads files that anyone may drop into the working directory, so it is
// built to survive any input: no recursion, group nesting beyond a fixed
// depth is flattened, control words and numbers are bounded, and a damaged
// or cut-off file shows what could be read.
#include <QByteArray>
#include <QString>
#include <memory>

class QTextDocument;

// True when the data opens as RTF ("{\rtf", after optional blanks and a
// UTF-8 byte-order mark).
bool looksLikeRtf(const QByteArray& data);

// Replaces the document's content with the RTF in data. Returns false, with
// a reason in *error, only when data does not open as RTF; the document is
// then left untouched. The document's default font applies wherever the file
// names no font or size.
bool loadRtf(QTextDocument& doc, const QByteArray& data, QString* error = nullptr);

// RTF when the data opens as RTF, otherwise plain text: valid UTF-8 as
// UTF-8, anything else as Windows-1252.
void loadRichOrPlain(QTextDocument& doc, const QByteArray& data);

// The same load a slice at a time, so that a large file never holds the
// event loop: the document is cleared at once and complete after the step
// that returns true. Build into a document that no view shows yet: a view
// lays out a finished document a part at a time, but every inserted part of
// one it shows at once.
class DocumentLoader {
  public:
    DocumentLoader(QTextDocument& doc, const QByteArray& data);
    ~DocumentLoader();
    DocumentLoader(const DocumentLoader&) = delete;
    DocumentLoader& operator=(const DocumentLoader&) = delete;
    // Reads about `bytes` more bytes of the data; true once all are read.
    bool step(qsizetype bytes);

  private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};
