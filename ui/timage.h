#pragma once
// A picture control that reports presses, releases, clicks and moves the way
// the handlers expect: a click is a left press and release inside it.
#include <QLabel>
#include <QPixmap>

class TImage : public QLabel {
    Q_OBJECT
  public:
    explicit TImage(QWidget* parent = nullptr);

    // Shows its own copy of the picture and takes its size.
    void setPicture(const QPixmap& picture);
    QPixmap picture() const { return picture_; }

  signals:
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y);
    void Click();

  protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

  private:
    QPixmap picture_;
    bool leftDown_ = false;
};
