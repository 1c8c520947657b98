/*
 * Shows a short message with an icon in a small frameless window that sizes itself to its text.
 * setTextColor() wraps each piece of text in a colour tag for the label and keeps the same text
 * untagged in m_plainText, from which adjustWindowSize() computes the width. setCloseTime() starts
 * the timer that closes the toast; without that call it stays until something else closes it. A
 * second timer turns the sync icon, and the show and hide events start and stop it so that it runs
 * while the toast is visible.
 */
#include "widgets/tooltipwidget.h"

#include "core/commonfunc.h"
#include "widgets/floatingwindow.h"
#include "widgets/widgetimages.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QShowEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QTransform>

namespace {

int s(int px)
{
    return CommonFunc::sizeScale(px);
}

// Available width of the primary screen, or `fallback` without one.
int availableScreenWidth(int fallback)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() : fallback;
}

QString iconPath(TooltipWidget::IconSet icon)
{
    switch (icon) {
    case TooltipWidget::ICON_ERROR:
        return QStringLiteral(":/images/Others/tooltip/Error_82x82.svg");
    case TooltipWidget::ICON_NO_INTERNET:
        return QStringLiteral(":/images/Others/tooltip/No Internet_82x82.svg");
    case TooltipWidget::ICON_SYNC:
        return QStringLiteral(":/images/Others/tooltip/Sync_normal_pressed_72x72.svg");
    // ICON_NONE does not get here from setIcon(), which returns before it asks for a path.
    default:
        return QStringLiteral(":/images/Others/tooltip/Complete_82x82.svg");
    }
}

QString colorFormat(TooltipWidget::ColorSet color)
{
    switch (color) {
    case TooltipWidget::COLOR_BLUE:
        return QStringLiteral("<font color=\"#0000FF\">%1</font> ");
    case TooltipWidget::COLOR_RED:
        return QStringLiteral("<font color=\"#FF0000\">%1</font> ");
    case TooltipWidget::COLOR_GREEN:
        return QStringLiteral("<font color=\"#00CC00\">%1</font> ");
    default:
        return QStringLiteral("<font color=\"#FFFFFF\">%1</font> ");
    }
}

} // namespace

TooltipWidget::TooltipWidget(QWidget* parent)
    : VWidget(parent)
{
    qxInitWidgetImages();
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    initUI();
    initConnect();
    setIcon(ICON_COMPLETE);

    setParent(parent);
    setWindowModality(Qt::NonModal);
    // The existing flags are kept in the combination, otherwise the frameless flag set above would
    // be lost.
    setWindowFlags(windowFlags() | FloatingWindow::toolFlags());
    FloatingWindow::openOver(this);

    setStyleSheet(QStringLiteral("QWidget{background: #DD1E2939;border-radius:%1px;}").arg(s(10)));
    FloatingWindow::keepRoundedCorners(this, s(10));
    setFixedSize(s(670), s(90));
    CommonFunc::moveToScreenCenter(this);
    // A toast without a parent has no owner to delete it, so closing does. Its caller must not use
    // the pointer after that.
    if (!parent)
        setAttribute(Qt::WA_DeleteOnClose);
}

void TooltipWidget::initUI()
{
    m_layout = new QHBoxLayout(this);
    m_layout->setSpacing(s(10));
    m_layout->setContentsMargins(s(20), 0, s(20), 0);

    m_iconLabel = new QLabel(this);
    m_iconLabel->setFixedSize(s(52), s(52));
    // The toast's QWidget style rule also reaches its children. Without a transparent background
    // of its own, the label would paint the dark colour a second time.
    m_iconLabel->setStyleSheet(QStringLiteral("QLabel{background:transparent;}"));
    m_iconLabel->setScaledContents(true);
    m_iconLabel->setAlignment(Qt::AlignCenter);

    m_textLabel = new QLabel(this);
    m_textLabel->setStyleSheet(
        QStringLiteral("QLabel{background:transparent;font-size:%1px;}").arg(s(24)));
    m_textLabel->setWordWrap(false);
    m_textLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_textLabel->setFixedHeight(s(60));
    m_textLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const double screenWidth = availableScreenWidth(1920);
    // The widest toast is 80% of the screen, and this is what remains for the text after the icon,
    // the spacing and the two side margins of s(20). adjustWindowSize() adds the same three
    // amounts back.
    m_textLabel->setMaximumWidth(int(0.8 * screenWidth - s(52) - s(10) - s(40)));

    m_layout->addWidget(m_iconLabel);
    m_layout->addWidget(m_textLabel);
}

