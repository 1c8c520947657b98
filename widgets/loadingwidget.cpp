/*
 * Runs a busy animation above a fitted title in a frameless tool window. A timer started on each
 * show drives `turnPicture`, which draws the picture a quarter turn further at each tick; closing
 * emits `signalClose` and stops the timer. `setTitle` is independent of the animation.
 */
#include "widgets/loadingwidget.h"

#include "core/commonfunc.h"
#include "core/helper.h"
#include "widgets/floatingwindow.h"
#include "widgets/widgetimages.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QShowEvent>
#include <QTimer>
#include <QTransform>

namespace {

int s(int px)
{
    return CommonFunc::sizeScale(px);
}

const char* const busyPicture = ":/images/Custom/logging in.svg";

} // namespace

LoadingWidget::LoadingWidget(QWidget* parent)
    : VWidget(parent)
{
    qxInitWidgetImages();
    initUI();
    initConnect();
    setFixedSize(s(240), s(240));

    setParent(parent);
    setAttribute(Qt::WA_TranslucentBackground);
    // The flags must follow `setParent`, which resets them; in the other order the box would
    // become a plain child inside its parent.
    setWindowFlags(FloatingWindow::toolFlags() | Qt::FramelessWindowHint);
    setWindowModality(Qt::NonModal);
    FloatingWindow::openOver(this);

    setStyleSheet(QStringLiteral("LoadingWidget{background:#DD191919;border-radius:%1px;}").arg(s(4)));
    FloatingWindow::keepRoundedCorners(this, s(4));
    CommonFunc::moveToScreenCenter(this);
}

void LoadingWidget::initUI()
{
    m_pictureLabel = new QLabel(this);
    // The drawing is scaled into a box of its own size on every screen.
    m_pictureLabel->setFixedSize(s(72), s(72));
    m_pictureLabel->setScaledContents(true);
    m_pictureLabel->setAlignment(Qt::AlignCenter);
    m_pictureLabel->setStyleSheet(QStringLiteral("QLabel{background:transparent;}"));

    m_titleLabel = new QLabel(this);
    m_titleLabel->setStyleSheet(
        QStringLiteral("QLabel{color:#FFFFFF;font-size:%1px;background:transparent;}").arg(s(20)));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setWordWrap(true);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(s(10));
    layout->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_pictureLabel, 0, 0, Qt::AlignCenter);
    layout->addWidget(m_titleLabel, 1, 0, Qt::AlignCenter);
}

void LoadingWidget::initConnect()
{
    m_animationTimer = new QTimer(this);
    m_animationStep = 0;
    connect(m_animationTimer, &QTimer::timeout, this, &LoadingWidget::turnPicture);
}

void LoadingWidget::turnPicture()
{
    // Steps 0, 1, 2, 3 and 4 give 0, 90, 180, 270 and 0 degrees. The product is taken in 64 bits
    // so that a large step count does not overflow it.
    const int angle = int((qint64(m_animationStep) * 90) % 360);
    ++m_animationStep;
    // Each turn starts from the original picture, so smoothing losses do not add up.
    const QPixmap picture(QString::fromLatin1(busyPicture));
    m_pictureLabel->setPixmap(picture.transformed(QTransform().rotate(angle), Qt::SmoothTransformation));
}

void LoadingWidget::setTitle(const QString& title)
{
    const int width = s(Helper::ReadUIConfIni(QStringLiteral("LoadingProcessConentLabel"),
                                              QStringLiteral("width"))
                            .trimmed()
                            .toInt());
    // The font size comes from the style sheet, which counts only after polishing; measuring
    // earlier would use another font.
    m_titleLabel->ensurePolished();
    const QFontMetrics metrics(m_titleLabel->font());
    if (!title.contains(QLatin1Char('\n'))) {
        // Twice the width lets a single-line title wrap onto about two lines: at a width of 200 it
        // is shortened beyond 400 pixels. With line breaks, the first line gets one width only.
        m_titleLabel->setText(metrics.elidedText(title, Qt::ElideMiddle, 2 * width));
    } else {
        const QStringList lines = title.split(QLatin1Char('\n'));
        QString text = metrics.elidedText(lines.first(), Qt::ElideMiddle, width);
        for (int i = 1; i < lines.size(); ++i)
            text += QLatin1Char('\n') + lines.at(i);
        m_titleLabel->setText(text);
    }
    // The title wraps in a column of the configured width; the centred
    // layout gives a label its preferred size only, so the label is given
    // the height its wrapped lines take at that width.
    m_titleLabel->setFixedWidth(width);
    m_titleLabel->setFixedHeight(m_titleLabel->heightForWidth(width));
}

void LoadingWidget::showEvent(QShowEvent* event)
{
    // Starting a running timer merely restarts its interval, so repeated shows do not speed up the
    // turning. A full turn takes four ticks, 1.2 seconds.
    m_animationTimer->start(300);
    event->accept();
}

void LoadingWidget::closeEvent(QCloseEvent* event)
{
    // Slots connected directly run while the box is still on screen.
    emit signalClose();
    m_animationTimer->stop();
    event->accept();
}
