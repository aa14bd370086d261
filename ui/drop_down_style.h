#pragma once
// The look of the window's drop-down lists whatever the widget style: the
// list drops below the box with the box's own number of visible rows, and
// a slim arrow leaves the narrow boxes room for their texts.
#include <QProxyStyle>

class DropDownStyle : public QProxyStyle {
    Q_OBJECT
  public:
    // One instance, owned by the application, shared by every drop-down list.
    static DropDownStyle* instance();

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override;

  private:
    explicit DropDownStyle(const QString& baseKey);
};
