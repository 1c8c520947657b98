#include "mainwindow/offlinemergejob.h"

#include "core/helper.h"
#include "core/loghelper.h"
#include "filebrowser/jobs/jobdisk.h"
#include "filebrowser/jobs/jobjournal.h"
#include "library/libraryconnection.h"
#include "library/librarycodes.h"
#include "library/libraryimport.h"
#include "library/records.h"
#include "library/safename.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QUuid>

namespace OfflineMergeJob {

namespace {

const QString kMyFolder = QStringLiteral("/My Folder");
const QString kSign = QStringLiteral("/Sign");

QString dataRoot()
{
    return Helper::baseSoftwareDataPath();
}

bool isBuiltInFolder(const QString& id)
{
    for (const char* builtIn : {LibraryIds::Root, LibraryIds::MyDocuments, LibraryIds::MyBooks, LibraryIds::MyScans,
                                LibraryIds::MyInputFiles}) {
        if (id == QLatin1String(builtIn))
            return true;
    }
    return false;
}

// The entries already in the account, one line each, so that a run after a
// cut-off one skips them. Kept per account: the same offline library merged
// into another account starts afresh.
class Ledger
{
public:
    Ledger(const QString& offline, const QString& userId)
        : m_path(offline + QStringLiteral("/.merge/") + userId + QStringLiteral(".done"))
    {
        QFile file(m_path);
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                if (!line.isEmpty())
                    m_done.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(line)));
            }
        }
    }

    bool contains(const QString& key) const { return m_done.contains(key); }

    // Written through to the file before the caller drops the entry's
    // journal step: a process killed after this line still finds it.
    bool add(const QString& key)
    {
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        QFile file(m_path);
        if (!file.open(QIODevice::Append))
            return false;
        const QByteArray line = key.toUtf8().toPercentEncoding() + '\n';
        const bool ok = file.write(line) == line.size() && file.flush();
        if (ok)
            m_done.insert(key);
        return ok;
    }

private:
    QString m_path;
    QSet<QString> m_done;
};

int countOf(const QString& statement, const QVariantList& values)
{
    LibraryConnection db;
    if (!db.exec(statement, values) || !db.query()->next())
        return -1;
    return LibraryConnection::toInt(db.query()->value(0));
}

// The first value of the statement's first row; empty when there is none.
QString firstOf(const QString& statement, const QVariantList& values)
{
    LibraryConnection db;
    if (!db.exec(statement, values) || !db.query()->next())
        return QString();
    return LibraryConnection::toText(db.query()->value(0));
}

QString fileRecorded(const QString& relativePath, const QString& folderId)
{
    return firstOf(QStringLiteral("SELECT a.id FROM file_info a JOIN folder_2_file b ON b.file_id = a.id "
                                  "WHERE a.file_path = ? AND b.folder_id = ? AND b.status = 0;"),
                   {relativePath, folderId});
}

QString signRecorded(const QString& relativePath)
{
    return firstOf(QStringLiteral("SELECT id FROM sign_info WHERE sign_image_path = ? AND status = 0;"),
                   {relativePath});
}

// How many of the rows are still waiting for their push: statement counts
// them among the ids put in place of "%1", a slice at a time.
int pendingAmong(const QString& statement, const QStringList& ids)
{
    constexpr int kSlice = 500;
    int pending = 0;
    for (int start = 0; start < ids.size(); start += kSlice) {
        const QStringList slice = ids.mid(start, kSlice);
        QVariantList values;
        for (const QString& id : slice)
            values << id;
        QStringList marks;
        for (int i = 0; i < slice.size(); ++i)
            marks << QStringLiteral("?");
        const int counted = countOf(statement.arg(marks.join(QLatin1Char(','))), values);
        if (counted < 0)
            return ids.size(); // unknown counts as not uploaded
        pending += counted;
    }
    return pending;
}

// Any signature row, live or not, that names the image.
bool signNamed(const QString& relativePath)
{
    return countOf(QStringLiteral("SELECT count(*) FROM sign_info WHERE sign_image_path = ?;"), {relativePath}) != 0;
}

