/*
 * Shows one stage of an upload as a frameless, window-modal dialog with an icon, a text and one or
 * two buttons. The state given to the constructor, read through shownState(), decides which
 * buttons stay visible, which texts and picture initText() sets, and whether initConnect() starts
 * the turning picture. Clicks are passed on as signals and do not close the dialog, so the owner
 * has to do that. While an upload runs, the owner feeds percentages through setProcess(); for
 * another stage it creates another dialog.
 */
#include "widgets/sysnprocesswidget.h"

#include "core/commonfunc.h"
#include "core/confighelper.h"
#include "widgets/dialogchrome.h"
#include "widgets/floatingwindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>
#include <QTransform>
#include <QVBoxLayout>

#include <limits>

namespace {

const char* const kTurningPicture = ":/images/Custom/logging in.svg";

int s(int px)
{
    return CommonFunc::sizeScale(px);
}

// The picture at `path`, or nothing in the label when it does not load.
void showPicture(QLabel* label, const QPixmap& picture)
{
    if (picture.isNull())
        label->clear();
    else
        label->setPixmap(picture);
}

} // namespace

SysnProcessWidget::SysnProcessWidget(SysnProcess process, QWidget* parent)
    : VMoveWidget(parent)
{
    setParent(parent);
    // Stored before anything else is built, because the switch below, initText() and initConnect()
    // all ask shownState().
    m_state = process;
    m_fontFamily = ConfigHelper::getFontFamillyName();
    DialogChrome::loadPictures();

    initUI();
    // A running upload can just be cancelled and a finished one just confirmed; the question and
    // the failure keep both buttons. A button hidden explicitly stays hidden when the dialog is
    // shown, and the layout gives it no space.
    switch (shownState()) {
    case SYSN_UPLOADING:
        m_confirmButton->hide();
        break;
    case SYSN_COMPLETED:
        m_cancelButton->hide();
        break;
    default:
        break;
    }
    initText();
    initConnect();

    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(s(500), s(220));
    // Follows initUI(), which sets the object name that the style is built from.
    setStyleSheet(DialogChrome::frameStyle(objectName()));

    // Its own title row is the title bar: no window manager's frame above it.
    // A dialog, not a plain window: only a dialog is tied to the window it
    // opens over, and so stays above it.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_QuitOnClose);
    setWindowModality(Qt::WindowModal);
    FloatingWindow::openOver(this);
    FloatingWindow::keepRoundedCorners(this, 6);

    // Comes after setFixedSize(), since the centred position depends on the final size.
    CommonFunc::moveToScreenCenter(this);
}

SysnProcessWidget::SysnProcess SysnProcessWidget::shownState() const
{
    // m_state is a plain int, so it is checked before the cast. A stored 7, for example, is
    // treated as SYSN_ASK and gives the question with both buttons.
    switch (m_state) {
    case SYSN_UPLOADING:
    case SYSN_COMPLETED:
    case SYSN_FAILED:
        return static_cast<SysnProcess>(m_state);
    default:
        return SYSN_ASK;
    }
}

