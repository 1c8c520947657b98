#include "filebrowser/jobs/filejobs.h"

#include "core/helper.h"
#include "core/loghelper.h"
#include "filebrowser/jobs/importcopy.h"
#include "filebrowser/jobs/jobdisk.h"
#include "filebrowser/jobs/jobjournal.h"
#include "filebrowser/jobs/librarytransfer.h"
#include "library/librarycodes.h"
#include "library/records.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QSet>
#include <QUuid>

namespace {

QString text(const char* source)
{
    return QCoreApplication::translate("FileWidget", source);
}

QString lastPart(const QString& name)
{
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

QString userFolderOf(const QString& userId)
{
    return Helper::baseSoftwareDataPath() + userId;
}

QString myFolderOf(const QString& userFolder)
{
    return userFolder + QStringLiteral("/My Folder");
}

const char* const kTransfer = "transfer";
const char* const kDelete = "delete";

QJsonObject planStep(const LibraryTransfer::Plan& plan, const QString& source, const QString& target)
{
    return {{QStringLiteral("op"), QLatin1String(kTransfer)},
            {QStringLiteral("move"), plan.move},
            {QStringLiteral("folder"), plan.folder},
            {QStringLiteral("sourceId"), plan.sourceId},
            {QStringLiteral("targetFolderId"), plan.targetFolderId},
            {QStringLiteral("targetPath"), plan.targetPath},
            {QStringLiteral("newName"), plan.newName},
            {QStringLiteral("newFolderId"), plan.newFolderId},
            {QStringLiteral("source"), source},
            {QStringLiteral("target"), target}};
}

LibraryTransfer::Plan planOf(const QJsonObject& step)
{
    LibraryTransfer::Plan plan;
    plan.move = step.value(QStringLiteral("move")).toBool();
    plan.folder = step.value(QStringLiteral("folder")).toBool();
    plan.sourceId = step.value(QStringLiteral("sourceId")).toString();
    plan.targetFolderId = step.value(QStringLiteral("targetFolderId")).toString();
    plan.targetPath = step.value(QStringLiteral("targetPath")).toString();
    plan.newName = step.value(QStringLiteral("newName")).toString();
    plan.newFolderId = step.value(QStringLiteral("newFolderId")).toString();
    return plan;
}

// Brings the disk in line with what the library holds after a step: the one
// place each entry is known at keeps it, the other is cleared. The job runs
// this at the end of every step and the next start for steps cut off.
bool settle(const QString& userFolder, const QJsonObject& step)
{
    if (ImportCopy::isStep(step))
        return ImportCopy::settleStep(userFolder, step);
    const QString myFolder = myFolderOf(userFolder);
    const QString op = step.value(QStringLiteral("op")).toString();
    if (op == QLatin1String(kTransfer)) {
        const LibraryTransfer::Plan plan = planOf(step);
        const bool committed = LibraryTransfer::isCommitted(plan);
        if (committed && !plan.move)
            return true;
        return JobDisk::removeBelow(myFolder, step.value(committed ? QStringLiteral("source") : QStringLiteral("target"))
                                                  .toString());
    }
    if (op == QLatin1String(kDelete)) {
        bool ok = true;
        const QJsonArray entries = step.value(QStringLiteral("entries")).toArray();
        for (const QJsonValue& value : entries) {
            const QJsonObject entry = value.toObject();
            if (LibraryTransfer::isRetired(entry.value(QStringLiteral("folder")).toBool(),
                                           entry.value(QStringLiteral("id")).toString()))
                ok = JobDisk::removeBelow(myFolder, entry.value(QStringLiteral("path")).toString()) && ok;
        }
        return ok;
    }
    return true;
}

// A folder's directory, or empty when nothing of the folder is on this disk:
// a tree only the cloud holds (made on another device, never downloaded
// here) has no directory to copy, and its copy gets none either.
QString folderSource(const QString& userFolder, const QString& folderId, const QString& relativePath)
{
    const QString directory = userFolder + relativePath;
    return QFileInfo::exists(directory) || LibraryTransfer::holdsLocalFiles(folderId) ? directory : QString();
}

void release(const QString& target)
{
    JobDisk::releaseName(target);
}

QString freeName(const QString& name, const QString& targetDir, const QStringList& taken, bool keepSuffix)
{
    JobDisk::NameRule rule;
    rule.keepSuffix = keepSuffix;
    return JobDisk::reserveFreeName(name, targetDir, taken, rule);
}

} // namespace

FileJobs::FileJobs(const QString& userId, QObject* parent)
    : QObject(parent)
    , m_userId(userId)
{
}

FileJobs::~FileJobs()
{
    m_group.wait(-1);
}

bool FileJobs::waitForJobs(int msecs)
{
    return m_group.wait(msecs);
}

int FileJobs::runningJobs() const
{
    return m_group.running();
}

void FileJobs::stop()
{
    m_group.stop();
}

void FileJobs::releaseWhenDone()
{
    stop();
    m_released = true;
    setParent(nullptr);
    m_group.afterLast([this] { deleteLater(); });
}

void FileJobs::run(std::function<void()> job)
{
    m_group.start(std::move(job));
}

void FileJobs::startMove(const TransferInput& input)
{
    run([this, input]() { transfer(input, true); });
}

void FileJobs::startCopy(const TransferInput& input)
{
    run([this, input]() { transfer(input, false); });
}

void FileJobs::startRestore(const RestoreInput& input)
{
    run([this, input]() { restore(input); });
}

void FileJobs::startDeleteCompletely(const DeleteInput& input)
{
    run([this, input]() { deleteCompletely(input); });
}

namespace {

// One move or copy of a folder tree or a file, journalled: copy, verify,
// store, then clear the place the library no longer knows.
class TransferStep
{
public:
    TransferStep(FileJobs* jobs, const QString& userFolder)
        : m_jobs(jobs)
        , m_userFolder(userFolder)
        , m_myFolder(myFolderOf(userFolder))
    {
    }