bool sameBytes(const QString& a, const QString& b)
{
    QFile left(a);
    QFile right(b);
    if (left.size() != right.size() || !left.open(QIODevice::ReadOnly) || !right.open(QIODevice::ReadOnly))
        return false;
    while (!left.atEnd()) {
        if (left.read(1 << 20) != right.read(1 << 20))
            return false;
    }
    return true;
}

// The first name in dir that neither the disk nor the library holds, by
// the library's own numbering ("report.png", "report-1.png", ...). taken
// starts with the library's clashing names; takenElsewhere asks about other
// records.
QString freePath(const QString& dir, const QString& name, QList<FileData> taken,
                 const std::function<bool(const QString&)>& takenElsewhere)
{
    for (int tries = 0; tries < 10000; ++tries) {
        const QString candidate = Helper::ProcessSameFileName(taken, name);
        const QString path = dir + QLatin1Char('/') + candidate;
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink() && !takenElsewhere(path))
            return path;
        FileData clash;
        clash.fileName = candidate;
        taken << clash;
    }
    return QString();
}

enum class Kind { File, Sign };

// One file or signature on its way into the account.
struct Entry {
    Kind kind = Kind::File;
    QString key;
    QString source;
    QString dest;
    QString folderId; // files only
};

class Run
{
public:
    Run(const QString& offlineId, const QString& userId)
        : m_offline(offlineFolder(offlineId))
        , m_account(dataRoot() + userId)
        , m_ledger(m_offline, userId)
    {
    }

    QString offline() const { return m_offline; }
    QString journalHome() const { return m_offline + QStringLiteral("/.merge"); }
    Outcome& outcome() { return m_outcome; }

    QString relative(const QString& absolute) const { return absolute.mid(m_account.size()); }

    // Steps left by a run that was cut off: what reached the account is
    // entered in the ledger, what did not is cleared away for this run.
    void settleInterrupted()
    {
        for (const JobJournal::Step& step : JobJournal::pending(journalHome())) {
            const QJsonObject c = step.content;
            Entry entry;
            entry.kind = c.value(QStringLiteral("kind")).toString() == QLatin1String("sign") ? Kind::Sign : Kind::File;
            entry.key = c.value(QStringLiteral("key")).toString();
            entry.source = c.value(QStringLiteral("source")).toString();
            entry.dest = c.value(QStringLiteral("dest")).toString();
            entry.folderId = c.value(QStringLiteral("folder")).toString();
            const QString temp = c.value(QStringLiteral("temp")).toString();
            if (!temp.isEmpty())
                JobDisk::removeBelow(m_account, temp);
            if (!entry.dest.isEmpty() && JobDisk::isStrictlyBelow(m_account, entry.dest)) {
                // A copy that was put in place but not yet recorded is the
                // one this step made (its name was free when chosen).
                QString id = recordedId(entry);
                const bool ownCopy =
                    id.isEmpty() && QFileInfo(entry.dest).isFile() && sameBytes(entry.source, entry.dest);
                if (ownCopy) {
                    record(entry);
                    id = recordedId(entry);
                }
                if (!id.isEmpty()) {
                    m_ledger.add(entry.key);
                    notePlaced(entry, id);
                } else if (ownCopy) {
                    JobDisk::removeBelow(m_account, entry.dest);
                }
            }
            JobJournal::close(step.path);
        }
    }

    // The account folder for every live offline folder, made where missing.
    void mergeFolders(const QList<QStringList>& rows, const std::function<void(int)>& progress)
    {
        for (const QStringList& row : rows)
            m_rows.insert(row.value(0), row);
        for (int i = 0; i < rows.size(); ++i) {
            progress(int(double(i) / rows.size() * 10) + 10);
            const QString id = rows.at(i).value(0);
            if (isBuiltInFolder(id))
                continue;
            const QString mapped = accountFolderFor(id);
            if (!mapped.isEmpty() && !m_outcome.kept.contains(QStringLiteral("folder ") + id))
                qInfo().noquote() << "merge folder" << i << rows.at(i).value(1) << "->" << mapped;
        }
    }

