/*
 * Sets up a tree widget that shows no header row.
 */
#include "widgets/foldertreewidget.h"

#include <QHeaderView>

FolderTreeWidget::FolderTreeWidget(QWidget* parent)
    : QTreeWidget(parent)
{
    header()->hide();
}
