/*
 * Each change to lines_ is made first and then announced through changed(), so the observer always
 * finds the list as it now is.
 */
#include "platform/line_list.h"

void LineList::clear() {
    lines_.clear();
    changed(Change::Reset);
}

void LineList::add(const QString& line) {
    lines_.append(line);
    changed(Change::Added);
}

int LineList::indexOf(const QString& text) const {
    for (int i = 0; i < lines_.size(); ++i)
        if (lines_.at(i).compare(text, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void LineList::setLines(const QStringList& lines) {
    lines_ = lines;
    changed(Change::Reset);
}
