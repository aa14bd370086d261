#include "app/tmemo.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The text shows one line per entry, each ended by a line break, so that a
// list holding one empty line is told apart from an empty list.
QString joinLines(const QStringList& lines) {
    if (lines.isEmpty()) return {};
    return lines.join('\n') + '\n';
}

QStringList parseLines(QString text) {
    if (text.isEmpty()) return {};
    text.replace(QChar::ParagraphSeparator, '\n');
    if (text.endsWith('\n')) text.chop(1);
    return text.split('\n');
}

}  // namespace

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!updating_) syncFromText();
    });
}

void TMemo::syncFromText() {
    lines_ = parseLines(toPlainText());
}

void TMemo::Clear() {
    lines_.clear();
    updating_ = true;
    clear();
    updating_ = false;
}

void TMemo::Add(const QString& line) {
    lines_.append(line);
    updating_ = true;
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // The user may have typed on the last line without ending it.
    const bool lineOpen = !document()->lastBlock().text().isEmpty();
    cursor.insertText((lineOpen ? QStringLiteral("\n") : QString()) + line + '\n');
    updating_ = false;
}

QString TMemo::Line(int i) const {
    return i >= 0 && i < lines_.size() ? lines_.at(i) : QString();
}

int TMemo::IndexOf(const QString& text) const {
    for (int i = 0; i < lines_.size(); ++i)
        if (lines_.at(i).compare(text, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void TMemo::SetLines(const QStringList& lines) {
    lines_ = lines;
    updating_ = true;
    setPlainText(joinLines(lines_));
    updating_ = false;
}

void TMemo::SetCommaText(const QString& text) {
    SetLines(splitCommaText(text));
}