    void mergeFiles(const QStringList& paths, const QStringList& folderIds, const std::function<void(int)>& progress)
    {
        for (int i = 0; i < paths.size(); ++i) {
            progress(int(double(i) / paths.size() * 20) + 20);
            const QString path = paths.at(i);
            const QString offlineFolderId = folderIds.value(i);
            if (path.isEmpty() || binned(offlineFolderId))
                continue; // no file row, or in the offline recycle bin
            Entry entry;
            entry.kind = Kind::File;
            entry.key = QStringLiteral("file ") + offlineFolderId + QLatin1Char(' ') + path;
            entry.source = m_offline + path;
            const QString label = QStringLiteral("file ") + path;
            if (!stillToPlace(i, entry, label, kMyFolder))
                continue;
            entry.folderId = accountFolderFor(offlineFolderId);
            const QString name = QFileInfo(path).fileName();
            QString folderPath;
            if (entry.folderId.isEmpty() || !LibraryNames::isSafeComponent(name)
                || !accountFolderPath(entry.folderId, folderPath)) {
                keep(i, label);
                continue;
            }
            // A clash with a file that is only in the cloud counts as well.
            entry.dest = freePath(m_account + folderPath, name,
                                  Helper::Select_LikeFileNameByFolderID(entry.folderId, name),
                                  [](const QString&) { return false; });
            place(i, entry, label, m_account + kMyFolder);
        }
    }

    void mergeSigns(const QStringList& paths, const std::function<void(int)>& progress)
    {
        for (int i = 0; i < paths.size(); ++i) {
            progress(int(double(i) / paths.size() * 10) + 40);
            const QString path = paths.at(i);
            Entry entry;
            entry.kind = Kind::Sign;
            entry.key = QStringLiteral("sign ") + path;
            entry.source = m_offline + path;
            const QString label = QStringLiteral("sign ") + path;
            if (!stillToPlace(i, entry, label, kSign))
                continue;
            const QFileInfo listed(m_account + path);
            entry.dest = LibraryNames::isSafeComponent(listed.fileName())
                ? freePath(listed.absolutePath(), listed.fileName(), {},
                           [this](const QString& dest) { return signNamed(relative(dest)); })
                : QString();
            place(i, entry, label, m_account + kSign);
        }
    }

private:
    // Whether the entry has yet to be placed: not merged by an earlier run,
    // its source inside its area of the offline library (a listed path must
    // not reach elsewhere), and there. A missing source has nothing to keep.
    bool stillToPlace(int index, const Entry& entry, const QString& label, const QString& area)
    {
        if (m_ledger.contains(entry.key)) {
            ++m_outcome.merged;
            return false;
        }
        if (!JobDisk::isStrictlyBelow(m_offline + area, entry.source)) {
            keep(index, label);
            return false;
        }
        if (!QFileInfo(entry.source).isFile()) {
            qInfo().noquote() << "merge skip missing" << index << label;
            m_outcome.missing << label;
            return false;
        }
        return true;
    }

    void keep(int index, const QString& label)
    {
        qInfo().noquote() << "merge keep" << index << label;
        m_outcome.kept << label;
    }

    QString recordedId(const Entry& entry) const
    {
        const QString rel = relative(entry.dest);
        return entry.kind == Kind::File ? fileRecorded(rel, entry.folderId) : signRecorded(rel);
    }

    // Its row (id), among those whose push tells whether the merge went up.
    void notePlaced(const Entry& entry, const QString& id)
    {
        (entry.kind == Kind::File ? m_outcome.placedFiles : m_outcome.placedSigns) << id;
    }