void SysnProcessWidget::initUI()
{
    setObjectName(QStringLiteral("SysnProcessWidget"));

    // A template for two labels: the first arg() fills %1 with the pixel size, the second fills %2
    // with the font family. The title uses s(18), the body s(16).
    const QString labelStyle =
        QStringLiteral("QLabel{color:#000000;font-size:%1px;font-family:'%2';background:transparent;}");

    auto* titleBar = new QWidget(this);
    titleBar->setObjectName(QStringLiteral("SysnProcessTitleWidget"));
    // Makes Qt paint the style sheet's background and border on this plain widget, here the line
    // below the title.
    titleBar->setAttribute(Qt::WA_StyledBackground);
    titleBar->setFixedSize(s(440), s(40));
    titleBar->setStyleSheet(
        QStringLiteral("#SysnProcessTitleWidget{background:transparent;border:none;"
                       "border-bottom:1px solid #E2E8F0;}"));
    m_titleLabel = new QLabel(titleBar);
    m_titleLabel->setObjectName(QStringLiteral("SysnProcessTitleLabel"));
    m_titleLabel->setStyleSheet(labelStyle.arg(s(18)).arg(m_fontFamily));
    auto* titleLayout = new QHBoxLayout(titleBar);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->addWidget(m_titleLabel);
    titleLayout->addStretch();

    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("SysnProcessContentWidget"));
    content->setFixedWidth(s(440));
    m_iconLabel = new QLabel(content);
    m_iconLabel->setObjectName(QStringLiteral("SysnProcessIconLabel"));
    m_iconLabel->setFixedSize(s(60), s(60));
    m_iconLabel->setScaledContents(true);
    m_textLabel = new QLabel(content);
    m_textLabel->setObjectName(QStringLiteral("SysnProcessTextLabel"));
    m_textLabel->setStyleSheet(labelStyle.arg(s(16)).arg(m_fontFamily));
    m_textLabel->setWordWrap(true);
    m_textLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // A wrapping label left to itself takes the narrowest width it can.
    m_textLabel->setFixedWidth(s(340));
    // With s() leaving sizes unchanged, icon, gap and text take 60 + 10 + 340 = 410 of the 440
    // pixels. The two stretches share the other 30, which keeps the pair centred.
    auto* contentLayout = new QHBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(s(10));
    contentLayout->addStretch();
    contentLayout->addWidget(m_iconLabel);
    contentLayout->addWidget(m_textLabel);
    contentLayout->addStretch();

    auto* buttonRow = new QWidget(this);
    buttonRow->setObjectName(QStringLiteral("SysnProcessButtonWidget"));
    buttonRow->setFixedSize(s(440), s(45));
    m_confirmButton = new QToolButton(buttonRow);
    m_confirmButton->setObjectName(QStringLiteral("SysnProcessConfirmButton"));
    m_confirmButton->setFixedSize(s(140), s(42));
    m_confirmButton->setStyleSheet(
        QStringLiteral("QToolButton{background-color:#2473F6;color:#FFFFFF;border:none;border-radius:6px;"
                       "font-size:%1px;font-family:'%2';}"
                       "QToolButton:hover,QToolButton:pressed{background-color:#3A5BBB;}")
            .arg(s(16))
            .arg(m_fontFamily));
    m_confirmButton->setText(tr("Confirm"));
    m_cancelButton = new QToolButton(buttonRow);
    m_cancelButton->setObjectName(QStringLiteral("SysnProcessCancelButtonl"));
    m_cancelButton->setFixedSize(s(140), s(42));
    m_cancelButton->setStyleSheet(
        QStringLiteral("QToolButton{background-color:#FFFFFF;color:#000000;border:1px solid #DCDCDC;"
                       "border-radius:6px;font-size:%1px;font-family:'%2';}")
            .arg(s(16))
            .arg(m_fontFamily));
    m_cancelButton->setText(tr("Cancel"));
    DialogChrome::addButtonRow(m_cancelButton, m_confirmButton, buttonRow);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(s(30), s(5), s(30), s(20));
    layout->setSpacing(0);
    layout->addWidget(titleBar, 0, Qt::AlignHCenter);
    // The stretch factor of 1 gives the content all height the other rows leave: unscaled, 220 - 5
    // - 20 - 40 - 45 = 110 pixels.
    layout->addWidget(content, 1, Qt::AlignHCenter);
    layout->addWidget(buttonRow, 0, Qt::AlignHCenter);

    DialogChrome::watchGlow(m_confirmButton, this);
    DialogChrome::watchGlow(m_cancelButton, this);
}

