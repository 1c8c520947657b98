// The push synchroniser's pass: its bookkeeping, the watch loop that ends a
// pass, and the collectors that select what the cloud still has to learn.
#include "sync/uploadthread.h"

#include "core/helper.h"
#include "core/loghelper.h"
#include "library/filerows.h"
#include "library/librarycodes.h"

#include <QMetaType>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

int intOf(const QVariant& value)
{
    if (value.isNull())
        return 0;
    bool ok = false;
    const int n = value.toString().trimmed().toInt(&ok);
    return ok ? n : 0;
}

QString textOf(const QVariant& value)
{
    return value.isNull() ? QString(QLatin1String("")) : value.toString();
}

// A stored cloud id as the requests carry it: empty while there is none.
QString cloudIdText(const QVariant& value)
{
    const QString text = value.isNull() ? QString() : value.toString().trimmed();
    return (text.isEmpty() || text == QLatin1String("0")) ? QString(QLatin1String("")) : text;
}

void registerPushTypes()
{
    qRegisterMetaType<QList<VToolItemData>>("QList<VToolItemData>");
    qRegisterMetaType<QList<FolderData>>("QList<FolderData>");
    qRegisterMetaType<QList<FileData>>("QList<FileData>");
    qRegisterMetaType<QList<RencentInfo>>("QList<RencentInfo>");
    qRegisterMetaType<QList<DeleteInfo>>("QList<DeleteInfo>");
    qRegisterMetaType<QList<SignInfo>>("QList<SignInfo>");
    qRegisterMetaType<QList<QByteArray>>("QList<QByteArray>");
    qRegisterMetaType<QList<int>>("QList<int>");
}

} // namespace

UploadThread::UploadThread()
    : m_helper(Helper::getInstance())
{
    const DataBaseInfo* info = Helper::getCurrectDataBaseInfo();
    const QString name = info->connectName + QStringLiteral("_upload_")
        + QString::number(reinterpret_cast<quintptr>(this));
    m_sql.init(name, info->databaseName, info->hostName, info->port, info->userName, info->password,
               info->driverType);
    m_sqlite = info->driverType == QLatin1String("QSQLITE");

    connect(m_helper, &Helper::signalExternalHttpData, this, &UploadThread::slotExternalHttpData,
            Qt::QueuedConnection);
    connect(m_helper, &Helper::signalExternalHttpFile, this, &UploadThread::slotExternalHttpFile,
            Qt::QueuedConnection);
    connect(m_helper, &Helper::signalExternalHttpConnect, this, &UploadThread::onNetworkState);
    connect(m_helper, &Helper::signalExternalUpdateFileError, this, &UploadThread::reduceUploadFileNum,
            Qt::DirectConnection);
    connect(m_helper, &Helper::signalExternalUploadRefused, this, &UploadThread::uploadRefused, Qt::DirectConnection);
    registerPushTypes();

    for (int i = 0; i < StepCount; ++i) {
        m_counters[i].store(0);
        m_done[i].store(false);
    }
}

// The connection belongs to the GUI thread, which opened it: it is closed
// here, after the watch loop has ended.
UploadThread::~UploadThread()
{
    stop();
    if (isRunning() && !wait(3000))
        QXLOG_ERROR("UploadThread: watch loop did not end");
    m_sql.close();
}

// Under the lock the watch loop decides on an end with: once stop returns, no
// end is decided any more.
void UploadThread::stop()
{
    {
        QMutexLocker lock(&m_stateLock);
        m_stop.store(true);
    }
    m_pace.nudge();
}

void UploadThread::setStart()
{
    QMutexLocker lock(&m_stateLock);
    for (int i = 0; i < StepCount; ++i) {
        m_counters[i].store(0);
        m_done[i].store(false);
    }
    m_uploadList.clear();
    m_followsPull = false;
    m_pushState.store(true);
    m_pace.nudge();
}

void UploadThread::setDefault()
{
    QMutexLocker lock(&m_stateLock);
    m_pushState.store(false);
    for (int i = 0; i < StepCount; ++i) {
        m_counters[i].store(0);
        m_done[i].store(true);
    }
    m_uploadList.clear();
}

bool UploadThread::getUpdateState() const
{
    return m_pushState.load();
}

void UploadThread::lowerCounter(Step step)
{
    int value = m_counters[step].load();
    while (value > 0 && !m_counters[step].compare_exchange_weak(value, value - 1)) {
    }
    if (value == 1)
        m_pace.nudge();
}

