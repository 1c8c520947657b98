#include "filebrowser/jobs/filejobs.h"

#include "core/helper.h"
#include "core/loghelper.h"
#include "filebrowser/jobs/importcopy.h"
#include "filebrowser/jobs/jobdisk.h"
#include "filebrowser/jobs/jobjournal.h"
#include "filebrowser/jobs/librarytransfer.h"
#include "library/librarycodes.h"
#include "library/libraryconnection.h"
#include "library/records.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QSet>
#include <QUuid>

#include <future>
#include <optional>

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
// The entries of one batch in one step.
const char* const kBatch = "batch";
// What a move or copy step came to, written into its step once known.
const char* const kOutcome = "outcome";
const char* const kCommitted = "committed";
const char* const kUndone = "undone";

// A batch of loose files shares one sync of the disk before its commits;
// it ends after this much or this many, so that a move never holds much
// more than that twice on the disk.
const qint64 kBatchBytes = qint64(256) << 20;
const int kBatchEntries = 500;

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

// Several entries in one step, each as planStep writes it.
QJsonObject batchStep(const QJsonArray& entries)
{
    return {{QStringLiteral("op"), QLatin1String(kBatch)}, {QStringLiteral("entries"), entries}};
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

// Removes what a step left at path unless the library holds something
// there now (the user's own since: a file put in the bin, a folder made
// under that name); a library that cannot be read keeps the step.
bool clearUnheld(const QString& userFolder, const QString& path)
{
    if (path.isEmpty())
        return true;
    const std::optional<bool> held = LibraryTransfer::holdsPath(path.mid(userFolder.size()));
    if (!held)
        return false;
    return *held || JobDisk::removeBelow(myFolderOf(userFolder), path);
}

// Brings the disk in line with what the library holds after a step: the one
// place each entry is known at keeps it, the other is cleared. Run at the
// next start for the steps that were cut off or kept.
bool settle(const QString& userFolder, const QJsonObject& step)
{
    if (ImportCopy::isStep(step))
        return ImportCopy::settleStep(userFolder, step);
    const QString myFolder = myFolderOf(userFolder);
    const QString op = step.value(QStringLiteral("op")).toString();
    if (op == QLatin1String(kTransfer)) {
        const LibraryTransfer::Plan plan = planOf(step);
        const QString source = step.value(QStringLiteral("source")).toString();
        const QString target = step.value(QStringLiteral("target")).toString();
        // Known: only its own leftover goes, whatever the user did since
        // with what was moved or copied.
        const QString outcome = step.value(QLatin1String(kOutcome)).toString();
        if (outcome == QLatin1String(kCommitted))
            return !plan.move || clearUnheld(userFolder, source);
        if (outcome == QLatin1String(kUndone))
            return clearUnheld(userFolder, target);
        // Cut off before its outcome was written: nothing has changed the
        // library since, so it tells. (A step of an earlier build may have
        // been kept while the user went on; a target the library holds was
        // then stored all the same.)
        const std::optional<bool> targetHeld =
            target.isEmpty() ? std::optional<bool>(false) : LibraryTransfer::holdsPath(target.mid(userFolder.size()));
        if (!targetHeld)
            return false;
        const bool committed = *targetHeld || LibraryTransfer::isCommitted(plan);
        if (committed)
            return !plan.move || clearUnheld(userFolder, source);
        return clearUnheld(userFolder, target);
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

// The same in a target that may hold thousands of entries: its names are
// listed again only once the library changed, not for every entry.
QString freeName(const QString& name, const QString& targetDir, LibraryTransfer::TransferReader& target,
                 bool keepSuffix)
{
    JobDisk::NameRule rule;
    rule.keepSuffix = keepSuffix;
    return JobDisk::reserveFreeNameAsking(
        name, targetDir, [&target](const QString& candidate) { return target.isNameTaken(candidate); }, rule);
}

} // namespace

FileJobs::FileJobs(const QString& userId, QObject* parent)
    : QObject(parent)
    , m_userId(userId)
    , m_library(LibraryPin::current())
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
    // The user's library, whoever is signed in when the job gets to it.
    m_group.start([library = m_library, job = std::move(job)] {
        LibraryPin pin(library);
        job();
    });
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

// Moves and copies of folder trees and files, journalled. An entry is
// copied first (prepare); the entries prepared are then made durable with
// one sync of the disk, stored, and their sources cleared (finish). The
// entries between two finishes (a tree, or a batch of loose files) share
// one step of the journal.
class TransferStep
{
public:
    TransferStep(FileJobs* jobs, const QString& userFolder)
        : m_jobs(jobs)
        , m_userFolder(userFolder)
        , m_myFolder(myFolderOf(userFolder))
    {
    }

    ~TransferStep() { finish(); }

    // Journals and copies the entry; false leaves it as it was (the user
    // is told why). Its name in the target, reserved, is given back by
    // finish() or here on failure.
    bool prepare(const LibraryTransfer::Plan& plan, const QString& source, const QString& target, const QString& shown)
    {
        Entry entry;
        entry.plan = plan;
        entry.source = source;
        entry.target = target;
        entry.shown = shown;
        entry.reserved = m_userFolder + plan.targetPath + QLatin1Char('/') + plan.newName;
        // Empty: nothing of the entry is on this disk.
        const bool cloudOnly = source.isEmpty();
        if (!cloudOnly && !QFileInfo::exists(source)) {
            release(entry.reserved);
            return fail(text("\"%1\" is no longer on the disk; it was left as it is.").arg(shown));
        }
        entry.step = planStep(plan, source, target);
        if (!journal(entry)) {
            release(entry.reserved);
            return fail(text("\"%1\" was left as it is: the library folder cannot be written.").arg(shown));
        }
        QString error;
        // A copy that failed has removed what it made.
        if (!cloudOnly
            && !JobDisk::copyTree(m_myFolder, source, target, &error, [this] { return m_jobs->isStopping(); },
                                  m_writes)) {
            // Its name stays held while the step still lists it.
            if (JobJournal::appendSettled(m_log, entry.line))
                release(entry.reserved);
            else
                m_held << entry.reserved;
            return notCopied(entry, error);
        }
        if (!plan.folder && !cloudOnly)
            m_bytes += QFileInfo(source).size();
        m_entries << entry;
        return true;
    }

    // One sync for what was copied, then the entries stored together in one
    // transaction: the sync runs while their records are written, and
    // nothing is committed before it is through.
    void finish()
    {
        if (m_entries.isEmpty()) {
            endStep(false);
            return;
        }
        QString syncError;
        std::future<bool> syncing;
        if (!m_jobs->isReleased())
            syncing = std::async(std::launch::async, [this, &syncError] { return m_writes.sync(&syncError); });
        std::optional<bool> durable;
        const auto mayCommit = [&](QString* why) {
            if (!durable)
                durable = syncing.valid() && syncing.get();
            // Released by a window that went: the library may be another
            // user's by now, so nothing more is stored.
            if (m_jobs->isReleased()) {
                *why = QStringLiteral("the window was closed");
                return false;
            }
            if (!*durable)
                *why = syncError;
            return *durable;
        };
        QList<LibraryTransfer::Plan> plans;
        for (const Entry& entry : qAsConst(m_entries)) {
            JobDisk::checkpoint(QStringLiteral("copied"));
            plans << entry.plan;
        }
        const QStringList errors = LibraryTransfer::commitAll(plans, &m_leftInCloud, mayCommit);
        // The sync uses what it covers until it is through.
        if (syncing.valid())
            syncing.wait();
        QJsonArray kept;
        QList<Entry*> moved;
        for (int i = 0; i < m_entries.size(); ++i) {
            Entry& entry = m_entries[i];
            if (!errors.at(i).isNull()) {
                if (!undo(entry, errors.at(i)))
                    kept.append(entry.step);
                continue;
            }
            JobDisk::checkpoint(QStringLiteral("committed"));
            if (entry.plan.move) {
                entry.step.insert(QLatin1String(kOutcome), QLatin1String(kCommitted));
                moved << &entry;
            }
        }
        // Copies that could not be taken out again are settled from the
        // step at the next start, and so are sources that stay.
        const bool undone = !kept.isEmpty();
        bool noted = false;
        const QList<const Entry*> stays = removeSources(moved, kept, &noted);
        const bool written = !kept.isEmpty() && JobJournal::update(m_log, batchStep(kept), JobJournal::Write::Durable);
        for (const Entry* entry : stays) {
            // A step without its outcome would be decided at the next start
            // from a library the user changes meanwhile: the original then
            // stays where it is.
            emit m_jobs->jobMessage(
                noted && written
                    ? text("\"%1\" was moved, but the original could not be removed from the disk; "
                           "it will be removed at the next start.")
                          .arg(entry->shown)
                    : text("\"%1\" was moved, but the original could not be removed from the disk; "
                           "it stays there as a copy the library does not show.")
                          .arg(entry->shown));
        }
        for (const Entry& entry : qAsConst(m_entries))
            release(entry.reserved);
        m_entries.clear();
        m_writes.clear();
        m_bytes = 0;
        endStep(undone || (!stays.isEmpty() && noted && written));
    }

    void run(const LibraryTransfer::Plan& plan, const QString& source, const QString& target, const QString& shown)
    {
        prepare(plan, source, target, shown);
        finish();
    }

    bool batchFull() const { return m_bytes >= kBatchBytes || m_entries.size() >= kBatchEntries; }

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
    struct Entry {
        LibraryTransfer::Plan plan;
        QString source;
        QString target;
        QString shown;
        QString reserved;
        int line = 0; // in the step
        QJsonObject step;
    };

    // Before the entry's copy starts, its line in the batch's step, left
    // to the system's writing: the sync before the commit takes it to the
    // disk with the copies. A step that could not take a line whole takes
    // no more.
    bool journal(Entry& entry)
    {
        if (m_log.isEmpty() && !m_logFailed) {
            m_log = JobJournal::openLog(m_userFolder);
            m_logFailed = m_log.isEmpty();
            if (!m_logFailed)
                m_writes.cover(m_log);
        }
        if (m_logFailed || !JobJournal::append(m_log, entry.step)) {
            m_logFailed = true;
            return false;
        }
        entry.line = m_lines++;
        return true;
    }

    // The sources of what was moved go, the step saying so first (noted):
    // a step kept because a source stays is finished at the next start by
    // removing that source only, whatever the user does meanwhile with what
    // was moved. What stays joins `kept` when noted; returned.
    QList<const Entry*> removeSources(const QList<Entry*>& moved, QJsonArray& kept, bool* noted)
    {
        QList<const Entry*> stays;
        if (moved.isEmpty())
            return stays;
        QJsonArray written = kept;
        for (const Entry* entry : moved)
            written.append(entry->step);
        *noted = JobJournal::update(m_log, batchStep(written), JobJournal::Write::Cached);
        for (const Entry* entry : moved) {
            if (JobDisk::removeBelow(m_myFolder, entry->source))
                continue;
            QXLOG_WARN("%s moved, the original not removed", entry->source.toUtf8().constData());
            stays << entry;
            if (*noted)
                kept.append(entry->step);
        }
        return stays;
    }

    // The step is settled, or kept for the next start, and the names it
    // held are free.
    void endStep(bool keep)
    {
        if (!m_log.isEmpty()) {
            if (keep)
                JobJournal::leave(m_log);
            else
                JobJournal::close(m_log);
        }
        for (const QString& name : qAsConst(m_held))
            release(name);
        m_held.clear();
        m_log.clear();
        m_logFailed = false;
        m_lines = 0;
    }

    // From what the step knows itself, without asking any library: it
    // never stored anything, so the copy it made goes. False when the copy
    // stays (its step entry then says so).
    bool undo(Entry& entry, const QString& why)
    {
        const bool removed = JobDisk::removeBelow(m_myFolder, entry.target);
        if (!removed)
            entry.step.insert(QLatin1String(kOutcome), QLatin1String(kUndone));
        notCopied(entry, why);
        return removed;
    }

    bool notCopied(const Entry& entry, const QString& error)
    {
        if (entry.plan.folder)
            QXLOG_INFO("%s 文件夹复制失败", entry.source.toUtf8().constData());
        QXLOG_INFO("%s not moved or copied: %s", entry.source.toUtf8().constData(), error.toUtf8().constData());
        return fail(text("\"%1\" could not be copied (%2); it was left as it is.").arg(entry.shown, error));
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
    QList<Entry> m_entries;
    JobDisk::DurableWrites m_writes;
    qint64 m_bytes = 0;
    // The batch's step.
    QString m_log;
    bool m_logFailed = false;
    int m_lines = 0;
    QStringList m_held;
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
    LibraryTransfer::TransferReader target(input.targetFolderId);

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
        plan.newName = freeName(folder.folderName, targetDir, target, false);
        plan.newFolderId = QUuid::createUuid().toString(QUuid::Id128);
        const QString source = folderSource(userFolder, id, path);
        // A tree is a batch of its own: its files share one sync.
        step.run(plan, source, source.isEmpty() ? QString() : targetDir + QLatin1Char('/') + plan.newName,
                 folder.folderName);
    }

    for (int i = 0; haveTarget && i < input.fileIds.size() && !isStopping(); ++i) {
        const QString& id = input.fileIds.at(i);
        emit signalProcessing(i, input.fileIds.size(), lastPart(input.fileNames.value(i)),
                              move ? text("Move files") : text("Copy files"), targetName);
        FileData file;
        if (!target.file(id, file)) {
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
        plan.newName = freeName(file.fileName, targetDir, target, true);
        step.prepare(plan, cloudOnly ? QString() : userFolder + file.filePath,
                     cloudOnly ? QString() : targetDir + QLatin1Char('/') + plan.newName, file.fileName);
        if (step.batchFull())
            step.finish();
    }
    step.finish();

    step.reportLeftInCloud();
    emit signalProcessing(0, 0, text("Merge ..."), move ? text("Move") : text("Copy"), targetName);
    if (!move)
        emit signalProcesEnd();
    emit folderChanged(input.targetFolderId);
    emit currentFolderChanged();
    if (move)
        emit signalProcesEnd();
    // The window stayed covered while the folders it shows were written.
    emit signalCloseMask();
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

    // Stopped (the window closes, the user signs out): what is not written
    // yet stays in the bin, where the next sign-in shows it.
    emit signalProcessing(0, 0, QString(), text("Restore folders"), text("Original folders"));
    JobDisk::checkpoint(QStringLiteral("restore"));
    if (!isStopping())
        LibraryTransfer::setFolderStatus(folderIds, RecordStatus::Live);
    emit signalProcessing(0, 0, QString(), text("Restore folders"), text("Original folders"));
    if (!isStopping())
        LibraryTransfer::setFileStatus(fileIds, fileFolderIds, RecordStatus::Live);
    int placed = 0;
    for (; placed < elsewhere.size() && !isStopping(); ++placed) {
        const LibraryTransfer::Plan& plan = elsewhere.at(placed);
        step.run(plan, sources.at(placed),
                 sources.at(placed).isEmpty() ? QString()
                                              : userFolder + fallbackPath + QLatin1Char('/') + plan.newName,
                 plan.newName);
    }
    // The names the entries left over had in My Documents go back.
    for (; placed < elsewhere.size(); ++placed)
        release(userFolder + fallbackPath + QLatin1Char('/') + elsewhere.at(placed).newName);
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
    const QString journal = JobJournal::openOwned(userFolder, plan, JobJournal::Write::Durable);
    if (journal.isEmpty()) {
        emit jobMessage(text("Nothing was deleted: the library folder cannot be written."));
    } else {
        // Stopped (the window closes, the user signs out): what is not
        // written yet stays in the bin; the disk only loses what the
        // library let go of.
        JobDisk::checkpoint(QStringLiteral("delete-planned"));
        emit signalProcessing(0, 0, QString(), text("Delete folders completely"), QString());
        const QStringList goneFolders = isStopping() ? QStringList() : LibraryTransfer::deleteFolderTrees(folderIds);
        emit signalProcessing(0, 0, QString(), text("Delete files completely"), QString());
        const QStringList goneFiles = isStopping()
            ? QStringList()
            : LibraryTransfer::setFileStatus(fileIds, fileFolderIds, RecordStatus::Deleted);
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
        if (step.content.value(QStringLiteral("op")).toString() == QLatin1String(kBatch)) {
            // Each entry on its own; what could not be settled is kept.
            QJsonArray open;
            for (const QJsonValue& entry : step.content.value(QStringLiteral("entries")).toArray()) {
                if (!settle(userFolder, entry.toObject()))
                    open.append(entry);
            }
            if (open.isEmpty()) {
                JobJournal::close(step.path);
                continue;
            }
            JobJournal::update(step.path, batchStep(open));
            QXLOG_ERROR("Interrupted file job not settled: %s", step.path.toUtf8().constData());
            ok = false;
            continue;
        }
        if (settle(userFolder, step.content)) {
            JobJournal::close(step.path);
        } else {
            QXLOG_ERROR("Interrupted file job not settled: %s", step.path.toUtf8().constData());
            ok = false;
        }
    }
    return ok;
}
