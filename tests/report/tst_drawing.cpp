// Drawing primitives on the preview canvas: faces, text alignment, rotated text, the text
// block, label and value, the drawing state.
#include "ReportFixture.h"
#include "model/Pictures.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QtTest>

// QtTest runs each private slot as a test. A slot named X_data supplies the rows that X reads with
// QFETCH, and X runs once per row.
class TestDrawing : public QObject {
    Q_OBJECT
private slots:
    void faces_data();
    void faces();
    void textAlignment_data();
    void textAlignment();
    void rotatedText();
    void textAsThePainterDrawsIt_data();
    void textAsThePainterDrawsIt();
    void textBlockLines_data();
    void textBlockLines();
    void textBlockKeepsToItsRect();
    void textBlockLinePitch();
    void textBlockAligned_data();
    void textBlockAligned();
    void labelAndValueRestoresStyle();
    void fitText_data();
    void fitText();
    void stateResetsEachPage();
    void zoomScalesEverything();
    void unknownModeDrawsNothing();
    void pictureFitted();
    void penStyles_data();
    void penStyles();
};

void TestDrawing::faces_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<QString>("family");
    QTest::newRow("Arial") << "Arial" << "Liberation Sans";
    QTest::newRow("Times New Roman") << "Times New Roman" << "Liberation Serif";
}

void TestDrawing::faces()
{
    QFETCH(QString, face);
    QFETCH(QString, family);
    PreviewCanvas c;
    c.engine.SetFontName(face);
    c.engine.SetFontHeight(c.engine.ToFontHeight(39));
    // QFontInfo reports the family the font system actually resolved, not the one asked for, so
    // this checks the substitution.
    QCOMPARE(QFontInfo(c.engine.Font()).family(), family);
    // Metric-compatible faces: the line height the page layouts were measured with.
    QCOMPARE(QFontMetrics(c.engine.Font(), &c.image).height(), 14);
}

void TestDrawing::textAlignment_data()
{
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("v");
    QTest::newRow("left top") << 0 << 0;
    QTest::newRow("right top") << 1 << 0;
    QTest::newRow("centre top") << 2 << 0;
    QTest::newRow("left bottom") << 0 << 1;
    QTest::newRow("centre bottom") << 2 << 1;
    QTest::newRow("right bottom") << 1 << 1;
}

void TestDrawing::textAlignment()
{
    QFETCH(int, h);
    QFETCH(int, v);
    PreviewCanvas c;
    c.engine.SetFontName("Arial");
    c.engine.SetFontHeight(c.engine.ToFontHeight(80));
    c.engine.SetTextAlign(h, v);
    // h picks the horizontal anchor (0 left, 1 right, 2 centre) and v the vertical one (0 top, 1
    // bottom), as the row names give.
    const int x = 400, y = 500;
    c.engine.TextOut(x, y, "HHHH");
    const QRect ink = c.ink();
    QVERIFY(!ink.isNull());
    const int width = c.engine.TextWidth("HHHH");
    const int lineHeight = c.engine.TextHeight("Ag");
    // A tolerance of 3 pixels allows for glyph side bearings and antialiasing.
    if (h == 0)
        QVERIFY2(qAbs(ink.left() - x) <= 3, qPrintable(QString::number(ink.left())));
    else if (h == 1)
        QVERIFY2(qAbs(ink.right() - x) <= 3, qPrintable(QString::number(ink.right())));
    else
        QVERIFY2(qAbs(ink.center().x() - x) <= 3, qPrintable(QString::number(ink.center().x())));
    // The ink can be no wider than the measured advance plus one pixel.
    QVERIFY(ink.width() <= width + 1);
    // With top alignment the whole text cell lies below y, so the capital H starts under y. With
    // bottom alignment the cell ends at y, and the H, which has no descender, ends above it.
    if (v == 0) {
        QVERIFY(ink.top() > y);
        QVERIFY(ink.bottom() < y + lineHeight);
    } else {
        QVERIFY(ink.bottom() < y);
        QVERIFY(ink.top() > y - lineHeight);
    }
}