    bool run(const LibraryTransfer::Plan& plan, const QString& source, const QString& target, const QString& shown)
    {
        const QString reserved = m_userFolder + plan.targetPath + QLatin1Char('/') + plan.newName;
        const bool done = runReserved(plan, source, target, shown);
        release(reserved);
        return done;
    }

    // A copy has no content to carry for a file that is only in the cloud;
    // the user hears of them all at the end, in one notice.
    void leaveInCloud(const QString& name) { m_leftInCloud << name; }
    void reportLeftInCloud()
    {
        if (m_leftInCloud.size() == 1) {
            emit m_jobs->jobMessage(text("\"%1\" is only in the cloud; download it first, then copy it.")
                                        .arg(m_leftInCloud.first()));
        } else if (m_leftInCloud.size() > 1) {
            emit m_jobs->jobMessage(text("%1 files are only in the cloud and were not copied; download them "
                                         "first, then copy them.")
                                        .arg(m_leftInCloud.size()));
        }
        m_leftInCloud.clear();
    }

private:
    bool runReserved(const LibraryTransfer::Plan& plan, const QString& source, const QString& target,
                     const QString& shown)
    {
        // Empty: nothing of the entry is on this disk.
        const bool cloudOnly = source.isEmpty();
        if (!cloudOnly && !QFileInfo::exists(source)) {
            return fail(text("\"%1\" is no longer on the disk; it was left as it is.")
                            .arg(shown));
        }
        const QJsonObject step = planStep(plan, source, target);
        const QString journal = JobJournal::open(m_userFolder, step);
        if (journal.isEmpty())
            return fail(text("\"%1\" was left as it is: the library folder cannot be written.")
                            .arg(shown));
        QString error;
        // A copy that failed has removed what it made; only a made copy is
        // settled, so that a target someone else made is never touched.
        bool ok = cloudOnly
            || JobDisk::copyTree(m_myFolder, source, target, &error, [this] { return m_jobs->isStopping(); });
        bool settled = true;
        // Released by a window that went: the library may be another user's
        // by now, so the copy is undone instead of stored.
        if (ok && m_jobs->isReleased()) {
            ok = false;
            error = QStringLiteral("the window was closed");
            settled = settle(m_userFolder, step);
        }
        if (ok) {
            JobDisk::checkpoint(QStringLiteral("copied"));
            ok = LibraryTransfer::commit(plan, &error, &m_leftInCloud);
            if (ok)
                JobDisk::checkpoint(QStringLiteral("committed"));
            settled = settle(m_userFolder, step);
        }
        // What could not be cleared stays journalled: the next start tries
        // again, so no copy the library does not know is left for good.
        if (settled)
            JobJournal::close(journal);
        if (ok && !settled) {
            QXLOG_WARN("%s moved, the original not removed", source.toUtf8().constData());
            emit m_jobs->jobMessage(text("\"%1\" was moved, but the original could not be removed from the disk; "
                                         "it will be removed at the next start.")
                                        .arg(shown));
        }
        if (!ok) {
            if (plan.folder)
                QXLOG_INFO("%s 文件夹复制失败", source.toUtf8().constData());
            QXLOG_INFO("%s not moved or copied: %s", source.toUtf8().constData(), error.toUtf8().constData());
            return fail(text("\"%1\" could not be copied (%2); it was left as it is.")
                            .arg(shown, error));
        }
        return true;
    }

