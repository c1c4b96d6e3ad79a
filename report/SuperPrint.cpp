#include "report/SuperPrint.h"


#include "model/AppInfo.h"
#include "model/Folders.h"
#include "model/Pictures.h"
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "platform/Printers.h"
#include "report/ImpDlg.h"
#include "report/ReportTargets.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QProgressBar>
#include <QLabel>
#include <QMutex>
#include <QScreen>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>
#include <stdexcept>

using namespace report;

TSuperPrint& SuperPrint = *new TSuperPrint;

QColor toQColor(TColor c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QString reportFontFamily(const QString& face)
{
    static const struct { const char* face; const char* family; } map[] = {
        {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
    };
    for (const auto& m : map)
        if (face.compare(QLatin1String(m.face), Qt::CaseInsensitive) == 0) {
            if (!qGuiApp)
                return QString::fromLatin1(m.family);
            // Asking the font database goes through fontconfig: once per face for the process.
            static QMutex mutex;
            static QHash<QString, bool> installed;
            const QString family = QString::fromLatin1(m.family);
            QMutexLocker lock(&mutex);
            auto it = installed.constFind(family);
            if (it == installed.constEnd())
                it = installed.insert(family, QFontDatabase::hasFamily(family));
            return *it ? family : face;
        }
    return face;
}

TSuperPrint::TSuperPrint() : Pages(MaxPages + 1)
{
    FontPercent = [] { return int(ConfigurationDlg().TaillePolices); };
    ScreenPpi = [] {
        const QScreen* s = QGuiApplication::primaryScreen();
        return s ? roundEven(s->logicalDotsPerInch()) : 96;
    };
    OpenFile = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    m_fontFace = QStringLiteral("Arial");
    applyFont();
}

TSuperPrint::~TSuperPrint() = default;

// ---------------------------------------------------------------------------------------------
// Set-up

QPrinter& TSuperPrint::Printer()
{
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setCopyCount(1);
    }
    return *m_printer;
}

void TSuperPrint::SetCanvas(QPainter* canvas, std::int32_t width, std::int32_t height)
{
    if (Mode == 1) {
        // The printer's canvas exists only while its job runs.
        Canvas = m_target ? m_target->painter() : nullptr;
    } else {
        Canvas = canvas;
    }
    CanvasWidth = width;
    CanvasHeight = height;
    ResetCanvasState();
}

void TSuperPrint::InitPrinter()
{
    if (Mode != 0 && Mode != 1)
        return;
    QPrinter& printer = Printer();
    printer.setPageOrientation(Orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setFullPage(false);
    // Qt starts with margins of its own; the printable area is the driver's.
    const QPageLayout layout = printer.pageLayout();
    const QMarginsF margins = HardwareMargins ? HardwareMargins(printer) : layout.minimumMargins();
    printer.setPageMargins(margins, layout.units());
    const int res = printer.resolution();
    const QRect full = printer.pageLayout().fullRectPixels(res);
    const QRect paint = printer.pageLayout().paintRectPixels(res);
    LogPixelsX = res;
    LogPixelsY = res;
    PhysicalOffsetX = paint.left() - full.left();
    PhysicalOffsetY = paint.top() - full.top();
    HorzRes = paint.width();
    VertRes = paint.height();
    PhysicalWidth = full.width();
    PhysicalHeight = full.height();
}

QString TSuperPrint::GetPrinterName()
{
    return plat::printerDisplayName(Printer());
}

QString TSuperPrint::GetPageCaption(std::uint16_t page) const
{
    return page >= 1 && page <= PageCount ? Pages[page].Caption : QString();
}

std::uint8_t TSuperPrint::GetPageLevel(std::uint16_t page) const
{
    return page >= 1 && page <= PageCount ? Pages[page].Level : 0;
}

// ---------------------------------------------------------------------------------------------
// Conversions

std::int32_t TSuperPrint::ToDeviceX(std::int32_t x) const
{
    return toDeviceX(x, LeftMargin, LogPixelsX, PhysicalOffsetX, Zoom);
}

std::int32_t TSuperPrint::ToDeviceY(std::int32_t y) const
{
    return toDeviceY(y, TopMargin, LogPixelsY, PhysicalOffsetY, Zoom);
}

std::int32_t TSuperPrint::ToDeviceW(std::int32_t w) const { return toDeviceLength(w, LogPixelsX, Zoom); }
std::int32_t TSuperPrint::ToDeviceH(std::int32_t h) const { return toDeviceLength(h, LogPixelsY, Zoom); }

std::int32_t TSuperPrint::ToFontHeight(std::int32_t h) const
{
    return toFontHeight(h, LogPixelsY, Zoom, FontPercent ? FontPercent() : 100);
}

std::int32_t TSuperPrint::ToPenWidth(std::int32_t w) const { return toPenWidth(w, LogPixelsX, Zoom); }

// ---------------------------------------------------------------------------------------------
// Drawing state

QPainter* TSuperPrint::canvas() const
{
    if (Mode > 2 || !Canvas || !Canvas->isActive())
        return nullptr;
    return Canvas;
}

void TSuperPrint::ResetCanvasState()
{
    m_penColor = Qt::black;
    m_penStyle = 0;
    m_penWidth = 1;
    m_brushColor = Qt::white;
    m_brushStyle = 0;
    m_textAlign = 0;
    m_fontFace = QStringLiteral("Arial");
    // 8 points at the target's resolution until a drawer sets its own.
    m_fontHeight = roundEven(8.0 * LogPixelsY * Zoom / 72 / 0.83);
    m_fontStyle = 0;
    m_fontColor = Qt::black;
    m_penPos = QPoint();
    applyFont();
}

void TSuperPrint::applyFont()
{
    const int pixels = fontPixelSize(m_fontHeight);
    const TFontStyles style = m_fontStyle & (fsBold | fsItalic | fsUnderline | fsStrikeOut);
    std::unique_ptr<FontFace>& face = m_fonts[m_fontFace][quint64(unsigned(pixels)) | quint64(style) << 32];
    if (!face) {
        face = std::make_unique<FontFace>();
        QFont& f = face->font;
        f.setFamily(reportFontFamily(m_fontFace));
        f.setPixelSize(pixels);
        f.setBold(style & fsBold);
        f.setItalic(style & fsItalic);
        f.setUnderline(style & fsUnderline);
        f.setStrikeOut(style & fsStrikeOut);
        // No kerning: the page layouts were measured with unkerned widths.
        f.setKerning(false);
    }
    m_face = face.get();
}

const QFontMetrics& TSuperPrint::metrics(QPaintDevice* device)
{
    const int dpi = device ? device->logicalDpiY() : 0;
    if (!m_face->metrics || m_face->metricsDpi != dpi) {
        m_face->metrics = device ? std::make_unique<QFontMetrics>(m_face->font, device)
                                 : std::make_unique<QFontMetrics>(m_face->font);
        m_face->metricsDpi = dpi;
    }
    return *m_face->metrics;
}

void TSuperPrint::applyPen(QPainter* p) const
{
    if (m_penStyle == 5) {
        p->setPen(Qt::NoPen);
    } else {
        QPen pen(m_penColor);
        pen.setWidth(m_penWidth);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        // Dash lengths as on a screen, scaled to the target's resolution (Qt counts them in
        // pen widths, so a thin line at printer resolution would look solid).
        static const std::vector<qreal> patterns[] = {
            {}, {18, 6}, {3, 3}, {9, 6, 3, 6}, {9, 3, 3, 3, 3, 3}};
        if (m_penStyle >= 1 && m_penStyle <= 4) {
            const double scale = std::max(1.0, LogPixelsX * Zoom / 96.0) / std::max(1, m_penWidth);
            QList<qreal> dashes;
            for (qreal d : patterns[m_penStyle])
                dashes.append(std::max(0.5, d * scale));
            pen.setDashPattern(dashes);
        }
        p->setPen(pen);
    }
    QBrush brush;
    switch (m_brushStyle) {
    case 0: brush = QBrush(m_brushColor, Qt::SolidPattern); break;
    case 1: brush = QBrush(Qt::NoBrush); break;
    case 2: brush = QBrush(m_brushColor, Qt::HorPattern); break;
    case 3: brush = QBrush(m_brushColor, Qt::VerPattern); break;
    case 4: brush = QBrush(m_brushColor, Qt::FDiagPattern); break;
    case 5: brush = QBrush(m_brushColor, Qt::BDiagPattern); break;
    case 6: brush = QBrush(m_brushColor, Qt::CrossPattern); break;
    default: brush = QBrush(m_brushColor, Qt::DiagCrossPattern); break;
    }
    p->setBrush(brush);
}

void TSuperPrint::SetPenColor(TColor color) { m_penColor = toQColor(color); }
void TSuperPrint::SetPenStyle(int style) { m_penStyle = style; }
void TSuperPrint::SetPenWidth(int width) { m_penWidth = std::max(0, width); }
void TSuperPrint::SetBrushColor(TColor color) { m_brushColor = toQColor(color); }
void TSuperPrint::SetBrushStyle(int style) { m_brushStyle = style; }

void TSuperPrint::SetTextAlign(int horizontal, int vertical)
{
    textAlignFlags(horizontal, vertical, m_textAlign);
}

void TSuperPrint::SetFontName(const QString& face)
{
    m_fontFace = face;
    applyFont();
}

void TSuperPrint::SetFontHeight(int height)
{
    m_fontHeight = height;
    applyFont();
}

void TSuperPrint::SetFontStyle(TFontStyles style)
{
    m_fontStyle = style;
    applyFont();
}

void TSuperPrint::SetFontColor(TColor color) { m_fontColor = toQColor(color); }

// ---------------------------------------------------------------------------------------------
// Text

void TSuperPrint::drawAlignedText(QPainter* p, int x, int y, const QString& text)
{
    const QFontMetrics& fm = metrics(p->device());
    // Only a centred or right-aligned text needs its width (shaping it costs as much as
    // drawing it).
    int dx = 0;
    if ((m_textAlign & TA_HORZ_MASK) == TA_CENTER)
        dx = -(fm.horizontalAdvance(text) / 2);
    else if ((m_textAlign & TA_HORZ_MASK) == TA_RIGHT)
        dx = -fm.horizontalAdvance(text);
    const int baseline = (m_textAlign & TA_BOTTOM) ? y - fm.descent() : y + fm.ascent();
    p->setFont(m_face->font);
    p->setPen(QPen(m_fontColor));
    p->drawText(QPoint(x + dx, baseline), text);
}

void TSuperPrint::TextOut(int x, int y, const QString& text)
{
    if (QPainter* p = canvas())
        drawAlignedText(p, x, y, text);
}

void TSuperPrint::TextOutAngle(int x, int y, const QString& text, int angle)
{
    QPainter* p = canvas();
    if (!p)
        return;
    if (angle == 0) {
        drawAlignedText(p, x, y, text);
        return;
    }
    p->save();
    p->translate(x, y);
    p->rotate(-angle);   // anticlockwise on a y-down device
    drawAlignedText(p, 0, 0, text);
    p->restore();
}

int TSuperPrint::TextHeight(const QString&)
{
    QPainter* p = canvas();
    return p ? metrics(p->device()).height() : 0;
}

int TSuperPrint::TextWidth(const QString& text)
{
    QPainter* p = canvas();
    return p ? metrics(p->device()).horizontalAdvance(text) : 0;
}

namespace {
// The lines of a text block: CR, LF, CR LF and LF CR each
// end a line (CR CR ends two); a break at the very end opens no further line, and an empty
// text is one empty line.
QStringList textBlockLines(const QString& text)
{
    QStringList lines;
    QString current;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
            current += c;
            continue;
        }
        lines << current;
        current.clear();
        if (i + 1 < n && text[i + 1] != c
            && (text[i + 1] == QLatin1Char('\r') || text[i + 1] == QLatin1Char('\n')))
            ++i;
        if (i + 1 == n)
            return lines;
    }
    lines << current;
    return lines;
}
} // namespace

