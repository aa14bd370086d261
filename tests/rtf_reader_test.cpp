/*
 * Tests loadRtf, which fills a QTextDocument from RTF bytes. A table of snippets is checked three
 * ways: the resulting text, character formats of chosen spans, and paragraph formats of chosen
 * blocks. Further tests cover very deep and unclosed groups, group-scoped state, refusal of
 * non-RTF input that leaves the document untouched, and how loadRichOrPlain picks RTF, UTF-8 or
 * windows-1252. A fixture loads the shipped manual and checks its encoding, bold headings and key
 * facts, and every 211th prefix of the manual must also load.
 */
#include "ui/rtf_reader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <optional>
#include <vector>

// Readable failure output.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// The document's text with paragraph breaks as "\n"; line breaks stay U+2028
// and no-break spaces stay U+00A0, so positions match the document's.
QString docText(const QTextDocument& doc) {
    QString t = doc.toRawText();
    t.replace(QChar::ParagraphSeparator, u'\n');
    return t;
}

QTextCharFormat formatAt(QTextDocument& doc, int pos) {
    QTextCursor c(&doc);
    // QTextCursor::charFormat reports the format of the character before the cursor, so the cursor
    // goes one past pos to read the character at pos.
    c.setPosition(pos + 1);
    return c.charFormat();
}

// Expected character format; only the properties that are set are checked.
struct Fmt {
    std::optional<bool> b, i, u, s;
    std::optional<double> pt;  // 0: no size of its own
    std::optional<QString> fam;
    std::optional<QRgb> fgc, bgc;
    Fmt bold(bool v) const { return with(&Fmt::b, v); }
    Fmt italic(bool v) const { return with(&Fmt::i, v); }
    Fmt underline(bool v) const { return with(&Fmt::u, v); }
    Fmt strike(bool v) const { return with(&Fmt::s, v); }
    Fmt points(double v) const { return with(&Fmt::pt, v); }
    Fmt family(const QString& v) const { return with(&Fmt::fam, v); }
    Fmt fg(QRgb v) const { return with(&Fmt::fgc, v); }
    Fmt bg(QRgb v) const { return with(&Fmt::bgc, v); }

  private:
    // Copies the whole expectation and sets one member through a pointer to member, so calls
    // chain: Fmt().bold(true).points(20) checks exactly two properties.
    template <typename M, typename V>
    Fmt with(M member, const V& v) const {
        Fmt f = *this;
        f.*member = v;
        return f;
    }
};

// Every character of `text` (its first occurrence) must carry `fmt`.
struct Span {
    QString text;
    Fmt fmt;
};

// Expected format of paragraph number block. Margins and first-line indent are in the document's
// pixels and are compared exactly.
struct Para {
    int block;
    Qt::Alignment align;
    double left = 0, right = 0, first = 0;
};

// spans and paras default to empty, so rows that only check text end after their third field.
struct Case {
    const char* name;
    QByteArray rtf;
    QString text;
    std::vector<Span> spans = {};
    std::vector<Para> paras = {};
};

void checkSpan(QTextDocument& doc, const Span& s, const char* name) {
    // Only the first occurrence is checked, so a span's text must first appear where it is meant.
    // A missing text stops this span with a fatal failure.
    const int start = docText(doc).indexOf(s.text);
    ASSERT_GE(start, 0) << name << ": no \"" << s.text.toStdString() << "\"";
    for (int pos = start; pos < start + s.text.size(); ++pos) {
        const QTextCharFormat f = formatAt(doc, pos);
        const std::string where = std::string(name) + " at " + std::to_string(pos);
        const Fmt& e = s.fmt;
        if (e.b) {
            // Any weight from QFont::Bold upward counts as bold.
            EXPECT_EQ(f.fontWeight() >= QFont::Bold, *e.b) << where;
        }
        if (e.i) {
            EXPECT_EQ(f.fontItalic(), *e.i) << where;
        }
        if (e.u) {
            EXPECT_EQ(f.fontUnderline(), *e.u) << where;
        }
        if (e.s) {
            EXPECT_EQ(f.fontStrikeOut(), *e.s) << where;
        }
        if (e.pt) {
            EXPECT_DOUBLE_EQ(f.fontPointSize(), *e.pt) << where;
        }
        if (e.fam) {
            // value(0) yields an empty string when the format names no family, so family("")
            // checks that none is set.
            EXPECT_EQ(f.fontFamilies().toStringList().value(0), *e.fam) << where;
        }
        if (e.fgc) {
            // Presence is checked apart from the colour, because a format without the property
            // still reports a default brush with a colour of its own.
            EXPECT_TRUE(f.hasProperty(QTextFormat::ForegroundBrush)) << where;
            EXPECT_EQ(f.foreground().color().rgb(), *e.fgc) << where;
        }
        if (e.bgc) {
            EXPECT_TRUE(f.hasProperty(QTextFormat::BackgroundBrush)) << where;
            EXPECT_EQ(f.background().color().rgb(), *e.bgc) << where;
        }
    }
}

