#pragma once

#include <QListView>
#include <QTableView>

// The table of the file pane. A press on empty space leaves no current
// item; a right-button double click opens nothing. Home and End (with or
// without Ctrl) go to the first and the last file and select it.
class FileTableView : public QTableView
{
    Q_OBJECT
public:
    explicit FileTableView(QWidget* parent = nullptr);

signals:
    void leftClicked(const QModelIndex& index);
    void rightClicked(const QModelIndex& index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
};

// The thumbnail grid of the file pane; a right-button double click opens
// nothing. Home and End select the file they go to, as in the table.
class FileListView : public QListView
{
    Q_OBJECT
public:
    explicit FileListView(QWidget* parent = nullptr);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
};
