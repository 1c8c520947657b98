#pragma once

#include "kestravine/partfiles.h"

#include <QDateTime>
#include <QImage>
#include <QString>

#include <functional>

class QIODevice;

// Puts scanned pages into the target folder. A page appears there only
// complete: it is written under a hidden temporary name in the same folder
// (a part file, held by its writer until it has its name), flushed, and
// then linked to its final name, which never replaces a file already there
// (the next free number is taken instead). So the importer, which reads the
// folder after the program has ended, never meets half a page or loses a
// file.
namespace PageWriter {

// Colour and grey pages, however they are encoded.
constexpr int kJpegQuality = 90;

// Colour and grey pages become JPEG; line art stays PNG, where JPEG would
// smear the edges and make the file larger.
QString suffixFor(const QImage& page);

// A page encoded into a hidden temporary file of the target folder, not yet
// published under its name.
struct EncodedPage
{
    QString tempPath; // empty when encoding failed
    QString folder;
    QString suffix;
    QString error;
    PartFiles::Hold hold; // on the temporary file, until it is named or removed
};

// The slow half, safe to run for several pages at once: `write` fills the
// temporary file (or sets *error and returns false).
using FileWriter = std::function<bool(QIODevice* file, QString* error)>;
EncodedPage store(const QString& folder, const QString& suffix, const FileWriter& write);
// store() of an image in the format suffixFor() chooses; quality of a JPEG,
// 0 to 100.
EncodedPage encode(const QImage& page, const QString& folder, int quality = kJpegQuality);
// The quick half, in page order: links the page to base (empty: "Scan
// yyyy-MM-dd hh-mm-ss" of now) + "-" + the next free number + suffix and
// drops the temporary name. The page gets the permissions a new file of the
// user gets (the umask's). Returns the path, or an empty text with *error
// set (the temporary file is removed either way); a base that is no plain
// name (isPlainName) is refused.
QString publish(const EncodedPage& page, const QString& base, QString* error);

// Whether text can be part of a page's name without leading out of the
// folder: no slash, backslash, NUL or "..".
bool isPlainName(const QString& text);

QString defaultBase(const QDateTime& when);

// Whether folder is an existing folder this process can create files in.
bool isWritableFolder(const QString& folder);

} // namespace PageWriter
