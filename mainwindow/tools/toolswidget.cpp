/*
 * Shows the tool catalogue as groups of cards on a scrolling page with a painted background. The
 * constructor makes just the empty frame and title; the cards wait for the first showEvent() that
 * finds tools in the list shared by all pages. If the list is still empty, a timer reads it again
 * until tools arrive or the page is hidden. Picking a card emits signalStartImageToolApp with its
 * id.
 */
#include "mainwindow/tools/toolswidget.h"

#include "core/commonfunc.h"
#include "core/confighelper.h"
#include "core/helper.h"

#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QScrollArea>
#include <QStyleOption>
#include <QTimer>
#include <QVBoxLayout>

void qxInitToolImages();

namespace {

int s(int px)
{
    return CommonFunc::sizeScale(px);
}

} // namespace

void updateListViewHeight(QListView* view)
{
    ToolCards::fitListHeight(view, 285);
}

// Created on first use and returned by reference, so once one page has filled it, another page
// builds from it without reading the catalogue. Callers change the shared list itself.
QList<VToolItemData>& ToolsWidget::toolList()
{
    static QList<VToolItemData> list;
    return list;
}

ToolsWidget::ToolsWidget(QWidget* parent)
    : QWidget(parent)
{
    qxInitToolImages();
    setObjectName(QStringLiteral("ToolsWidget"));
    m_background = QPixmap(QStringLiteral(":/images/MainWindow/ToolsManage/ALLToolBK.png"));
    m_fontFamily = ConfigHelper::getFontFamillyName();
    initUI();
    // There are no groups yet, so this call sets just the title; build() calls it again once the
    // cards exist.
    initText();
    setWindowModality(Qt::NonModal);
}

void ToolsWidget::initUI()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(s(60), 0, 0, 0);
    layout->setSpacing(0);

    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("ToolsTitleLabel"));
    m_titleLabel->setFixedHeight(s(90));
    m_titleLabel->setStyleSheet(QStringLiteral("QLabel{background:transparent;font: normal %1px '%2';border-radius: "
                                               "0px;border-bottom: 0px solid #DCDCDC; }")
                                    .arg(s(24))
                                    .arg(m_fontFamily));

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setStyleSheet(QStringLiteral("QScrollArea{border:0px;background:transparent; }"));
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setWidgetResizable(true);
    m_content = new QWidget(m_scrollArea);
    // Content and viewport stay unpainted so that the picture drawn in paintEvent() shows behind
    // the cards.
    m_content->setAutoFillBackground(false);
    m_content->setAttribute(Qt::WA_TranslucentBackground);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(20);
    m_scrollArea->setWidget(m_content);
    m_scrollArea->viewport()->setAutoFillBackground(false);

    layout->addWidget(m_titleLabel);
    layout->addWidget(m_scrollArea);
}

void ToolsWidget::initText()
{
    m_titleLabel->setText(tr("All Tools"));
    ToolCards::retranslate(m_groups, 0);
}

// Does nothing when no poll is running. The timer goes through deleteLater() because
// pollToolsData() calls this from the timer's own timeout signal, where deleting it directly would
// destroy the sender.
void ToolsWidget::stopPoll()
{
    if (m_pollTimer) {
        m_pollTimer->stop();
        m_pollTimer->deleteLater();
        m_pollTimer = nullptr;
    }
}

void ToolsWidget::build()
{
    // Cards first, since initText() translates the groups made here. m_built then keeps later
    // shows from adding them a second time.
    initTools();
    initText();
    m_built = true;
}

void ToolsWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_built)
        return;
    if (toolList().isEmpty())
        Helper::Select_ToolManager(toolList());
    // Ends an earlier poll before a new one may start, so two timers never run side by side.
    stopPoll();
    if (toolList().isEmpty()) {
        m_pollTimer = new QTimer(this);
        connect(m_pollTimer, &QTimer::timeout, this, &ToolsWidget::pollToolsData);
        m_pollTimer->start(kPollMs);
        return;
    }
    build();
}

void ToolsWidget::hideEvent(QHideEvent* event)
{
    // A hidden page does not poll; the next showEvent() starts over if the page is still not
    // built.
    stopPoll();
    QWidget::hideEvent(event);
}

void ToolsWidget::pollToolsData()
{
    // Emptied first so that each attempt starts from a clean list.
    toolList().clear();
    Helper::Select_ToolManager(toolList());
    if (toolList().isEmpty())
        return;
    stopPoll();
    build();
}

void ToolsWidget::initTools()
{
    if (toolList().isEmpty())
        Helper::Select_ToolManager(toolList());
    m_contentLayout->setSpacing(0);
    ToolCards::GroupStyle style;
    style.fontFamily = m_fontFamily;
    style.titlePadding = 20;
    // Each grid cell is one pixel larger than the 285 by 122 card, before scaling.
    style.grid = QSize(s(285) + s(1), s(122) + s(1));
    style.spacingAfter = 10;
    style.fallbackItemWidth = 285;
    m_groups = ToolCards::buildGroups(m_contentLayout, m_content, toolList(), style,
                                      [this](int toolId) { emit signalStartImageToolApp(toolId); });
}

void ToolsWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Stretched over the whole page and drawn first, so that the style's own drawing lands on top
    // of it.
    painter.drawPixmap(rect(), m_background);
    QStyleOption option;
    option.initFrom(this);
    // A QWidget subclass with its own paintEvent() has to draw this primitive itself, or style
    // sheet backgrounds and borders would not appear on it.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    QWidget::paintEvent(event);
}
