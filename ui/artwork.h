#pragma once
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

#include "ui/artwork_draw.h"
// The program's pictures, 256-colour bitmaps built into the executable, so it
// needs no files beside it and draws nothing at start-up.
namespace artwork {
// One of the 18 button pictures by its name: "RestUp", "RestDown", "SaveUp", "SaveDown", "SetUp",
// "SetDown", "IniUp", "IniDown", "Set85Up", "Set85Down", "WWWUp", "WWWDown", "MinimizeUp",
// "MinimizeDown", "CloseUp", "CloseDown", "AddUp", "AddDown". A null pixmap for an unknown name.
QPixmap buttonPicture(const QString& name);
QPixmap titlePicture();  // 403 x 26
QPixmap aboutPicture();  // 468 x 299
QIcon appIcon();
// A built-in picture by any name of pictureNames(), as the indexed image it is
// stored as; a null image for an unknown name.
QImage builtInPicture(const QString& name);
// How many built-in pictures this process has unpacked so far, each icon size
// counted; lets tests see that a picture is made only when needed.
int drawCount();
}  // namespace artwork