int TSuperPrint::DrawTextRect(QPainter* canvas, const QRect& rect, const QString& text,
                              bool calcOnly, bool centre, bool right, bool wordBreak)
{
    if (Mode > 2 || !canvas || !canvas->isActive())
        return 0;
    QPaintDevice* device = canvas->device();
    const QFontMetrics& fm = metrics(device);
    const int lineHeight = fm.height();

    const QStringList paragraphs = textBlockLines(text);

    QTextOption option;
    option.setWrapMode(wordBreak ? QTextOption::WordWrap : QTextOption::NoWrap);

    if (!calcOnly) {
        canvas->save();
        canvas->setClipRect(rect, Qt::IntersectClip);
        canvas->setFont(m_face->font);
        canvas->setPen(QPen(m_fontColor));
    }
    int lines = 0;
    for (const QString& para : paragraphs) {
        QTextLayout layout(para, m_face->font, device);
        layout.setTextOption(option);
        layout.beginLayout();
        int count = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(rect.width());
            ++count;
        }
        layout.endLayout();
        // Each line is drawn from the glyphs its layout shaped, its baseline at the font's
        // ascent below its top.
        for (int i = 0; i < count && !calcOnly; ++i) {
            const QTextLine line = layout.lineAt(i);
            const int width = roundEven(line.naturalTextWidth());
            int x = rect.left();
            if (centre)
                x += (rect.width() - width) / 2;
            else if (right)
                x += rect.width() - width;
            const int baseline = rect.top() + (lines + i) * lineHeight + fm.ascent();
            line.draw(canvas, QPointF(x - line.x(), baseline - line.y() - line.ascent()));
        }
        lines += std::max(count, 1);
    }
    if (!calcOnly)
        canvas->restore();
    return lines;
}

