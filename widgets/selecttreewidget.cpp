/*
 * Builds the chooser's tree and hides its column header.
 */
#include "widgets/selecttreewidget.h"

#include <QHeaderView>

SelectTreeWidget::SelectTreeWidget(QWidget* parent)
    : QTreeWidget(parent)
{
    header()->hide();
}
