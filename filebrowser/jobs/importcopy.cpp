/*
 * Copies chosen files into one library folder and later decides, by looking at the library's
 * records, which of those copies may stay. copyInto checks each source, reserves a name, opens a
 * journal step and only then copies; it hands back the copies and their steps as two parallel
 * lists. The caller writes the records in between, and settle then keeps or removes each copy and
 * closes its step. settleStep reaches the same verdict from a journal entry alone, for steps that
 * an earlier run left open.
 */
#include "filebrowser/jobs/importcopy.h"

#include "core/loghelper.h"
#include "filebrowser/jobs/jobdisk.h"
#include "filebrowser/jobs/jobjournal.h"
#include "filebrowser/jobs/librarytransfer.h"
#include "library/librarycodes.h"
#include "library/libraryconnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QSqlQuery>

namespace {

// Written into each step by copyInto and matched by isStep: with another value, steps already in a
// journal would no longer be recognised.
const QString kOp = QStringLiteral("import");
// Room a journal step needs: a block of the disk, with some to spare.
constexpr qint64 kStepRoom = 64 * 1024;

QMutex hookMutex;
std::function<void(int, const ImportCopy::Stop&)> copyHook;

void afterCopy(int index, const ImportCopy::Stop& stop)
{
    // Taken out under the lock and called without it, so a hook may itself call setCopyHook
    // without a deadlock.
    std::function<void(int, const ImportCopy::Stop&)> hook;
    {
        QMutexLocker lock(&hookMutex);
        hook = copyHook;
    }
    if (hook)
        hook(index, stop);
}

// The stored form of a path below the user's folder: "/My Folder/...".
QString relativeTo(const QString& userFolder, const QString& path)
{
    // The slash keeps a sibling out: below "/u/al", "/u/al/My Folder/a.png" becomes "/My
    // Folder/a.png", while "/u/alice/a.png" stays whole. The leading slash remains, so userFolder
    // + result is the full path again.
    return path.startsWith(userFolder + QLatin1Char('/')) ? path.mid(userFolder.size()) : path;
}

// The stored paths of folderId's records, live or in the bin, read at once
// for all the copies of an import; false when the library cannot be read.
bool recordedPaths(const QString& folderId, QSet<QString>* paths)
{
    LibraryConnection db;
    if (!db.exec(QStringLiteral("SELECT b.file_path FROM folder_2_file a JOIN file_info b ON b.id = a.file_id "
                                "WHERE a.folder_id = ? AND a.status IN (?, ?);"),
                 {folderId, int(RecordStatus::Live), int(RecordStatus::InBin)}))
        return false;
    while (db.query()->next())
        paths->insert(LibraryConnection::toText(db.query()->value(0)));
    return true;
}

// Open means that no verdict was reached or the removal failed; the copy may still lie there, so
// its step must not be closed.
enum class Settled { Kept, Removed, Open };

Settled settleCopy(const QString& userFolder, const QSet<QString>& recorded, const QString& relativePath)
{
    // An exact comparison: relativePath must have the form the records use. A copy that is already
    // gone counts as Removed, so settling the same step twice does no harm.
    if (recorded.contains(relativePath))
        return Settled::Kept;
    return JobDisk::removeBelow(userFolder + QStringLiteral("/My Folder"), userFolder + relativePath)
        ? Settled::Removed
        : Settled::Open;
}

} // namespace

namespace ImportCopy {

bool isAccepted(const QString& path)
{
    static const QStringList suffixes = {
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),  QStringLiteral("tiff"),
        QStringLiteral("tif"), QStringLiteral("bmp"),  QStringLiteral("pdf"),  QStringLiteral("txt"),
        QStringLiteral("xlsx"), QStringLiteral("xls"), QStringLiteral("docx"), QStringLiteral("doc"),
        QStringLiteral("pptx"), QStringLiteral("ppt")};
    // Only the part after the last dot counts: "scan.v2.PDF" gives "pdf" and is taken, a name
    // without a dot is not.
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && suffixes.contains(path.mid(dot + 1).toLower());
}

QStringList accepted(const QStringList& chosen)
{
    QStringList kept;
    for (const QString& path : chosen) {
        if (isAccepted(path))
            kept << path;
    }
    return kept;
}

