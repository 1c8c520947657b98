/*
 * Draws a check box in chosen header sections and toggles it on a left press. One map drives both:
 * a column is checkable while it has an entry, and the entry's value is its state. paintSection
 * reads the map to choose the picture, and mousePressEvent changes it before emitting the signal.
 */
#include "widgets/vheaderview.h"

#include "core/commonfunc.h"
#include "widgets/widgetimages.h"

#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace {

int s(int px)
{
    return CommonFunc::sizeScale(px);
}

} // namespace

VHeaderView::VHeaderView(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent)
{
    qxInitWidgetImages();
    setSectionsClickable(true);
}

void VHeaderView::setColumnCheckable(int column, bool checkable)
{
    // Insert replaces an existing entry, so a second call with true puts a checked column back to
    // unchecked.
    if (checkable)
        m_checkStates.insert(column, Qt::Unchecked);
    else
        m_checkStates.remove(column);
}

void VHeaderView::setColumnChecked(int column, int state)
{
    // This also makes a column checkable that was plain before. No signal is emitted, so a slot of
    // columnSectionClicked can call it without looping.
    m_checkStates.insert(column, state);
    updateSection(0);
}

bool VHeaderView::event(QEvent* event)
{
    return QHeaderView::event(event);
}

void VHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!m_checkStates.contains(logicalIndex)) {
        painter->save();
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        return;
    }

    // The section's own text starts further right; the strip left of it
    // holds the box.
    painter->save();
    QHeaderView::paintSection(painter, rect.adjusted(s(48), 0, 0, 0), logicalIndex);
    painter->restore();

    QStyleOptionButton option;
    option.rect = rect.adjusted(s(12), 0, 0, 0);
    option.state = QStyle::State_Enabled;
    option.iconSize = QSize(s(20), s(20));
    const int state = m_checkStates.value(logicalIndex);
    if (state == Qt::Checked) {
        option.state |= QStyle::State_On;
        option.icon = QIcon(QStringLiteral(":/images/Custom/CheckBox_chk.svg"));
    } else if (state == Qt::Unchecked) {
        option.state |= QStyle::State_Off;
        option.icon = QIcon(QStringLiteral(":/images/Custom/CheckBox_unchk.svg"));
    }
    // CE_CheckBoxLabel draws the icon and text but not the style's own indicator, so the SVG
    // picture serves as the box.
    style()->drawControl(QStyle::CE_CheckBoxLabel, &option, painter);
}

void VHeaderView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->localPos().toPoint();
    const int logicalIndex = logicalIndexAt(orientation() == Qt::Horizontal ? pos.x() : pos.y());
    const int left = s(12);
    const int right = s(12) + s(20);
    // Both bounds are exclusive: if scaling leaves pixels unchanged, x from 13 to 31 hits the box.
    if (pos.x() > left && pos.x() < right && m_checkStates.contains(logicalIndex)) {
        // Any state but Unchecked turns into Unchecked: 0 becomes 2, while 1 and 2 become 0.
        const int next = m_checkStates.value(logicalIndex) == Qt::Unchecked ? Qt::Checked : Qt::Unchecked;
        // Stored before the signal, so a slot that reads columnChecked sees the new state.
        m_checkStates.insert(logicalIndex, next);
        emit columnSectionClicked(logicalIndex, next);
    }
    updateSection(0);
}
