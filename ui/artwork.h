#pragma once
#include <QIcon>
#include <QPixmap>
#include <QString>
// The program's pictures, drawn once in code and reduced to 256 colours, so
// that the executable needs no files beside it.
namespace artwork {
// One of the 18 button pictures by its name: "RestUp", "RestDown", "SaveUp", "SaveDown", "SetUp",
// "SetDown", "IniUp", "IniDown", "Set85Up", "Set85Down", "WWWUp", "WWWDown", "MinimizeUp",
// "MinimizeDown", "CloseUp", "CloseDown", "AddUp", "AddDown". A null pixmap for an unknown name.
QPixmap buttonPicture(const QString& name);
QPixmap titlePicture();  // 403 x 26
QPixmap aboutPicture();  // 468 x 299
// The program's icon drawn at one size (size x size); appIcon() holds a few of these.
QPixmap iconPicture(int size);
QIcon appIcon();
// How many pictures this process has drawn so far, each icon size counted; lets
// tests see that a picture is drawn only when needed.
int drawCount();
}  // namespace artwork