void TestDrawing::rotatedText()
{
    PreviewCanvas c;
    c.engine.SetFontName("Arial");
    c.engine.SetFontHeight(c.engine.ToFontHeight(60));
    // Kept so the test can check that TextOutAngle restores the font and leaves the painter's
    // transform at identity afterwards.
    const QFont before = c.engine.Font();
    const int x = 300, y = 700;
    c.engine.TextOutAngle(x, y, "HHHHHHHHHHHH", 90);
    QRect ink = c.ink();
    // Anticlockwise by 90 degrees: the text climbs from the anchor.
    QVERIFY(ink.height() > 3 * ink.width());
    // The text runs upward: its bottom stays within 2 pixels of the anchor and its top lies more
    // than 50 pixels above it.
    QVERIFY(ink.bottom() <= y + 2 && ink.top() < y - 50);
    // A top-aligned cell lies to the right of and below its anchor. After turning it anticlockwise
    // it lies above and to the right, so no ink falls left of x.
    QVERIFY(ink.left() > x - 2);
    QCOMPARE(c.engine.Font(), before);
    QVERIFY(c.painter.transform().isIdentity());

    c.clear();
    c.engine.TextOutAngle(x, y, "HHHHHHHHHHHH", 60);
    ink = c.ink();
    const int len = c.engine.TextWidth("HHHHHHHHHHHH");
    // Upward and to the right, about cos 60 / sin 60 of the length.
    QVERIFY(qAbs(ink.width() - len / 2) < len / 5);
    QVERIFY(ink.bottom() <= y + c.engine.TextHeight("H"));
    // The vertical extent is about len × sin 60, roughly 0.87 len, so the top must rise more than
    // 0.8 len above y.
    QVERIFY(ink.top() < y - len * 8 / 10);

    c.clear();
    // An angle of 0 must behave like TextOut, with the text starting at x and below y.
    c.engine.TextOutAngle(x, y, "HHHH", 0);
    ink = c.ink();
    QVERIFY(qAbs(ink.left() - x) <= 3 && ink.top() > y);
}

void TestDrawing::textAsThePainterDrawsIt_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("text");
    // Covers shaping edge cases: ligatures, blanks only, tabs, soft hyphens, right-to-left and
    // Arabic digits, glyphs the face lacks, combining marks, invisible format characters and the
    // ellipsis.
    const QList<QPair<QByteArray, QString>> texts = {
        {"figures", QStringLiteral("12.345")},
        {"accents", QStringLiteral("Résultat conforme à l'essai n° 4 : Ec = 12,5 MPa – cm²")},
        {"ligatures", QStringLiteral("officiel, affluent, fflorin")},
        {"blanks around", QStringLiteral("  Profondeur (m)   ")},
        {"blanks only", QStringLiteral("    ")},
        {"tab", QStringLiteral("Indice\t12")},
        {"soft hyphen", QStringLiteral("compac\u00ADtage")},
        {"right to left", QStringLiteral("Regard \u05E9\u05DC\u05D5\u05DD 12")},
        {"arabic digits", QStringLiteral("\u0627\u0644\u0639\u062F\u062F \u0661\u0662")},
        {"outside the face", QStringLiteral("Chantier \u6771\u4EAC \U0001F600")},
        {"combining", QStringLiteral("e\u0301te\u0301")},
        {"format character", QStringLiteral("a\u200Db\u2060c")},
        {"ellipsis", QStringLiteral("Entreprise Nouvelle des Travaux…")},
    };
    // Each text runs twice, once in plain Arial and once in bold italic underlined Times New
    // Roman.
    for (const auto& [tag, text] : texts) {
        QTest::newRow("Arial " + tag) << "Arial" << 0 << text;
        QTest::newRow("Times bold italic underlined " + tag)
            << "Times New Roman" << int(fsBold | fsItalic | fsUnderline) << text;
    }
}