const Fmt kBold = Fmt().bold(true);
// Checks that all four attributes are off, leaving size, family and colours unchecked.
const Fmt kPlain = Fmt().bold(false).italic(false).underline(false).strike(false);

const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        {"plain text", R"({\rtf1\ansi Hello, world.})", "Hello, world."},
        {"paragraphs and a closing par", R"({\rtf1 one\par two\par})", "one\ntwo"},
        {"empty paragraph kept", R"({\rtf1 a\par\par b})", "a\n\nb"},
        {"line break and tab", R"({\rtf1 a\line b\tab c})", QString("a\u2028b\tc")},
        {"bold on and off",
         R"({\rtf1 a\b bold\b0  c})",
         "abold c",
         {{"a", kPlain}, {"bold", kBold}, {" c", kPlain}}},
        {"italic, underline, strike with 0",
         R"({\rtf1 \i it\i0 \ul un\ul0 \ul u2\ulnone \strike st\strike0 x})",
         "itunu2stx",
         {{"it", Fmt().italic(true).underline(false)},
          {"un", Fmt().italic(false).underline(true)},
          {"u2", Fmt().underline(true)},
          {"st", Fmt().underline(false).strike(true)},
          {"x", kPlain}}},
        {"plain resets character formatting",
         R"({\rtf1 \b\i\ul\fs40 A\plain B})",
         "AB",
         {{"A", Fmt().bold(true).italic(true).underline(true).points(20)},
          {"B", Fmt().bold(false).italic(false).underline(false).points(0)}}},
        {"font size in half points",
         R"({\rtf1 n\fs28 big\fs21 odd})",
         "nbigodd",
         {{"n", Fmt().points(0)}, {"big", Fmt().points(14)}, {"odd", Fmt().points(10.5)}}},
        {"font table",
         R"({\rtf1\deff0{\fonttbl{\f0\fswiss Arial;}{\f1\fmodern\fcharset0 Courier New;}}d\f1 mono\f0 x})",
         "dmonox",
         {{"d", Fmt().family("Arial")},
          {"mono", Fmt().family("Courier New")},
          {"x", Fmt().family("Arial")}}},
        {"font table without braces around entries",
         R"({\rtf1{\fonttbl\f0 Times;\f1 Verdana;}\f1 v})",
         "v",
         {{"v", Fmt().family("Verdana")}}},
        {"font entry with skipped parts",
         R"({\rtf1{\fonttbl{\f2\froman{\*\panose 02020603}Times New Roman{\*\falt Roman};} }\f2 t})",
         "t",
         {{"t", Fmt().family("Times New Roman")}}},
        {"colour table, cf and highlight",
         R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue255;}a\cf1 red\cf2\highlight1 hi\cf0\highlight0 z})",
         "aredhiz",
         {{"red", Fmt().fg(qRgb(255, 0, 0))},
          {"hi", Fmt().fg(qRgb(0, 0, 255)).bg(qRgb(255, 0, 0))}}},
        {"alignment",
         R"({\rtf1\pard\qc c\par\qr r\par\qj j\par\pard l\par})",
         "c\nr\nj\nl",
         {},
         {{0, Qt::AlignHCenter}, {1, Qt::AlignRight}, {2, Qt::AlignJustify}, {3, Qt::AlignLeft}}},
        {"last paragraph without par keeps its format",
         R"({\rtf1\qc centred})",
         "centred",
         {},
         {{0, Qt::AlignHCenter}}},
        {"indents in twips at 96 dpi",
         R"({\rtf1\li720\ri1440\fi-360 x\par\pard y})",
         "x\ny",
         {},
         {{0, Qt::AlignLeft, 48, 96, -24}, {1, Qt::AlignLeft, 0, 0, 0}}},
        {"unicode with the default skip of one", R"({\rtf1 caf\u233?s})", QString("caf\u00e9s")},
        {"unicode with uc0 and uc2", R"({\rtf1\uc0 \u8364 x\uc2\u8364 EUy})",
         QString("\u20acx\u20acy")},
        {"unicode skip stops at a group brace", R"({\rtf1\uc3\u233{a}b})", QString("\u00e9ab")},
        {"negative unicode and surrogate pairs", R"({\rtf1\uc0\u-4064 \u-10179\u-8704 })",
         QString("\uf020") + QString::fromUcs4(U"\U0001F600")},
        {"unpaired surrogate becomes a replacement character", R"({\rtf1\uc0\u-10179 x})",
         QString("\ufffdx")},
        {"code page bytes", R"({\rtf1\ansi caf\'e9 \'80\'96})", QString("caf\u00e9 \u20ac\u2013")},
        {"ansicpg picks the code page", R"({\rtf1\ansi\ansicpg1251 \'c0})", QString("\u0410")},
        {"font charset picks the code page",
         R"({\rtf1{\fonttbl{\f0 A;}{\f1\fcharset238 B;}}\'b9\f1\'b9})", QString("\u00b9\u0105")},
        {"raw high bytes", QByteArray("{\\rtf1 caf\xe9}"), QString("caf\u00e9")},
        {"special symbols", R"({\rtf1 a\~b\-c\_d\{\}\\})", QString("a\u00a0b\u00adc\u2011d{}\\")},
        {"backslash newline is a paragraph", "{\\rtf1 a\\\nb}", "a\nb"},
        {"quotes and dashes", R"({\rtf1\lquote a\rquote\emdash\bullet})",
         QString("\u2018a\u2019\u2014\u2022")},
        {"ignorable destination skipped", R"({\rtf1 a{\*\unknownthing b{c}}d})", "ad"},
        {"info, stylesheet, header skipped",
         R"({\rtf1{\info{\title T}{\author W}}{\stylesheet{\s0 Normal;}}{\header H}body})", "body"},
        {"picture ignored, binary data with braces too",
         R"({\rtf1 a{\pict\pngblip 89504e47}b{\pict\bin4 }}{{}c d})", "abc d"},
        {"unknown control words ignored", R"({\rtf1 a\foo b\bar12 c})", "abc"},
        {"field result shown, instruction skipped",
         R"({\rtf1{\field{\*\fldinst HYPERLINK "x"}{\fldrslt link}}})", "link"},
        {"nested groups restore state",
         R"({\rtf1 a{\b b{\i c\fs30}d}e})",
         "abcde",
         {{"a", kPlain},
          {"b", Fmt().bold(true).italic(false)},
          {"c", Fmt().bold(true).italic(true).points(0)},
          {"d", Fmt().bold(true).italic(false)},
          {"e", kPlain}}},
        {"uc is scoped to its group", R"({\rtf1{\uc0 x}\u233?})", QString("x\u00e9")},
        {"text after the outermost group ignored", R"({\rtf1 a}b}c)", "a"},
        {"missing closing braces", R"({\rtf1 a{\b b)", "ab", {{"b", kBold}}},
        {"cut off in a control word", R"({\rtf1 abc\b)", "abc"},
        {"cut off in a hex byte", R"({\rtf1 x\'e)", "x"},
        {"cut off after a backslash", R"({\rtf1 x\)", "x"},
        {"bad hex byte", R"({\rtf1 x\'zzy})", "xzzy"},
        {"binary length past the end", R"({\rtf1 a\bin999999999 b})", "a"},
        {"negative binary length", R"({\rtf1 a\bin-5 b})", "ab"},
        {"overlong control word ignored", QByteArray("{\\rtf1 a\\") + QByteArray(5000, 'x') + " b}",
         "ab"},
        {"huge parameters are clamped",
         R"({\rtf1\fs999999999999999999999\li-99999999999999999 a\u99999999999?\fs-3 b})",
         QString("a\uffffb"),
         {{"a", Fmt().points(1638)}, {"b", Fmt().points(0)}},
         {{0, Qt::AlignLeft, -2112, 0, 0}}},
        {"leading blanks and BOM before rtf", QByteArray("\xEF\xBB\xBF \r\n{\\rtf1 x}"), "x"},
        {"empty document", R"({\rtf1})", ""},
        {"a font or colour table after text applies to the text after it",
         R"({\rtf1\f1\cf1 a\par{\fonttbl{\f1 Courier;}}{\colortbl;\red255\green0\blue0;}b\par a})",
         "a\nb\na",
         {{"a", Fmt().family("")}, {"b", Fmt().family("Courier").fg(qRgb(255, 0, 0))}}},
        {"each paragraph keeps its own alignment",
         R"({\rtf1\qc a\par b\par\pard c\par\qr d\par{\qc e\par}f\par\qj g})",
         "a\nb\nc\nd\ne\nf\ng",
         {},
         {{0, Qt::AlignHCenter},
          {1, Qt::AlignHCenter},
          {2, Qt::AlignLeft},
          {3, Qt::AlignRight},
          {4, Qt::AlignHCenter},
          {5, Qt::AlignRight},
          {6, Qt::AlignJustify}}},
    };
    return table;
}

