// The drawing code behind every picture of the program. The build renders
// these into the executable; the program itself draws only theme icons.
#include "ui/artwork_draw.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "ui/image_buttons.h"

namespace artwork {
namespace {

// ---- Reduction to 256 colours -------------------------------------------------

// Channel i of a colour: 0 blue, 1 green, 2 red, 3 alpha.
int channel(QRgb c, int i) {
    return int((c >> (8 * i)) & 0xff);
}

// Colour to a number (a pixel count, later a palette entry): open addressing
// over a power-of-two table, far cheaper than a general hash for the tens of
// thousands of colours of a gradient picture.
class ColourTable {
  public:
    struct Slot {
        QRgb colour;
        int value;  // -1: empty
    };

    ColourTable() { rehash(12); }

    // The slot of a colour, added with value 0 if new.
    int find(QRgb colour) {
        for (int i = start(colour);; i = (i + 1) & mask_) {
            if (slots_[i].value < 0) {
                if (2 * (size_ + 1) > int(slots_.size())) {
                    rehash(bits_ + 1);
                    return find(colour);
                }
                ++size_;
                slots_[i] = {colour, 0};
                return i;
            }
            if (slots_[i].colour == colour) return i;
        }
    }
    int& value(int slot) { return slots_[slot].value; }
    const std::vector<Slot>& entries() const { return slots_; }

  private:
    int start(QRgb colour) const { return int((colour * 0x9e3779b1u) >> (32 - bits_)); }
    void rehash(int bits) {
        std::vector<Slot> old =
            std::exchange(slots_, std::vector<Slot>(size_t(1) << bits, {0, -1}));
        bits_ = bits;
        mask_ = (1 << bits) - 1;
        for (const Slot& s : old) {
            if (s.value < 0) continue;
            int i = start(s.colour);
            while (slots_[i].value >= 0) i = (i + 1) & mask_;
            slots_[i] = s;
        }
    }

