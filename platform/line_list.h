#pragma once
// An ordered list of text lines, the form every data list of the program
// takes: read outside the list gives the empty text, a find ignores letter
// case. One observer (a view showing the lines) hears of every change.
#include <QString>
#include <QStringList>
#include <functional>

class LineList {
  public:
    LineList() = default;
    explicit LineList(QStringList lines) : lines_(std::move(lines)) {}
    LineList(const LineList&) = delete;
    LineList& operator=(const LineList&) = delete;

    void clear();
    void add(const QString& line);
    // The empty text outside the list, -1 included.
    QString line(int i) const { return i >= 0 && i < lines_.size() ? lines_.at(i) : QString(); }
    int count() const { return static_cast<int>(lines_.size()); }
    // First line equal to text ignoring letter case, or -1.
    int indexOf(const QString& text) const;
    void setLines(const QStringList& lines);
    const QStringList& lines() const { return lines_; }

    // What changed: the whole list, or one line added at its end.
    enum class Change { Reset, Added };
    // Called after every change; the view that made a change hears of it too.
    void setObserver(std::function<void(Change)> observer) { observer_ = std::move(observer); }

  private:
    void changed(Change c) {
        if (observer_) observer_(c);
    }
    QStringList lines_;
    std::function<void(Change)> observer_;
};
