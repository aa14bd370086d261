#pragma once
// A multi-line edit that shows a list of lines, one entry per line, and
// gives the user's edits back to the list: whatever the user types is what
// the program reads next. It shows its own list, or a model's list it is
// bound to. While hidden it only notes that its text is behind and catches
// up when shown.
#include <QPlainTextEdit>
#include <QStringList>

#include "platform/comma_text.h"
#include "platform/line_list.h"

class TMemo : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit TMemo(QWidget* parent = nullptr);
    ~TMemo() override;

    // Shows `list` from now on; the list must outlive the memo.
    void bind(LineList& list);

    void Clear() { list_->clear(); }
    void Add(const QString& line) { list_->add(line); }
    // The empty text outside the list, -1 included.
    QString Line(int i) const { return list_->line(i); }
    int Count() const { return list_->count(); }
    // First line equal to text ignoring letter case, or -1.
    int IndexOf(const QString& text) const { return list_->indexOf(text); }
    void SetLines(const QStringList& lines) { list_->setLines(lines); }
    const QStringList& Lines() const { return list_->lines(); }
    // Replaces the lines by the items of a comma text (quotes, blanks, empty items).
    void SetCommaText(const QString& text);

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void listChanged(LineList::Change change);
    void showAll();
    void showAdded();
    void syncFromText();

    LineList own_;
    LineList* list_ = &own_;
    bool fromText_ = false;  // the list is taking the user's text
    bool showing_ = false;   // the text is being set from the list
    bool behind_ = false;    // the text does not show the list yet
};
