/*
 * Turns the generated picture table into images, pixmaps and an icon only when asked. Every pixmap
 * passes through unpack, which raises the counter that drawCount reports. Button pictures are
 * cached by name; the title, the About picture and the icon are each built once in a
 * function-local static.
 */
#include "ui/artwork.h"

#include <QHash>
#include <cstring>

#include "ui/artwork_data.h"

namespace artwork {
namespace {

int unpacked = 0;

const data::Picture* find(const QString& name) {
    for (int i = 0; i < data::kPictureCount; ++i)
        if (name == QLatin1String(data::kPictures[i].name)) return &data::kPictures[i];
    return nullptr;
}

QPixmap unpack(const QString& name) {
    const QImage image = builtInPicture(name);
    if (image.isNull()) return QPixmap();
    // Counted only for a found picture; calling builtInPicture directly is not counted.
    ++unpacked;
    return QPixmap::fromImage(image);
}

}  // namespace

QImage builtInPicture(const QString& name) {
    const data::Picture* p = find(name);
    if (!p) return QImage();
    QImage image(p->width, p->height, QImage::Format_Indexed8);
    QList<QRgb> palette(p->colours);
    std::memcpy(palette.data(), p->palette, sizeof(QRgb) * size_t(p->colours));
    image.setColorTable(palette);
    for (int y = 0; y < p->height; ++y)
        std::memcpy(image.scanLine(y), p->pixels + size_t(y) * size_t(p->width), size_t(p->width));
    return image;
}

QPixmap buttonPicture(const QString& name) {
    static QHash<QString, QPixmap> cache;
    auto cached = cache.constFind(name);
    if (cached != cache.cend()) return *cached;
    // Only the button pictures answer to this call.
    if (name.endsWith(QLatin1String("Up")) || name.endsWith(QLatin1String("Down"))) {
        QPixmap picture = unpack(name);
        // Null results are not cached, so an unknown name is looked up again on each call.
        if (!picture.isNull()) cache.insert(name, picture);
        return picture;
    }
    return QPixmap();
}

QPixmap titlePicture() {
    // Unpacked on the first call only; later calls return the same pixmap.
    static const QPixmap picture = unpack(QStringLiteral("Title"));
    return picture;
}

QPixmap aboutPicture() {
    static const QPixmap picture = unpack(QStringLiteral("About"));
    return picture;
}

QIcon appIcon() {
    static const QIcon icon = [] {
        QIcon i;
        // One picture per entry of kIconSizes, so the first call raises drawCount by four.
        for (int size : kIconSizes) i.addPixmap(unpack(QStringLiteral("Icon%1").arg(size)));
        return i;
    }();
    return icon;
}

int drawCount() {
    return unpacked;
}

}  // namespace artwork
