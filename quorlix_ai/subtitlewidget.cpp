/*
 * Builds the header bar and turns clicks on its buttons into signals, leaving the actions to
 * whoever connects to them. The constructor lays everything out once, with the font family from
 * FontHelper and most sizes scaled through s(). After that only setButtonsEnabled() changes the
 * bar.
 */
#include "quorlix_ai/subtitlewidget.h"

#include "core/commonfunc.h"
#include "quorlix_ai/fonthelper.h"
#include "widgets/vtoolbutton.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>

namespace {
// Scales a design size in pixels; used for button, icon and font sizes and the bar's height, while
// margins and spacings are given unscaled.
int s(int px)
{
    return CommonFunc::sizeScale(px);
}
} // namespace

SubTitleWidget::SubTitleWidget(QWidget* parent)
    : VWidget(parent)
{
    initUI();
    initConnect();
}

// Needs m_centerWidget as the parent and m_fontFamily for the style, so initUI() sets both before
// the first call. The name must be unique within the bar, since it ties the style rules to this
// one button.
VToolButton* SubTitleWidget::makeMiddleButton(const QString& text, const QString& picture, const char* name)
{
    auto* button = new VToolButton(m_centerWidget);
    button->setObjectName(QLatin1String(name));
    button->setText(text, 0);
    button->setFixedSize(s(100), s(30));
    button->setIconSize(QSize(s(26), s(26)));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setCursor(Qt::PointingHandCursor);
    // The same name serves as object name and as the #%1 selector; if the two differed, none of
    // the rules below would apply. The two-string arg() fills %1 and %2 in one pass, which leaves
    // %3 for the font size.
    const QString name8 = QLatin1String(name);
    button->setStyleSheet(
        // The frame is there in every state, so the one that marks the
        // keyboard focus moves nothing when it shows.
        QStringLiteral("QToolButton#%1{border:2px solid transparent;border-radius:6px;background:transparent;"
                       "color:#6B7280;font-family:'%2';font-size:%3px;}"
                       "QToolButton#%1:hover{color:#2F6BFF;}"
                       "QToolButton#%1:pressed{color:#1D4ED8;}"
                       "QToolButton#%1:focus{border-color:#1D4ED8;}"
                       "QToolButton#%1:disabled{color:#C0C4CC;}"
                       "QToolButton#%1::menu-indicator{image:none;}")
            .arg(name8, m_fontFamily)
            .arg(s(14)));
    // One picture per state; VToolButton shows exactly the one its state picks.
    QIcon icon;
    // For "addfile" the normal picture is ":/imgs/addfile_normal.svg". A new button needs four
    // such files, ending in _normal, _hover, _pressed and _gray, among the registered resources.
    const QString base = QStringLiteral(":/imgs/") + picture;
    icon.addFile(base + QStringLiteral("_normal.svg"), QSize(), QIcon::Normal);
    icon.addFile(base + QStringLiteral("_hover.svg"), QSize(), QIcon::Active);
    icon.addFile(base + QStringLiteral("_pressed.svg"), QSize(), QIcon::Selected);
    icon.addFile(base + QStringLiteral("_gray.svg"), QSize(), QIcon::Disabled);
    button->setIcon(icon);
    return button;
}

