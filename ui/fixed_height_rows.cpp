/*
 * Each row keeps the width the base delegate computes, and only its height is replaced by the
 * fixed value given at construction.
 */
#include "ui/fixed_height_rows.h"

FixedHeightRows::FixedHeightRows(int height, QObject* parent)
    : QItemDelegate(parent), height_(height) {}

QSize FixedHeightRows::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    return {QItemDelegate::sizeHint(option, index).width(), height_};
}