    std::vector<Slot> slots_;
    int bits_ = 0, mask_ = 0, size_ = 0;
};

struct Swatch {
    QRgb colour;
    int count;
    int slot;  // in the colour table
};

// A box of colours of the median cut: [begin, end) of the swatch list.
struct Box {
    int begin, end;
    int widest;  // channel with the largest spread
    int lo, hi;  // its range
    long long weight;
    double score;  // which box to cut next; negative: cannot be cut
};

Box measure(const std::vector<Swatch>& s, int begin, int end) {
    int lo[4] = {255, 255, 255, 255}, hi[4] = {0, 0, 0, 0};
    long long weight = 0;
    // Spelled out per channel: this loop is most of the median cut's time.
    for (int i = begin; i < end; ++i) {
        const QRgb c = s[i].colour;
        const int v[4] = {channel(c, 0), channel(c, 1), channel(c, 2), channel(c, 3)};
        lo[0] = std::min(lo[0], v[0]);
        hi[0] = std::max(hi[0], v[0]);
        lo[1] = std::min(lo[1], v[1]);
        hi[1] = std::max(hi[1], v[1]);
        lo[2] = std::min(lo[2], v[2]);
        hi[2] = std::max(hi[2], v[2]);
        lo[3] = std::min(lo[3], v[3]);
        hi[3] = std::max(hi[3], v[3]);
        weight += s[i].count;
    }
    int widest = 0;
    for (int k = 1; k < 4; ++k)
        if (hi[k] - lo[k] > hi[widest] - lo[widest]) widest = k;
    const int spread = hi[widest] - lo[widest];
    // Wide spread first, weighted a little by how much of the picture the box
    // covers, so large smooth areas get their share.
    const double score = end - begin < 2 || spread <= 0 ? -1.0 : spread * std::sqrt(double(weight));
    return Box{begin, end, widest, lo[widest], hi[widest], weight, score};
}

// Median cut over the picture's own colours: gradients keep their smoothness far
// better than with a fixed colour cube. Gives the palette and, for each swatch, its
// entry in it (in Swatch::count, which is spent by then).
QList<QRgb> reducedPalette(std::vector<Swatch>& s, int maxColours) {
    std::vector<Box> boxes{measure(s, 0, int(s.size()))};
    while (int(boxes.size()) < maxColours) {
        auto pick = std::max_element(boxes.begin(), boxes.end(),
                                     [](const Box& a, const Box& b) { return a.score < b.score; });
        if (pick->score < 0) break;
        const Box box = *pick;
        // The weighted median of the widest channel, found by counting rather
        // than sorting; equal values stay on one side.
        long long byValue[256] = {};
        for (int i = box.begin; i < box.end; ++i)
            byValue[channel(s[i].colour, box.widest)] += s[i].count;
        const long long half = box.weight / 2;
        long long run = 0;
        int cut = box.lo;
        while (cut < box.hi && run + byValue[cut] <= half) run += byValue[cut++];
        cut = std::max(cut, box.lo + 1);
        const auto mid =
            std::partition(s.begin() + box.begin, s.begin() + box.end,
                           [&](const Swatch& x) { return channel(x.colour, box.widest) < cut; });
        const int m = int(mid - s.begin());
        *pick = measure(s, box.begin, m);
        boxes.push_back(measure(s, m, box.end));
    }
    QList<QRgb> palette;
    palette.reserve(qsizetype(boxes.size()));
    for (const Box& b : boxes) {
        long long sum[4] = {0, 0, 0, 0};
        for (int i = b.begin; i < b.end; ++i)
            for (int k = 0; k < 4; ++k) sum[k] += (long long)channel(s[i].colour, k) * s[i].count;
        auto avg = [&](int k) { return int((2 * sum[k] + b.weight) / (2 * b.weight)); };
        for (int i = b.begin; i < b.end; ++i) s[i].count = int(palette.size());
        palette.append(qRgba(avg(2), avg(1), avg(0), avg(3)));
    }
    return palette;
}

// The pictures are 256-colour bitmaps: reduce, then hand out the indexed image.
// Neighbouring pixels mostly share a colour, so runs are counted and looked up once.
QImage toIndexed(const QImage& drawn) {
    const QImage argb = drawn.convertToFormat(QImage::Format_ARGB32);
    const int w = argb.width(), h = argb.height();
    ColourTable table;
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < w;) {
            const QRgb colour = line[x];
            int run = 1;
            while (x + run < w && line[x + run] == colour) ++run;
            table.value(table.find(colour)) += run;
            x += run;
        }
    }
    std::vector<Swatch> swatches;
    const std::vector<ColourTable::Slot>& entries = table.entries();
    for (int i = 0; i < int(entries.size()); ++i)
        if (entries[i].value >= 0) swatches.push_back({entries[i].colour, entries[i].value, i});
    // Table order depends on the hash only; colour order makes the palette
    // independent of it.
    std::sort(swatches.begin(), swatches.end(),
              [](const Swatch& a, const Swatch& b) { return a.colour < b.colour; });
    QList<QRgb> palette;
    if (swatches.size() <= 256) {
        for (Swatch& s : swatches) {
            s.count = int(palette.size());
            palette.append(s.colour);
        }
    } else {
        palette = reducedPalette(swatches, 256);
    }
    for (const Swatch& s : swatches) table.value(s.slot) = s.count;

    QImage indexed(w, h, QImage::Format_Indexed8);
    indexed.setColorTable(palette);
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uchar* out = indexed.scanLine(y);
        for (int x = 0; x < w;) {
            const QRgb colour = line[x];
            int run = 1;
            while (x + run < w && line[x + run] == colour) ++run;
            std::memset(out + x, table.value(table.find(colour)), size_t(run));
            x += run;
        }
    }
    return indexed;
}

// ---- Drawing helpers ----------------------------------------------------------------