void TooltipWidget::initConnect()
{
    m_closeTimer = new QTimer(this);
    connect(m_closeTimer, &QTimer::timeout, this, &QWidget::close);
}

void TooltipWidget::setIcon(TooltipWidget::IconSet icon)
{
    m_iconLabel->show();
    if (icon == ICON_NONE) {
        m_iconLabel->hide();
        return;
    }
    QPixmap picture(iconPath(icon));
    // A picture that fails to load leaves the label's previous one and the turning state
    // unchanged.
    if (picture.isNull())
        return;
    picture = picture.scaled(s(52), s(52), Qt::KeepAspectRatio, Qt::SmoothTransformation);

    if (icon != ICON_SYNC) {
        m_syncIcon = false;
        if (m_syncTimer)
            m_syncTimer->stop();
        m_iconLabel->setPixmap(picture);
        return;
    }

    m_iconLabel->setPixmap(picture);
    m_syncIcon = true;
    // The timer is created once and reused by later calls. The lambda holds its own copy of the
    // upright picture, because the local one is gone when the timer fires.
    if (!m_syncTimer) {
        m_syncTimer = new QTimer(this);
        connect(m_syncTimer, &QTimer::timeout, this, [this, picture] { turnSyncIcon(picture); });
    }
    // Turning a picture nobody sees is work for nothing: a hidden toast
    // starts when it is shown.
    if (isVisible() && !m_syncTimer->isActive())
        m_syncTimer->start(kSyncTurnMs);
}

void TooltipWidget::showEvent(QShowEvent* event)
{
    // Picks up a sync icon that was set while the toast was hidden, or whose timer hideEvent()
    // stopped.
    if (m_syncIcon && m_syncTimer && !m_syncTimer->isActive())
        m_syncTimer->start(kSyncTurnMs);
    VWidget::showEvent(event);
}

void TooltipWidget::hideEvent(QHideEvent* event)
{
    if (m_syncTimer)
        m_syncTimer->stop();
    VWidget::hideEvent(event);
}

void TooltipWidget::turnSyncIcon(const QPixmap& picture)
{
    // Multiplied in 64 bits, so the product can't overflow an int. Step 5 gives 450 % 360 = 90
    // degrees, applied to the upright picture and not to the one already turned.
    const int angle = int((qint64(m_animationStep) * 90) % 360);
    ++m_animationStep;
    m_iconLabel->setPixmap(picture.transformed(QTransform().rotate(angle), Qt::SmoothTransformation));
}

void TooltipWidget::setTextColor(TooltipWidget::ColorSet color, const QString& text, bool append)
{
    const QString fragment = colorFormat(color).arg(text);
    if (append) {
        // The untagged text grows along with the label's rich text; measuring the label's text
        // instead would count the font tags as visible characters.
        m_plainText += text;
        m_textLabel->setText(m_textLabel->text() + fragment);
    } else {
        m_plainText = text;
        m_textLabel->setText(fragment);
    }
    adjustWindowSize();
    CommonFunc::moveToScreenCenter(this);
}

void TooltipWidget::setCloseTime(int msec)
{
    // A negative time would leave the timer idle and the toast on screen for
    // good; it closes at once instead.
    m_closeTimer->start(qMax(0, msec));
}

void TooltipWidget::adjustWindowSize()
{
    // The label's font comes from its style sheet, applied when it is polished.
    m_textLabel->ensurePolished();
    const int textWidth = QFontMetrics(m_textLabel->font()).horizontalAdvance(m_plainText);
    int w = textWidth + s(52) + s(10) + s(40);
    const int cap = QGuiApplication::primaryScreen()
                        ? int(0.8 * double(availableScreenWidth(1920)))
                        : 1536;
    // The cap is applied before the minimum, so s(400) wins on a very narrow screen. With s()
    // leaving sizes unchanged and a 1920 pixel screen, text of 500 pixels gives 602, text of 200
    // gives 302 and is raised to 400, and text of 1600 gives 1702 and is cut to 1536.
    w = qMin(w, cap);
    w = qMax(w, s(400));
    if (w != width())
        setFixedSize(w, s(90));
}

void TooltipWidget::closeEvent(QCloseEvent* event)
{
    if (m_syncTimer)
        m_syncTimer->stop();
    // The timer repeats. Left running, it would call close() again after each interval, even on a
    // toast that has been shown anew.
    m_closeTimer->stop();
    event->accept();
}