TEST(RtfReader, TableOfSnippets) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        QString error;
        ASSERT_TRUE(loadRtf(doc, c.rtf, &error)) << error.toStdString();
        EXPECT_EQ(docText(doc), c.text);
        for (const Span& s : c.spans) checkSpan(doc, s, c.name);
        for (const Para& p : c.paras) {
            const QTextBlock b = doc.findBlockByNumber(p.block);
            ASSERT_TRUE(b.isValid()) << "block " << p.block;
            const QTextBlockFormat f = b.blockFormat();
            EXPECT_EQ(f.alignment() & Qt::AlignHorizontal_Mask, p.align) << "block " << p.block;
            EXPECT_DOUBLE_EQ(f.leftMargin(), p.left) << "block " << p.block;
            EXPECT_DOUBLE_EQ(f.rightMargin(), p.right) << "block " << p.block;
            EXPECT_DOUBLE_EQ(f.textIndent(), p.first) << "block " << p.block;
        }
    }
}

TEST(RtfReader, SpaceBeforeAndAfterParagraph) {
    QTextDocument doc;
    // Spacing is in twips at 15 per pixel, so \sb240 gives 16 pixels above and \sa120 gives 8
    // below.
    ASSERT_TRUE(loadRtf(doc, R"({\rtf1\sb240\sa120 a\par})"));
    const QTextBlockFormat f = doc.firstBlock().blockFormat();
    EXPECT_DOUBLE_EQ(f.topMargin(), 16);
    EXPECT_DOUBLE_EQ(f.bottomMargin(), 8);
}

