/*
 * Draws one captured page per list row and turns clicks and the space bar into changes of its
 * check state. paint() lays the grey band first, then the picture and the name, then the check
 * box, so that the box stays on top of the picture. The state itself lives in the model under
 * Qt::CheckStateRole: toggle() writes it there and drawCheckbox() reads it back at the next paint.
 * getCheckboxRect() serves drawing and hit testing alike, which keeps the two in step.
 */
#include "capture/cameraimageitemdelegate.h"

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kBandHeight = 130;
constexpr int kPictureHeight = 105;
const QColor kBandColour(QStringLiteral("#969696"));
}

CameraImageItemDelegate::CameraImageItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QSize CameraImageItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The 130 pixel band, one line of text and 10 pixels to spare; drawImageAndText() puts the
    // name below the band.
    return QSize(200, 140 + option.fontMetrics.height());
}

void CameraImageItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    painter->save();
    drawBackground(painter, option.rect);
    drawImageAndText(painter, option, index);
    drawCheckbox(painter, option, index);
    painter->restore();
}

void CameraImageItemDelegate::drawBackground(QPainter* painter, const QRect& r) const
{
    // A QRect built from two corners includes both, hence the -1: rows top to top + 129 are 130
    // rows.
    painter->fillRect(QRect(QPoint(r.left(), r.top()), QPoint(r.right(), r.top() + kBandHeight - 1)), kBandColour);
}

void CameraImageItemDelegate::drawImageAndText(QPainter* painter, const QStyleOptionViewItem& option,
                                               const QModelIndex& index) const
{
    const QRect& r = option.rect;
    const QRect area(QPoint(r.left() + 5, r.top() + 15), QPoint(r.right() - 10, r.top() + 119));
    const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
    if (!icon.isNull()) {
        const QPixmap pixmap = icon.pixmap(icon.actualSize(QSize(1000, 1000)));
        if (pixmap.isNull()) {
            icon.paint(painter, area, Qt::AlignCenter);
        } else {
            // In a 200 pixel wide item the area is 185 wide, so a 60x40 picture grows to 157x105
            // and starts 14 pixels into the area, (185 - 157) / 2.
            const QSize size = pixmap.size().scaled(area.width(), kPictureHeight, Qt::KeepAspectRatio);
            painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
            const QPixmap scaled = pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            painter->drawPixmap(area.left() + (area.width() - size.width()) / 2,
                                area.top() + (kPictureHeight - size.height()) / 2, scaled);
        }
    }
    const QRect textRect(QPoint(r.left(), r.top() + kBandHeight), QPoint(r.right(), r.bottom()));
    painter->setPen(option.palette.color(option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
                                         QPalette::Text));
    painter->drawText(textRect, Qt::AlignHCenter | Qt::AlignTop, index.data(Qt::DisplayRole).toString());
}

QRect CameraImageItemDelegate::getCheckboxRect(const QRect& r)
{
    return QRect(r.left() + 5, r.top() + 5, 20, 20);
}

void CameraImageItemDelegate::drawCheckbox(QPainter* painter, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    QStyleOptionButton box;
    box.rect = getCheckboxRect(option.rect);
    box.state = QStyle::State_Enabled;
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    box.state |= checked ? QStyle::State_On : QStyle::State_Off;
    // Without a widget to ask, the application's style draws the box.
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_CheckBox, &box, painter, option.widget);
}

QWidget* CameraImageItemDelegate::createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const
{
    return nullptr;
}

bool CameraImageItemDelegate::toggle(QAbstractItemModel* model, const QModelIndex& index)
{
    const Qt::ItemFlags flags = model->flags(index);
    if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled))
        return false;
    // A partly checked item counts as unchecked and becomes checked.
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

bool CameraImageItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                          const QStyleOptionViewItem& option, const QModelIndex& index)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !getCheckboxRect(option.rect).contains(mouse->pos()))
            return false;
        // Only the release toggles, so a click changes the state once and a double click, with its
        // two releases, twice. Press and double click in the box are still reported as handled.
        if (event->type() == QEvent::MouseButtonRelease)
            toggle(model, index);
        return true;
    }
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
            // Returning here keeps the base class, which toggles on the space bar too, from
            // undoing the change.
            toggle(model, index);
            return true;
        }
        break;
    default:
        break;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
