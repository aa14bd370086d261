/*
 * The source runs once, on the first show; clearing it keeps later shows from drawing again.
 */
#include "ui/lazy_picture.h"

LazyPicture::LazyPicture(Source source, QWidget* parent) : QLabel(parent), source_(source) {}

void LazyPicture::showEvent(QShowEvent* e) {
    if (source_) {
        setPixmap(source_());
        source_ = nullptr;
    }
    QLabel::showEvent(e);
}