TEST(RtfReader, DeepNestingIsFlattenedNotRecursed) {
    constexpr int kLevels = 100000;
    // One opening brace per level around the bold text, then all the matching closes: 100000
    // nested groups must load and yield only their text.
    const QByteArray rtf =
        "{\\rtf1 " + QByteArray(kLevels, '{') + "\\b deep" + QByteArray(kLevels, '}') + " tail}";
    QTextDocument doc;
    ASSERT_TRUE(loadRtf(doc, rtf));
    EXPECT_EQ(docText(doc), "deep tail");

    // The same without closing braces: a cut-off file still shows its text.
    QTextDocument open;
    ASSERT_TRUE(loadRtf(open, "{\\rtf1 " + QByteArray(kLevels, '{') + "x"));
    EXPECT_EQ(docText(open), "x");
}

TEST(RtfReader, StateIsRestoredAroundGroupsUpToTheDepthLimit) {
    // Level i turns bold on when i is odd and off when even; the text after
    // each closing brace must have the state of the level it returns to.
    constexpr int kLevels = 250;
    QByteArray rtf = "{\\rtf1 ";
    for (int i = 1; i <= kLevels; ++i) rtf += (i % 2 ? "{\\b x" : "{\\b0 x");
    for (int i = kLevels; i >= 1; --i) rtf += "}y";
    rtf += "}";
    QTextDocument doc;
    ASSERT_TRUE(loadRtf(doc, rtf));
    const QString text = docText(doc);
    ASSERT_EQ(text, QString(kLevels, u'x') + QString(kLevels, u'y'));
    for (int i = 1; i <= kLevels; ++i) {
        EXPECT_EQ(formatAt(doc, i - 1).fontWeight() >= QFont::Bold, i % 2 == 1) << "x " << i;
        // Each y must carry the state of level i - 1. Worked position: for i of 250, the first y
        // sits at 250 and is bold like level 249; for i of 1, the last y sits at 499 at the outer
        // level and is not bold.
        const int afterClose = kLevels + (kLevels - i);
        EXPECT_EQ(formatAt(doc, afterClose).fontWeight() >= QFont::Bold, (i - 1) % 2 == 1)
            << "y after closing " << i;
    }
}

