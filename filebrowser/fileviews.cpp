#include "filebrowser/fileviews.h"

#include <QMouseEvent>

FileTableView::FileTableView(QWidget* parent)
    : QTableView(parent)
{
    setObjectName(QStringLiteral("FileTableView"));
}

void FileTableView::mousePressEvent(QMouseEvent* event)
{
    setCurrentIndex(QModelIndex());
    QTableView::mousePressEvent(event);
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return;
    if (event->button() == Qt::LeftButton)
        emit leftClicked(index);
    else
        emit rightClicked(index);
}

void FileTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        return;
    QTableView::mouseDoubleClickEvent(event);
}

FileListView::FileListView(QWidget* parent)
    : QListView(parent)
{
    setObjectName(QStringLiteral("FileListView"));
}

void FileListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        return;
    QListView::mouseDoubleClickEvent(event);
}