// Signature uploads do not hold the pass. A signature deletion does: it is
// one request that is always answered (or fails), and a pass that ended
// before its answer would leave the deletion pending after the round, to be
// sent again by the next pass, or lost with the synchroniser.
bool UploadThread::passComplete() const
{
    for (Step step : {ToolStep, FolderStep, FileStep, UploadStep, RecentStep, RecycleStep, SignDeleteStep}) {
        if (!m_done[step].load() || m_counters[step].load() != 0)
            return false;
    }
    return true;
}

// A lost network ends a running pass at once. An idle synchroniser says
// nothing: announcing an end that no pass had would run the round's
// continuation again, whose requests fail again, for as long as the network
// stays away.
void UploadThread::onNetworkState(bool state)
{
    if (state)
        return;
    bool wasRunning = false;
    {
        QMutexLocker lock(&m_stateLock);
        wasRunning = m_pushState.exchange(false);
    }
    if (wasRunning)
        emit signalUploadEnd();
}

// Touches no database: the connection is the GUI thread's.
void UploadThread::run()
{
    while (!m_stop.load()) {
        bool ended = false;
        {
            QMutexLocker lock(&m_stateLock);
            if (!m_stop.load() && m_pushState.load() && passComplete()) {
                m_pushState.store(false);
                ended = true;
            }
        }
        if (ended)
            emit signalUploadEnd();
        m_pace.rest(!m_pushState.load());
    }
}

// ---------------------------------------------------------------------------
// The own connection

bool UploadThread::connectionReady()
{
    if (m_sql.getSqlDatabase()->isOpen())
        return true;
    if (m_sql.open())
        return true;
    QXLOG_ERROR("UploadThread: failed to open database: %s", m_sql.errorMessage().toUtf8().constData());
    return false;
}

bool UploadThread::execute(const QString& sql, const QVariantList& values)
{
    if (!connectionReady())
        return false;
    return values.isEmpty() ? m_sql.exec(sql) : m_sql.exec(sql, values);
}

QList<QVariantList> UploadThread::select(const QString& sql, const QVariantList& values, bool* ok)
{
    QList<QVariantList> rows;
    *ok = execute(sql, values);
    if (!*ok)
        return rows;
    QSqlQuery* query = m_sql.getSqlQuery();
    const int columns = query->record().count();
    while (query->next()) {
        QVariantList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row << query->value(i);
        rows << row;
    }
    query->finish();
    return rows;
}

QString UploadThread::userFolder() const
{
    return Helper::baseSoftwareDataPath()
        + Helper::ReadLastSettingConfIni(QStringLiteral("UserId"), QStringLiteral("UserId"));
}

// ---------------------------------------------------------------------------
// Collectors

void UploadThread::Upload_ToolManager()
{
    // The tool catalogue is built into every client and never pushed.
    setCounter(ToolStep, 0);
    markDone(ToolStep);
}

void UploadThread::Upload_Folder()
{
    setCounter(FolderStep, 0);
    bool ok = false;
    const QList<QVariantList> rows =
        select(QStringLiteral("select id, folder_name, parent_id, status, create_date, update_date, "
                              "cloud_folder_id from folder_info where cloud_folder_id IS NULL or "
                              "cloud_folder_id ='' or updatestatus !=0 order by create_date;"),
               {}, &ok);
    if (!ok)
        QXLOG_ERROR("sqlError:%s", m_sql.errorMessage().toUtf8().constData());

    QList<FolderData> folders;
    for (const QVariantList& row : rows) {
        FolderData folder;
        folder.id = textOf(row.at(0));
        folder.folderName = textOf(row.at(1));
        folder.parentId = textOf(row.at(2));
        folder.status = intOf(row.at(3));
        folder.createDate = textOf(row.at(4));
        folder.updateDate = textOf(row.at(5));
        folder.cloudFolderId = textOf(row.at(6));
        folders << folder;
    }
    if (folders.isEmpty()) {
        markDone(FolderStep);
        return;
    }
    setCounter(FolderStep, 1);
    emit signalUploadpushFolderInfo(folders);
}

