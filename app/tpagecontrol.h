#pragma once
// Tabbed pages with the tabs at the bottom and each page's client area at a
// fixed place, so that page controls keep their design positions.
#include <QWidget>

class QStackedWidget;
class QTabBar;

class TPageControl : public QWidget {
    Q_OBJECT
  public:
    explicit TPageControl(QWidget* parent = nullptr);

    // Adds a page; its client area is 490 x 317 at (4, 4).
    void addPage(QWidget* page, const QString& caption);
    int pageCount() const;
    QWidget* page(int index) const;
    int activePageIndex() const;
    // Brings a page to the front without raising Change.
    void setActivePageIndex(int index);
    QTabBar* tabBar() const { return tabs_; }

  signals:
    // The user brought another page to the front.
    void Change();

  protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    QStackedWidget* stack_;
    QTabBar* tabs_;
    bool fromCode_ = false;
};