QFont arial(int pixels, bool bold, bool smooth) {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setStyleStrategy(smooth ? QFont::PreferAntialias : QFont::NoAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

QImage canvas(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

struct FaceColours {
    QColor top, bottom;             // face gradient of the released button
    QColor outerLight, innerLight;  // top-left edges
    QColor outerDark, innerDark;    // bottom-right edges
    QColor ink, inkShadow;          // label and its shadow (none if transparent)
};

const FaceColours kPlainFace{QColor(0xf4, 0xf6, 0xf9), QColor(0xc4, 0xcb, 0xd5),
                             QColor(0xff, 0xff, 0xff), QColor(0xe2, 0xe7, 0xee),
                             QColor(0x30, 0x34, 0x3c), QColor(0x86, 0x8e, 0x9a),
                             QColor(0x14, 0x1c, 0x2c), QColor(Qt::transparent)};

const FaceColours kTitleFace{QColor(0x4f, 0x80, 0xc8), QColor(0x1f, 0x45, 0x8a),
                             QColor(0xa8, 0xc6, 0xf0), QColor(0x6a, 0x95, 0xd6),
                             QColor(0x04, 0x0c, 0x24), QColor(0x15, 0x30, 0x66),
                             QColor(0xff, 0xff, 0xff), QColor(0x06, 0x12, 0x33)};

// Raised: light top-left, dark bottom-right. Sunken: the other way round, with a
// darker face lit from below, as a pushed-in key looks.
void drawBevelledFace(QPainter& p, int w, int h, const FaceColours& f, bool sunken) {
    QLinearGradient face(0, 0, 0, h);
    if (sunken) {
        face.setColorAt(0, f.bottom.darker(128));
        face.setColorAt(1, f.top.darker(114));
    } else {
        face.setColorAt(0, f.top);
        face.setColorAt(1, f.bottom);
    }
    p.fillRect(0, 0, w, h, face);
    const QColor& tlOuter = sunken ? f.outerDark : f.outerLight;
    const QColor& tlInner = sunken ? f.innerDark : f.innerLight;
    const QColor& brOuter = sunken ? f.outerLight : f.outerDark;
    const QColor& brInner = sunken ? f.innerLight : f.innerDark;
    p.fillRect(0, 0, w - 1, 1, tlOuter);
    p.fillRect(0, 0, 1, h - 1, tlOuter);
    p.fillRect(1, 1, w - 3, 1, tlInner);
    p.fillRect(1, 1, 1, h - 3, tlInner);
    p.fillRect(0, h - 1, w, 1, brOuter);
    p.fillRect(w - 1, 0, 1, h, brOuter);
    p.fillRect(1, h - 2, w - 2, 1, brInner);
    p.fillRect(w - 2, 1, 1, h - 2, brInner);
}

void drawLabel(QPainter& p, const QRect& area, const QString& text, const QFont& font,
               const FaceColours& f) {
    p.setFont(font);
    if (f.inkShadow.alpha() > 0) {
        p.setPen(f.inkShadow);
        p.drawText(area.translated(1, 1), Qt::AlignCenter, text);
    }
    p.setPen(f.ink);
    p.drawText(area, Qt::AlignCenter, text);
}

// A sine across [x0, x1] around the base line y: the "refresh" motif.
QPainterPath wave(double x0, double x1, double y, double amplitude, double period, double phase) {
    QPainterPath path;
    for (double x = x0; x <= x1 + 0.01; x += 1.0) {
        double v = y - amplitude * std::sin((x - x0) / period * 2 * M_PI + phase);
        if (x == x0)
            path.moveTo(x, v);
        else
            path.lineTo(x, v);
    }
    return path;
}

// A monitor with a stand; the screen shows scan lines and a refresh wave.
void drawMonitor(QPainter& p, const QRectF& r, bool scanLines) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const double bezel = std::max(1.5, r.width() * 0.06);
    const double standH = r.height() * 0.2;
    QRectF body(r.left(), r.top(), r.width(), r.height() - standH);
    QLinearGradient metal(body.topLeft(), body.bottomLeft());
    metal.setColorAt(0, QColor(0xe6, 0xea, 0xf0));
    metal.setColorAt(1, QColor(0x8c, 0x95, 0xa3));
    // Stand first, so the body covers its top.
    QRectF neck(r.center().x() - r.width() * 0.08, body.bottom() - 1, r.width() * 0.16,
                standH * 0.6 + 1);
    QRectF foot(r.center().x() - r.width() * 0.26, r.bottom() - standH * 0.4, r.width() * 0.52,
                standH * 0.4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x6c, 0x75, 0x84));
    p.drawRect(neck);
    p.setBrush(metal);
    p.drawRoundedRect(foot, foot.height() * 0.4, foot.height() * 0.4);
    p.setPen(QPen(QColor(0x2a, 0x30, 0x3a), std::max(1.0, r.width() * 0.008)));
    p.setBrush(metal);
    p.drawRoundedRect(body, bezel * 0.8, bezel * 0.8);

    QRectF screen = body.adjusted(bezel, bezel, -bezel, -bezel * 1.6);
    QLinearGradient glass(screen.topLeft(), screen.bottomRight());
    glass.setColorAt(0, QColor(0x2a, 0x72, 0xd8));
    glass.setColorAt(1, QColor(0x08, 0x22, 0x5c));
    p.setPen(QPen(QColor(0x1a, 0x20, 0x2a), 1));
    p.setBrush(glass);
    p.drawRect(screen);
    p.setClipRect(screen.adjusted(1, 1, -1, -1));
    if (scanLines) {
        p.setRenderHint(QPainter::Antialiasing, false);
        for (int y = int(screen.top()) + 2; y < screen.bottom(); y += 2)
            p.fillRect(QRectF(screen.left(), y, screen.width(), 1), QColor(0, 0, 0x20, 70));
        p.setRenderHint(QPainter::Antialiasing, true);
        // A soft reflection in the top-left corner of the glass.
        QRadialGradient shine(screen.topLeft() + QPointF(screen.width() * 0.2, 0),
                              screen.width() * 0.7);
        shine.setColorAt(0, QColor(255, 255, 255, 60));
        shine.setColorAt(1, QColor(255, 255, 255, 0));
        p.fillRect(screen, shine);
    }
    p.setBrush(Qt::NoBrush);
    const double amp = screen.height() * 0.22;
    const double penW = std::max(1.2, screen.height() * 0.045);
    if (scanLines) {
        p.setPen(QPen(QColor(0x80, 0xe8, 0xff, 70), penW * 3, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(
            wave(screen.left(), screen.right(), screen.center().y(), amp, screen.width() / 2, 0));
    }
    p.setPen(QPen(QColor(0xa8, 0xf0, 0xff), penW, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(
        wave(screen.left(), screen.right(), screen.center().y(), amp, screen.width() / 2, 0));
    p.restore();
    // Power light on the bezel.
    p.fillRect(QRectF(body.right() - bezel * 2.2, body.bottom() - bezel * 1.1,
                      std::max(1.0, bezel * 0.6), std::max(1.0, bezel * 0.45)),
               QColor(0x50, 0xe0, 0x70));
}

// ---- The button pictures ------------------------------------------------------------

using image_buttons::Glyph;

QImage drawButton(const image_buttons::Button& b, bool pressed) {
    QImage image = canvas(b.width, b.height);
    QPainter p(&image);
    const FaceColours& f = b.titleStrip ? kTitleFace : kPlainFace;
    drawBevelledFace(p, b.width, b.height, f, pressed);
    const int shift = pressed ? 1 : 0;
    QRect inner = QRect(2, 2, b.width - 4, b.height - 4).translated(shift, shift);
    switch (b.glyph) {
        case Glyph::Text: {
            QFont font = arial(12, true, false);
            // Capitals in a row crowd each other at this size.
            if (b.titleStrip) font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
            drawLabel(p, inner, QString::fromLatin1(b.label), font, f);
            break;
        }
        case Glyph::Minimise: {
            QRect bar(inner.center().x() - 4, inner.bottom() - 7, 9, 3);
            p.fillRect(bar.translated(1, 1), f.inkShadow);
            p.fillRect(bar, f.ink);
            break;
        }
        case Glyph::Close: {
            p.setRenderHint(QPainter::Antialiasing, true);
            const QPointF c = QRectF(inner).center();
            auto cross = [&](QPointF at, const QColor& colour) {
                p.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::SquareCap));
                p.drawLine(at + QPointF(-4, -4), at + QPointF(4, 4));
                p.drawLine(at + QPointF(-4, 4), at + QPointF(4, -4));
            };
            cross(c + QPointF(1, 1), f.inkShadow);
            cross(c, f.ink);
            break;
        }
    }
    return image;
}

// ---- Title and About ----------------------------------------------------------------

QImage drawTitle() {
    const int w = 403, h = 26;
    QImage image = canvas(w, h);
    QPainter p(&image);
    QLinearGradient across(0, 0, w, 0);
    across.setColorAt(0, QColor(0x06, 0x1a, 0x52));
    across.setColorAt(0.55, QColor(0x12, 0x34, 0x7c));
    across.setColorAt(1, QColor(0x2b, 0x56, 0x9c));
    p.fillRect(0, 0, w, h, across);
    QLinearGradient sheen(0, 0, 0, h);
    sheen.setColorAt(0, QColor(255, 255, 255, 46));
    sheen.setColorAt(0.45, QColor(255, 255, 255, 8));
    sheen.setColorAt(0.55, QColor(0, 0, 0, 0));
    sheen.setColorAt(1, QColor(0, 0, 0, 50));
    p.fillRect(0, 0, w, h, sheen);

    // The refresh motif fades in towards the buttons.
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient fade(170, 0, w, 0);
    fade.setColorAt(0, QColor(0x9c, 0xc8, 0xff, 0));
    fade.setColorAt(1, QColor(0x9c, 0xc8, 0xff, 110));
    p.setPen(QPen(QBrush(fade), 1.4));
    p.drawPath(wave(170, w, 13, 6, 46, 0));
    QLinearGradient fade2(200, 0, w, 0);
    fade2.setColorAt(0, QColor(0x6a, 0xa8, 0xff, 0));
    fade2.setColorAt(1, QColor(0x6a, 0xa8, 0xff, 70));
    p.setPen(QPen(QBrush(fade2), 1.0));
    p.drawPath(wave(200, w, 13, 4, 46, M_PI * 0.6));

    drawMonitor(p, QRectF(6, 3, 23, 20), false);

    p.setRenderHint(QPainter::TextAntialiasing, true);
    QFont font = arial(15, true, true);
    p.setFont(font);
    const QRect textArea(36, 0, 200, h);
    p.setPen(QColor(0, 0, 0, 150));
    p.drawText(textArea.translated(1, 1), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Kelvane 1.4"));
    p.setPen(Qt::white);
    p.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kelvane 1.4"));
    // A hairline at the bottom edge parts the strip from the pages below.
    p.fillRect(0, h - 1, w, 1, QColor(0x03, 0x0c, 0x2a));
    return image;
}

QImage drawAbout() {
    const int w = 468, h = 299;
    QImage image = canvas(w, h);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(0x14, 0x2c, 0x5e));
    sky.setColorAt(0.6, QColor(0x0a, 0x17, 0x36));
    sky.setColorAt(0.88, QColor(0x04, 0x08, 0x14));
    sky.setColorAt(1, QColor(0x02, 0x04, 0x0a));
    p.fillRect(0, 0, w, h, sky);
    QRadialGradient glow(QPointF(118, 100), 150);
    glow.setColorAt(0, QColor(0x40, 0x90, 0xff, 70));
    glow.setColorAt(1, QColor(0x40, 0x90, 0xff, 0));
    p.fillRect(0, 0, w, 268, glow);

    // Faint grid, like a test pattern behind everything.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int x = 12; x < w; x += 24) p.fillRect(x, 0, 1, 262, QColor(0x80, 0xb0, 0xff, 14));
    for (int y = 12; y < 262; y += 24) p.fillRect(0, y, w, 1, QColor(0x80, 0xb0, 0xff, 14));

    drawMonitor(p, QRectF(38, 26, 160, 150), true);

    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::Antialiasing, true);
    QFont big = arial(50, true, true);
    big.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    p.setFont(big);
    const QRect nameArea(214, 44, 240, 64);
    p.setPen(QColor(0, 0, 0, 160));
    p.drawText(nameArea.translated(2, 3), Qt::AlignLeft | Qt::AlignVCenter, "Kelvane");
    QLinearGradient silver(0, nameArea.top() + 8, 0, nameArea.bottom() - 8);
    silver.setColorAt(0, QColor(0xff, 0xff, 0xff));
    silver.setColorAt(0.5, QColor(0xdc, 0xe6, 0xf4));
    silver.setColorAt(1, QColor(0x9c, 0xb4, 0xd8));
    p.setPen(QPen(QBrush(silver), 1));
    p.drawText(nameArea, Qt::AlignLeft | Qt::AlignVCenter, "Kelvane");

    p.fillRect(216, 112, 224, 2, QColor(0x6a, 0xb4, 0xff, 160));
    p.setFont(arial(13, false, true));
    p.setPen(QColor(0xb8, 0xcc, 0xe8));
    p.drawText(QRect(216, 120, 240, 18), Qt::AlignLeft | Qt::AlignVCenter, "Refresh rate tuning");
    p.drawText(QRect(216, 138, 240, 18), Qt::AlignLeft | Qt::AlignVCenter, "for your display");

    // The refresh wave runs across the picture under the monitor.
    QLinearGradient ends(0, 0, w, 0);
    ends.setColorAt(0, QColor(0x60, 0xd0, 0xff, 0));
    ends.setColorAt(0.2, QColor(0x60, 0xd0, 0xff, 200));
    ends.setColorAt(0.8, QColor(0x60, 0xd0, 0xff, 200));
    ends.setColorAt(1, QColor(0x60, 0xd0, 0xff, 0));
    p.setPen(QPen(QBrush(ends), 5, Qt::SolidLine, Qt::RoundCap));
    p.setOpacity(0.25);
    p.drawPath(wave(0, w, 194, 8, 78, 0));
    p.setOpacity(1);
    p.setPen(QPen(QBrush(ends), 1.6));
    p.drawPath(wave(0, w, 194, 8, 78, 0));

    // The web address, where the click area lies over the picture.
    const QRect link(143, 213, 185, 17);
    p.setFont(arial(13, true, true));
    QFont underlined = p.font();
    underlined.setUnderline(true);
    p.setFont(underlined);
    p.setPen(QColor(0x8c, 0xc8, 0xff));
    p.drawText(link, Qt::AlignCenter, "www.kelvane.example");

    // The version text is laid over this strip, so it stays dark and plain.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(0, 262, w, h - 262, QColor(0x03, 0x06, 0x0e));
    p.fillRect(0, 262, w, 1, QColor(0x2a, 0x4a, 0x80));
    return image;
}

QImage drawIcon(int size) {
    QImage image = canvas(size, size);
    QPainter p(&image);
    const double m = size / 16.0;
    drawMonitor(p, QRectF(0.5 * m, 1 * m, size - 1 * m, size - 2 * m), size >= 32);
    return image;
}

}  // namespace

QImage drawnPicture(const QString& name) {
    for (const image_buttons::Button& b : image_buttons::kButtons) {
        if (!image_buttons::drawsItsPictures(b)) continue;
        const QString stem = QLatin1String(b.stem);
        for (bool pressed : {false, true})
            if (name == stem + (pressed ? QLatin1String("Down") : QLatin1String("Up")))
                return toIndexed(drawButton(b, pressed));
    }
    if (name == QLatin1String("Title")) return toIndexed(drawTitle());
    if (name == QLatin1String("About")) return toIndexed(drawAbout());
    for (int size : kIconSizes)
        if (name == QStringLiteral("Icon%1").arg(size)) return toIndexed(drawIcon(size));
    return QImage();
}

QStringList pictureNames() {
    QStringList names;
    for (const image_buttons::Button& b : image_buttons::kButtons) {
        if (!image_buttons::drawsItsPictures(b)) continue;
        names << QLatin1String(b.stem) + QLatin1String("Up");
        names << QLatin1String(b.stem) + QLatin1String("Down");
    }
    names << QStringLiteral("Title") << QStringLiteral("About");
    for (int size : kIconSizes) names << QStringLiteral("Icon%1").arg(size);
    return names;
}

QPixmap iconPicture(int size) {
    return QPixmap::fromImage(toIndexed(drawIcon(size)));
}

}  // namespace artwork
