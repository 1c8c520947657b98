/*
 * Paints a tool button after reducing its icon to the one picture that fits its state. paintEvent
 * builds the option through initStyleOption, which gets an icon mode from modeForState and swaps
 * in a single pixmap. The style then draws from that picture alone.
 */
#include "widgets/vtoolbutton.h"

#include <QIcon>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace {

// The icon mode the button's state selects; false when the icon stays as
// the style would draw it.
bool modeForState(const QStyleOptionToolButton& option, bool widgetEnabled, bool checked,
                  QIcon::Mode& mode)
{
    const bool enabled = option.state & QStyle::State_Enabled;
    // The order sets the priority: pressed beats hover, and the checked state counts only when
    // neither applies.
    if (enabled && (option.state & QStyle::State_Sunken)) {
        mode = QIcon::Selected;
        return widgetEnabled;
    }
    if (enabled && (option.state & QStyle::State_MouseOver)) {
        mode = QIcon::Active;
        return widgetEnabled;
    }
    if (!enabled) {
        mode = QIcon::Disabled;
        return !widgetEnabled;
    }
    mode = checked ? QIcon::Active : QIcon::Normal;
    return true;
}

} // namespace

VToolButton::VToolButton(QWidget* parent)
    : QToolButton(parent)
{
}

void VToolButton::setText(const QString& text, int spaces)
{
    // A negative count is treated as 0. The blanks become part of the text, so text() returns them
    // too.
    QToolButton::setText(QString(qMax(0, spaces), QLatin1Char(' ')) + text);
}

void VToolButton::setData(int role, const QVariant& value)
{
    m_data.insert(role, value);
}

QVariant VToolButton::data(int role) const
{
    return m_data.value(role);
}

void VToolButton::initStyleOption(QStyleOptionToolButton* option) const
{
    if (!option)
        return;
    QToolButton::initStyleOption(option);
    if (option->icon.isNull())
        return;
    QIcon::Mode mode = QIcon::Normal;
    if (!modeForState(*option, isEnabled(), isChecked(), mode))
        return;
    // The Off picture is requested even for a checked button, because modeForState already
    // expresses checked as Active.
    option->icon = QIcon(option->icon.pixmap(option->iconSize, mode, QIcon::Off));
}

void VToolButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    // The base initStyleOption is not virtual here, so the button is painted in full to get this
    // class's version used.
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}