TEST(RtfReader, DefaultFontAppliesWhereTheFileNamesNone) {
    QTextDocument doc;
    QFont arial("Arial");
    arial.setPointSize(10);
    doc.setDefaultFont(arial);
    ASSERT_TRUE(loadRtf(doc, R"({\rtf1 plain})"));
    const QTextCharFormat f = formatAt(doc, 0);
    // No size or family property is set on the text, so it shows in the document's default font,
    // which loading leaves at 10 points.
    EXPECT_FALSE(f.hasProperty(QTextFormat::FontPointSize));
    EXPECT_FALSE(f.hasProperty(QTextFormat::FontFamilies));
    EXPECT_EQ(doc.defaultFont().pointSize(), 10);
}

TEST(RtfReader, NotRtfIsRefusedAndLeavesTheDocument) {
    for (const QByteArray& data :
         {QByteArray(), QByteArray("plain"), QByteArray("{\\rt"), QByteArray("x{\\rtf1 a}")}) {
        QTextDocument doc;
        doc.setPlainText("before");
        QString error;
        EXPECT_FALSE(loadRtf(doc, data, &error)) << data.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(doc.toPlainText(), "before");
        EXPECT_FALSE(looksLikeRtf(data));
    }
}

TEST(RtfReader, LoadingReplacesEarlierContent) {
    QTextDocument doc;
    doc.setPlainText("before");
    ASSERT_TRUE(loadRtf(doc, R"({\rtf1 after})"));
    EXPECT_EQ(docText(doc), "after");
}

TEST(RichOrPlain, PicksTheReaderAndTheEncoding) {
    struct PlainCase {
        const char* name;
        QByteArray data;
        QString text;
    };
    // Order the rows expect: RTF first, then valid UTF-8 with any byte-order mark dropped,
    // otherwise windows-1252 byte by byte. A UTF-8 sequence cut after its lead byte 0xC3 falls
    // back as a whole, giving U+00C3, and the unassigned 0x81 maps to U+0081. Empty input still
    // replaces the old text.
    const PlainCase table[] = {
        {"rtf", "{\\rtf1 \\b x}", "x"},
        {"utf-8",
         "Gr\xC3\xBC\xC3\x9F"
         "e\n\xE2\x82\xAC",
         QString("Gr\u00fc\u00dfe\n\u20ac")},
        {"utf-8 with a byte-order mark", "\xEF\xBB\xBFok", "ok"},
        {"windows-1252", "caf\xE9 \x80 \x96", QString("caf\u00e9 \u20ac \u2013")},
        {"cut-off utf-8 is windows-1252", "a\xC3", QString("a\u00c3")},
        {"unassigned windows-1252 byte", "\x81", QString("\u0081")},
        {"empty", "", ""},
    };
    for (const PlainCase& c : table) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        doc.setPlainText("old");
        loadRichOrPlain(doc, c.data);
        EXPECT_EQ(doc.toPlainText(), c.text);
    }
}