int TSuperPrint::TextInRect(int x1, int y1, int x2, int y2, const QString& text)
{
    QPainter* p = canvas();
    if (!p)
        return 0;
    const int h = m_textAlign & TA_HORZ_MASK;
    return DrawTextRect(p, RectLTRB(x1, y1, x2, y2), text, false, h == TA_CENTER, h == TA_RIGHT,
                        true);
}

void TSuperPrint::LabelAndValue(int x, int y, int width, int height, const QString& label,
                                const QString& value)
{
    QPainter* p = canvas();
    if (!p)
        return;
    const QRect rect(x, y, width, height);
    const TFontStyles saved = m_fontStyle;
    SetFontStyle(0);
    DrawTextRect(p, rect, label, false, false, false, true);
    const int labelWidth = TextWidth(label + (Mode == 2 ? QStringLiteral("  ") : QStringLiteral(" ")));
    SetFontStyle(fsBold);
    QString run = QStringLiteral(" ");
    if (TextWidth(run) > 0)
        while (labelWidth > TextWidth(run))
            run += QLatin1Char(' ');
    DrawTextRect(p, rect, run + value, false, false, false, true);
    SetFontStyle(saved);
}

// ---------------------------------------------------------------------------------------------
// Shapes and pictures

void TSuperPrint::MoveTo(int x, int y) { m_penPos = QPoint(x, y); }

