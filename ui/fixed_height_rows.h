#pragma once
// Draws a drop-down list's rows as a combo box does, each row a fixed number
// of pixels high whatever the font.
#include <QItemDelegate>

class FixedHeightRows : public QItemDelegate {
  public:
    FixedHeightRows(int height, QObject* parent);

    int height() const { return height_; }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    int height_;
};