void SubTitleWidget::initUI()
{
    setObjectName(QStringLiteral("SubTitleWidget"));
    // The id selector keeps the border on the bar itself; a rule without one would draw it around
    // the children too.
    setStyleSheet(QStringLiteral("#SubTitleWidget{background:white;border-bottom:1px solid #E5E7EB;}"));
    setFixedHeight(s(56));
    // Read before any style text is built, because the label and all three buttons insert it.
    m_fontFamily = FontHelper::getInstance()->getFontFamily();

    m_mainLayout = new QHBoxLayout(this);
    m_mainLayout->setContentsMargins(24, 0, 24, 0);
    m_mainLayout->setSpacing(0);

    m_titleLabel = new QLabel(tr("AI Assistant"), this);
    m_titleLabel->setStyleSheet(QStringLiteral("QLabel{font-family:'%1';font-size:%2px;color:#111827;background:transparent;}")
                                    .arg(m_fontFamily)
                                    .arg(s(20)));

    // Transparent, so the bar's bottom border shows below the buttons.
    m_centerWidget = new QWidget(this);
    // Without a selector this covers the descendants as well, but the buttons' own sheets take
    // precedence over it.
    m_centerWidget->setStyleSheet(QStringLiteral("background:transparent;"));
    m_centerLayout = new QHBoxLayout(m_centerWidget);
    m_centerLayout->setContentsMargins(0, 0, 0, 0);
    m_centerLayout->setSpacing(8);
    m_addFilesButton = makeMiddleButton(tr("Add files"), QStringLiteral("addfile"), "SubTitleAddFiles");
    m_removeButton = makeMiddleButton(tr("Remove"), QStringLiteral("remove"), "SubTitleRemove");
    m_centerLayout->addWidget(m_addFilesButton);
    m_centerLayout->addWidget(m_removeButton);

    m_rightWidget = new QWidget(this);
    m_rightWidget->setStyleSheet(QStringLiteral("background:transparent;"));
    m_rightLayout = new QHBoxLayout(m_rightWidget);
    m_rightLayout->setContentsMargins(0, 0, 0, 0);
    m_rightLayout->setSpacing(12);
    m_closeButton = new VToolButton(m_rightWidget);
    // This name has to match the #SubTitleClose selectors in the sheet below.
    m_closeButton->setObjectName(QStringLiteral("SubTitleClose"));
    m_closeButton->setText(tr("Close"), 0);
    m_closeButton->setFixedSize(s(100), s(34));
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setStyleSheet(
        QStringLiteral("QToolButton#SubTitleClose{border:1px solid #D1D5DB;border-radius:6px;background:white;"
                       "color:#374151;font-family:'%1';font-size:%2px;}"
                       "QToolButton#SubTitleClose:hover{border-color:#2F6BFF;color:#2F6BFF;}"
                       "QToolButton#SubTitleClose:focus{border:2px solid #1D4ED8;}"
                       "QToolButton#SubTitleClose:disabled{border-color:#E5E7EB;color:#C0C4CC;}")
            .arg(m_fontFamily)
            .arg(s(14)));
    m_rightLayout->addWidget(m_closeButton);
    // Tab reaches every button of the bar; a click leaves the focus where
    // the user types. A Space must never reach Close unasked: it comes after
    // the other two, so a window that gives the focus to its first control
    // gives it to Add files, and the question box keeps the focus through a
    // Send (see ContentWidget).
    for (VToolButton* button : {m_addFilesButton, m_removeButton, m_closeButton})
        button->setFocusPolicy(Qt::TabFocus);

    m_mainLayout->addWidget(m_titleLabel);
    // The two equal stretches split the spare width, so the middle buttons are centred between the
    // title and Close, not on the bar. At scale 1 in a 1000 pixel bar with a 120 pixel title, 952
    // - 120 - 208 - 100 leaves 524, or 262 for each stretch. The buttons then start at 24 + 120 +
    // 262 = 406, where exact centring would give 396.
    m_mainLayout->addStretch(1);
    m_mainLayout->addWidget(m_centerWidget);
    m_mainLayout->addStretch(1);
    m_mainLayout->addWidget(m_rightWidget);
}

void SubTitleWidget::initConnect()
{
    // Each click is passed on as a signal of the bar, so the window never needs to know the
    // buttons. The checked flag that clicked carries is dropped, as these signals take no
    // arguments.
    connect(m_addFilesButton, &QToolButton::clicked, this, &SubTitleWidget::signalAddFiles);
    connect(m_removeButton, &QToolButton::clicked, this, &SubTitleWidget::signalRemove);
    connect(m_closeButton, &QToolButton::clicked, this, &SubTitleWidget::signalClose);
}

// Close is left out on purpose of access: it stays usable while the other two are off. Disabled
// buttons switch to their grey text and _gray picture by themselves.
void SubTitleWidget::setButtonsEnabled(bool enabled)
{
    if (m_addFilesButton)
        m_addFilesButton->setEnabled(enabled);
    if (m_removeButton)
        m_removeButton->setEnabled(enabled);
}
