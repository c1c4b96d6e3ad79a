/*
 * Builds the start-up splash and the about box, which share a painted product picture, the product
 * name and the version line. The splash records its creation time and is painted at once by
 * showNow. waitMinimum then holds the caller in a local event loop until the minimum display time
 * has passed or the splash is clicked. The about box is a fixed-size dialog with a link that the
 * desktop opens.
 */
#include "app/Splash.h"

#include "model/Common.h"
#include "platform/Guard.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Product data: the maker's line and web address shown by the about box.
const char* const MakerLine = "Contrôle de compactage des remblais de tranchées";
const char* const MakerWeb = "https://example.org/strativore";

// The picture of both windows: a penetrometer rod going down through three soil layers.
QPixmap productPicture(int w, int h)
{
    QPixmap pm(w, h);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor layers[3] = {QColor(222, 196, 150), QColor(196, 160, 110), QColor(150, 118, 80)};
    // The top third stays white. For h = 180, the bands start at 60, 100 and 140, each 40 high
    // plus 1 so that integer rounding leaves no gap.
    const int top = h / 3;
    for (int i = 0; i < 3; ++i)
        p.fillRect(QRect(0, top + i * (h - top) / 3, w, (h - top) / 3 + 1), layers[i]);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 70));
    // The rod runs from y 6 to 6 + 0.8 h, and the tip triangle runs from 0.8 h + 6 down 10 more
    // pixels. The rounded head sits over the rod's top.
    p.drawRect(QRectF(w / 2.0 - 3, 6, 6, h * 0.8));
    p.drawPolygon(QPolygonF({QPointF(w / 2.0 - 6, h * 0.8 + 6), QPointF(w / 2.0 + 6, h * 0.8 + 6),
                             QPointF(w / 2.0, h * 0.8 + 16)}));
    p.setBrush(QColor(28, 63, 148));
    p.drawRoundedRect(QRectF(w / 2.0 - 16, 2, 32, 18), 3, 3);
    return pm;
}
}

QString VersionText(const QString& versionString, const QString& buildString)
{
    return versionString + QStringLiteral(".") + buildString;
}

QString VersionText() { return VersionText(GetVersionString(), GetBuildString()); }

QString ProductName() { return QStringLiteral("Strativore"); }

// ---------------------------------------------------------------------------------------------

TfrmSplash::TfrmSplash(bool modeDebug, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    // This is kept off so that closing does not delete the splash; its owner decides its lifetime.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(420, 240);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    lblNom = new QLabel(this);
    QFont big = lblNom->font();
    big.setPointSize(24);
    big.setBold(true);
    lblNom->setFont(big);
    lblNom->setGeometry(140, 70, 270, 50);
    if (modeDebug) {
        lblNom->setText(QStringLiteral("DEBUG !"));
        lblNom->setStyleSheet(QStringLiteral("color: red;"));
    } else {
        lblNom->setText(ProductName());
        lblNom->setStyleSheet(QStringLiteral("color: #1c3f94;"));
    }
    lblVersion = new QLabel(VersionText(), this);
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblVersion->setGeometry(140, 190, 260, 24);
    // The labels let clicks through, so a press anywhere on the splash reaches mousePressEvent.
    lblNom->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblVersion->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The splash is centred on the primary screen's available area. Without a primary screen, it
    // stays where Qt put it.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // The clock starts last, so elapsed and the minimum wait are counted from the end of
    // construction.
    m_created.start();
}

void TfrmSplash::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.drawPixmap(20, 30, productPicture(100, 180));
    p.setPen(QColor(141, 165, 217));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TfrmSplash::showNow()
{
    show();
    raise();
    // repaint paints at once, and the event pass skips user input. This lets the window appear
    // before the caller goes on, while clicks wait for a later pass.
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmSplash::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    plat::guarded([this] { Image1Click(); });
}

void TfrmSplash::Image1Click()
{
    m_clicked = true;
    emit wasClicked();
}

void TfrmSplash::waitMinimum()
{
    // For example, if the splash was created 400 ms ago, the timer fires after 1101 ms, when
    // elapsed is about 1501 and past the minimum. An early tick restarts the timer for 1 ms. A
    // click ends the loop at once, and the loop also handles user input.
    if (m_clicked || splashMinimumReached(elapsed())) return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, &loop, [&] {
        if (splashMinimumReached(elapsed())) loop.quit();
        else timer.start(1);
    });
    connect(this, &TfrmSplash::wasClicked, &loop, &QEventLoop::quit);
    timer.start(int(SplashMinimumMs + 1 - elapsed()));
    loop.exec();
}

// ---------------------------------------------------------------------------------------------

TfrmAPropoDe::TfrmAPropoDe(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAPropoDe"));
    setWindowTitle(QStringLiteral("A propos de..."));
    // The title bar has no context-help button.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* image = new QLabel(this);
    image->setPixmap(productPicture(80, 140));
    lblNom = new QLabel(ProductName(), this);
    QFont big = lblNom->font();
    big.setPointSize(20);
    big.setBold(true);
    lblNom->setFont(big);
    lblVersion = new QLabel(VersionText(), this);
    Label3 = new QLabel(QString::fromUtf8(MakerLine), this);
    Label3->setWordWrap(true);
    LabelWeb = new QLabel(this);
    LabelWeb->setText(QStringLiteral("<a href=\"%1\" style=\"color: navy; text-decoration: underline;\">%1</a>")
                          .arg(QString::fromLatin1(MakerWeb)));
    LabelWeb->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    LabelWeb->setCursor(Qt::PointingHandCursor);
    connect(LabelWeb, &QLabel::linkActivated, this, [](const QString& link) {
        // The link is opened by the desktop's URL handler, inside plat::guarded.
        plat::guarded([&] { QDesktopServices::openUrl(QUrl(link)); });
    });
    auto* btOk = new QPushButton(QStringLiteral("Ok"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(lblNom);
    texts->addWidget(lblVersion);
    texts->addSpacing(8);
    texts->addWidget(Label3);
    texts->addWidget(LabelWeb);
    texts->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(image, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(btOk, 0, Qt::AlignHCenter);
    // The dialog takes the size its layout asks for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
