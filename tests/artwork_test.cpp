/*
 * Checks the program's pictures: each button's released and pressed pair, the title and About
 * pictures, the built-in images and the application icon. Sizes, palette limits, bevel lighting
 * and brightness are measured with small helpers that count distinct colours and average or
 * maximise relative luminance over rectangles. The tests compare aggregates rather than exact
 * pixels, except where built-in images must equal the drawing code's output. They also cover names
 * that must give null results and repeated requests that must return the same cached pixmap.
 */
#include "ui/artwork.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSet>
#include <cmath>
#include <ostream>

namespace {

// stem + "Up" and stem + "Down" name the two pictures; both must have this width and height.
struct ButtonPair {
    const char* stem;
    int width, height;
};

// Rest and Save share 73x22, and Ini, Set85 and Add share 92x22. These groups are what
// SameSizedButtonsShowDifferentLabels compares.
const ButtonPair kPairs[] = {
    {"Rest", 73, 22}, {"Save", 73, 22},     {"Set", 51, 22},   {"Ini", 92, 22}, {"Set85", 92, 22},
    {"WWW", 50, 26},  {"Minimize", 22, 26}, {"Close", 25, 26}, {"Add", 92, 22},
};

// Lets gtest print the stem in failure messages instead of the struct's raw bytes.
void PrintTo(const ButtonPair& b, std::ostream* os) {
    *os << b.stem;
}

QPixmap released(const ButtonPair& b) {
    return artwork::buttonPicture(QString(b.stem) + "Up");
}
QPixmap pressed(const ButtonPair& b) {
    return artwork::buttonPicture(QString(b.stem) + "Down");
}

// Counts distinct QRgb values, alpha included; 256 or fewer is what an 8-bit palette can hold.
// Every pixel is visited once.
int colourCount(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// Relative luminance on a 0..1 scale, as used for text contrast.
double luminance(QRgb c) {
    // Worked number: for 192, s = 0.753 and ((0.753 + 0.055) / 1.055)^2.4 ≈ 0.527. The three
    // weights sum to 1, so a grey's luminance equals its channel value here.
    auto lin = [](int v) {
        double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
}

double meanLuminance(const QImage& image, const QRect& area) {
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) sum += luminance(image.pixel(x, y));
    // The loops include bottom() and right(), so they visit exactly width() * height() pixels,
    // matching the divisor.
    return sum / (area.width() * area.height());
}

double maxLuminance(const QImage& image, const QRect& area) {
    // Starting at 0, the luminance of black, means an empty area reports 0.
    double most = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            most = std::max(most, luminance(image.pixel(x, y)));
    return most;
}

void expectIndexedColourPicture(const QPixmap& picture, QSize size) {
    // A failed ASSERT ends only this helper, so a null picture skips the size and colour checks
    // while the calling test continues.
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), size);
    const int colours = colourCount(picture.toImage());
    // More than one colour rules out a flat fill; at most 256 fits an indexed palette.
    EXPECT_GT(colours, 1) << "a flat picture";
    EXPECT_LE(colours, 256);
}

class ButtonPictureTest : public ::testing::TestWithParam<ButtonPair> {};

TEST_P(ButtonPictureTest, BothPicturesHaveTheButtonSizeInAtMost256Colours) {
    const ButtonPair b = GetParam();
    expectIndexedColourPicture(released(b), QSize(b.width, b.height));
    expectIndexedColourPicture(pressed(b), QSize(b.width, b.height));
}

// Released: light top and left edges, dark bottom and right edges. Pressed: the
// reverse, with a darker face, so holding the button down is visible.
TEST_P(ButtonPictureTest, ReleasedIsRaisedAndPressedIsSunkenAndDarker) {
    const ButtonPair b = GetParam();
    const QImage up = released(b).toImage(), down = pressed(b).toImage();
    ASSERT_FALSE(up.isNull());
    ASSERT_FALSE(down.isNull());
    // The pictures must differ at all before the edge comparisons mean anything.
    ASSERT_NE(up, down);
    const int w = b.width, h = b.height;
    // Edge strips leave out the corner pixels, where two edges meet. For Set (51x22), top is 49x1
    // at (1,0) and right is 1x20 at (50,1). The face starts two pixels in from every side, 47x18.
    const QRect top(1, 0, w - 2, 1), bottom(1, h - 1, w - 2, 1);
    const QRect left(0, 1, 1, h - 2), right(w - 1, 1, 1, h - 2);
    EXPECT_GT(meanLuminance(up, top), meanLuminance(up, bottom));
    EXPECT_GT(meanLuminance(up, left), meanLuminance(up, right));
    EXPECT_LT(meanLuminance(down, top), meanLuminance(down, bottom));
    EXPECT_LT(meanLuminance(down, left), meanLuminance(down, right));
    const QRect face(2, 2, w - 4, h - 4);
    EXPECT_LT(meanLuminance(down, face), meanLuminance(up, face));
}

INSTANTIATE_TEST_SUITE_P(AllPairs, ButtonPictureTest, ::testing::ValuesIn(kPairs),
                         [](const auto& info) { return std::string(info.param.stem); });

TEST(ButtonPictures, UnknownNamesGiveANullPicture) {
    // Each name is near a valid one: a bare stem, a bare suffix, a trailing space, a lower-case
    // "up", and the title and About pictures under button-style names.
    for (const char* name : {"", "Rest", "Up", "RestUp ", "Restup", "TitleUp", "About"})
        EXPECT_TRUE(artwork::buttonPicture(name).isNull()) << '"' << name << '"';
}