// A text is measured and drawn from one shaping, kept for the next time it comes: its width is
// the font's advance and its pixels are those QPainter::drawText gives, the first time and the
// next.
void TestDrawing::textAsThePainterDrawsIt()
{
    QFETCH(QString, face);
    QFETCH(int, style);
    QFETCH(QString, text);
    PreviewCanvas c;
    c.engine.SetFontName(face);
    c.engine.SetFontHeight(c.engine.ToFontHeight(45));
    c.engine.SetFontStyle(TFontStyles(style));
    const QFont font = c.engine.Font();
    // The expected pixels come from QPainter::drawText alone, on an image the same size as the
    // canvas.
    QImage expected(c.image.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    int ascent = 0;
    {
        QPainter p(&expected);
        p.setFont(font);
        // TextOut with top alignment treats y as the top of the text, so the reference baseline is
        // y plus the ascent.
        ascent = p.fontMetrics().ascent();
        p.drawText(QPoint(100, 200 + ascent), text);
        p.drawText(QPoint(100, 400 + ascent), text);
        // Right alignment at 700 places the start at 700 minus the advance.
        p.drawText(QPoint(700 - p.fontMetrics().horizontalAdvance(text), 600 + ascent), text);
    }
    QCOMPARE(c.engine.TextWidth(text), QFontMetrics(font, &c.image).horizontalAdvance(text));
    c.engine.TextOut(100, 200, text);
    c.engine.TextOut(100, 400, text);
    // Right and top: the third draw checks alignment against the same shaping.
    c.engine.SetTextAlign(1, 0);
    c.engine.TextOut(700, 600, text);
    QCOMPARE(c.engine.TextWidth(text), QFontMetrics(font, &c.image).horizontalAdvance(text));
    // Pixel-exact equality, not a tolerance.
    QVERIFY(c.image == expected);
}

void TestDrawing::textBlockLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("wordsPerLine");
    QTest::addColumn<int>("lines");
    // CR, LF and CR LF each count as one break, as does LF followed by CR. A break at the very end
    // opens no new line, and an empty text still counts as one line.
    QTest::newRow("lone CR") << "a\rb" << 10 << 2;
    QTest::newRow("CR LF") << "a\r\nb" << 10 << 2;
    QTest::newRow("LF") << "a\nb" << 10 << 2;
    QTest::newRow("empty line between") << "a\r\rb" << 10 << 3;
    QTest::newRow("LF CR is one break") << "a\n\rb" << 10 << 2;
    QTest::newRow("break at the end opens no line") << "a\r\n" << 10 << 1;
    QTest::newRow("empty line before the final break") << "a\r\n\r\n" << 10 << 2;
    QTest::newRow("empty text is one line") << "" << 10 << 1;
    QTest::newRow("a lone break is one line") << "\r" << 10 << 1;
    QTest::newRow("one line") << "mot01 mot02" << 10 << 1;
    QString thirty;
    for (int i = 1; i <= 30; ++i)
        thirty += QString("mot%1 ").arg(i, 2, 10, QChar('0'));
    QTest::newRow("30 wrapped lines") << thirty.trimmed() << 1 << 30;
    QTest::newRow("two words a line") << thirty.trimmed() << 2 << 15;
    // 1000 words at ten a line give 100 lines; the count is not capped.
    QTest::newRow("long text, no limit") << QString("mot01 ").repeated(1000).trimmed() << 10 << 100;
}

void TestDrawing::textBlockLines()
{
    QFETCH(QString, text);
    QFETCH(int, wordsPerLine);
    QFETCH(int, lines);
    PreviewCanvas c;
    c.engine.SetFontName("Arial");
    c.engine.SetFontHeight(c.engine.ToFontHeight(39));
    // Room for wordsPerLine words plus 2 pixels of slack. With 2, the box takes "mot00 mot00", and
    // a third word wraps.
    const int width = c.engine.TextWidth(QString("mot00 ").repeated(wordsPerLine).trimmed()) + 2;
    // A rectangle that holds them all: a text too long for its rectangle is set smaller.
    const int lh = c.engine.TextHeight("Ag");
    // The height holds one spare line: 30 lines get 31 line heights, so the text keeps its size.
    QCOMPARE(c.engine.TextInRect(50, 50, 50 + width, 50 + (lines + 1) * lh, text), lines);
    // DrawTextRect must report the same line count for a rectangle 1050 pixels high.
    QCOMPARE(c.engine.DrawTextRect(&c.painter, QRect(50, 50, width, 1050), text, true, false,
                                   false, true),
             lines);
}