// The pending links are found on the index of the row columns: read from
// the table, each file row steps over its whole thumbnail to reach the
// columns the selection looks at, and a connection whose cache another
// one's writes have just emptied (the pull pass before this one) reads every
// thumbnail of the library for a pass with nothing to push. Only the rows
// that go out fetch theirs.
void UploadThread::Upload_File()
{
    setCounter(FileStep, 0);
    setCounter(UploadStep, 0);
    m_uploadList.clear();
    bool ok = false;
    const QString fileChanged = m_followsPull
        ? QStringLiteral("b.updatestatus not in (%1, %2)").arg(UpdateStatus::InStep).arg(UpdateStatus::ThumbnailMade)
        : QStringLiteral("b.updatestatus not in (%1)").arg(QLatin1String(UpdateStatus::RecordInStepCodes));
    const QList<QVariantList> rows = select(
        QStringLiteral("select a.folder_id,a.file_id,a.status,b.id,b.file_name,b.file_size,"
                       "b.cloud_file_id,b.file_suffix,b.file_path,b.create_date,b.update_date from "
                       "folder_2_file a left join %1 on a.file_id = b.id where b.cloud_file_id "
                       "IS NULL or b.cloud_file_id='' or a.updatestatus !=0 or %2 order "
                       "by b.create_date;")
            .arg(FileRows::source(m_sql), fileChanged),
        {}, &ok);
    if (!ok)
        QXLOG_ERROR("sqlError:%s", m_sql.errorMessage().toUtf8().constData());

    QList<FileData> files;
    QStringList fileIds;
    files.reserve(rows.size());
    fileIds.reserve(rows.size());
    for (const QVariantList& row : rows) {
        // A link whose file row is gone has nothing to push.
        if (row.at(4).isNull())
            continue;
        FileData file;
        file.folderId = textOf(row.at(0));
        file.fileId = textOf(row.at(1));
        file.status = intOf(row.at(2));
        file.fileName = textOf(row.at(4));
        file.fileSize = textOf(row.at(5));
        file.cloudFileId = cloudIdText(row.at(6));
        file.fileSuffix = textOf(row.at(7));
        file.filePath = textOf(row.at(8));
        file.createDate = textOf(row.at(9));
        file.updateDate = textOf(row.at(10));
        files << file;
        fileIds << textOf(row.at(3));
    }
    if (files.isEmpty()) {
        markDone(FileStep);
        markDone(UploadStep);
        Upload_Rectent();
        Upload_Delete();
        return;
    }
    const QHash<QString, QByteArray> stored = thumbnails(fileIds);
    QList<QByteArray> thumbnailList;
    thumbnailList.reserve(fileIds.size());
    for (const QString& id : qAsConst(fileIds))
        thumbnailList << stored.value(id);
    setCounter(FileStep, 1);
    emit signalUploadpushFileInfo(files, thumbnailList);
}

QHash<QString, QByteArray> UploadThread::thumbnails(const QStringList& fileIds)
{
    QHash<QString, QByteArray> out;
    out.reserve(fileIds.size());
    forIdChunks(fileIds, [&](const QString& placeholders, const QVariantList& ids) {
        bool ok = false;
        const QList<QVariantList> rows = select(
            QStringLiteral("select id, file_thumb_base from file_info where id in (%1);").arg(placeholders), ids, &ok);
        if (!ok)
            QXLOG_ERROR("sqlError:%s", m_sql.errorMessage().toUtf8().constData());
        for (const QVariantList& row : rows)
            out.insert(textOf(row.at(0)), textOf(row.at(1)).toUtf8());
        return true;
    });
    return out;
}

// An entry of a file that has no cloud id yet waits until the file has one:
// pushed now it would reach the cloud pointing at no file, and once its own
// row is in step nothing would ever send it again.
void UploadThread::Upload_Rectent()
{
    setCounter(RecentStep, 0);
    bool ok = false;
    const QList<QVariantList> rows = select(
        QStringLiteral("select a.id, a.file_id, a.status, a.create_date, a.cloud_recent_file_id, "
                       "a.updatestatus,b.cloud_file_id, b.id from recent_file_view a left join %1 "
                       "on a.file_id = b.id  where a.cloud_recent_file_id IS NULL or a.cloud_recent_file_id "
                       "='' or a.updatestatus !=0  order by a.create_date;")
            .arg(FileRows::source(m_sql)),
        {}, &ok);
    if (!ok)
        QXLOG_ERROR("sqlError:%s", m_sql.errorMessage().toUtf8().constData());

    QList<RencentInfo> recents;
    for (const QVariantList& row : rows) {
        const bool fileKnown = !row.at(7).isNull();
        if (fileKnown && intOf(row.at(6)) == 0)
            continue;
        RencentInfo recent;
        recent.id = intOf(row.at(0));
        recent.fileId = intOf(row.at(1));
        recent.status = intOf(row.at(2));
        recent.createDate = textOf(row.at(3));
        recent.cloudRecentFileId = intOf(row.at(4));
        recent.updateStatus = intOf(row.at(5));
        recent.cloudFileId = intOf(row.at(6));
        recents << recent;
    }
    if (recents.isEmpty()) {
        markDone(RecentStep);
        return;
    }
    setCounter(RecentStep, 1);
    emit signalUploadpushRecentInfo(recents);
}

