/*
 * Puts up a new toast for each call through one shared helper, so error() and success() differ
 * only in their icon and several notices can be on screen together.
 */
#include "accounts/accounttoast.h"

#include "widgets/tooltipwidget.h"

namespace {

void show(TooltipWidget::IconSet icon, const QString& text, int closeMs)
{
    auto* toast = new TooltipWidget(nullptr);
    toast->setIcon(icon);
    toast->setTextColor(TooltipWidget::COLOR_WHITE, text, false);
    toast->show();
    toast->setCloseTime(closeMs);
}

} // namespace

namespace AccountToast {

void error(const QString& text, int closeMs)
{
    show(TooltipWidget::ICON_ERROR, text, closeMs);
}

void success(const QString& text, int closeMs)
{
    show(TooltipWidget::ICON_COMPLETE, text, closeMs);
}

} // namespace AccountToast
