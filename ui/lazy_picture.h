#pragma once
// A label that draws its picture the first time it is shown, so a picture on
// a page that stays hidden costs nothing at start-up.
#include <QLabel>
#include <QPixmap>

class LazyPicture : public QLabel {
  public:
    using Source = QPixmap (*)();
    explicit LazyPicture(Source source, QWidget* parent = nullptr);

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    Source source_;
};