    bool fail(const QString& message)
    {
        emit m_jobs->jobMessage(message);
        return false;
    }

    FileJobs* m_jobs;
    QString m_userFolder;
    QString m_myFolder;
    QStringList m_leftInCloud;
};

} // namespace

void FileJobs::transfer(const TransferInput& input, bool move)
{
    qRegisterMetaType<QString>();
    const QString userFolder = userFolderOf(m_userId);
    const QString targetName = lastPart(input.targetPath);
    TransferStep step(this, userFolder);
    QString targetPath;
    const bool haveTarget = LibraryTransfer::relativePath(input.targetFolderId, targetPath);
    if (!haveTarget) {
        emit jobMessage(text("The chosen folder is no longer in the library; nothing was moved or copied."));
    }
    const QString targetDir = userFolder + targetPath;

    for (int k = 0; haveTarget && k < input.folderIds.size() && !isStopping(); ++k) {
        const QString& id = input.folderIds.at(k);
        if (LibraryTransfer::isBuiltIn(id) || id == input.targetFolderId)
            continue;
        FolderData folder;
        QString path;
        if (!Helper::Select_FolderData(id, folder) || !LibraryTransfer::relativePath(id, path)) {
            emit jobMessage(text("\"%1\" cannot be found in the library; it was left as it is.")
                                .arg(lastPart(input.folderNames.value(k))));
            continue;
        }
        if (move && folder.parentId == input.targetFolderId)
            continue;
        if (LibraryTransfer::isInTree(input.targetFolderId, id)) {
            emit jobMessage(text("\"%1\" cannot go into a folder inside itself.")
                                .arg(folder.folderName));
            continue;
        }
        emit signalProcessing(k, input.folderIds.size(), lastPart(input.folderNames.value(k)),
                              move ? text("Move folders") : text("Copy folders"), targetName);
        LibraryTransfer::Plan plan;
        plan.move = move;
        plan.folder = true;
        plan.sourceId = id;
        plan.targetFolderId = input.targetFolderId;
        plan.targetPath = targetPath;
        plan.newName = freeName(folder.folderName, targetDir, LibraryTransfer::namesInFolder(input.targetFolderId), false);
        plan.newFolderId = QUuid::createUuid().toString(QUuid::Id128);
        const QString source = folderSource(userFolder, id, path);
        step.run(plan, source, source.isEmpty() ? QString() : targetDir + QLatin1Char('/') + plan.newName,
                 folder.folderName);
    }

    for (int i = 0; haveTarget && i < input.fileIds.size() && !isStopping(); ++i) {
        const QString& id = input.fileIds.at(i);
        emit signalProcessing(i, input.fileIds.size(), lastPart(input.fileNames.value(i)),
                              move ? text("Move files") : text("Copy files"), targetName);
        FileData file;
        QByteArray thumbnail;
        if (!Helper::Select_FileAllData(id, file, thumbnail)) {
            emit jobMessage(text("\"%1\" cannot be found in the library; it was left as it is.")
                                .arg(lastPart(input.fileNames.value(i))));
            continue;
        }
        if (move && file.folderId == input.targetFolderId)
            continue;
        const bool cloudOnly = file.filePath.startsWith(QLatin1String("https://"));
        // Without its content there is nothing to copy; a move only relinks
        // the cloud's record, which needs none.
        if (cloudOnly && !move) {
            step.leaveInCloud(file.fileName);
            continue;
        }
        LibraryTransfer::Plan plan;
        plan.move = move;
        plan.sourceId = id;
        plan.targetFolderId = input.targetFolderId;
        plan.targetPath = targetPath;
        plan.newName = freeName(file.fileName, targetDir, LibraryTransfer::namesInFolder(input.targetFolderId), true);
        step.run(plan, cloudOnly ? QString() : userFolder + file.filePath,
                 cloudOnly ? QString() : targetDir + QLatin1Char('/') + plan.newName, file.fileName);
    }

    step.reportLeftInCloud();
    emit signalProcessing(0, 0, text("Merge ..."), move ? text("Move") : text("Copy"), targetName);
    if (!move)
        emit signalProcesEnd();
    emit folderChanged(input.targetFolderId);
    emit currentFolderChanged();
    if (move)
        emit signalProcesEnd();
}

void FileJobs::restore(const RestoreInput& input)
{
    const QString userFolder = userFolderOf(m_userId);
    TransferStep step(this, userFolder);
    const QString fallback = QLatin1String(LibraryIds::MyDocuments);
    QString fallbackPath;
    LibraryTransfer::relativePath(fallback, fallbackPath);

    // An entry whose folder is gone (deleted completely, or itself in the
    // bin) would come back shown nowhere: it goes to My Documents instead.
    QStringList folderIds, fileIds, fileFolderIds;
    QList<LibraryTransfer::Plan> elsewhere;
    QStringList sources, shown;
    const QStringList taken = LibraryTransfer::namesInFolder(fallback);
    auto away = [&](bool folder, const QString& id, const QString& name, const QString& source) {
        LibraryTransfer::Plan plan;
        plan.move = true;
        plan.folder = folder;
        plan.sourceId = id;
        plan.targetFolderId = fallback;
        plan.targetPath = fallbackPath;
        plan.newName = freeName(name, userFolder + fallbackPath, taken + shown, !folder);
        plan.newFolderId = folder ? QUuid::createUuid().toString(QUuid::Id128) : QString();
        elsewhere << plan;
        sources << source;
        shown << plan.newName;
    };
    // Neither shown nor to be placed: it stays in the bin, and the user hears
    // why it comes back there.
    bool leftInBin = false;
    auto stays = [&](const QString& name) {
        leftInBin = true;
        emit jobMessage(text("\"%1\" could not be restored: the folder it belongs in can no longer be found. "
                             "It stays in the recycle bin.")
                            .arg(lastPart(name)));
    };
    for (int k = 0; k < input.folderIds.size(); ++k) {
        const QString& id = input.folderIds.at(k);
        FolderData folder;
        QString path;
        const bool known = Helper::Select_FolderData(id, folder);
        if (known && LibraryTransfer::isShown(folder.parentId))
            folderIds << id;
        else if (known && LibraryTransfer::relativePath(id, path))
            away(true, id, folder.folderName, folderSource(userFolder, id, path));
        else
            stays(known ? folder.folderName : input.folderNames.value(k));
    }
    for (int i = 0; i < input.fileIds.size(); ++i) {
        const QString folderId = input.fileFolderIds.value(i);
        FileData file;
        QByteArray thumbnail;
        if (LibraryTransfer::isShown(folderId)) {
            fileIds << input.fileIds.at(i);
            fileFolderIds << folderId;
        } else if (Helper::Select_FileAllData(input.fileIds.at(i), file, thumbnail)) {
            const bool cloudOnly = file.filePath.startsWith(QLatin1String("https://"));
            away(false, input.fileIds.at(i), file.fileName, cloudOnly ? QString() : userFolder + file.filePath);
        } else {
            stays(input.fileNames.value(i));
        }
    }

    emit signalProcessing(0, 0, QString(), text("Restore folders"), text("Original folders"));
    LibraryTransfer::setFolderStatus(folderIds, RecordStatus::Live);
    emit signalProcessing(0, 0, QString(), text("Restore folders"), text("Original folders"));
    LibraryTransfer::setFileStatus(fileIds, fileFolderIds, RecordStatus::Live);
    for (int i = 0; i < elsewhere.size() && !isStopping(); ++i) {
        const LibraryTransfer::Plan& plan = elsewhere.at(i);
        step.run(plan, sources.at(i),
                 sources.at(i).isEmpty() ? QString() : userFolder + fallbackPath + QLatin1Char('/') + plan.newName,
                 plan.newName);
    }
    if (input.hadFolder)
        emit folderChanged(input.rememberedFolderId);
    if (!elsewhere.isEmpty())
        emit folderChanged(fallback);
    // The bin shows again what stayed there.
    if (leftInBin)
        emit currentFolderChanged();
    emit signalProcesEnd();
    emit signalCloseMask();
}

void FileJobs::deleteCompletely(const DeleteInput& input)
{
    const QString userFolder = userFolderOf(m_userId);
    const QString myFolder = myFolderOf(userFolder);

    // The places on disk, found while the records still lead to them. An
    // entry whose place cannot be worked out keeps its record and its disk:
    // deleting "something near it" could take a parent with it.
    QStringList folderIds, folderPaths, fileIds, fileFolderIds, filePaths;
    QJsonArray entries;
    for (const QString& id : input.folderIds) {
        QString path;
        if (LibraryTransfer::isBuiltIn(id) || !LibraryTransfer::relativePath(id, path)) {
            emit jobMessage(text("A folder whose place in the library cannot be found was left in the recycle bin."));
            continue;
        }
        folderIds << id;
        folderPaths << userFolder + path;
        entries.append(QJsonObject{{QStringLiteral("folder"), true}, {QStringLiteral("id"), id},
                                   {QStringLiteral("path"), folderPaths.last()}});
    }
    for (int i = 0; i < input.fileIds.size(); ++i) {
        FileData file;
        QByteArray thumbnail;
        if (!Helper::Select_FileAllData(input.fileIds.at(i), file, thumbnail))
            continue;
        // The stored path says where the file is; a file only in the cloud
        // has nothing on this disk.
        const bool local = !file.filePath.startsWith(QLatin1String("https://"));
        fileIds << input.fileIds.at(i);
        fileFolderIds << input.fileFolderIds.value(i, file.folderId);
        filePaths << (local ? userFolder + file.filePath : QString());
        entries.append(QJsonObject{{QStringLiteral("folder"), false}, {QStringLiteral("id"), fileIds.last()},
                                   {QStringLiteral("path"), filePaths.last()}});
    }
    const QJsonObject plan{{QStringLiteral("op"), QLatin1String(kDelete)}, {QStringLiteral("entries"), entries}};
    const QString journal = JobJournal::open(userFolder, plan);
    if (journal.isEmpty()) {
        emit jobMessage(text("Nothing was deleted: the library folder cannot be written."));
    } else {
        emit signalProcessing(0, 0, QString(), text("Delete folders completely"), QString());
        const QStringList goneFolders = LibraryTransfer::deleteFolderTrees(folderIds);
        emit signalProcessing(0, 0, QString(), text("Delete files completely"), QString());
        const QStringList goneFiles = LibraryTransfer::setFileStatus(fileIds, fileFolderIds, RecordStatus::Deleted);
        // Only what the library let go of leaves the disk.
        auto removeAll = [&](const QStringList& ids, const QStringList& paths, const QStringList& gone,
                             const QString& title, const QString& failure) {
            for (int k = 0; k < ids.size(); ++k) {
                emit signalProcessing(k, ids.size(), lastPart(paths.at(k)), title, QString());
                if (gone.contains(ids.at(k)) && !JobDisk::removeBelow(myFolder, paths.at(k)))
                    emit jobMessage(failure);
                JobDisk::checkpoint(QStringLiteral("delete"));
            }
        };
        removeAll(folderIds, folderPaths, goneFolders, text("Delete folders completely"),
                  text("A folder could not be removed from the disk."));
        removeAll(fileIds, filePaths, goneFiles, text("Delete files completely"),
                  text("A file could not be removed from the disk."));
        JobJournal::close(journal);
    }
    emit signalProcesEnd();
    emit signalCloseMask();
}

bool FileJobs::recoverInterruptedJobs(const QString& userId)
{
    const QString userFolder = userFolderOf(userId);
    bool ok = true;
    const QList<JobJournal::Step> steps = JobJournal::pending(userFolder);
    for (const JobJournal::Step& step : steps) {
        if (settle(userFolder, step.content)) {
            JobJournal::close(step.path);
        } else {
            QXLOG_ERROR("Interrupted file job not settled: %s", step.path.toUtf8().constData());
            ok = false;
        }
    }
    return ok;
}
