#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

// Files that already lie in the user's folder become library records: live,
// not uploaded, waiting for the next push, each with its thumbnail. Safe on
// any thread (thumbnails are drawn on QImage, the database is reached
// through a connection of the calling thread).
namespace LibraryImport {

struct Outcome {
    int records = 0;     // records made (paths that exist)
    bool stored = true;  // whether the database took all of them
};

// Called once per recorded file, from any thread, as its thumbnail is done:
// its index in `paths`, the number of paths and its name.
using Step = std::function<void(int index, int count, const QString& fileName)>;
// Asked before each thumbnail; true skips the rest of the pictures (the
// records are still stored, with empty thumbnails).
using Hurry = std::function<bool()>;
// Asked once the pictures are made, just before the records are written:
// false writes nothing (records 0, stored false).
using MayStore = std::function<bool()>;

// Records every existing path into folderId with one Helper::Insert_Files
// call. userFolder is the data root followed by the user id; it is taken off
// the front of each path to make the stored "/My Folder/..." path.
// Thumbnails are made in parallel: a PDF's comes from the conversion
// program, which takes a process start per file.
Outcome recordFiles(const QStringList& paths, const QString& folderId, const QString& userFolder,
                    const Step& step = {}, const Hurry& hurry = {}, const MayStore& mayStore = {});

// The Base64 thumbnail of a file at the configured size ([PicSalse] of
// conf.ini) in the file's own format (a PDF's as JPEG); empty when the file
// gives no picture.
QByteArray thumbnailOf(const QString& path, const QSize& box);
QSize configuredThumbnailBox();

} // namespace LibraryImport
