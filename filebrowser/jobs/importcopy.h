#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The copy step of importing files into a folder of the library: each
// chosen file is copied in under a free name; the originals are only read.
// Each copy is journalled until the library holds its record, so that a copy
// that never got one (the window went, the program was killed, the disk
// filled up) is taken out again instead of lying there unknown.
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
    QStringList steps;      // each copy's journal step, until it is settled
    QList<Refused> refused; // the sources that were left out, and why
    // The disk of the library filled up: this many sources (the one whose
    // copy did not fit and all after it) were not copied. diskFull names
    // where that disk is mounted.
    int leftForSpace = 0;
    QString diskFull;
    bool stopped = false;   // asked to stop before every source was done
};

// Called after each copy that succeeded: the source's index, the number of
// sources and the name of the copy.
using Step = std::function<void(int index, int count, const QString& copyName)>;
// Asked before each source: true ends the import there.
using Stop = std::function<bool()>;

// Copies the sources into targetDir, which is the directory of the
// library folder folderId below userFolder. A copy never replaces a file;
// its name is the source's or, when that is used on disk or in the library,
// "<name before the first dot>-<n>.<suffix>".
Result copyInto(const QStringList& sources, const QString& targetDir, const QString& folderId,
                const QString& userFolder, const Step& step = {}, const Stop& stop = {});

struct Settlement {
    QStringList removed;   // copies the library did not hold, taken out again
    // Copies whose record could not be looked up (a library that cannot be
    // read, as on a disk with no room left): they keep their steps.
    QStringList openCopies;
    QStringList openSteps;
};

// Once the records of copies into folderId are written: a copy the library
// holds keeps its place, one it does not hold is removed again, and their
// steps are closed. A step left open is settled by a later call or at the
// next sign-in.
Settlement settle(const QStringList& copies, const QStringList& steps, const QString& folderId,
                  const QString& userFolder);

// For the journal at sign-in: whether a step is an import's, and settling it
// as above (false: not settled, the step stays).
bool isStep(const QJsonObject& step);
bool settleStep(const QString& userFolder, const QJsonObject& step);

// Tests: runs after each copy, with the import's stop question.
void setCopyHook(std::function<void(int index, const Stop& stop)> hook);

} // namespace ImportCopy
