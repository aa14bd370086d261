// The Manual page with a large manual: its build grows with the file, and the
// window keeps answering while it goes on.
#include "ui/manual_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <cstdio>
#include <string>

#include "ui/rtf_reader.h"

namespace {

// `count` short paragraphs, every sixteenth a bold heading.
QByteArray shortParagraphs(int count) {
    std::string out = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20\r\n";
    char line[96];
    for (int i = 0; i < count; ++i) {
        const int n = i % 16 == 0
                          ? std::snprintf(line, sizeof line, "{\\b Part %d}\\par\r\n", i)
                          : std::snprintf(line, sizeof line, "Setting %d is 85 Hz.\\par\r\n", i);
        out.append(line, std::size_t(n));
    }
    out += "}";
    return QByteArray::fromStdString(out);
}

int laidOutBlocks(const QTextDocument& doc) {
    int n = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.layout() && b.layout()->lineCount() > 0) ++n;
    return n;
}

struct Shown {
    int blocks = 0;   // paragraphs in the page's document
    int laidOut = 0;  // of those, laid out by the time the page shows
    int turns = 0;    // turns of the event loop until the document is whole
};

// Shows the page with a manual of `count` paragraphs and runs the event loop
// until the page holds all of them.
Shown show(int count) {
    ManualView view;
    view.resize(490, 317);
    view.setManual(shortParagraphs(count));
    view.show();
    Shown s;
    s.laidOut = laidOutBlocks(*view.document());
    while (view.document()->blockCount() < count && s.turns < 100000) {
        QApplication::processEvents();
        ++s.turns;
    }
    s.blocks = view.document()->blockCount();
    return s;
}

// Laying out every paragraph while the page shows made the build grow with
// the square of the file; the view lays the manual out a part at a time.
TEST(ManualPage, ShowingLaysOutAPartThatDoesNotGrowWithTheManual) {
    const Shown small = show(2000), twice = show(4000);
    ASSERT_EQ(small.blocks, 2000);
    ASSERT_EQ(twice.blocks, 4000);
    EXPECT_LT(small.laidOut, 2000);
    EXPECT_EQ(twice.laidOut, small.laidOut);
}

// The file is read a slice per turn of the event loop: twice the manual,
// twice the turns, and none reads much more than a slice.
TEST(ManualPage, LargeManualIsReadOverManyTurnsOfTheEventLoop) {
    const int perSlice = int(ManualView::kSliceBytes / 24);  // paragraphs are ~24 bytes
    const Shown one = show(perSlice * 4), two = show(perSlice * 8);
    ASSERT_EQ(one.blocks, perSlice * 4);
    ASSERT_EQ(two.blocks, perSlice * 8);
    EXPECT_GE(one.turns, 3);
    EXPECT_GE(two.turns, 2 * one.turns - 1);
}

// The manual read in slices of any size makes the same document as in one go.
TEST(ManualPage, SlicesMakeTheSameDocument) {
    QFile file(QStringLiteral(KELVANE_SOURCE_DIR "/docs/Kelvane.rtf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray inputs[] = {
        file.readAll(),
        // Code-page bytes, a run of plain text and a Unicode escape across slices.
        "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8 long plain text run here\\par "
        "{\\i x\\u8212?y}\\par\\b z}",
        // Plain text: CRLF, CR, LF and a pair of surrogates, none to be cut.
        QByteArray("one\r\ntwo\rthree\nfour \xF0\x9F\x98\x80 end\r\n"),
    };
    for (const QByteArray& data : inputs) {
        QTextDocument whole;
        loadRichOrPlain(whole, data);
        if (!looksLikeRtf(data)) {
            QTextDocument plain;
            plain.setPlainText(QString::fromUtf8(data));
            EXPECT_EQ(whole.toHtml(), plain.toHtml());
        }
        for (qsizetype slice : {1, 2, 3, 7, 64}) {
            SCOPED_TRACE(slice);
            QTextDocument doc;
            DocumentLoader loader(doc, data);
            int steps = 0;
            while (!loader.step(slice)) ASSERT_LT(++steps, data.size() + 1);
            EXPECT_EQ(doc.toHtml(), whole.toHtml());
            EXPECT_EQ(doc.blockCount(), whole.blockCount());
        }
    }
}

// The page shows the manual from its beginning, with the view's own font.
TEST(ManualPage, ShowsFromTheBeginningInTheViewsFont) {
    ManualView view;
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    view.setFont(font);
    view.resize(490, 317);
    view.setManual(shortParagraphs(ManualView::kSliceBytes / 10));
    view.show();
    while (view.loading()) QApplication::processEvents();
    EXPECT_EQ(view.textCursor().position(), 0);
    EXPECT_EQ(view.document()->defaultFont().pixelSize(), 13);
    EXPECT_TRUE(view.document()->toPlainText().startsWith("Part 0\nSetting 1 is 85 Hz."));
}

}  // namespace
