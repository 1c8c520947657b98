/*
 * Builds a tile from nested frames and labels and keeps its texts in those labels. The constructor
 * runs initUI first, and the icon and text methods rely on the labels made there. Object names and
 * dynamic properties are what a style sheet can select on. The stored state decides whether new
 * texts also become tooltips, and state 0 changes the properties as well.
 */
#include "widgets/vtoolitem.h"

#include "widgets/vwidget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Sets the properties, then re-polishes so that property selectors apply.
void markDisabled(QWidget* widget, std::initializer_list<const char*> falseProperties)
{
    // Setting an undeclared name creates a dynamic property, so none of these has to exist
    // beforehand.
    for (const char* name : falseProperties)
        widget->setProperty(name, false);
    widget->setProperty("disabled", true);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace

VToolItem::VToolItem(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("VToolItem"));
    initUI();
}

void VToolItem::initUI()
{
    m_layout = new QGridLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    // The frames are VWidgets because those paint their style-sheet box, which this plain QWidget
    // subclass does not do for itself.
    m_allWidget = new VWidget(this);
    m_allWidget->setObjectName(QStringLiteral("ToolAllWidget"));
    m_layout->addWidget(m_allWidget, 0, 0);

    auto* allLayout = new QHBoxLayout(m_allWidget);
    allLayout->setContentsMargins(0, 0, 0, 0);
    allLayout->setSpacing(0);
    m_leftWidget = new VWidget(m_allWidget);
    m_leftWidget->setObjectName(QStringLiteral("ToolLeftWidget"));
    m_rightWidget = new VWidget(m_allWidget);
    m_rightWidget->setObjectName(QStringLiteral("ToolRightWidget"));
    // Stretch 1 to 2: of 300 px the left part gets about 100 and the right about 200, as far as
    // the size limits of the contents allow.
    allLayout->addWidget(m_leftWidget, 1);
    allLayout->addWidget(m_rightWidget, 2);

    // Unlike the other layouts here, this one keeps the style's default margins, which hold the
    // icon off the frame's edge.
    auto* leftLayout = new QHBoxLayout(m_leftWidget);
    m_iconLabel = new QLabel(m_leftWidget);
    m_iconLabel->setObjectName(QStringLiteral("ToolIconLabel"));
    // The picture is stretched to the label's size without keeping its aspect ratio.
    m_iconLabel->setScaledContents(true);
    leftLayout->addWidget(m_iconLabel);

    auto* rightLayout = new QVBoxLayout(m_rightWidget);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addSpacing(10);
    m_nameLabel = new QLabel(m_rightWidget);
    m_nameLabel->setObjectName(QStringLiteral("ToolNameLabel"));
    m_describeLabel = new QLabel(m_rightWidget);
    m_describeLabel->setObjectName(QStringLiteral("ToolDescribeLabel"));
    m_describeLabel->setWordWrap(true);
    m_describeLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    rightLayout->addWidget(m_nameLabel, 1);
    rightLayout->addWidget(m_describeLabel, 1);
}

void VToolItem::setIcon(const QPixmap& pixmap)
{
    m_iconLabel->setPixmap(pixmap);
}

void VToolItem::setName(const QString& name)
{
    m_nameLabel->setText(name);
    // In any other state the tooltips keep their earlier text, so the order of calls matters:
    // setState(0) before the first setName leaves the name without a tooltip.
    if (m_state == 1) {
        m_nameLabel->setToolTip(name);
        m_iconLabel->setToolTip(name);
    }
}

void VToolItem::setDescribe(const QString& describe)
{
    m_describeLabel->setText(describe);
    if (m_state == 1)
        m_describeLabel->setToolTip(describe);
}

void VToolItem::setId(int id)
{
    m_id = id;
}

int VToolItem::getId() const
{
    return m_id;
}

QString VToolItem::getName() const
{
    // The label is the only store of the name, so this returns exactly what setName last put
    // there, or an empty string before that.
    return m_nameLabel->text();
}

QString VToolItem::getDescribe() const
{
    return m_describeLabel->text();
}

void VToolItem::setState(int state)
{
    m_state = state;
    // Going from 0 back to 1 lets tooltips follow new texts again, but returns here without
    // touching the properties.
    if (state != 0)
        return;
    for (QWidget* frame : {static_cast<QWidget*>(m_allWidget), static_cast<QWidget*>(m_leftWidget),
                           static_cast<QWidget*>(m_rightWidget)})
        markDisabled(frame, {"pressedmatches", "normalmatches", "hovormatches"});
    for (QWidget* label : {static_cast<QWidget*>(m_nameLabel), static_cast<QWidget*>(m_describeLabel)})
        markDisabled(label, {"pagematches"});
}

void VToolItem::mousePressEvent(QMouseEvent* event)
{
    // Taken here so that the list holding the tile does not select it.
    event->accept();
}

void VToolItem::mouseDoubleClickEvent(QMouseEvent*)
{
    // Sent for any mouse button and in any state, so a receiver that treats state 0 differently
    // has to check for itself.
    emit doubleClicked();
}

void VToolItem::enterEvent(QEvent*)
{
}

void VToolItem::leaveEvent(QEvent*)
{
}
