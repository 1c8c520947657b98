#include "sync/filedatebasethread.h"

#include "core/commonfunc.h"
#include "core/helper.h"
#include "core/loghelper.h"
#include "core/pictures.h"
#include "library/librarycodes.h"
#include "library/libraryconnection.h"
#include "library/safename.h"
#include "sync/downloadfilethread.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScopeGuard>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItem>
#include <QUuid>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kRootFolderId = QStringLiteral("qx0000000");
const QString kMyFolder = QStringLiteral("/My Folder/");
const QString kFolderPicture = QStringLiteral(":/images/FileType/folder.png");

// How long stop() lets a running download finish before it gives it up,
// and how long it then waits for the worker to notice.
constexpr unsigned long kDownloadGraceMs = 2000;
constexpr unsigned long kDownloadAbortMs = 2000;
// Parent chains come from the cloud; a chain longer than this is a cycle.
constexpr int kMaxFolderDepth = 256;
// How many numbered names a download tries before it gives up on a folder.
constexpr int kMaxNumberedNames = 10000;
// The rows the pass sends before it lets the pane paint them (more than a
// full screen in either display mode), and how long it waits for that: a
// GUI thread that waits for the pass itself never answers.
constexpr int kFirstRows = 100;
// A plain pointer: a loader may still be running while the program ends.
std::atomic<FileDatebaseThread::RowHook> rowHook{nullptr};
constexpr std::chrono::milliseconds kFirstPaintWait{500};

// The suffixes the type icons tell apart; every other file shares one icon.
const char* const kIconSuffixes[] = {"jpg", "jpeg", "png", "tif", "tiff", "bmp", "pdf",
                                     "txt", "xls", "xlsx", "doc", "docx", "ppt", "pptx"};

QString lowerSuffix(const QString& fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
}

// The loader's pictures, made once per icon size on the GUI thread. Items
// made on the loading thread share these icons; that thread never builds a
// QPixmap of its own.
struct IconSet {
    int side = 0;
    QIcon folder;
    QHash<QString, QIcon> types;
};

const IconSet& iconSet()
{
    static IconSet set;
    const int side = CommonFunc::sizeScale(192);
    if (set.side == side)
        return set;
    set = IconSet();
    set.side = side;
    const QSize box(side, side);
    for (const char* suffix : kIconSuffixes) {
        const QString key = QLatin1String(suffix);
        set.types.insert(key, QIcon(QPixmap::fromImage(
                                  CommonFunc::picIconScaleImage(QStringLiteral("icon.") + key, box))));
    }
    set.types.insert(QString(), QIcon(QPixmap::fromImage(CommonFunc::picIconScaleImage(QStringLiteral("icon"), box))));
    // The folder picture (its resource is registered by the type icons
    // above) fits a fixed box, whatever the screen.
    QImage folder(kFolderPicture);
    if (!folder.isNull()) {
        const QSize fitted = Pictures::fittedSize(folder.size(), QSize(200, 200));
        folder = folder.scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        set.folder = QIcon(QPixmap::fromImage(folder));
    }
    return set;
}

bool onGuiThread()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

// Column positions of a result, looked up by name once per statement.
class Columns
{
public:
    explicit Columns(const QSqlQuery& query)
        : m_record(query.record())
    {
    }
    int operator()(const char* name) const { return m_record.indexOf(QLatin1String(name)); }

private:
    QSqlRecord m_record;
};

QVariant at(const QSqlQuery& query, int column)
{
    return column < 0 ? QVariant() : query.value(column);
}

QString textAt(const QSqlQuery& query, int column)
{
    return LibraryConnection::toText(at(query, column));
}

int intAt(const QSqlQuery& query, int column)
{
    return LibraryConnection::toInt(at(query, column));
}

QString connectionName(const DataBaseInfo& info, const QString& suffix)
{
    return info.connectName + suffix;
}

bool openConnection(SQLHelper& sql, const DataBaseInfo& info, const QString& name)
{
    // Settings that cannot make a connection are not tried at all: the
    // attempt would register a nameless one.
    if (!sql.init(name, info.databaseName, info.hostName, info.port, info.userName, info.password,
                  info.driverType))
        return false;
    if (sql.open())
        return true;
    sql.close();
    return false;
}

// A short-lived connection of the caller's own, under a name no other
// connection carries.
bool openOwnConnection(SQLHelper& sql, const DataBaseInfo& info, const QString& purpose)
{
    return openConnection(sql, info,
                          connectionName(info, purpose + QUuid::createUuid().toString(QUuid::WithoutBraces)));
}

void logSqlError(const SQLHelper& sql)
{
    QXLOG_ERROR("sqlError:%s", sql.errorMessage().toUtf8().constData());
}

// Where a statement of the view reads file_info (as "b"). A stored thumbnail
// sits in front of the name in each row, so reading the row from the table
// steps over the whole thumbnail; the index of the row columns holds all a
// row of the pane needs. A database without it (never signed in since it
// came) is read from the table.
const QString kFileRows = QStringLiteral("{file_rows}");