Result copyInto(const QStringList& sources, const QString& targetDir, const QString& folderId,
                const QString& userFolder, const Step& step, const Stop& stop)
{
    Result result;
    // Names compare without case, as in the library: the copies made so far
    // count as taken too, "a-1.PNG" must not sit beside "a-1.png".
    QStringList taken = LibraryTransfer::namesInFolder(folderId);
    JobDisk::NameRule rule;
    rule.baseBeforeFirstDot = true;
    rule.maxLength = kMaxNameLength;
    QDir().mkpath(targetDir);

    // Asked only after a failure, to tell a full disk from other causes. With 10 sources and a
    // failure at index 3, leftForSpace is 7; the failed source is counted there and not listed as
    // refused.
    auto outOfRoom = [&](const QString& where, qint64 bytes, int index) {
        QString mount;
        if (!JobDisk::lacksSpace(where, bytes, &mount))
            return false;
        // What does not fit now will not fit after it either.
        QXLOG_ERROR("Import stopped, the disk is full: %s", mount.toUtf8().constData());
        result.diskFull = mount;
        result.leftForSpace = sources.size() - index;
        return true;
    };

    for (int i = 0; i < sources.size(); ++i) {
        if (stop && stop()) {
            result.stopped = true;
            break;
        }
        const QString source = QDir::fromNativeSeparators(sources.at(i));
        const QFileInfo info(source);
        const QString name = info.fileName();
        auto refuse = [&](Refusal why) { result.refused.append({source, why}); };
        if (name.size() > kMaxNameLength) {
            refuse(Refusal::NameTooLong);
            continue;
        }
        // Tested before the library check, so a folder inside the library is refused as Folder,
        // not as InLibrary.
        if (info.isDir()) {
            refuse(Refusal::Folder);
            continue;
        }
        // A file of the library itself would come back as a second record
        // of the same file.
        if (JobDisk::isStrictlyBelow(userFolder, source)) {
            refuse(Refusal::InLibrary);
            continue;
        }
        // Actually opened, as a trial, before a name is reserved or a step written. isFile() comes
        // first, so a pipe is never opened, which could block.
        QFile probe(source);
        if (!info.isFile() || !probe.open(QIODevice::ReadOnly)) {
            refuse(Refusal::Unreadable);
            continue;
        }
        probe.close();

        // The name stays reserved until releaseName below; nothing between the two may leave the
        // loop, or it would stay blocked for other jobs.
        const QString copyName = JobDisk::reserveFreeName(name, targetDir, taken, rule);
        const QString target = targetDir + QLatin1Char('/') + copyName;
        // Opened before the first byte is copied, so that no copy can exist without a step. An
        // empty result counts as failure, and the copy is then not started.
        const QString journalStep = JobJournal::open(userFolder,
                                                     {{QStringLiteral("op"), kOp},
                                                      {QStringLiteral("folderId"), folderId},
                                                      {QStringLiteral("path"), relativeTo(userFolder, target)}},
                                                     JobJournal::Write::Cached);
        QString error;
        const bool copied = !journalStep.isEmpty()
            && JobDisk::copyFile(source, target, &error, JobDisk::Durability::Written, stop);
        // Needed on success and failure alike: a finished copy holds its name by being on disk, a
        // failed one gives it back.
        JobDisk::releaseName(target);
        if (!copied) {
            JobJournal::close(journalStep);
            // Given up midway for a stop: the file was not refused.
            if (stop && stop()) {
                result.stopped = true;
                break;
            }
            QXLOG_INFO("Copy failed: %s (%s)", source.toUtf8().constData(),
                       journalStep.isEmpty() ? "the step cannot be journalled" : error.toUtf8().constData());
            // The room is measured where the write failed: kStepRoom at the journal's folder, or
            // the whole source size at the target.
            if (journalStep.isEmpty() ? outOfRoom(JobJournal::folder(userFolder), kStepRoom, i)
                                      : outOfRoom(targetDir, info.size(), i))
                break;
            refuse(Refusal::CopyFailed);
            continue;
        }
        // Both lists grow together, since settle pairs a copy with its step by index.
        result.copies << target;
        result.steps << journalStep;
        taken << copyName;
        if (step)
            step(i, sources.size(), copyName);
        afterCopy(i, stop);
    }
    return result;
}

Settlement settle(const QStringList& copies, const QStringList& steps, const QString& folderId,
                  const QString& userFolder)
{
    Settlement result;
    if (copies.isEmpty())
        return result;
    QSet<QString> recorded;
    const bool readable = recordedPaths(folderId, &recorded);
    for (int i = 0; i < copies.size(); ++i) {
        // When the records cannot be read, an absent record proves nothing, so every copy stays
        // open and no file is deleted.
        const Settled settled =
            readable ? settleCopy(userFolder, recorded, relativeTo(userFolder, copies.at(i))) : Settled::Open;
        if (settled == Settled::Open) {
            result.openCopies << copies.at(i);
            result.openSteps << steps.value(i);
            continue;
        }
        if (settled == Settled::Removed)
            result.removed << copies.at(i);
        // Closed only after the copy was kept or removed: if the program dies in between, the step
        // is still there and settles the same way again.
        JobJournal::close(steps.value(i));
    }
    return result;
}

bool isStep(const QJsonObject& step)
{
    return step.value(QStringLiteral("op")).toString() == kOp;
}

bool settleStep(const QString& userFolder, const QJsonObject& step)
{
    const QString path = step.value(QStringLiteral("path")).toString();
    if (!path.startsWith(QLatin1String("/My Folder/")))
        return true; // names nothing this job could have made
    QSet<QString> recorded;
    // False when the records cannot be read or the removal fails, and in the first case the file
    // is not touched.
    return recordedPaths(step.value(QStringLiteral("folderId")).toString(), &recorded)
        && settleCopy(userFolder, recorded, path) != Settled::Open;
}

void setCopyHook(std::function<void(int, const Stop&)> hook)
{
    // The same lock afterCopy takes to read the hook; an empty function switches it off.
    QMutexLocker lock(&hookMutex);
    copyHook = std::move(hook);
}

} // namespace ImportCopy
