#pragma once

#include <QTreeWidget>

// The folder panel's tree: a header-less tree widget, painted by
// FolderTreeItemDelegate.
class FolderTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit FolderTreeWidget(QWidget* parent = nullptr);
};
