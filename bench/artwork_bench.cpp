// The pictures: drawing and reducing them all (now done at build time), unpacking
// the built-in ones (done at start-up), and the cached look-ups afterwards.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

// The drawing steps are internal to the unit; compile it here to reach them.
#include "ui/artwork.h"
#include "ui/artwork_draw.cpp"

namespace {

using namespace artwork;

const char* const kNames[] = {"RestUp",    "RestDown", "SaveUp",     "SaveDown",     "SetUp",
                              "SetDown",   "IniUp",    "IniDown",    "Set85Up",      "Set85Down",
                              "WWWUp",     "WWWDown",  "MinimizeUp", "MinimizeDown", "CloseUp",
                              "CloseDown", "AddUp",    "AddDown"};

// The 18 button pictures: the pair of each stem, drawn once.
void drawButtons() {
    for (const image_buttons::Button& b : image_buttons::kButtons)
        if (image_buttons::drawsItsPictures(b))
            for (bool pressed : {false, true})
                benchmark::DoNotOptimize(toIndexed(drawButton(b, pressed)));
}

void BM_ButtonPicturesUncached(benchmark::State& state) {
    for (auto _ : state) drawButtons();
}
BENCHMARK(BM_ButtonPicturesUncached)->Unit(benchmark::kMillisecond);

void BM_TitlePictureUncached(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(toIndexed(drawTitle()));
}
BENCHMARK(BM_TitlePictureUncached)->Unit(benchmark::kMillisecond);

void BM_AboutPictureDrawOnly(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(drawAbout());
}
BENCHMARK(BM_AboutPictureDrawOnly)->Unit(benchmark::kMillisecond);

void BM_AboutPictureUncached(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(toIndexed(drawAbout()));
}
BENCHMARK(BM_AboutPictureUncached)->Unit(benchmark::kMillisecond);

void BM_IconUncached(benchmark::State& state) {
    for (auto _ : state)
        for (int size : {16, 32, 48, 64}) benchmark::DoNotOptimize(toIndexed(drawIcon(size)));
}
BENCHMARK(BM_IconUncached)->Unit(benchmark::kMillisecond);

// Everything the program asks for at start-up, drawn from scratch.
void BM_AllPicturesUncached(benchmark::State& state) {
    for (auto _ : state) {
        drawButtons();
        benchmark::DoNotOptimize(toIndexed(drawTitle()));
        benchmark::DoNotOptimize(toIndexed(drawAbout()));
        for (int size : {16, 32, 48, 64}) benchmark::DoNotOptimize(toIndexed(drawIcon(size)));
    }
}
BENCHMARK(BM_AllPicturesUncached)->Unit(benchmark::kMillisecond);

// What start-up now pays instead: every built-in picture unpacked and made a pixmap.
void BM_AllPicturesBuiltIn(benchmark::State& state) {
    const QStringList names = pictureNames();
    for (auto _ : state)
        for (const QString& name : names)
            benchmark::DoNotOptimize(QPixmap::fromImage(builtInPicture(name)));
}
BENCHMARK(BM_AllPicturesBuiltIn)->Unit(benchmark::kMillisecond);

void BM_CachedLookups(benchmark::State& state) {
    for (auto _ : state) {
        for (const char* name : kNames) benchmark::DoNotOptimize(buttonPicture(name));
        benchmark::DoNotOptimize(titlePicture());
        benchmark::DoNotOptimize(aboutPicture());
    }
}
BENCHMARK(BM_CachedLookups)->Unit(benchmark::kMicrosecond);

}  // namespace