void TestDrawing::textBlockKeepsToItsRect()
{
    PreviewCanvas c;
    c.engine.SetFontName("Arial");
    c.engine.SetFontHeight(c.engine.ToFontHeight(39));
    const int lh = c.engine.TextHeight("Ag");
    QList<TTextTrace> traces;
    // The engine calls TraceText once per drawn line, which the next check relies on.
    c.engine.TraceText = [&](const TTextTrace& t) { traces << t; };
    // Exactly two line heights high.
    const QRect rect = RectLTRB(100, 100, 400, 100 + 2 * lh);
    // Five lines for two: set smaller, but not under 6 points, and cut with a sign.
    const int lines = c.engine.TextInRect(rect.left(), rect.top(), rect.left() + rect.width(),
                                          rect.top() + rect.height(), "HH\rHH\rHH\rHH\rHH");
    QCOMPARE(lines, int(traces.size()));
    // More than two lines fit because the text was made smaller; fewer than five because the
    // smallest size still cannot hold all five, so the last one is cut.
    QVERIFY(lines > 2 && lines < 5);
    QVERIFY(traces.last().line.endsWith(u'…'));
    for (const TTextTrace& t : traces) {
        // 8 pixels is 6 points at 96 dpi (6 × 96 / 72).
        QVERIFY(t.pixelSize >= 8 && t.pixelSize < t.nominalPixelSize);
        QVERIFY(rect.contains(t.rect));
    }
    const QRect ink = c.ink();
    QVERIFY(!ink.isNull());
    QVERIFY(rect.contains(ink));
    QVERIFY(ink.bottom() > rect.top() + lh);   // the second line is drawn
    // The canvas keeps the font it was given.
    QCOMPARE(c.engine.TextHeight("Ag"), lh);
}

void TestDrawing::textBlockLinePitch()
{
    PreviewCanvas c;
    c.engine.SetFontName("Arial");
    c.engine.SetFontHeight(c.engine.ToFontHeight(39));
    const int lh = c.engine.TextHeight("Ag");
    const int top = 100;
    // 21 one-letter lines in a box 900 pixels high, which is far more than they need, so the pitch
    // stays the font's own.
    c.engine.TextInRect(100, top, 600, 1000, "H\rH\rH\rH\rH\rH\rH\rH\rH\rH\rH\rH\rH\rH\rH\rH\rH\rH\rH\rH\rH");
    // Line 20 lies exactly 20 text heights below line 0, with no extra leading.
    const QRect first = c.ink(QRect(100, top, 500, lh));
    const QRect last = c.ink(QRect(100, top + 20 * lh, 500, lh));
    QVERIFY(!first.isNull() && !last.isNull());
    QCOMPARE(last.top() - first.top(), 20 * lh);
}

void TestDrawing::textBlockAligned_data()
{
    QTest::addColumn<int>("h");
    QTest::newRow("left") << 0;
    QTest::newRow("right") << 1;
    QTest::newRow("centre") << 2;
}

void TestDrawing::textBlockAligned()
{
    QFETCH(int, h);
    PreviewCanvas c;
    c.engine.SetFontName("Arial");
    c.engine.SetFontHeight(c.engine.ToFontHeight(39));
    c.engine.SetTextAlign(h, 0);
    // Saved so the test can check that TextInRect leaves the canvas alignment as it found it.
    const int flags = c.engine.TextAlignFlags();
    const int lh = c.engine.TextHeight("Ag");
    const QRect rect = RectLTRB(100, 100, 700, 400);
    // The CR splits the text into exactly two lines.
    QCOMPARE(c.engine.TextInRect(100, 100, 700, 400, "HHHHHHHHHH\rHH"), 2);
    QCOMPARE(c.engine.TextAlignFlags(), flags);
    for (int line = 0; line < 2; ++line) {
        // One band of one line height per line.
        const QRect ink = c.ink(QRect(rect.left(), rect.top() + line * lh, rect.width(), lh));
        QVERIFY(!ink.isNull());
        // left() + width() is one past the rectangle's last column, which is why the right-aligned
        // tolerance is 4 rather than 3.
        if (h == 0)
            QVERIFY(qAbs(ink.left() - rect.left()) <= 3);
        else if (h == 1)
            QVERIFY(qAbs(ink.right() - (rect.left() + rect.width())) <= 4);
        else
            QVERIFY(qAbs(ink.center().x() - rect.center().x()) <= 3);
    }
}

