#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The copy step of importing files into a folder of the library: each
// chosen file is copied in under a free name; the originals are only read.
namespace ImportCopy {

// Longest file name the library takes in; longer names are not copied.
constexpr int kMaxNameLength = 64;

// Whether the import takes a file of this name (by its suffix, any case).
bool isAccepted(const QString& path);
// The chosen paths the import takes, in their order.
QStringList accepted(const QStringList& chosen);

enum class Refusal {
    NameTooLong,  // the name has more than kMaxNameLength characters
    Folder,       // a folder, not a file
    InLibrary,    // already lies in the user's folder
    Unreadable,   // missing or cannot be opened
    CopyFailed,   // the copy could not be written (or its name was taken)
};

struct Refused {
    QString path;
    Refusal why;
};

struct Result {
    QStringList copies;     // the new files, in the order of the sources
    QList<Refused> refused; // the sources that were left out, and why
};

// Called after each copy that succeeded: the source's index, the number of
// sources and the name of the copy.
using Step = std::function<void(int index, int count, const QString& copyName)>;

// Copies the sources into targetDir, which is the directory of the
// library folder folderId below userFolder. A copy never replaces a file;
// its name is the source's or, when that is used on disk or in the library,
// "<name before the first dot>-<n>.<suffix>".
Result copyInto(const QStringList& sources, const QString& targetDir, const QString& folderId,
                const QString& userFolder, const Step& step = {});

} // namespace ImportCopy