// Buttons of one size differ only by their labels; a lost label would make them alike.
TEST(ButtonPictures, SameSizedButtonsShowDifferentLabels) {
    // Each group holds buttons of one size from kPairs, taken separately for released and pressed.
    const std::vector<std::vector<const char*>> groups = {{"RestUp", "SaveUp"},
                                                          {"IniUp", "Set85Up", "AddUp"},
                                                          {"RestDown", "SaveDown"},
                                                          {"IniDown", "Set85Down", "AddDown"}};
    for (const auto& group : groups)
        for (size_t i = 0; i < group.size(); ++i)
            for (size_t j = i + 1; j < group.size(); ++j)
                EXPECT_NE(artwork::buttonPicture(group[i]).toImage(),
                          artwork::buttonPicture(group[j]).toImage())
                    << group[i] << " vs " << group[j];
}

// Equal cacheKeys mean both requests return the same pixmap data, drawn once, not two equal
// drawings.
TEST(ButtonPictures, RepeatedRequestsShareOneDrawing) {
    EXPECT_EQ(artwork::buttonPicture("SaveUp").cacheKey(),
              artwork::buttonPicture("SaveUp").cacheKey());
    EXPECT_EQ(artwork::titlePicture().cacheKey(), artwork::titlePicture().cacheKey());
    EXPECT_EQ(artwork::aboutPicture().cacheKey(), artwork::aboutPicture().cacheKey());
}

// White name on a dark strip: the left part holds bright text pixels on a dark ground.
TEST(TitlePicture, DarkStripWithReadableName) {
    const QPixmap title = artwork::titlePicture();
    expectIndexedColourPicture(title, QSize(403, 26));
    const QImage image = title.toImage();
    EXPECT_LT(meanLuminance(image, image.rect()), 0.15);
    // The rectangle spans x 34-143 and y 4-21. One pixel brighter than 0.8 there is enough to show
    // the name's text.
    EXPECT_GT(maxLuminance(image, QRect(34, 4, 110, 18)), 0.8);
}

TEST(AboutPicture, SizeColoursLinkTextAndDarkVersionStrip) {
    const QPixmap about = artwork::aboutPicture();
    expectIndexedColourPicture(about, QSize(468, 299));
    const QImage image = about.toImage();
    // The silver version text is laid over the bottom strip: it must stand out clearly.
    const double silver = luminance(qRgb(192, 192, 192));
    const double strip = maxLuminance(image, QRect(0, 268, 468, 31));
    // Silver's luminance is about 0.527, so a ratio above 7 requires the strip's brightest pixel
    // below 0.577 / 7 - 0.05 ≈ 0.032.
    EXPECT_GT((silver + 0.05) / (strip + 0.05), 7.0);
    // The web address is drawn where the click area lies, in a light colour.
    const QRect link(143, 213, 185, 17);
    // More than two colours rules out a plain fill with a single flat colour on it.
    EXPECT_GT(colourCount(image.copy(link)), 2);
    EXPECT_GT(maxLuminance(image, link), 0.4);
}

// The pictures in the executable are the drawing code's own, pixel for pixel and
// palette entry for palette entry, and they are what the windows are given.
TEST(BuiltInPictures, AgreeWithTheDrawingCode) {
    const QStringList names = artwork::pictureNames();
    // 18 is nine button stems times Up and Down, 2 is Title and About, and there is one per entry
    // of kIconSizes.
    EXPECT_EQ(names.size(), 18 + 2 + int(std::size(artwork::kIconSizes)));
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QImage built = artwork::builtInPicture(name);
        const QImage drawn = artwork::drawnPicture(name);
        ASSERT_FALSE(built.isNull());
        ASSERT_EQ(drawn.format(), QImage::Format_Indexed8);
        EXPECT_EQ(built.format(), QImage::Format_Indexed8);
        // Equal colour tables check the palette as well as the pixels, which QImage == alone would
        // not tie to palette order.
        EXPECT_EQ(built.colorTable(), drawn.colorTable());
        EXPECT_EQ(built, drawn);
        QPixmap given;
        // Maps each name to what a window is given; icons are fetched at the built image's size.
        if (name == "Title")
            given = artwork::titlePicture();
        else if (name == "About")
            given = artwork::aboutPicture();
        else if (name.startsWith("Icon"))
            given = artwork::appIcon().pixmap(built.size());
        else
            given = artwork::buttonPicture(name);
        // drawn goes through QPixmap first, so both sides are compared in the format a pixmap
        // converts to, not in Indexed8.
        EXPECT_EQ(given.toImage(), QPixmap::fromImage(drawn).toImage());
    }
}

TEST(BuiltInPictures, UnknownNamesGiveANullImage) {
    // Lower-case "title", a bare "Icon" and "Icon17" must all be unknown to both functions, as
    // must the near-miss button names.
    for (const char* name : {"", "title", "Icon17", "Icon", "RestUp ", "Restup"}) {
        EXPECT_TRUE(artwork::builtInPicture(name).isNull()) << '"' << name << '"';
        EXPECT_TRUE(artwork::drawnPicture(name).isNull()) << '"' << name << '"';
    }
}

TEST(AppIcon, OffersSmallAndLargeSizes) {
    const QIcon icon = artwork::appIcon();
    ASSERT_FALSE(icon.isNull());
    // Each requested size must come back exactly, not scaled to a neighbour, and with more than
    // two colours.
    for (int size : {16, 32, 48}) {
        const QPixmap pixmap = icon.pixmap(size);
        EXPECT_EQ(pixmap.size(), QSize(size, size));
        EXPECT_GT(colourCount(pixmap.toImage()), 2);
    }
}

}  // namespace