QString fileRowsFrom(const QString& statement, bool indexed)
{
    return QString(statement).replace(kFileRows, indexed ? QStringLiteral("file_info b INDEXED BY %1")
                                                               .arg(QLatin1String(LibraryIndexes::FileRows))
                                                         : QStringLiteral("file_info b"));
}

QString currentUserFolder()
{
    const QString userId = Helper::ReadLastSettingConfIni(QStringLiteral("UserId"), QStringLiteral("UserId"));
    if (!LibraryNames::isSafeComponent(userId))
        return QString();
    return Helper::baseSoftwareDataPath() + userId;
}

bool isAtOrBelow(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// Whether target lies strictly inside folder, also once the links among
// the parts that already exist are followed.
bool liesInside(const QString& folder, const QString& target)
{
    const QString base = QDir::cleanPath(folder);
    const QString path = QDir::cleanPath(target);
    if (!path.startsWith(base + QLatin1Char('/')))
        return false;
    const QString realBase = QFileInfo(base).canonicalFilePath();
    if (realBase.isEmpty())
        return true; // nothing of it exists yet, so nothing in it can point away
    QString existing = QFileInfo(path).absolutePath();
    while (!QFileInfo::exists(existing) && isAtOrBelow(existing, base) && existing != base)
        existing = QFileInfo(existing).absolutePath();
    if (!isAtOrBelow(existing, base))
        return true;
    return isAtOrBelow(QFileInfo(existing).canonicalFilePath(), realBase);
}

enum class Walk { Done, Failed, Unsafe };

// The folder path of folderId: the names of it and its ancestors below the
// root, top first, each followed by "/". A missing row or a folder met twice
// ends the walk with what was found; a name that is no single path
// component makes the whole path unusable. `live` says whether every folder
// found on the way is shown in the library (none in the bin or deleted).
Walk folderPathOf(SQLHelper& sql, const QString& folderId, QString& folderPath, bool* live = nullptr)
{
    folderPath.clear();
    if (live)
        *live = true;
    QSet<QString> seen;
    QString current = folderId;
    while (current != kRootFolderId) {
        if (seen.contains(current) || seen.size() >= kMaxFolderDepth)
            break;
        seen.insert(current);
        if (!sql.exec(QStringLiteral("select folder_name,parent_id,status from folder_info where id = ?"), {current}))
            return Walk::Failed;
        QSqlQuery* query = sql.getSqlQuery();
        if (!query->next())
            break;
        const QString name = LibraryConnection::toText(query->value(0));
        const QString parent = LibraryConnection::toText(query->value(1));
        if (live && LibraryConnection::toInt(query->value(2)) != RecordStatus::Live)
            *live = false;
        if (!LibraryNames::isSafeComponent(name))
            return Walk::Unsafe;
        folderPath.prepend(name + QLatin1Char('/'));
        current = parent;
    }
    return Walk::Done;
}

// Whether a file_info row other than this file's own owns the relative
// path: two records must never share one file.
bool ownedByAnother(SQLHelper& sql, const QString& relativePath, const QString& fileId, bool& failed)
{
    failed = false;
    if (!sql.exec(QStringLiteral("select id from file_info where file_path = ?"), {relativePath})) {
        failed = true;
        return false;
    }
    QSqlQuery* query = sql.getSqlQuery();
    while (query->next()) {
        if (LibraryConnection::toText(query->value(0)) != fileId)
            return true;
    }
    return false;
}

// The n-th name tried for fileName: itself, then "report-1.pdf",
// "report-2.pdf", ... The number goes before the last dot only, so
// "my.holiday.png" becomes "my.holiday-1.png".
QString numberedName(const QString& fileName, int n)
{
    if (n == 0)
        return fileName;
    const int lastDot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString base = lastDot >= 0 ? fileName.left(lastDot) : fileName;
    const QString suffix = lastDot >= 0 ? fileName.mid(lastDot) : QString();
    return base + QLatin1Char('-') + QString::number(n) + suffix;
}

bool takenOnDisk(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool isAddress(const QString& path)
{
    return path.startsWith(QLatin1String("https://"), Qt::CaseSensitive);
}

// Moves a file no record owns out of a download's way, to the first free
// name beside it. False (and the file where it was) when none can be had.
bool moveAside(SQLHelper& sql, const QString& dir, const QString& relativeFolder, const QString& name,
               bool& failed)
{
    for (int n = 1; n < kMaxNumberedNames; ++n) {
        const QString candidate = numberedName(name, n);
        const bool owned = ownedByAnother(sql, relativeFolder + candidate, QString(), failed);
        if (failed)
            return false;
        if (owned || takenOnDisk(dir + candidate))
            continue;
        bool taken = false;
        if (renameWithoutReplacing(dir + name, dir + candidate, &taken)) {
            QXLOG_INFO("download: %s, which no record knows, kept as %s", (relativeFolder + name).toUtf8().constData(),
                       candidate.toUtf8().constData());
            return true;
        }
        if (!taken)
            return false;
    }
    return false;
}

// The write lock is taken when the transaction starts: what is read in it
// still holds when it writes.
bool beginWrite(SQLHelper& sql, const DataBaseInfo& info)
{
    if (info.driverType == QLatin1String("QSQLITE"))
        return sql.exec(QStringLiteral("BEGIN IMMEDIATE;"));
    return sql.transaction();
}

} // namespace

// The connection a query runs on: the pass's own on the loading thread, a
// short-lived one of the calling thread anywhere else.
class FileDatebaseThread::Connection
{
public:
    explicit Connection(FileDatebaseThread* owner)
    {
        if (owner->m_loadingThread.load() == QThread::currentThread()) {
            m_sql = &owner->m_sqlHelper;
            m_ok = true;
            return;
        }
        const QString name = connectionName(
            owner->m_dbInfo, QStringLiteral("_file_%1_%2")
                                 .arg(quintptr(QThread::currentThreadId()))
                                 .arg(SQLHelper::uniqueSuffix()));
        m_ok = openConnection(m_own, owner->m_dbInfo, name);
        m_sql = &m_own;
        m_temporary = true;
    }
    ~Connection()
    {
        if (m_temporary)
            m_own.close();
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs the statement; logs a failure the way every loader query does.
    bool exec(const QString& sql, const QVariantList& values = {})
    {
        if (m_ok && m_sql->exec(sql, values))
            return true;
        logSqlError(*m_sql);
        return false;
    }
    // The same for a statement that reads file_info where kFileRows stands.
    bool execFileRows(const QString& sql, const QVariantList& values = {})
    {
        if (m_ok && m_sql->exec(fileRowsFrom(sql, true), values))
            return true;
        return exec(fileRowsFrom(sql, false), values);
    }
    QSqlQuery* query() { return m_sql->getSqlQuery(); }

private:
    SQLHelper* m_sql = nullptr;
    SQLHelper m_own;
    bool m_ok = false;
    bool m_temporary = false;
};

FileDatebaseThread::FileDatebaseThread()
{
    qRegisterMetaType<QStandardItem*>("QStandardItem*");
    qRegisterMetaType<ToolBarType>("ToolBarType");
    if (DataBaseInfo* info = Helper::getCurrectDataBaseInfo())
        m_dbInfo = *info;
    if (onGuiThread()) {
        const IconSet& icons = iconSet();
        m_folderIcon = icons.folder;
        m_typeIcons = icons.types;
    }
}

FileDatebaseThread::~FileDatebaseThread()
{
    releaseDownloadWorker();
    // The owner waits for the pass before it lets the loader go; should it
    // not, the pass is ended here rather than cut off under its own feet.
    if (isRunning()) {
        m_isStop.store(1);
        m_catchUp.cancel();
        wait();
    }
    (void)m_runEnded.load(std::memory_order_acquire);
}

bool FileDatebaseThread::stop(Download running)
{
    m_isStop.store(1);
    m_catchUp.cancel();
    return releaseDownloadWorker(running);
}

void FileDatebaseThread::run()
{
    slotLoading();
    m_runEnded.store(true, std::memory_order_release);
}

void FileDatebaseThread::slotSetFolderId(QString folderId)
{
    m_folderId = folderId;
}

void FileDatebaseThread::slotSetFolderType(ToolBarType type)
{
    m_folderType = type;
}

void FileDatebaseThread::ensureDownloadWorker()
{
    if (m_downloadThread)
        return;
    QXLOG_INFO("----------FileDatebaseThread::slotDownLoadFile 启动下载线程");
    m_downloadThread = new DownloadFileThread();
    // Where a file goes is decided when its bytes are in: while it downloads
    // the user may rename it, move it or put it in the bin, and other files
    // may come to its folder.
    m_downloadThread->handBytesToOwner();
    DownloadFileThread* worker = m_downloadThread;
    connect(worker, &DownloadFileThread::signalFetched, this, [this, worker] { placeFetched(worker->takeFetched()); });
    connect(m_downloadThread, &DownloadFileThread::signalDownloadFailed, this,
            [this](const QString& fileId, const QString& cloudFileId, const QString& folderId,
                   const QString& triggerType) { refuseDownload(fileId, folderId, cloudFileId, triggerType); });
    connect(m_downloadThread, &DownloadFileThread::signalDownloadActive, this,
            &FileDatebaseThread::signalDownloadActive);
}

void FileDatebaseThread::placeFetched(const QList<FetchedDownload>& fetched)
{
    for (const FetchedDownload& done : fetched) {
        const FileData& file = done.task.fileData;
        const QString& trigger = done.task.triggerType;
        QString landedFolderId;
        const QString landed = placeDownload(file.fileId, file.folderId, done.task.fileURLPath, *done.bytes,
                                             landedFolderId);
        if (landed.isEmpty() || !slotUpdateThumbnail(file.fileId, file.cloudFileId, landed, landedFolderId, trigger))
            refuseDownload(file.fileId, file.folderId, file.cloudFileId, trigger);
    }
}

void FileDatebaseThread::refuseDownload(const QString& fileId, const QString& folderId, const QString& cloudFileId,
                                        const QString& triggerType)
{
    // Queued even when refused at once: the requester finishes setting up
    // its wait before it hears how it ended.
    QMetaObject::invokeMethod(
        this, [=] { emit signalFileDownloadFailed(fileId, folderId, cloudFileId, triggerType); },
        Qt::QueuedConnection);
}

bool FileDatebaseThread::releaseDownloadWorker(Download running)
{
    DownloadFileThread* worker = m_downloadThread;
    m_downloadThread = nullptr;
    if (!worker)
        return true;
    // No quit(): the worker runs no event loop of its own, and quitting its
    // thread would end the local loop a download waits in.
    worker->stop();
    if (running == Download::GiveUp)
        worker->abortDownload();
    if (!worker->wait(kDownloadGraceMs)) {
        worker->abortDownload();
        if (!worker->wait(kDownloadAbortMs)) {
            // Still inside a call that does not return soon: it deletes
            // itself once its thread is done, and reports nothing here.
            QXLOG_WARN("FileDatebaseThread: download worker still busy, left to finish on its own");
            disconnect(worker, nullptr, this, nullptr);
            worker->releaseWhenDone();
            return false;
        }
    }
    // What the worker finished before it ended is still placed, as any
    // download is, once the caller is done with stopping.
    const QList<FetchedDownload> left = worker->takeFetched();
    delete worker;
    if (!left.isEmpty())
        QMetaObject::invokeMethod(this, [this, left] { placeFetched(left); }, Qt::QueuedConnection);
    return true;
}

void FileDatebaseThread::slotLoading()
{
    const QString name = connectionName(m_dbInfo, QStringLiteral("_file_%1").arg(quintptr(QThread::currentThreadId())));
    if (!openConnection(m_sqlHelper, m_dbInfo, name)) {
        QXLOG_ERROR("FileDatebaseThread: open database failed");
        return;
    }
    m_loadingThread.store(QThread::currentThread());

    QList<FolderData> folders;
    QList<FileData> files;
    // A folder's files (the one view that can be large) go out as they are
    // read, after its sub-folders: the first screenful is on its way before
    // the last row has been read.
    const bool streamFiles = m_folderType == TOOLBAR_MYFOLDER && !m_folderId.isEmpty();
    if (!m_isStop.load()) {
        switch (m_folderType) {
        case TOOLBAR_RECENT:
            Select_Recent_files(files);
            break;
        case TOOLBAR_MYFOLDER:
            if (m_folderId.isEmpty()) {
                Select_Folder_ChildernFolders(kRootFolderId, folders);
            } else {
                Select_Folder_ChildernFolders(m_folderId, folders);
            }
            break;
        case TOOLBAR_DELETED:
            Select_Deleted_files(files);
            Select_Deleted_folders(folders);
            break;
        default:
            break;
        }
    }

    int sent = 0;
    for (const FolderData& folder : qAsConst(folders)) {
        if (m_isStop.load())
            break;
        emitRow(folderItem(folder), sent);
        QThread::usleep(5);
    }
    auto sendFile = [this, &sent](FileData& file) {
        if (m_isStop.load())
            return false;
        if (file.filePath.startsWith(QLatin1String("https://"), Qt::CaseSensitive))
            file.syncFlag = 3;
        emitRow(fileItem(file), sent);
        // A plain yield: a zero-length sleep still waits out the timer slack
        // (some 50 us a row), which for a large folder adds up to most of the
        // time the view takes to fill.
        QThread::yieldCurrentThread();
        return true;
    };
    if (streamFiles && !m_isStop.load())
        streamFolderFiles(m_folderId, sendFile);
    for (FileData& file : files) {
        if (!sendFile(file))
            break;
    }

    m_loadingThread.store(nullptr);
    m_sqlHelper.close();
    emit signalFinish();
    quit();
}

void FileDatebaseThread::setRowHook(RowHook hook)
{
    rowHook.store(hook);
}

void FileDatebaseThread::emitRow(QStandardItem* item, int& sent)
{
    emit signalAddItem(item, m_folderId);
    if (const RowHook hook = rowHook.load())
        hook(this);
    // Only a pass on a thread of its own can wait for the GUI thread.
    if (++sent == kFirstRows && QThread::currentThread() != m_catchUp.thread())
        m_catchUp.wait(kFirstPaintWait);
}

QStandardItem* FileDatebaseThread::folderItem(const FolderData& folder) const
{
    auto* item = new QStandardItem();
    if (!m_folderIcon.isNull())
        item->setData(m_folderIcon, Qt::DecorationRole);
    item->setData(folder.id, ROLE_ID);
    item->setData(folder.cloudFolderId, ROLE_CLOUD_ID);
    item->setData(folder.parentId, ROLE_PARENT_ID);
    item->setData(folder.folderName, ROLE_NAME);
    item->setData(folder.createDate, ROLE_CREATE_DATE);
    item->setData(folder.updateDate, ROLE_UPDATE_DATE);
    item->setData(QString(), ROLE_SIZE_TEXT);
    item->setData(QStringLiteral("Folder"), ROLE_KIND);
    item->setData(folder.status, ROLE_STATUS);
    item->setData(folder.syncFlag, ROLE_SYNC_STATE);
    item->setData(1, ROLE_THUMB_PENDING);
    item->setData(0, ROLE_THUMB_LOADED);
    return item;
}

QStandardItem* FileDatebaseThread::fileItem(const FileData& file) const
{
    auto* item = new QStandardItem();
    const QIcon icon = typeIcon(file.fileName);
    if (!icon.isNull())
        item->setData(icon, Qt::DecorationRole);
    item->setData(file.fileId, ROLE_ID);
    item->setData(file.cloudFileId, ROLE_CLOUD_ID);
    item->setData(file.folderId, ROLE_PARENT_ID);
    item->setData(file.fileName, ROLE_NAME);
    item->setData(file.createDate, ROLE_CREATE_DATE);
    item->setData(file.updateDate, ROLE_UPDATE_DATE);
    item->setData(file.fileSize, ROLE_SIZE_TEXT);
    item->setData(file.fileSuffix, ROLE_KIND);
    item->setData(file.filePath, ROLE_PATH);
    item->setData(file.status, ROLE_STATUS);
    item->setData(file.syncFlag, ROLE_SYNC_STATE);
    item->setData(1, ROLE_THUMB_PENDING);
    item->setData(0, ROLE_THUMB_LOADED);
    return item;
}

QIcon FileDatebaseThread::typeIcon(const QString& fileName) const
{
    const auto found = m_typeIcons.constFind(lowerSuffix(fileName));
    return found != m_typeIcons.constEnd() ? *found : m_typeIcons.value(QString());
}

// file_size holds kilobytes as text; the size text is of whole bytes.
// Kilobytes with six significant digits give the bytes back only rounded:
// 596 bytes are kept as 0.582031, which is 595.99974 bytes.
QString FileDatebaseThread::sizeText(const QVariant& kilobytes) const
{
    bool ok = false;
    const double kb = LibraryConnection::toText(kilobytes).toDouble(&ok);
    double bytes = ok && std::isfinite(kb) && kb > 0 ? std::round(kb * 1024.0) : 0.0;
    if (bytes > 1.8e19)
        bytes = 1.8e19;
    return CommonFunc::readableFilesize(static_cast<unsigned long long>(bytes));
}

namespace {

// File rows, whichever statement chose the columns: the file's own id is
// read from `fileIdColumn`. Each record goes to `row` as soon as it is read;
// reading ends when `row` returns false.
template<typename Row>
void streamFileRows(QSqlQuery& q, const char* fileIdColumn, const std::function<QString(const QVariant&)>& size,
                    Row row)
{
    const Columns c(q);
    const int folderId = c("folder_id"), fileId = c(fileIdColumn), status = c("status"), sync = c("sync_flag"),
              name = c("file_name"), fileSize = c("file_size"), cloudId = c("cloud_file_id"),
              suffix = c("file_suffix"), path = c("file_path"), created = c("create_date"),
              updated = c("update_date"), updateStatus = c("updatestatus");
    while (q.next()) {
        FileData f;
        f.folderId = textAt(q, folderId);
        f.fileId = textAt(q, fileId);
        f.status = intAt(q, status);
        f.syncFlag = intAt(q, sync);
        f.fileName = textAt(q, name);
        f.fileSize = size(at(q, fileSize));
        f.cloudFileId = textAt(q, cloudId);
        f.fileSuffix = textAt(q, suffix);
        f.filePath = textAt(q, path);
        f.createDate = textAt(q, created);
        f.updateDate = textAt(q, updated);
        f.updateStatus = intAt(q, updateStatus);
        if (!row(f))
            return;
    }
}

// The same into a list: `keep` may amend a record or refuse it.
template<typename Keep>
void readFileRows(QSqlQuery& q, const char* fileIdColumn, const std::function<QString(const QVariant&)>& size,
                  QList<FileData>& out, Keep keep)
{
    streamFileRows(q, fileIdColumn, size, [&](FileData& f) {
        if (keep(f))
            out.append(f);
        return true;
    });
}

} // namespace

bool FileDatebaseThread::Select_Recent_files(QList<FileData>& out)
{
    Connection db(this);
    if (!db.execFileRows(QStringLiteral(
            "select a.file_id,b.cloud_file_id,b.file_name,c.folder_id,c.status,c.sync_flag,b.update_date,"
            "a.create_date,b.file_size,b.file_suffix,b.file_path,a.updatestatus from recent_file_view a left "
            "join {file_rows} on a.file_id = b.id left join folder_2_file c on a.file_id = c.file_id where "
            "a.status=0 order by a.create_date desc LIMIT 10")))
        return false;
    readFileRows(*db.query(), "file_id", [this](const QVariant& v) { return sizeText(v); }, out,
                 [](const FileData&) { return true; });
    return true;
}

namespace {

void readFolders(QSqlQuery& q, QList<FolderData>& out)
{
    const Columns c(q);
    const int id = c("id"), name = c("folder_name"), parent = c("parent_id"), status = c("status"),
              created = c("create_date"), sync = c("sync_flag"), updated = c("update_date"),
              icon = c("folder_icon"), cloudId = c("cloud_folder_id"), updateStatus = c("updatestatus");
    while (q.next()) {
        FolderData f;
        f.id = textAt(q, id);
        f.folderName = textAt(q, name);
        f.parentId = textAt(q, parent);
        f.status = intAt(q, status);
        f.createDate = textAt(q, created);
        f.syncFlag = intAt(q, sync);
        f.updateDate = textAt(q, updated);
        f.folderIcon = textAt(q, icon).toUtf8();
        f.cloudFolderId = textAt(q, cloudId);
        f.updateStatus = intAt(q, updateStatus);
        out.append(f);
    }
}

const QString kFolderColumns = QStringLiteral(
    "id,folder_name,parent_id,status,create_date,sync_flag,update_date,folder_icon,cloud_folder_id,updatestatus");
const QString kFolderFileColumns = QStringLiteral(
    "a.folder_id,a.file_id,a.status,a.sync_flag,b.file_name,b.file_size,b.cloud_file_id,b.file_suffix,"
    "b.file_path,b.create_date,b.update_date,b.updatestatus");

} // namespace

bool FileDatebaseThread::Select_Folder_ChildernFolders(const QString& parentId, QList<FolderData>& out)
{
    Connection db(this);
    if (!db.exec(QStringLiteral("select %1 from folder_info where parent_id = ? and status = 0 "
                                "order by create_date asc")
                     .arg(kFolderColumns),
                 {parentId}))
        return false;
    readFolders(*db.query(), out);
    return true;
}

bool FileDatebaseThread::Select_Folder_files(const QString& folderId, QList<FileData>& out)
{
    return streamFolderFiles(folderId, [&out](FileData& file) {
        out.append(file);
        return true;
    });
}

bool FileDatebaseThread::streamFolderFiles(const QString& folderId, const std::function<bool(FileData&)>& row)
{
    Connection db(this);
    if (!db.execFileRows(QStringLiteral("select %1 from folder_2_file a left join {file_rows} on a.file_id = b.id "
                                        "where a.folder_id = ? and a.status = 0 order by b.create_date asc")
                             .arg(kFolderFileColumns),
                         {folderId}))
        return false;
    streamFileRows(*db.query(), "file_id", [this](const QVariant& v) { return sizeText(v); }, row);
    return true;
}

bool FileDatebaseThread::Select_Folder_Allfiles(QList<FileData>& out)
{
    Connection db(this);
    if (!db.execFileRows(QStringLiteral("select %1 from folder_2_file a left join {file_rows} on a.file_id = b.id "
                                "where a.status = 0 order by b.create_date")
                     .arg(kFolderFileColumns)))
        return false;
    const QString userFolder = currentUserFolder();
    readFileRows(*db.query(), "file_id", [this](const QVariant& v) { return sizeText(v); }, out,
                 [&userFolder](const FileData& f) {
                     if (f.filePath.isEmpty())
                         return false;
                     const QString absolute = userFolder + f.filePath;
                     if (QFileInfo::exists(absolute))
                         return true;
                     QXLOG_ERROR("Select_Folder_Allfiles file :%s not exist", absolute.toUtf8().constData());
                     return false;
                 });
    return true;
}

bool FileDatebaseThread::Select_Deleted_files(QList<FileData>& out)
{
    Connection db(this);
    if (!db.execFileRows(QStringLiteral(
            "select a.id,a.file_id,a.folder_id,b.id localFileId,b.file_name,b.file_size,b.cloud_file_id,"
            "b.file_suffix,b.file_path,a.create_date,b.update_date,a.updatestatus from delete_file_view a left "
            "join {file_rows} on a.file_id = b.id where a.status=0 and a.type=1 order by b.create_date")))
        return false;
    readFileRows(*db.query(), "localFileId", [this](const QVariant& v) { return sizeText(v); }, out,
                 [](FileData& f) {
                     // The bin's statement names neither: a file in the bin is in the
                     // bin, and whether it ever reached the cloud shows in its cloud id.
                     f.status = 1;
                     f.syncFlag = f.cloudFileId.isEmpty() ? 1 : 0;
                     return true;
                 });
    return true;
}

bool FileDatebaseThread::Select_Deleted_folders(QList<FolderData>& out)
{
    Connection db(this);
    if (!db.exec(QStringLiteral(
            "select a.id,a.folder_id,b.folder_icon,b.folder_name,a.create_date,b.sync_flag,b.parent_id,"
            "b.status,b.update_date,b.cloud_folder_id,a.updatestatus from delete_file_view a left join "
            "folder_info b on a.folder_id = b.id where a.status=0 and a.type=0 order by b.create_date")))
        return false;
    QSqlQuery* q = db.query();
    const Columns c(*q);
    const int id = c("folder_id"), icon = c("folder_icon"), name = c("folder_name"), created = c("create_date"),
              sync = c("sync_flag"), parent = c("parent_id"), status = c("status"), updated = c("update_date"),
              cloudId = c("cloud_folder_id"), updateStatus = c("updatestatus");
    while (q->next()) {
        FolderData f;
        f.id = textAt(*q, id);
        f.folderIcon = textAt(*q, icon).toUtf8();
        f.folderName = textAt(*q, name);
        f.createDate = textAt(*q, created);
        f.syncFlag = intAt(*q, sync);
        f.parentId = textAt(*q, parent);
        f.status = intAt(*q, status);
        f.updateDate = textAt(*q, updated);
        f.cloudFolderId = textAt(*q, cloudId);
        f.updateStatus = intAt(*q, updateStatus);
        out.append(f);
    }
    return true;
}

bool FileDatebaseThread::Select_FolderData(const QString& folderId, FolderData& out)
{
    Connection db(this);
    if (!db.exec(QStringLiteral("select %1 from folder_info where id = ?").arg(kFolderColumns), {folderId}))
        return false;
    QList<FolderData> found;
    readFolders(*db.query(), found);
    if (found.isEmpty())
        return false;
    out = found.first();
    return true;
}

bool FileDatebaseThread::SelectFolderRelativePath(const QString& folderId, QString& path)
{
    path.clear();
    Connection db(this);
    QSet<QString> seen;
    QString current = folderId;
    while (current != kRootFolderId && !seen.contains(current) && seen.size() < kMaxFolderDepth) {
        seen.insert(current);
        if (!db.exec(QStringLiteral("select %1 from folder_info where id = ?").arg(kFolderColumns), {current}))
            return false;
        QList<FolderData> found;
        readFolders(*db.query(), found);
        if (found.isEmpty())
            break;
        path.prepend(QLatin1Char('/') + found.first().folderName);
        current = found.first().parentId;
    }
    return true;
}

void FileDatebaseThread::slotDownLoadFile(QString folderId, QString cloudFileId, QString fileId, QString fileName,
                                          QString fileURLPath, QString triggerType)
{
    const QString target = downloadTarget(folderId, fileName);
    if (target.isEmpty()) {
        refuseDownload(fileId, folderId, cloudFileId, triggerType);
        return;
    }
    ensureDownloadWorker();
    FileData file;
    file.fileId = fileId;
    file.fileName = fileName;
    file.folderId = folderId;
    file.cloudFileId = cloudFileId;
    m_downloadThread->addFile(file, fileURLPath, target, triggerType);
}

QString FileDatebaseThread::downloadTarget(const QString& folderId, const QString& fileName)
{
    SQLHelper db;
    if (!openOwnConnection(db, m_dbInfo, QStringLiteral("_down_"))) {
        QXLOG_ERROR("slotDownLoadFile open database failed");
        return QString();
    }
    const auto closing = qScopeGuard([&db] { db.close(); });

    QString folderPath;
    const Walk walk = folderPathOf(db, folderId, folderPath);
    if (walk == Walk::Failed) {
        QXLOG_ERROR("slotDownLoadFile query folder failed: %s", db.errorMessage().toUtf8().constData());
        return QString();
    }
    const QString userFolder = currentUserFolder();
    const QString myFolder = userFolder + QStringLiteral("/My Folder");
    const QString target = userFolder + kMyFolder + folderPath + fileName;
    if (walk == Walk::Unsafe || userFolder.isEmpty() || !LibraryNames::isSafeComponent(fileName)
        || !liesInside(myFolder, target))
        return QString();
    return target;
}

QString FileDatebaseThread::placeDownload(const QString& fileId, const QString& askedFolderId, const QString& url,
                                          IncomingFile& bytes, QString& folderId)
{
    SQLHelper db;
    if (!openOwnConnection(db, m_dbInfo, QStringLiteral("_down_"))) {
        QXLOG_ERROR("placeDownload open database failed");
        return QString();
    }
    const auto closing = qScopeGuard([&db] { db.close(); });
    if (!beginWrite(db, m_dbInfo)) {
        logSqlError(db);
        return QString();
    }
    bool committed = false;
    const auto rollingBack = qScopeGuard([&] {
        if (!committed)
            db.rollback();
    });

    // The record as it is now decides where the file goes, not as it was
    // when the download was asked for.
    if (!db.exec(QStringLiteral("select file_name,file_path from file_info where id = ?"), {fileId})) {
        logSqlError(db);
        return QString();
    }
    QSqlQuery* query = db.getSqlQuery();
    if (!query->next()) {
        QXLOG_INFO("download of file %s not placed: its record is gone", fileId.toUtf8().constData());
        return QString();
    }
    const QString name = LibraryConnection::toText(query->value(0));
    const QString stored = LibraryConnection::toText(query->value(1));
    if (!db.exec(QStringLiteral("select folder_id from folder_2_file where file_id = ? and status = ? order by id"),
                 {fileId, int(RecordStatus::Live)})) {
        logSqlError(db);
        return QString();
    }
    QStringList liveIn;
    while (query->next())
        liveIn << LibraryConnection::toText(query->value(0));
    folderId = liveIn.contains(askedFolderId) ? askedFolderId : liveIn.value(0);
    QString folderPath;
    bool shown = true;
    const Walk walk = liveIn.isEmpty() ? Walk::Done : folderPathOf(db, folderId, folderPath, &shown);
    if (walk == Walk::Failed) {
        logSqlError(db);
        return QString();
    }
    // In the bin or deleted, itself or a folder it is in: the user has put
    // it away, and nothing of it comes back into the library.
    if (liveIn.isEmpty() || !shown) {
        QXLOG_INFO("download of file %s not placed: it is no longer in the library", fileId.toUtf8().constData());
        return QString();
    }
    const QString userFolder = currentUserFolder();
    const QString myFolder = userFolder + QStringLiteral("/My Folder");
    if (walk == Walk::Unsafe || userFolder.isEmpty())
        return QString();
    if (!isAddress(stored)) {
        // An earlier download of it landed meanwhile: that file is the one
        // asked for, and it stays as it is.
        const QString here = QDir::cleanPath(userFolder + stored);
        return liesInside(myFolder, here) && QFileInfo(here).isFile() ? here : QString();
    }
    if (stored != url) {
        QXLOG_INFO("download of file %s not placed: the cloud holds newer content", fileId.toUtf8().constData());
        return QString();
    }
    const QString relativeFolder = kMyFolder + folderPath;
    const QString dir = userFolder + relativeFolder;
    if (!LibraryNames::isSafeComponent(name) || !liesInside(myFolder, dir + name) || !CommonFunc::createDir(dir))
        return QString();

    // Its own name where that is free; else a free one beside it, since the
    // content of another file (one in the bin keeps its path) or a file no
    // record knows may sit there.
    QString placedName;
    for (int n = 0; n < kMaxNumberedNames && placedName.isEmpty(); ++n) {
        const QString candidate = numberedName(name, n);
        bool failed = false;
        const bool owned = ownedByAnother(db, relativeFolder + candidate, fileId, failed);
        if (failed) {
            logSqlError(db);
            return QString();
        }
        if (owned)
            continue;
        // A file no record knows at its own name (the older copy a pull
        // leaves when the content changed on another device, or one put
        // there by hand) is kept beside it under a free name; the download
        // keeps the name its record has.
        const QFileInfo there(dir + candidate);
        if (n == 0 && there.isFile() && !there.isSymLink()) {
            moveAside(db, dir, relativeFolder, candidate, failed);
            if (failed) {
                logSqlError(db);
                return QString();
            }
        }
        if (takenOnDisk(dir + candidate))
            continue;
        // The name is taken in the same step as the bytes get it: a file
        // that appeared there since the look above stays as it is.
        const IncomingFile::Placed placed = bytes.placeAt(dir + candidate);
        if (placed == IncomingFile::Placed::Failed)
            return QString();
        if (placed == IncomingFile::Placed::Yes)
            placedName = candidate;
    }
    if (placedName.isEmpty())
        return QString();

    // The record keeps the name it has now. Only a file that had to take a
    // free name is named after it, a change the cloud must hear of (as a
    // clash rename of the pull).
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    committed = db.exec(QStringLiteral("update file_info set file_path = ?, update_date = ?, "
                                       "updatestatus = case when updatestatus in (%1) and file_name <> ? then 2 "
                                       "else updatestatus end, file_name = ? where id = ?")
                            .arg(QLatin1String(UpdateStatus::RecordInStepCodes)),
                        {relativeFolder + placedName, now, placedName, placedName, fileId})
        && db.exec(QStringLiteral("update folder_2_file set sync_flag = 0 where file_id = ?"), {fileId})
        && db.commit();
    if (!committed) {
        QXLOG_ERROR("placeDownload update failed: %s", db.errorMessage().toUtf8().constData());
        bytes.unplace();
        return QString();
    }
    return dir + placedName;
}

bool FileDatebaseThread::slotUpdateThumbnail(QString fileId, QString cloudFileId, QString fileLocalPath,
                                             QString folderId, QString triggerType)
{
    if (!QFileInfo::exists(fileLocalPath))
        return false;

    const QString userFolder = currentUserFolder();
    const QString cleanLocal = QDir::cleanPath(fileLocalPath);
    if (userFolder.isEmpty() || !liesInside(userFolder + QStringLiteral("/My Folder"), cleanLocal))
        return false;
    const QString relativePath = cleanLocal.mid(QDir::cleanPath(userFolder).size());

    const QSize box(Helper::ReadConfIni(QStringLiteral("PicSalse"), QStringLiteral("width")).toInt(),
                    Helper::ReadConfIni(QStringLiteral("PicSalse"), QStringLiteral("height")).toInt());
    QPixmap pixmap;
    CommonFunc::picScale(pixmap, fileLocalPath, box, false);
    QString format = QFileInfo(fileLocalPath).suffix().toLower();
    if (format == QLatin1String("pdf"))
        format = QStringLiteral("jpg");
    const QByteArray thumbnail = pixmap.isNull() ? QByteArray() : CommonFunc::pixtoBase64(pixmap, format);

    {
        SQLHelper db;
        if (!openOwnConnection(db, m_dbInfo, QStringLiteral("_thumb_"))) {
            QXLOG_ERROR("slotUpdateThumbnail open database failed");
            return false;
        }
        const auto closing = qScopeGuard([&db] { db.close(); });
        // Where the file's record points, its sync state and update date
        // were stored as it landed. The thumbnail goes only to a record that
        // still points at this file.
        if (!thumbnail.isEmpty()
            && !db.exec(QStringLiteral("update file_info set file_thumb_base = ? where id = ? and file_path = ?"),
                        {QString::fromLatin1(thumbnail), fileId, relativePath})) {
            QXLOG_ERROR("slotUpdateThumbnail update file_info failed: %s", db.errorMessage().toUtf8().constData());
            return false;
        }
    }
    emit signalFileDownloaded(fileId, fileLocalPath, folderId, cloudFileId, triggerType);
    return true;
}