void TestDrawing::labelAndValueRestoresStyle()
{
    PreviewCanvas c;
    c.engine.SetFontName("Arial");
    c.engine.SetFontHeight(c.engine.ToFontHeight(39));
    // Italic and underline are set beforehand so the test can see whether LabelAndValue puts them
    // back after drawing its label and value.
    c.engine.SetFontStyle(fsItalic | fsUnderline);
    c.engine.LabelAndValue(100, 100, 300, 200, "Commune :", "Valeur");
    QCOMPARE(c.engine.FontStyle(), TFontStyles(fsItalic | fsUnderline));
    QVERIFY(!c.ink().isNull());
}

void TestDrawing::fitText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("point");    // written at a point as TextOut writes, else in the box
    QTest::addColumn<int>("width");     // of the box, in widths of "mot00 "
    QTest::addColumn<int>("lines");     // of the box, in lines of the font
    QTest::addColumn<int>("drawn");     // lines drawn
    QTest::addColumn<bool>("smaller");  // set smaller than asked
    QTest::addColumn<bool>("cut");      // ends with "…"
    // A width of 4 words holds the three-word text as it is, while a width of 3 leaves almost no
    // margin.
    const QString three = "mot01 mot02 mot03";
    const QString many = QString("mot00 ").repeated(60).trimmed();
    QTest::newRow("fits as it is") << three << true << 4 << 1 << 1 << false << false;
    // The point lies near the left edge, so the centred text would stick out. It is moved inside
    // the box without being shrunk.
    QTest::newRow("moves over in its box") << three << true << 3 << 1 << 1 << false << false;
    QTest::newRow("wraps on the box's lines") << three << false << 2 << 2 << 2 << false << false;
    // Four words on one line three words wide can only fit if the text is made smaller.
    QTest::newRow("smaller on its one line") << "mot01 mot02 mot03 mot04" << true << 3 << 1 << 1 << true << false;
    QTest::newRow("smaller, three words a line") << "mot01 mot02 mot03 mot04 mot05 mot06" << false << 2 << 2 << 2
                                                 << true << false;
    // A 30-letter word has no blank to wrap at, so it is broken inside the word, over three lines
    // at a smaller size.
    QTest::newRow("a long word breaks") << QString("X").repeated(30) << false << 2 << 2 << 3 << true << false;
    // 60 words in a box 4 words wide and 2 lines high fit even at the smallest size only as three
    // lines, cut with an ellipsis.
    QTest::newRow("cut at the smallest size") << many << false << 4 << 2 << 3 << true << true;
    QTest::newRow("paragraphs cut") << "mot01\rmot02\rmot03\rmot04\rmot05\rmot06\rmot07" << false << 4 << 2 << 3
                                    << true << true;
}

void TestDrawing::fitText()
{
    QFETCH(QString, text);
    QFETCH(bool, point);
    QFETCH(int, width);
    QFETCH(int, lines);
    QFETCH(int, drawn);
    QFETCH(bool, smaller);
    QFETCH(bool, cut);
    PreviewCanvas c;
    TReportCanvas& e = c.engine;
    e.SetFontName("Arial");
    e.SetFontHeight(e.ToFontHeight(39));
    e.SetTextAlign(2, 0);
    const int lh = e.TextHeight("Ag");
    // The size asked for, used below to tell shrunk text from text at its nominal size and to
    // check that the canvas font comes back.
    const int nominal = e.FontHeight();
    const QRect box(100, 100, e.TextWidth(QString("mot00 ").repeated(width).trimmed()) + 2, lines * lh);
    // A point text is centred in a wide box, or near the left edge of a narrow one, where it
    // would leave the box.
    const int x = width >= 4 ? box.center().x() : box.left() + e.TextWidth(text) / 3;
    QList<TTextTrace> traces;
    e.TraceText = [&](const TTextTrace& t) { traces << t; };
    TFittedText fitted;
    // A point text is anchored like TextOut and kept in the box. Otherwise the text is laid out in
    // the box first and then drawn.
    if (point) {
        fitted = e.TextInBox(x, box.top(), text, box);
    } else {
        TTextPlace centred;
        centred.align = 2;
        fitted = e.FitText(box, text, centred);
        e.DrawFitted(fitted);
    }
    QCOMPARE(fitted.lineCount(), drawn);
    QCOMPARE(int(traces.size()), drawn);
    // fitted.fontHeight is the size actually used; it falls below nominal exactly when the text
    // had to be shrunk.
    QCOMPARE(fitted.fontHeight < nominal, smaller);
    QCOMPARE(fitted.cut, cut);
    QCOMPARE(e.FontHeight(), nominal);   // the canvas keeps the font it was given
    QString all;
    for (const TTextTrace& t : traces) {
        QVERIFY2(box.contains(t.rect), qPrintable(t.line));
        QVERIFY(t.pixelSize >= 8);   // 6 points at 96 dpi
        all += t.line;
    }
    QVERIFY(box.contains(c.ink()));
    // Blanks and CRs are removed so the content compares equal whatever the line breaks were.
    all.remove(' ');
    QString given = text;
    given.remove(' ').remove('\r');
    // When cut, the drawn text without its final ellipsis must be the start of the given text.
    if (cut)
        QVERIFY(all.endsWith(u'…') && given.startsWith(all.chopped(1)));
    else
        QCOMPARE(all, given);
    // Only an unshrunk text in a wide box needs no moving, so only then must it match a plain
    // TextOut pixel for pixel.
    if (point && !smaller && width >= 4) {
        // Where it fits, exactly where TextOut writes it.
        PreviewCanvas plain;
        plain.engine.SetFontName("Arial");
        plain.engine.SetFontHeight(plain.engine.ToFontHeight(39));
        plain.engine.SetTextAlign(2, 0);
        plain.engine.TextOut(x, box.top(), text);
        QCOMPARE(plain.image, c.image);
    }
}

