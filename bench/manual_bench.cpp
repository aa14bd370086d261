// The Manual page's build from a large manual of short paragraphs: reading
// the RTF into the view's document, then showing the page with the window's
// events handled until its first paint. Growth must stay linear in the size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>
#include <QTextDocument>
#include <cstdio>
#include <string>

#include "ui/manual_page.h"
#include "ui/rtf_reader.h"

namespace {

// Short paragraphs, a few of them bold, as a long list of settings would be.
QByteArray shortParagraphs(std::size_t size) {
    std::string out = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20\r\n";
    out.reserve(size + 64);
    char line[96];
    for (unsigned i = 0; out.size() + 40 < size; ++i) {
        const int n = i % 16 == 0
                          ? std::snprintf(line, sizeof line, "{\\b Part %u}\\par\r\n", i)
                          : std::snprintf(line, sizeof line, "Setting %u is 85 Hz.\\par\r\n", i);
        out.append(line, std::size_t(n));
    }
    out += "}";
    return QByteArray::fromStdString(out);
}

// The reader alone, into a document of its own.
void BM_ManualReadIntoDocument(benchmark::State& state) {
    const QByteArray rtf = shortParagraphs(std::size_t(state.range(0)) << 20);
    for (auto _ : state) {
        QTextDocument doc;
        loadRtf(doc, rtf);
        benchmark::DoNotOptimize(doc.blockCount());
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
}
BENCHMARK(BM_ManualReadIntoDocument)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// What the user waits for: the page shown, its document made a slice per
// turn of the event loop, and the view painted once with it.
void BM_ManualPageShown(benchmark::State& state) {
    const QByteArray rtf = shortParagraphs(std::size_t(state.range(0)) << 20);
    for (auto _ : state) {
        ManualView view;
        view.resize(490, 317);
        view.setManual(rtf);
        view.show();
        while (view.loading()) QApplication::processEvents();
        view.repaint();
        benchmark::DoNotOptimize(view.document()->blockCount());
        state.PauseTiming();
        view.hide();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
}
BENCHMARK(BM_ManualPageShown)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
