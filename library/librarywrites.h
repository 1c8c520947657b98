#pragma once

#include "library/libraryconnection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the writing operations of the library share: the guard for stored
// paths (names go through LibraryNames::isSafeComponent), the text forms of
// stored values, and the way a batch takes the write lock.
namespace LibraryWrites {

// A stored path is either a cloud address or a path below one of the user's
// own folders ("/My Folder/" for files, "/Sign/" for signature images) whose
// components never step up or sideways: callers join it to the user's
// folder and open, copy or delete what it names. A path that does not start
// at that folder could, joined to the user's folder, name another user's
// ("/1234" + "5/My Folder/x" is user 12345's).
inline bool isSafeStoredPath(const QString& path, QLatin1String root = QLatin1String("/My Folder/"))
{
    if (path.contains(QChar(0)))
        return false;
    if (path.startsWith(QLatin1String("https://")))
        return true;
    if (!path.startsWith(root) || path.contains(QLatin1Char('\\')))
        return false;
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

// Thumbnails are Base64 text; the column takes text and never NULL, so an
// empty picture is stored as empty text and anything after a zero byte is
// not part of it.
inline QString thumbnailText(const QByteArray& thumbnail)
{
    const int zero = thumbnail.indexOf('\0');
    const QByteArray text = zero >= 0 ? thumbnail.left(zero) : thumbnail;
    return text.isEmpty() ? QString(QLatin1String("")) : QString::fromUtf8(text);
}

// A text value bound as text even when empty: a null QString would be bound
// as NULL.
inline QString nonNull(const QString& text)
{
    return text.isNull() ? QString(QLatin1String("")) : text;
}

// A batch holds the database's write lock from its start.
inline bool beginBatch(LibraryConnection& connection)
{
    return connection.transaction();
}

} // namespace LibraryWrites