void TestDrawing::stateResetsEachPage()
{
    PreviewCanvas c;
    // Every attribute is set away from its default before the reset, so each default checked below
    // really comes from ResetCanvasState.
    c.engine.SetPenWidth(7);
    c.engine.SetPenColor(0x0000FF);
    c.engine.SetBrushStyle(1);
    c.engine.SetFontStyle(fsBold);
    c.engine.SetFontColor(0x00FF00);
    c.engine.SetTextAlign(1, 1);
    c.engine.ResetCanvasState();
    QCOMPARE(c.engine.TextAlignFlags(), 0);
    QCOMPARE(c.engine.FontStyle(), TFontStyles(0));
    // Pen 1 unit black, brush white solid: a rectangle is a thin black frame on white.
    c.engine.Rectangle(100, 100, 200, 200);
    // The right and bottom edges are exclusive: a frame from 100 to 200 inks columns 100 and 199,
    // not 200.
    QCOMPARE(c.image.pixel(100, 150), qRgb(0, 0, 0));
    QCOMPARE(c.image.pixel(101, 150), qRgb(255, 255, 255));
    QCOMPARE(c.image.pixel(199, 150), qRgb(0, 0, 0));
    QCOMPARE(c.image.pixel(200, 150), qRgb(255, 255, 255));
    // Text in black (grey at the antialiased edges), not in the earlier green.
    c.engine.TextOut(300, 300, "HHH");
    const QRect ink = c.ink(QRect(290, 290, 100, 40));
    QVERIFY(!ink.isNull());
    int darkest = 255;
    for (int y = ink.top(); y <= ink.bottom(); ++y)
        for (int x = ink.left(); x <= ink.right(); ++x) {
            const QRgb px = c.image.pixel(x, y);
            // Equal channels mean pure grey, with no green tint left from the earlier font colour.
            QVERIFY(qRed(px) == qGreen(px) && qGreen(px) == qBlue(px));
            darkest = std::min(darkest, qGray(px));
        }
    // Antialiased pixels are grey, but the core strokes must be close to black.
    QVERIFY(darkest < 60);
}

void TestDrawing::zoomScalesEverything()
{
    QRect boxes[2];
    for (int i = 0; i < 2; ++i) {
        // Zoom 1 and then zoom 2 on otherwise identical canvases.
        PreviewCanvas c(96, i + 1.0);
        c.engine.LeftMargin = c.engine.TopMargin = 10;
        c.engine.SetFontName("Arial");
        c.engine.SetFontHeight(c.engine.ToFontHeight(100));
        // ToDeviceX and ToDeviceY convert page units, margins included, into device pixels, so the
        // zoom must scale the position as well as the glyphs.
        c.engine.TextOut(c.engine.ToDeviceX(500), c.engine.ToDeviceY(500), "HHHH");
        boxes[i] = c.ink();
    }
    // Small tolerances absorb rounding at the two zoom levels.
    QVERIFY(qAbs(boxes[1].left() - 2 * boxes[0].left()) <= 3);
    QVERIFY(qAbs(boxes[1].top() - 2 * boxes[0].top()) <= 4);
    QVERIFY(qAbs(boxes[1].width() - 2 * boxes[0].width()) <= 4);
}

