/*
 * Turns Qt mouse events into MouseDown, MouseUp, MouseMove and Click signals, with coordinates
 * local to the control and truncated to integers; a left press arms leftDown_ and the matching
 * release clears it.
 */
#include "ui/timage.h"

#include <QMouseEvent>

TImage::TImage(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TImage::setPicture(const QPixmap& picture) {
    picture_ = picture.copy();
    setPixmap(picture_);
    resize(picture_.size());
}

void TImage::mousePressEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton) leftDown_ = true;
    emit MouseDown(e->button(), e->modifiers(), p.x(), p.y());
}

void TImage::mouseDoubleClickEvent(QMouseEvent* e) {
    // A double click is reported as another press, so it arms a click as well.
    mousePressEvent(e);
}

void TImage::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton && leftDown_) {
        leftDown_ = false;
        // A release outside the control's rectangle emits no Click.
        if (rect().contains(p)) emit Click();
    }
    emit MouseUp(e->button(), e->modifiers(), p.x(), p.y());
}

void TImage::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    emit MouseMove(e->buttons(), e->modifiers(), p.x(), p.y());
}