    void record(const Entry& entry) const
    {
        // Recorded for the account's folder, not whoever is signed in by
        // now: the job may outlive a sign-out.
        if (entry.kind == Kind::File) {
            LibraryImport::recordFiles({entry.dest}, entry.folderId, m_account);
            return;
        }
        // The row names the image where it really lies, which is not the
        // listed path when that name was taken in the account.
        SignInfo sign;
        sign.cloudSignId = 0;
        sign.signImagePath = relative(entry.dest);
        sign.status = 0;
        sign.createDate = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        sign.updateStatus = 1;
        Helper::InsertSign(sign);
    }

    // Journal, copy beside the destination, move it into place without
    // replacing anything, record it, enter it in the ledger.
    void place(int index, const Entry& entry, const QString& label, const QString& area)
    {
        if (entry.dest.isEmpty() || !JobDisk::isStrictlyBelow(area, entry.dest)) {
            keep(index, label);
            return;
        }
        const QString folder = QFileInfo(entry.dest).absolutePath();
        const QString temp =
            folder + QStringLiteral("/.merging-") + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".part");
        const QString step = JobJournal::open(
            journalHome(), QJsonObject{{QStringLiteral("kind"), entry.kind == Kind::Sign ? "sign" : "file"},
                                       {QStringLiteral("key"), entry.key},
                                       {QStringLiteral("source"), entry.source},
                                       {QStringLiteral("dest"), entry.dest},
                                       {QStringLiteral("temp"), temp},
                                       {QStringLiteral("folder"), entry.folderId}});
        QString error;
        if (step.isEmpty() || !QDir().mkpath(folder) || !JobDisk::copyFile(entry.source, temp, &error)) {
            qInfo().noquote() << "merge copy failed" << index << label << error;
            JobDisk::removeBelow(area, temp);
            JobJournal::close(step);
            keep(index, label);
            return;
        }
        if (!QFile::rename(temp, entry.dest)) {
            JobDisk::removeBelow(area, temp);
            JobJournal::close(step);
            keep(index, label);
            return;
        }
        JobDisk::checkpoint(QStringLiteral("merge-placed"));
        record(entry);
        const QString id = recordedId(entry);
        if (id.isEmpty()) {
            JobDisk::removeBelow(area, entry.dest);
            JobJournal::close(step);
            keep(index, label);
            return;
        }
        JobDisk::checkpoint(QStringLiteral("merge-recorded"));
        if (!m_ledger.add(entry.key)) {
            // Left journalled: the next run finds the record and enters it.
            keep(index, label);
            return;
        }
        JobJournal::close(step);
        ++m_outcome.merged;
        notePlaced(entry, id);
        qInfo().noquote() << "merge" << index << label << "->" << relative(entry.dest);
    }

    // Whether the offline folder lies in the offline recycle bin: its own
    // row or one above it is not live. Such entries are not carried over.
    bool binned(const QString& id) const
    {
        QString current = id;
        QSet<QString> seen;
        while (!isBuiltInFolder(current) && !seen.contains(current) && m_rows.contains(current)) {
            seen.insert(current);
            const QStringList row = m_rows.value(current);
            if (row.value(3) != QLatin1String("0"))
                return true;
            current = row.value(2);
        }
        return false;
    }

    bool accountFolderPath(const QString& accountId, QString& path) const
    {
        if (accountId == QLatin1String(LibraryIds::Root)) {
            path = kMyFolder;
            return true;
        }
        return Helper::SelectFolderRelativePath(accountId, path) && path.startsWith(kMyFolder + QLatin1Char('/'));
    }

    // The account's folder that takes the offline folder id's content: a
    // built-in folder stays itself, any other is found by name below its
    // parent's account folder, or made there. Empty when it cannot be placed
    // (its chain does not reach a built-in folder, a name that cannot be a
    // path component, a database error) or lies in the offline bin.
    QString accountFolderFor(const QString& offlineId)
    {
        if (isBuiltInFolder(offlineId))
            return offlineId;
        if (m_mapped.contains(offlineId))
            return m_mapped.value(offlineId);
        m_mapped.insert(offlineId, QString()); // a loop in the parent chain ends here
        if (binned(offlineId))
            return QString();
        const QStringList row = m_rows.value(offlineId);
        if (row.isEmpty())
            return QString(); // no such folder: whoever points at it reports it
        const QString parent = accountFolderFor(row.value(2));
        const QString name = row.value(1);
        QString id;
        QString parentPath;
        if (!parent.isEmpty() && LibraryNames::isSafeComponent(name) && accountFolderPath(parent, parentPath))
            id = findOrMakeFolder(parent, parentPath, name);
        if (id.isEmpty())
            keep(0, QStringLiteral("folder ") + offlineId);
        m_mapped.insert(offlineId, id);
        return id;
    }

    QString findOrMakeFolder(const QString& parent, const QString& parentPath, const QString& name)
    {
        QList<FolderData> children;
        if (!Helper::Select_Folder_ChildernFolders(parent, children))
            return QString();
        for (const FolderData& child : children) {
            if (child.folderName == name)
                return child.id;
        }
        const QString dir = m_account + parentPath + QLatin1Char('/') + name;
        if (!JobDisk::isStrictlyBelow(m_account + kMyFolder, dir) || !QDir().mkpath(dir))
            return QString();
        JobDisk::checkpoint(QStringLiteral("merge-folder-made"));
        FolderData data;
        data.id = Helper::buildFolderId();
        data.folderName = name;
        data.parentId = parent;
        data.status = 0;
        data.createDate = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        data.syncFlag = 1;
        data.updateStatus = 1;
        QString newId;
        if (!Helper::Insert_Folder(data, newId))
            return QString();
        m_outcome.placedFolders << newId;
        return newId;
    }

    QString m_offline;
    QString m_account;
    Ledger m_ledger;
    Outcome m_outcome;
    QHash<QString, QStringList> m_rows;
    QHash<QString, QString> m_mapped;
};

} // namespace