void TSuperPrint::LineTo(int x, int y)
{
    if (QPainter* p = canvas()) {
        applyPen(p);
        p->drawLine(m_penPos, QPoint(x, y));
    }
    m_penPos = QPoint(x, y);
}

void TSuperPrint::Line(int x1, int y1, int x2, int y2)
{
    MoveTo(x1, y1);
    LineTo(x2, y2);
}

namespace {
// The outline covers left..right-1 and top..bottom-1, as the page layouts expect.
QRect shapeRect(int x1, int y1, int x2, int y2)
{
    const QRect r = RectLTRB(x1, y1, x2, y2).normalized();
    return QRect(r.left(), r.top(), std::max(0, r.width() - 1), std::max(0, r.height() - 1));
}
} // namespace

void TSuperPrint::Rectangle(int x1, int y1, int x2, int y2)
{
    if (QPainter* p = canvas()) {
        applyPen(p);
        p->drawRect(shapeRect(x1, y1, x2, y2));
    }
}

void TSuperPrint::Polygon(const QPolygon& points)
{
    if (QPainter* p = canvas()) {
        applyPen(p);
        p->drawPolygon(points);
    }
}

void TSuperPrint::Ellipse(int x1, int y1, int x2, int y2)
{
    if (QPainter* p = canvas()) {
        applyPen(p);
        p->drawEllipse(shapeRect(x1, y1, x2, y2));
    }
}

// The shared fitting always keeps the proportions, so the stretch argument changes nothing.
void TSuperPrint::DrawImageFile(const QString& fileName, QPainter* target, const QRect& rect,
                                bool centre, bool)
{
    if (Mode <= 2 && target && target->isActive())
        ::DrawImageFile(fileName, *target, rect, centre);
}

void TSuperPrint::DrawBitmapFile(const QImage& picture, QPainter* target, const QRect& rect,
                                 bool centre, bool)
{
    if (Mode <= 2 && target && target->isActive())
        ::DrawBitmapFile(picture, *target, rect, centre);
}