// Entries of files without a cloud id wait like recent entries do. A
// thumbnail made for the file is no change of its entries.
void UploadThread::Upload_Delete()
{
    setCounter(RecycleStep, 0);
    bool ok = false;
    const QList<QVariantList> rows = select(
        QStringLiteral("select a.id, a.folder_id, a.file_id, a.type, a.status, a.last_operate_device_id, "
                       "a.create_date, a.cloud_delete_file_id, b.cloud_file_id, b.id from delete_file_view a "
                       "left join %1 on a.file_id = b.id where (a.status = 0 and "
                       "(a.cloud_delete_file_id IS NULL or a.cloud_delete_file_id = '')) or a.updatestatus != 0 "
                       "or b.updatestatus not in (%2) order by a.create_date;")
            .arg(FileRows::source(m_sql), QLatin1String(UpdateStatus::RecordInStepCodes)),
        {}, &ok);
    if (!ok)
        QXLOG_ERROR("sqlError:%s", m_sql.errorMessage().toUtf8().constData());

    QList<DeleteInfo> entries;
    for (const QVariantList& row : rows) {
        const int type = intOf(row.at(3));
        const bool fileKnown = !row.at(9).isNull();
        if (type == BinType::File && fileKnown && intOf(row.at(8)) == 0)
            continue;
        DeleteInfo entry;
        entry.id = intOf(row.at(0));
        entry.folderId = textOf(row.at(1));
        entry.fileId = intOf(row.at(2));
        entry.type = type;
        entry.status = intOf(row.at(4));
        entry.createDate = textOf(row.at(6));
        entry.cloudDeleteFileId = intOf(row.at(7));
        entry.cloudFileId = intOf(row.at(8));
        entries << entry;
    }
    if (entries.isEmpty()) {
        markDone(RecycleStep);
        return;
    }
    setCounter(RecycleStep, 1);
    emit signalUploadpushRecycleInfo(entries);
}

void UploadThread::Upload_Sign()
{
    setCounter(SignStep, 0);
    setCounter(SignDeleteStep, 0);
    bool ok = false;
    const QList<QVariantList> rows =
        select(QStringLiteral("select id, cloud_sign_id, sign_image_path, status, create_date, updatestatus "
                              "from sign_info where cloud_sign_id IS NULL or cloud_sign_id ='' or "
                              "updatestatus !=0 order by create_date;"),
               {}, &ok);
    if (!ok)
        QXLOG_ERROR("sqlError:%s", m_sql.errorMessage().toUtf8().constData());

    QList<SignInfo> uploads;
    QList<SignInfo> deletions;
    for (const QVariantList& row : rows) {
        SignInfo sign;
        sign.id = intOf(row.at(0));
        sign.cloudSignId = intOf(row.at(1));
        sign.signImagePath = textOf(row.at(2));
        sign.status = intOf(row.at(3));
        sign.createDate = textOf(row.at(4));
        sign.updateStatus = intOf(row.at(5));
        if (sign.status != SignStatus::Deleted) {
            uploads << sign;
            raiseCounter(SignStep);
        } else if (sign.cloudSignId > 0) {
            deletions << sign;
            setCounter(SignDeleteStep, 1);
        }
        // A signature deleted before it ever reached the cloud (no id, or a
        // negative one) is neither uploaded nor deleted there: uploading it
        // would bring it back to life on every other device.
    }
    if (uploads.isEmpty())
        markDone(SignStep);
    if (deletions.isEmpty())
        markDone(SignDeleteStep);
    if (!uploads.isEmpty())
        emit signalUploadpushSignInfo(uploads);
    if (!deletions.isEmpty())
        emit signalUploaddeleteSignInfo(deletions);
}