bool isPlainOfflineId(const QString& id, const QString& accountId)
{
    static const QRegularExpression plain(QStringLiteral("\\Aqxlu[0-9A-Za-z]{10}\\z"));
    return plain.match(id).hasMatch() && id != accountId;
}

QString offlineFolder(const QString& offlineId)
{
    return dataRoot() + offlineId;
}

QString offlineDatabase(const QString& offlineId)
{
    return offlineFolder(offlineId) + Helper::ReadConfIni(QStringLiteral("SQLSet"), QStringLiteral("DB_DatabaseName"));
}

QString retiredFolder(const QString& offlineId)
{
    return offlineFolder(offlineId) + QStringLiteral(".merged");
}

QString readOfflineId()
{
    return Helper::ReadUserSettingConfIni(QStringLiteral("Base"), QStringLiteral("OfflineUserId"));
}

// A file the cloud holds whose thumbnail, made here since, has yet to follow
// counts as uploaded: the thumbnail goes out after a pull, and the merge's
// rounds push first.
int notUploaded(const Outcome& outcome)
{
    return pendingAmong(QStringLiteral("SELECT count(*) FROM folder_info WHERE id IN (%1) AND status = 0 AND "
                                       "(IFNULL(cloud_folder_id, '') = '' OR updatestatus != 0);"),
                        outcome.placedFolders)
        + pendingAmong(QStringLiteral("SELECT count(*) FROM file_info a WHERE a.id IN (%1) AND "
                                      "(IFNULL(a.cloud_file_id, '') IN ('', 0) OR a.updatestatus NOT IN (")
                           + QLatin1String(UpdateStatus::RecordInStepCodes)
                           + QStringLiteral(") OR EXISTS (SELECT 1 FROM folder_2_file b WHERE b.file_id = a.id "
                                            "AND b.status = 0 AND b.updatestatus != 0));"),
                       outcome.placedFiles)
        + pendingAmong(QStringLiteral("SELECT count(*) FROM sign_info WHERE id IN (%1) AND status = 0 AND "
                                      "(IFNULL(cloud_sign_id, '') IN ('', 0) OR cloud_sign_id <= 0 "
                                      "OR updatestatus != 0);"),
                       outcome.placedSigns);
}