void TSuperPrint::DrawBitmapFile(const QByteArray& picture, QPainter* target, const QRect& rect,
                                 bool centre, bool)
{
    if (Mode > 2 || !target || !target->isActive())
        return;
    // The accreditation logo is on every page.
    if (Document && !picture.isEmpty() && picture == Document->Cartouche.LogoSuppl) {
        if (m_accreditationLogo.bytes != picture)
            m_accreditationLogo = Picture{picture, QImage(), false};
        drawPicture(m_accreditationLogo, target, rect, centre);
        return;
    }
    Picture once{picture, QImage(), false};
    drawPicture(once, target, rect, centre);
}

bool TSuperPrint::drawJpegAsIs(const QByteArray& bytes, QPainter* target, const QRect& rect, bool centre)
{
    if (!m_target || target != m_target->painter())
        return false;
    const plat::JpegFacts facts = plat::embeddableJpeg(bytes);
    if (facts.components == 0
        || qint64(facts.width) * facts.height * 4 > qint64(PictureAllocationLimitMb) * 1024 * 1024)
        return false;
    const QRect fitted = FitPictureRect(facts.width, facts.height, rect, centre);
    if (fitted.width() <= 0 || fitted.height() <= 0)
        return true;
    return m_target->drawJpeg(*target, QRectF(fitted), bytes, facts);
}

bool TSuperPrint::drawPicture(Picture& picture, QPainter* target, const QRect& rect, bool centre)
{
    if (picture.bytes.isEmpty())
        return false;
    if (drawJpegAsIs(picture.bytes, target, rect, centre))
        return true;
    if (!picture.decoded) {
        DecodePicture(picture.bytes, picture.image);
        picture.decoded = true;
    }
    if (picture.image.isNull())
        return false;
    ::DrawBitmapFile(picture.image, *target, rect, centre);
    return true;
}

void TSuperPrint::forgetPictures()
{
    m_accreditationLogo = Picture();
    m_logoFiles.clear();
}

// ---------------------------------------------------------------------------------------------
// Runs

TImpDlg* TSuperPrint::progress()
{
    if (ProgressDialog)
        return ProgressDialog;
    if (!ImpDlg)
        ImpDlg = new TImpDlg(QApplication::activeWindow());
    return ImpDlg;
}

std::unique_ptr<TReportTarget> TSuperPrint::makeTarget(int mode)
{
    if (TargetFactory)
        return TargetFactory(mode);
    if (mode == 1)
        return std::make_unique<TPrinterTarget>(Printer(), Title);

    plat::PdfPostOptions post;
    post.title = Document ? QFileInfo(Document->NomFichier).fileName() : QString();
    post.author = GetApplicationTitle();
    post.producer = post.author;
    post.encrypt = EncryptPdf;
    if (EncryptPdf)
        post.ownerPassword = PdfOwnerPassword.isEmpty()
                                 ? plat::pdfOwnerSecret(SecretFolder.isEmpty() ? GetDataFolder()
                                                                               : SecretFolder)
                                 : PdfOwnerPassword;
    return std::make_unique<TPdfTarget>(PdfFileName, ScreenPpi ? ScreenPpi() : 96, post);
}

void TSuperPrint::EndDocument()
{
    if (m_target)
        m_target->end();
}

void TSuperPrint::AbortDocument()
{
    if (Mode == 2 && m_target)
        m_target->abort();
}

TRunResult TSuperPrint::Execute()
{
    LastError.clear();
    if (Mode != 1 && Mode != 2)
        return TRunResult::Completed;
    // Pictures are read again for each run: the job may have changed in between.
    struct PictureRun {
        TSuperPrint& e;
        explicit PictureRun(TSuperPrint& engine) : e(engine) { e.forgetPictures(); }
        ~PictureRun() { e.forgetPictures(); }
    } pictures(*this);
    try {
        return Mode == 1 ? runPrinter() : runPdf();
    } catch (const std::exception& e) {
        LastError = QString::fromUtf8(e.what());
    } catch (...) {
        LastError = QStringLiteral("Erreur inconnue pendant l'impression");
    }
    return TRunResult::Failed;
}

