#include "filebrowser/fileviews.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// Home and End (Ctrl or not, without Shift) select the file they reach. The
// views select one file at a time, and a Ctrl key held for picking several
// would otherwise only move the current file, leaving the old one selected.
bool selectsWhatItReaches(const QModelIndex& index, const QEvent* event)
{
    if (!index.isValid() || !event || event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return (key->key() == Qt::Key_Home || key->key() == Qt::Key_End) && !(key->modifiers() & Qt::ShiftModifier);
}

} // namespace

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

QModelIndex FileTableView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // A row is one file: Home and End go to the first and the last one, to
    // its name, not along the row to its first or last cell.
    if (action != MoveHome && action != MoveEnd)
        return QTableView::moveCursor(action, modifiers);
    const QAbstractItemModel* rows = model();
    if (!rows || rows->rowCount(rootIndex()) == 0)
        return QModelIndex();
    return rows->index(action == MoveHome ? 0 : rows->rowCount(rootIndex()) - 1, 0, rootIndex());
}

QItemSelectionModel::SelectionFlags FileTableView::selectionCommand(const QModelIndex& index,
                                                                    const QEvent* event) const
{
    if (selectsWhatItReaches(index, event))
        return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    return QTableView::selectionCommand(index, event);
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

QItemSelectionModel::SelectionFlags FileListView::selectionCommand(const QModelIndex& index,
                                                                   const QEvent* event) const
{
    if (selectsWhatItReaches(index, event))
        return QItemSelectionModel::ClearAndSelect;
    return QListView::selectionCommand(index, event);
}