void clearOfflineId()
{
    Helper::WriteUserSettingConfIni(QStringLiteral("Base"), QStringLiteral("OfflineUserId"), QString());
}

Failure settleUnusable(const QString& offlineId, const QString& userId, bool report, bool* retiredRemoved)
{
    const QString offline = offlineFolder(offlineId);
    Failure failure = Failure::None;
    QString gone;
    if (!isPlainOfflineId(offlineId, userId)) {
        // Never a folder to read or remove.
        if (report)
            QXLOG_WARN("OfflineUserId %s is not an offline id of another user; it is cleared.", qUtf8Printable(offlineId));
        failure = Failure::NotOffline;
    } else if (!QFileInfo(offline).isDir()) {
        if (report)
            QXLOG_WARN("OfflineUserId file:%s is not exsit", qUtf8Printable(offline));
        // A run cut off after everything was merged and the library
        // retired leaves only the removal.
        gone = retiredFolder(offlineId);
        if (retiredRemoved)
            *retiredRemoved = QFileInfo(gone).isDir();
        failure = Failure::NoLibrary;
    } else if (!QFileInfo(offlineDatabase(offlineId)).isFile()) {
        if (report)
            QXLOG_WARN("OfflineUserId db:%s is not exsit", qUtf8Printable(offlineDatabase(offlineId)));
        gone = offline;
        failure = Failure::NoDatabase;
    }
    if (failure == Failure::None)
        return failure;
    if (!gone.isEmpty())
        JobDisk::removeBelow(dataRoot(), gone);
    clearOfflineId();
    return failure;
}

Outcome run(const QString& offlineId, const QString& userId, const std::function<void(int)>& progress)
{
    Outcome result;
    const QString offline = offlineFolder(offlineId);
    bool retiredRemoved = false;
    result.failure = settleUnusable(offlineId, userId, false, &retiredRemoved);
    if (result.failure == Failure::NoLibrary && retiredRemoved) {
        result.failure = Failure::None;
        result.libraryRemoved = true;
    }
    if (result.failure != Failure::None || result.libraryRemoved)
        return result;

    progress(10);
    // Everything is read before anything is written: a database that cannot
    // be read in full changes nothing on either side.
    const QString db = offlineDatabase(offlineId);
    QList<QStringList> folders;
    QStringList filePaths;
    QStringList fileFolders;
    QStringList signPaths;
    if (!Helper::SelectExistFolderTree(folders, db) || !Helper::SelectExistFilePathList(filePaths, fileFolders, db)
        || !Helper::SelectExistSignPathList(signPaths, db)) {
        QXLOG_WARN("The offline library %s could not be read; it is kept as it is.", qUtf8Printable(offline));
        result.failure = Failure::Unreadable;
        return result;
    }

    Run job(offlineId, userId);
    job.settleInterrupted();
    job.mergeFolders(folders, progress);
    progress(20);
    job.mergeFiles(filePaths, fileFolders, progress);
    progress(40);
    job.mergeSigns(signPaths, progress);
    progress(50);

    result = job.outcome();
    if (!result.kept.isEmpty()) {
        QXLOG_WARN("%d entries of the offline library could not be merged; it is kept.", int(result.kept.size()));
        return result;
    }
    // Renamed first, so that a removal cut off half-way leaves no library
    // that a later run would take for an unmerged one.
    const QString retired = retiredFolder(offlineId);
    JobDisk::removeBelow(dataRoot(), retired);
    if (!QFile::rename(offline, retired)) {
        QXLOG_WARN("The merged offline library %s could not be removed.", qUtf8Printable(offline));
        return result;
    }
    JobDisk::checkpoint(QStringLiteral("merge-retired"));
    clearOfflineId();
    result.libraryRemoved = JobDisk::removeBelow(dataRoot(), retired);
    return result;
}

} // namespace OfflineMergeJob
