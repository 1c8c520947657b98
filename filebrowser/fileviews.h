#pragma once

#include <QListView>
#include <QTableView>

// The table of the file pane. A press on empty space leaves no current
// item; a right-button double click opens nothing.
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
};

// The thumbnail grid of the file pane; a right-button double click opens
// nothing.
class FileListView : public QListView
{
    Q_OBJECT
public:
    explicit FileListView(QWidget* parent = nullptr);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