// Closing steps that run however the run ends.
struct TRunScope {
    TSuperPrint& engine;
    TReportTarget*& current;
    TImpDlg* dialog = nullptr;
    TRunScope(TSuperPrint& e, TReportTarget*& c) : engine(e), current(c) {}
    ~TRunScope()
    {
        if (dialog)
            dialog->hide();
        if (current) {
            try {
                current->abort();
            } catch (...) {
            }
        }
        current = nullptr;
        engine.Canvas = nullptr;
    }
};

void TSuperPrint::takeMetrics(TReportTarget& target)
{
    report::DeviceMetrics m;
    if (!target.metrics(m))
        return;
    static_cast<report::DeviceMetrics&>(*this) = m;
}

TRunResult TSuperPrint::runPrinter()
{
    std::unique_ptr<TReportTarget> target = makeTarget(1);
    InitPrinter();
    takeMetrics(*target);
    Canvas = nullptr;
    if (OnBuildPages)
        OnBuildPages();
    // A job with no page would still feed one blank sheet to the printer.
    const int first = std::max<int>(FirstPage, 1);
    const int last = std::min<int>(LastPage, PageCount);
    if (Copies < 1 || last < first)
        return TRunResult::Completed;

    TRunScope scope(*this, m_target);
    if (!target->begin())
        throw std::runtime_error(target->error().toStdString());
    m_target = target.get();
    SetCanvas(nullptr, HorzRes, VertRes);
    return drawPages(*target, false, scope);
}

TRunResult TSuperPrint::runPdf()
{
    std::unique_ptr<TReportTarget> target = makeTarget(2);
    takeMetrics(*target);
    TRunScope scope(*this, m_target);
    if (!target->begin())
        throw std::runtime_error(target->error().toStdString());
    m_target = target.get();
    SetCanvas(target->painter(), 2100, 2970);
    if (OnBuildPages)
        OnBuildPages();
    return drawPages(*target, true, scope);
}

TRunResult TSuperPrint::drawPages(TReportTarget& target, bool pdf, TRunScope& scope)
{
    // Never ask for entries beyond the table a build left.
    const int first = std::max<int>(FirstPage, 1);
    const int last = std::min<int>(LastPage, PageCount);
    const int copies = std::max(0, Copies);
    const int perCopy = last >= first ? last - first + 1 : 0;

    TImpDlg* dlg = progress();
    scope.dialog = dlg;
    dlg->setWindowTitle(pdf ? QStringLiteral("Export PDF") : QStringLiteral("Impression"));
    dlg->Label1->clear();
    dlg->ProgressBar->setMinimum(0);
    dlg->ProgressBar->setMaximum(perCopy * copies);
    dlg->ProgressBar->setValue(0);
    dlg->setWindowModality(Qt::ApplicationModal);
    dlg->FormShow();
    dlg->show();

    bool stopped = false;
    int drawn = 0;
    for (int c = 1; c <= copies && !stopped && perCopy > 0; ++c) {
        for (int p = first; p <= last; ++p) {
            dlg->Label1->setText(pdf ? QStringLiteral("Création de la page %1").arg(p)
                                     : QStringLiteral("Impression de la page %1 (Copie %2/%3)")
                                           .arg(p).arg(c).arg(copies));
            QCoreApplication::processEvents();
            ResetCanvasState();
            bool lastPage = false;
            if (OnDrawPage)
                OnDrawPage(std::uint16_t(p), lastPage);
            ++drawn;
            if (pdf)
                target.addOutline(GetPageCaption(std::uint16_t(p)));
            dlg->ProgressBar->setValue(drawn);
            // Read on the last page of a copy too, or a stop would still start the next copy.
            QCoreApplication::processEvents();
            if (dlg->StopRequest != 0) {
                stopped = true;
                break;
            }
            if (lastPage)
                break;
            if (p != last)
                target.newPage();
        }
        if (!stopped && c < copies)
            target.newPage();
    }

    dlg->hide();
    if (stopped) {
        // Printer: the sheets drawn so far are spooled; PDF: nothing is kept.
        if (pdf)
            AbortDocument();
        else
            EndDocument();
        m_target = nullptr;
        return TRunResult::Stopped;
    }
    EndDocument();
    m_target = nullptr;
    if (pdf && AutoLaunch && OpenFile)
        OpenFile(PdfFileName);
    return TRunResult::Completed;
}
