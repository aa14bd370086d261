#pragma once
// A multi-line edit whose lines are the entries of one of the program's lists.
// The line list is kept beside the text so that an empty line and an empty
// list stay distinct; a user's edit replaces it with what the text now says.
#include <QPlainTextEdit>
#include <QStringList>

#include "platform/comma_text.h"

class TMemo : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit TMemo(QWidget* parent = nullptr);

    void Clear();
    void Add(const QString& line);
    // The empty text outside the list, -1 included.
    QString Line(int i) const;
    int Count() const { return static_cast<int>(lines_.size()); }
    // First line equal to text ignoring letter case, or -1.
    int IndexOf(const QString& text) const;
    void SetLines(const QStringList& lines);
    const QStringList& Lines() const { return lines_; }
    // Replaces the lines by the items of a comma text (quotes, blanks, empty items).
    void SetCommaText(const QString& text);

  private:
    void syncFromText();
    QStringList lines_;
    bool updating_ = false;
};
