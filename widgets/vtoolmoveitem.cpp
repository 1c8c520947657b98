/*
 * Puts a fixed-size icon beside a name and turns mouse presses and double clicks into signals. The
 * name is kept in its label alone, and the id is carried for the caller without being interpreted.
 */
#include "widgets/vtoolmoveitem.h"

#include "core/commonfunc.h"

#include <QHBoxLayout>
#include <QLabel>

VToolMoveItem::VToolMoveItem(QWidget* parent)
    : QWidget(parent)
{
    initUI();
}

void VToolMoveItem::initUI()
{
    m_layout = new QHBoxLayout(this);
    m_iconLabel = new QLabel(this);
    // The fixed size leaves any extra width to the name, although both labels have the same
    // stretch.
    m_iconLabel->setFixedSize(CommonFunc::sizeScale(29), CommonFunc::sizeScale(29));
    m_iconLabel->setStyleSheet(QStringLiteral("QLabel{ background:transparent;border:0px;  }"));
    m_nameLabel = new QLabel(this);
    // The scaled pixel size is written into the sheet as text, so it is settled once, at
    // construction.
    m_nameLabel->setStyleSheet(QStringLiteral("QLabel{ color: #424242; border:0px;  background:transparent;  "
                                              "font: normal %1px 'Roboto';}")
                                   .arg(CommonFunc::sizeScale(16)));
    m_layout->addWidget(m_iconLabel, 1);
    m_layout->addWidget(m_nameLabel, 1);
    setWindowFlags(Qt::FramelessWindowHint);
}

void VToolMoveItem::setIcon(const QPixmap& pixmap)
{
    m_iconLabel->setScaledContents(true);
    m_iconLabel->setPixmap(pixmap);
}

void VToolMoveItem::setName(const QString& name)
{
    m_nameLabel->setText(name);
    m_nameLabel->setToolTip(name);
    m_iconLabel->setToolTip(name);
}

void VToolMoveItem::setId(int id)
{
    m_id = id;
}

int VToolMoveItem::getId() const
{
    return m_id;
}

QString VToolMoveItem::getName() const
{
    return m_nameLabel->text();
}

bool VToolMoveItem::eventFilter(QObject* watched, QEvent* event)
{
    return QWidget::eventFilter(watched, event);
}

void VToolMoveItem::mousePressEvent(QMouseEvent*)
{
    // Any mouse button counts. The event stays accepted, so it does not travel on to the widget
    // that holds the tile.
    emit clicked();
}

void VToolMoveItem::mouseDoubleClickEvent(QMouseEvent*)
{
    emit doubleClicked();
}
