#pragma once
// A combo box whose drop-down list is made when it is first needed. A plain
// combo box makes its list as soon as its font is set, which for the two
// dozen combo boxes of the main window is a good part of the start-up; most
// of those lists are never opened. Only a font or style set before the box is
// first polished is deferred; later changes behave as in a plain combo box.
#include <QComboBox>

class LazyPopupComboBox : public QComboBox {
  public:
    explicit LazyPopupComboBox(QWidget* parent = nullptr);

    void showPopup() override;

    // Every row of the list this many pixels high (above 0), whatever the
    // font. Set on a list not yet made, it takes effect when the list is
    // first shown.
    void setItemHeight(int pixels);
    int itemHeight() const { return itemHeight_; }

  protected:
    void changeEvent(QEvent* e) override;
    void childEvent(QChildEvent* e) override;

  private:
    // Hands the deferred style and font to the list, making it if needed, as
    // a style or font change does.
    void applyPending();

    void applyItemHeight();

    int itemHeight_ = 0;
    bool itemHeightPending_ = false;
    bool listMade_ = false;
    bool fontPending_ = false;
    bool stylePending_ = false;
};