void SysnProcessWidget::initText()
{
    QString picture;
    // Needs no default branch, because shownState() returns nothing but these four values. Button
    // texts set here replace the ones from initUI().
    switch (shownState()) {
    case SYSN_UPLOADING:
        m_titleLabel->setText(tr("Upload to Cloud"));
        picture = QLatin1String(kTurningPicture);
        m_textLabel->setText(tr("Uploading... 0%"));
        m_cancelButton->setText(tr("Cancel"));
        break;
    case SYSN_COMPLETED:
        m_titleLabel->setText(tr("Upload to Cloud"));
        picture = QStringLiteral(":/images/Others/tooltip/Complete_82x82.svg");
        m_textLabel->setText(tr("Upload Completed!"));
        m_confirmButton->setText(tr("Done"));
        break;
    case SYSN_FAILED:
        m_titleLabel->setText(tr("Upload failed"));
        picture = QStringLiteral(":/images/Others/tooltip/Error_82x82.svg");
        m_textLabel->setText(tr("Click \"Try again\" to continue. Click \"Cancel\" to cancel upload."));
        m_confirmButton->setText(tr("Try again"));
        m_cancelButton->setText(tr("Cancel"));
        break;
    case SYSN_ASK:
        m_titleLabel->setText(tr("Upload to Cloud"));
        picture = QStringLiteral(":/images/Others/tooltip/Upload.svg");
        m_textLabel->setText(
            tr("Do you want to upload your current local files to the Quorlix Cloud? Click \"Upload\" to continue."));
        m_confirmButton->setText(tr("Upload"));
        m_cancelButton->setText(tr("Cancel"));
        break;
    }
    showPicture(m_iconLabel, QPixmap(picture));
}

void SysnProcessWidget::initConnect()
{
    connect(m_confirmButton, &QToolButton::clicked, this, [this] { emit signalConfirm(); });
    connect(m_cancelButton, &QToolButton::clicked, this, [this] { emit signalCancel(); });

    // No other state turns its picture, so the rest get no timer. The dialog is the timer's
    // parent, and the timer ends with it.
    if (shownState() != SYSN_UPLOADING)
        return;
    auto* timer = new QTimer(this);
    m_animationStep = 0;
    connect(timer, &QTimer::timeout, this, &SysnProcessWidget::turnPicture);
    // A quarter turn every 300 ms makes a full turn in 1.2 seconds. The first timeout draws angle
    // 0, so the picture is first seen to move at the second, after 600 ms.
    timer->start(300);
}

void SysnProcessWidget::turnPicture()
{
    // Steps 0, 1, 2, 3 give 0, 90, 180 and 270 degrees, and step 4 starts again at 0. The largest
    // int, 2147483647, leaves remainder 3, so going back to 0 after it continues the same
    // sequence.
    const int angle = (m_animationStep % 4) * 90;
    // Counting on past the largest int keeps the quarter turns in order.
    m_animationStep = m_animationStep == std::numeric_limits<int>::max() ? 0 : m_animationStep + 1;
    const QPixmap picture{QString::fromLatin1(kTurningPicture)};
    if (picture.isNull()) {
        m_iconLabel->clear();
        return;
    }
    // The angle is absolute, so it is applied to the freshly loaded upright picture. Turning what
    // the label already shows would add the angles up.
    m_iconLabel->setPixmap(picture.transformed(QTransform().rotate(angle), Qt::SmoothTransformation));
}

void SysnProcessWidget::setProcess(int percent)
{
    // In the other states the text is the question or the outcome, and a late progress report must
    // not overwrite it.
    if (shownState() != SYSN_UPLOADING)
        return;
    // Out-of-range values are clamped: 130 shows 100% and -5 shows 0%. The percent sign after %1
    // has no digit behind it, so arg() leaves it in the text.
    m_textLabel->setText(tr("Uploading... %1%").arg(qBound(0, percent, 100)));
}

void SysnProcessWidget::setMessage(const QString& text)
{
    // Works in every state, but during an upload the next setProcess() replaces this text again.
    m_textLabel->setText(text);
}

QString SysnProcessWidget::message() const
{
    return m_textLabel->text();
}

bool SysnProcessWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The comparison also justifies the cast, since both members are widgets. The event goes on to
    // the base class in either case.
    if (watched == m_confirmButton || watched == m_cancelButton)
        DialogChrome::glow(static_cast<QWidget*>(watched), event->type(), this);
    return VMoveWidget::eventFilter(watched, event);
}
