#include "app/tmemo.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/comma_text.h"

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
    own_.setObserver([this](LineList::Change c) { listChanged(c); });
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!showing_) syncFromText();
    });
}

TMemo::~TMemo() {
    list_->setObserver(nullptr);
}

void TMemo::bind(LineList& list) {
    list_->setObserver(nullptr);
    list_ = &list;
    list_->setObserver([this](LineList::Change c) { listChanged(c); });
    listChanged(LineList::Change::Reset);
}

void TMemo::SetCommaText(const QString& text) {
    SetLines(splitCommaText(text));
}

void TMemo::syncFromText() {
    fromText_ = true;
    list_->setLines(parseLines(toPlainText()));
    fromText_ = false;
}

void TMemo::listChanged(LineList::Change change) {
    // The text already says what the list now holds.
    if (fromText_) return;
    // A hidden list is shown only when someone can see it.
    if (!isVisible()) {
        behind_ = true;
        return;
    }
    if (change == LineList::Change::Added && !behind_)
        showAdded();
    else
        showAll();
}

void TMemo::showEvent(QShowEvent* e) {
    if (behind_) showAll();
    QPlainTextEdit::showEvent(e);
}

void TMemo::showAll() {
    showing_ = true;
    setPlainText(joinLines(list_->lines()));
    showing_ = false;
    behind_ = false;
}

void TMemo::showAdded() {
    showing_ = true;
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // The user may have typed on the last line without ending it.
    const bool lineOpen = !document()->lastBlock().text().isEmpty();
    cursor.insertText((lineOpen ? QStringLiteral("\n") : QString()) + list_->lines().last() + '\n');
    showing_ = false;
}
