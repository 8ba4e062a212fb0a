// The splash window and its timer.
#include "app/frmStart.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <string>
#include <utility>

#include "core/base/Application.h"
#include "gui/toolkit/Controls.h"
#include "gui/toolkit/Cp1252.h"
#include "gui/toolkit/Picture.h"
#include "gui/toolkit/Twips.h"

namespace vemro {

namespace {

constexpr int kCloseAfterMs = 2000;

// A label sized to its text: it grows from its left edge, a right-aligned one from its right edge.
// Our names are longer than the ones the layout was drawn for: a text that would cross the frame's
// border gets a smaller type rather than being cut off.
QLabel* autoSizedLabel(QWidget* parent, const ui::ControlLayout& layout, const QString& text, const QFont& font,
                       Qt::Alignment alignment = Qt::AlignLeft) {
    constexpr int kFrameMarginTwips = 75;  // the narrowest margin of the design, the company line's
    auto* l = ui::control<QLabel>(parent, layout);
    l->setAlignment(alignment | Qt::AlignTop);
    l->setText(text);
    const QRect designed = l->geometry();
    const int room = (alignment & Qt::AlignRight) ? designed.right() + 1 - ui::twips(kFrameMarginTwips)
                                                  : parent->width() - ui::twips(kFrameMarginTwips) - designed.left();
    l->setFont(font);
    ui::shrinkFont(l, font, [&](const QFont& f) { return QFontMetrics(f).horizontalAdvance(text) <= room; });
    l->adjustSize();
    if (alignment & Qt::AlignRight) {
        l->move(designed.right() + 1 - l->width(), designed.top());
    } else {
        l->move(designed.topLeft());
    }
    return l;
}

// The 32 x 32 picture stretched to its box, drawn at the box's size so that it stays sharp.
QPixmap stretchedPicture(const QString& resource, const QSize& box, qreal pixelRatio) {
    QPixmap picture(box * pixelRatio);
    picture.setDevicePixelRatio(pixelRatio);
    picture.fill(Qt::transparent);
    ui::Picture drawing;
    drawing.load(resource);
    QPainter painter(&picture);
    drawing.render(painter, QRectF(QPointF(0, 0), QSizeF(box)));
    return picture;
}

QString versionText() {
    return QStringLiteral("Version %1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision);
}

}  // namespace

frmStart::frmStart(std::function<void()> showMainWindow)
    : QFrame(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint), showMainWindow_(std::move(showMainWindow)) {
    ui::registerResources();
    setObjectName(QStringLiteral("frmStart"));
    setAttribute(Qt::WA_DeleteOnClose);
    // No caption and no control box; the fixed dialog border is the raised frame around the client.
    setFrameStyle(QFrame::WinPanel | QFrame::Raised);
    const int border = frameWidth();
    const QSize client(ui::twips(7380), ui::twips(4245));
    setFixedSize(client + QSize(2 * border, 2 * border));

    auto* area = new QWidget(this);
    area->setGeometry(QRect(QPoint(border, border), client));

    auto* frame1 = ui::control<QGroupBox>(area, {"Frame1", "", 150, 60, 7080, 4050});

    auto* imgLogo = ui::control<QLabel>(frame1, {"imgLogo", "", 360, 795, 1815, 2385});
    imgLogo->setScaledContents(true);
    imgLogo->setPixmap(stretchedPicture(QStringLiteral(":/images/splash.svg"), imgLogo->size(), devicePixelRatioF()));

    autoSizedLabel(frame1, {"lblCompanyProduct", "", 1560, 705, 5445, 435},
                   ui::fromCp1252("Projektarbeit Vemro Orlam Trevan"), ui::arial(18, true));
    // Form_Load: the title and the version, then the timer.
    autoSizedLabel(frame1, {"lblProductName", "", 2520, 1140, 4410, 765}, QString::fromLatin1(kApplicationTitle),
                   ui::arial(32.25, true));
    autoSizedLabel(frame1, {"lblVersion", "", 6000, 2700, 885, 285}, versionText(), ui::arial(12, true),
                   Qt::AlignRight);

    auto* lblWarning = ui::control<QLabel>(
        frame1, {"lblWarning", "Warnung: Programm nur in Verbindung mit der Hardware des Vemro Projektes verwenden",
                 150, 3660, 6855, 195});
    lblWarning->setWordWrap(true);
    lblWarning->setFont(ui::arial(8.25));

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect placed(QPoint(), size());
        placed.moveCenter(screen->availableGeometry().center());
        move(placed.topLeft());
    }

    tmr_close_ = new QTimer(this);
    tmr_close_->setObjectName(QStringLiteral("tmr_close"));
    // A coarse timer may fire up to 5 % early; the splash is to stay its full two seconds.
    tmr_close_->setTimerType(Qt::PreciseTimer);
    connect(tmr_close_, &QTimer::timeout, this, &frmStart::tmr_close_Timer);
    tmr_close_->start(kCloseAfterMs);
}

void frmStart::tmr_close_Timer() {
    // Off first: the main window's load may pump events, and the timer is not to fire a second time.
    tmr_close_->stop();
    showMainWindow_();
    closing_ = true;
    close();
}

void frmStart::closeEvent(QCloseEvent* event) {
    if (closing_) {
        QFrame::closeEvent(event);
    } else {
        event->ignore();
    }
}

}  // namespace vemro