TEST(RtfReader, EveryPrefixOfTheManualLoads) {
    // KELVANE_SOURCE_DIR must expand to a string literal, which is pasted onto the path at compile
    // time.
    QFile file(QStringLiteral(KELVANE_SOURCE_DIR "/docs/Kelvane.rtf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    // Prefixes from 5 bytes upward, every 211th length; loadRtf must accept each one.
    for (qsizetype n = 5; n < data.size(); n += 211) {
        QTextDocument doc;
        ASSERT_TRUE(loadRtf(doc, data.left(n))) << n;
    }
}

class Manual : public ::testing::Test {
  protected:
    // An ASSERT failing here ends SetUp, and the test body is then not run.
    void SetUp() override {
        QFile file(QStringLiteral(KELVANE_SOURCE_DIR "/docs/Kelvane.rtf"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        data = file.readAll();
        ASSERT_TRUE(loadRtf(doc, data));
        text = docText(doc);
    }
    // The first paragraph whose whole text is `heading`.
    QTextBlock heading(const QString& title) {
        // Scans blocks in order, so the first match wins. An invalid block comes back when none
        // matches, and callers assert against that.
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            if (b.text() == title) return b;
        return {};
    }
    QByteArray data;
    QTextDocument doc;
    QString text;
};

TEST_F(Manual, IsPlainAsciiRtf) {
    // Other readers must cope too: 7-bit only, everything else escaped.
    for (char c : data) ASSERT_TRUE(static_cast<unsigned char>(c) < 0x80);
    // The header must name code page 1252 right after \rtf1\ansi.
    EXPECT_TRUE(data.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
    EXPECT_EQ(data.count('{'), data.count('}') + data.count("\\}") - data.count("\\{"));
}

TEST_F(Manual, HeadingsArePresentAndBold) {
    for (const QString& title :
         {QStringLiteral("Kelvane user manual"), QStringLiteral("Driver settings"),
          QStringLiteral("Monitor settings"), QStringLiteral("About"), QStringLiteral("Manual"),
          QStringLiteral("Colour depths"), QStringLiteral("Presets"),
          QStringLiteral("Changing the screen mode"), QStringLiteral("Safe mode hot key"),
          QStringLiteral("Where Kelvane keeps its files")}) {
        SCOPED_TRACE(title.toStdString());
        const QTextBlock b = heading(title);
        ASSERT_TRUE(b.isValid());
        // Each character of the heading, counted from the block's start position, must be at least
        // bold.
        for (int i = 0; i < title.size(); ++i)
            EXPECT_GE(formatAt(doc, b.position() + i).fontWeight(), QFont::Bold);
    }
}

TEST_F(Manual, HoldsTheFactsAUserNeeds) {
    for (const QString& fact : {QStringLiteral("Ctrl+Alt+F9"), QStringLiteral("Ctrl+Shift+Alt+F9"),
                                QStringLiteral("system.reg"), QStringLiteral("Kelvane.ini"),
                                QStringLiteral("[Frequencies]"), QStringLiteral("1024,768=Optimal"),
                                QStringLiteral("REGEDIT4"), QStringLiteral("Alt+F4"),
                                QString("640 \u00d7 480"), QStringLiteral("0.00053")}) {
        // contains searches the whole document text, so a fact may sit in any paragraph. 640 × 480
        // needs the multiplication sign U+00D7.
        EXPECT_TRUE(text.contains(fact)) << fact.toStdString();
    }
    // No control word or brace may leak into the text.
    EXPECT_FALSE(text.contains(u'\\'));
    EXPECT_FALSE(text.contains(u'{'));
    EXPECT_FALSE(text.contains(u'}'));
}

}  // namespace
