/*
 * Starts as an empty item model; its user supplies columns and rows.
 */
#include "filebrowser/fileitemmodel.h"

FileItemModel::FileItemModel(QObject* parent)
    : QStandardItemModel(parent)
{
}

FileItemModel::~FileItemModel() = default;
