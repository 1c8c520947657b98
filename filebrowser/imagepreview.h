#pragma once

#include <QSize>
#include <QString>

class QAbstractItemView;
class QHelpEvent;
class QModelIndex;

// The picture a file view shows as the tool tip of a local image file.
namespace ImagePreview {

// The file an item stands for on disk, below the user's folder; empty when
// its folder cannot be placed or the name would lead out of the folder.
QString localPath(const QString& userId, const QModelIndex& index);
// The preview's size: the image's size, or fitted into limit x limit.
QSize previewSize(const QSize& image, int limit);
// The tool tip text for the image at path, or an empty text when the file
// is no image that can be shown so (missing, another type, unreadable).
// `fallback` is set when the file is an image type we do not decode here,
// so that the item's ordinary tool tip should show instead.
QString html(const QString& path, int limit, bool* fallback = nullptr);

// Handles a tool-tip event over an item of the view; false when the event
// is left to the standard handling.
bool show(QHelpEvent* event, QAbstractItemView* view, const QModelIndex& index, const QString& userId,
          int limit, bool* fallback);

} // namespace ImagePreview
