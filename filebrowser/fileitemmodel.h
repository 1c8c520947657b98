#pragma once

#include <QStandardItemModel>

// The rows of the view the file pane shows: four columns (name, date, size,
// kind), five with the sync state second in a signed-in "My Folder" view.
// The column-0 item of a row carries the row's data (FileItemRole).
class FileItemModel : public QStandardItemModel
{
    Q_OBJECT
public:
    explicit FileItemModel(QObject* parent = nullptr);
    ~FileItemModel() override;
};
