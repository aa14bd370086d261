#pragma once
// The drawing code behind the program's pictures. Every picture is a
// 256-colour indexed image; the build renders them all into the executable.
#include <QImage>
#include <QPixmap>
#include <QStringList>

namespace artwork {
// The sizes of the icon that the program hands to its windows.
inline constexpr int kIconSizes[] = {16, 32, 48, 64};
// Every picture by name: the 18 button pictures ("RestUp" ... "AddDown"), "Title",
// "About", and "Icon" with each of kIconSizes ("Icon16" ...).
QStringList pictureNames();
// One of them drawn now, reduced to 256 colours; a null image for an unknown name.
QImage drawnPicture(const QString& name);
// The icon drawn now at any size (size x size), for the icon theme.
QPixmap iconPicture(int size);
}  // namespace artwork