void TestDrawing::unknownModeDrawsNothing()
{
    PreviewCanvas c;
    // Mode 0 is the preview; with an unknown mode, every call below must draw nothing and the text
    // calls must report zero lines.
    c.engine.Mode = 3;
    c.engine.TextOut(100, 100, "HHHH");
    c.engine.Rectangle(10, 10, 200, 200);
    c.engine.Line(0, 0, 300, 300);
    QCOMPARE(c.engine.TextInRect(100, 100, 500, 500, "HH"), 0);
    QCOMPARE(c.engine.DrawTextRect(&c.painter, QRect(100, 100, 400, 400), "HH", false, false,
                                   false, true),
             0);
    QVERIFY(c.ink().isNull());
}

void TestDrawing::pictureFitted()
{
    PreviewCanvas c;
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    // Proportions kept and centred: 200 x 100 in the middle of the square.
    c.engine.DrawBitmapFile(red, c.engine.Canvas, QRect(100, 100, 200, 200), true, false);
    // A 40 × 20 picture has ratio 2:1, so in a 200 × 200 square it becomes 200 × 100, with its top
    // at 100 + (200 − 100) / 2 = 150.
    QCOMPARE(c.ink(), QRect(100, 150, 200, 100));
    QCOMPARE(c.image.pixel(200, 200), qRgb(255, 0, 0));
    c.clear();
    // The same picture call in an unknown mode leaves the image blank.
    c.engine.Mode = 3;
    c.engine.DrawBitmapFile(red, c.engine.Canvas, QRect(100, 100, 200, 200), true, false);
    QVERIFY(c.ink().isNull());
}

void TestDrawing::penStyles_data()
{
    QTest::addColumn<int>("style");
    // Bounds on the longest run of blank pixels along the line; solid styles must have none.
    QTest::addColumn<int>("minGap");
    QTest::addColumn<int>("maxGap");
    QTest::newRow("solid") << 0 << 0 << 0;
    // Dots of 3 screen pixels at 600 dpi: about 19 device pixels, visible on paper.
    QTest::newRow("dot") << 2 << 15 << 23;
    // Dashes leave gaps of 33 to 42 device pixels at 600 dpi.
    QTest::newRow("dash") << 1 << 33 << 42;
    QTest::newRow("inside frame is solid") << 6 << 0 << 0;
}

void TestDrawing::penStyles()
{
    QFETCH(int, style);
    QFETCH(int, minGap);
    QFETCH(int, maxGap);
    // A bare strip rather than PreviewCanvas, so the engine works at 600 dpi with no page size
    // set.
    QImage image(2000, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    TSuperPrint e;
    e.Mode = 0;
    e.LogPixelsX = e.LogPixelsY = 600;
    e.SetCanvas(&painter, image.width(), image.height());
    e.SetPenStyle(style);
    e.Line(0, 10, 2000, 10);
    painter.end();
    int longestGap = 0, gap = 0, inked = 0;
    for (int x = 0; x < 1990; ++x) {
        // Grey below 128 counts as ink and ends the current gap. longestGap keeps the longest
        // blank run seen so far.
        if (qGray(image.pixel(x, 10)) < 128) {
            ++inked;
            gap = 0;
        } else {
            longestGap = std::max(longestGap, ++gap);
        }
    }
    // At least about a quarter of the counted columns must be inked, so a mostly blank line cannot
    // pass as dotted.
    QVERIFY(inked > 500);
    QVERIFY2(longestGap >= minGap && longestGap <= maxGap, qPrintable(QString::number(longestGap)));
    // A clear pen draws nothing.
    image.fill(Qt::white);
    // The engine still holds this painter from SetCanvas, so the painter is begun again on the
    // same image.
    painter.begin(&image);
    // Style 5 is the clear pen.
    e.SetPenStyle(5);
    e.Line(0, 10, 2000, 10);
    painter.end();
    QCOMPARE(image.pixel(100, 10), qRgb(255, 255, 255));
}

QTEST_MAIN(TestDrawing)
#include "tst_drawing.moc"
