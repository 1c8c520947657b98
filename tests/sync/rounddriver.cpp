/*
 * Runs whole synchronization rounds for simulated clients against a local cloud and reads back
 * what they left behind. Environment prepares the install folder, settings, log and a loopback
 * probe server; a SyncClient then makes its own data folder and database the current ones in
 * Helper, whose state is shared by the whole process. Local changes go through Helper and so land
 * in the client activated last, which is why activation comes before them. RoundDriver waits for a
 * round in a nested event loop. The inspection functions open SQLite connections of their own and
 * return text lines that can be compared.
 */
#include "tests/sync/rounddriver.h"

#include "core/helper.h"
#include "core/loghelper.h"
#include "core/sqlhelper.h"
#include "core/syshelper.h"
#include "mainwindow/cloudreplies.h"
#include "sync/picdatebasethread.h"
#include "sync/sysnthread.h"
#include "sync/uploadthread.h"
#include "tests/support/localcloud.h"
#include "tests/support/testsupport.h"

#include <QColor>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

RoundDriver::RoundDriver(QObject* parent)
    : SyncRounds(parent)
{
    connect(this, &SyncRounds::storageWarning, this, &RoundDriver::notice);
    connect(this, &SyncRounds::uploadsRefused, this, &RoundDriver::notice);
    connect(this, &SyncRounds::connectionLost, this, [this] { emit notice(QStringLiteral("No Internet ...")); });
    // The storage amounts come with the user info, which the main window
    // reads; here the driver does, the same way.
    connect(Helper::getInstance(), &Helper::signalExternalHttp, this, [this](QString url, int code, QString reply) {
        // The signal carries replies of other kinds too; only user info holds storage amounts. A
        // reply that fails the checks below leaves the amounts as they were.
        if (CloudReplies::kindOf(url) != CloudReplies::Kind::UserInfo)
            return;
        const CloudReplies::Envelope envelope = CloudReplies::read(code, reply);
        if (envelope.valid && envelope.status && envelope.data.isObject()) {
            const CloudReplies::Account account = CloudReplies::accountOf(envelope.data.toObject());
            setStorage(account.usedSpace, account.accountSpace);
        }
    });
}

// Starts a round and keeps this thread's events flowing until it ends. True means no round is
// running any more, which includes the case where slotSysn started none; false means the time ran
// out with the round still going.
bool RoundDriver::runRound(bool updateFirst, int timeoutMs)
{
    // The connection is made before the round starts, because a round may end inside slotSysn. A
    // quit sent before exec() has no effect on it, so the flag is what remembers such an early
    // end.
    QEventLoop loop;
    bool ended = false;
    const QMetaObject::Connection done = connect(this, &SyncRounds::roundEnded, &loop, [&] {
        ended = true;
        loop.quit();
    });
    // The loop is the timer's context object, so a shot still outstanding when the round ends
    // first dies with the loop.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    slotSysn(updateFirst);
    if (!ended && roundRunning())
        loop.exec();
    // The lambda refers to locals of this call and must not be reached after it returns.
    disconnect(done);
    return ended || !roundRunning();
}

// ---------------------------------------------------------------------------

SyncClient::SyncClient(const QString& name, const QString& dataRoot)
    : m_name(name)
    , m_dataRoot(dataRoot)
{
}

SyncClient::~SyncClient()
{
    deactivate();
}

// Makes this client the current one: its data root and user id are written to the shared settings
// first, then the paths and the database are derived from them. Only this client's own driver is
// dropped beforehand, so a driver of another client has to be deactivated by the caller before the
// settings change under it. On false there is no driver.
bool SyncClient::activate(const QString& userId, bool withDriver)
{
    deactivate();
    m_userId = userId;
    if (!Helper::WriteConfIni(QStringLiteral("Base"), QStringLiteral("UserLocation"), m_dataRoot)
        || !Helper::CreateLastSettingConfIni(userId)
        || !Helper::WriteLastSettingConfIni(QStringLiteral("UserId"), QStringLiteral("UserId"), userId))
        return false;
    // No separator is added here, so the base path has to end with one. The result has no trailing
    // slash, which the relative paths below rely on.
    m_userFolder = Helper::baseSoftwareDataPath() + userId;
    Helper::ReadDatabaseConfIni(m_userFolder);
    if (!Helper::CreateInitTable())
        return false;
    // Known only once the configuration for the user folder has been read, and kept so that this
    // database can still be inspected after another client became current.
    m_databasePath = Helper::getCurrectDataBaseInfo()->databaseName;
    // Created last, so that a driver never exists before its database is set up. Without one,
    // local changes can still be made but no round runs.
    if (withDriver)
        m_driver = std::make_unique<RoundDriver>();
    return true;
}

void SyncClient::deactivate()
{
    // Only the driver goes; the user folder and database path stay readable for later comparisons.
    m_driver.reset();
}

// ---------------------------------------------------------------------------

namespace SyncTest {

namespace {

// One list for the process, since the failure notifier that fills it is process-wide as well.
QStringList& notices()
{
    static QStringList list;
    return list;
}

// Lets the system pick a free port and gives it up again, so that a connection to it is refused
// rather than left waiting.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

QString digest(const QByteArray& bytes)
{
    // Twelve hex digits, the first 48 bits, keep compared lines short yet tell differing contents
    // apart.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().left(12));
}

// The same seed gives the same pixels, and different seeds are meant to give different ones, so
// contents can be followed between clients. Seed 3 fills with hue 141 and draws its dots at row (3
// * x) % 36. Seeds must not be negative, or the hue and the row would be too. The format is PNG
// whatever the name's suffix.
bool writePicture(const QString& path, int seed)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage picture(48, 36, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv((seed * 47) % 360, 160, 220));
    for (int x = 0; x < 48; ++x)
        picture.setPixel(x, (x * seed) % 36, qRgb(seed % 256, x * 5, 40));
    return picture.save(path, "PNG");
}

// Cuts the user folder off by length alone, so the path must lie below it. The leading slash
// stays, as the file_path column has it: "/My Folder/a.png".
QString relativeOf(const SyncClient& client, const QString& path)
{
    return path.mid(client.userFolder().size());
}

} // namespace

Environment::Environment() = default;
Environment::~Environment()
{
    // The notifier outlives this object unless it is taken back, and would go on adding to the
    // shared list.
    Helper::setReplyFailureNotifier({});
}

// The steps build on each other: the install folder has to exist before the cloud's settings are
// put there, and those before the network settings are read. The first failing step returns false.
// The cloud is kept as a plain pointer, so it must outlive this object.
bool Environment::setUp(QxTest::LocalCloud* cloud)
{
    m_cloud = cloud;
    m_root = std::make_unique<QTemporaryDir>();
    if (!m_root->isValid())
        return false;
    QxTest::makeInstallFolder(installFolder());
    LogHelper::setLogPath(m_root->filePath(QStringLiteral("logs")));
    LogHelper::LogConfig config;
    config.isRecord2File = true;
    config.logLevel = 0;
    if (!LogHelper::init(config) || !Helper::InitConf() || !cloud->configureInstall(installFolder())
        || !Helper::ReadNetConfIni())
        return false;
    SysHelper::setProbeTimeout(500);
    m_probe = std::make_unique<QTcpServer>();
    if (!m_probe->listen(QHostAddress::LocalHost, 0))
        return false;
    // Accepted sockets are dropped at once. Left alone they would pile up as children of the
    // server, which stops accepting when its queue of pending connections is full.
    QObject::connect(m_probe.get(), &QTcpServer::newConnection, m_probe.get(), [this] {
        while (QTcpSocket* socket = m_probe->nextPendingConnection())
            socket->deleteLater();
    });
    // Needs the probe server to be listening already, because its port goes into the table.
    setReachable(true);
    Helper::setReplyFailureNotifier([](const QString& text) { notices() << text; });
    return true;
}

QString Environment::root() const
{
    return m_root->path();
}

QString Environment::installFolder() const
{
    return m_root->filePath(QStringLiteral("install"));
}

// Only the probe table changes: it points at the listening port or at one where nothing listens.
// The probe server itself keeps running, so the state can be switched back and forth within a
// test.
void Environment::setReachable(bool reachable)
{
    SysHelper::setProbeTable({{QStringLiteral("127.0.0.1"), reachable ? m_probe->serverPort() : closedPort()}});
}

quint16 Environment::probePort() const
{
    return m_probe->serverPort();
}

// Walks through the cloud's own sequence: request a code, exchange it for a token, register with
// that token, then log in for the user id. Missing JSON values read as empty, so a failed login
// shows up as an empty id.
QString Environment::signUp(const QString& email)
{
    const QString voucher = QString::fromLatin1(QUrl::toPercentEncoding(email));
    m_cloud->get(QStringLiteral("user/getCode?voucher=%1&type=0").arg(voucher));
    const QString code = m_cloud->verificationCode(email);
    // Both values are filled in by one arg() call. A plus sign in the voucher is encoded as %2B,
    // and a second, chained arg() would take its "%2" for a place marker.
    const QString token =
        m_cloud->get(QStringLiteral("user/checkCode?voucher=%1&authCode=%2&type=0").arg(voucher, code))
            .object().value(QStringLiteral("data")).toObject().value(QStringLiteral("token")).toString();
    m_cloud->postJson(QStringLiteral("user/register"),
                      QJsonObject{{"account", email}, {"password", "Secret-123"}, {"token", token},
                                  {"nickName", "tester"}});
    return m_cloud
        ->postJson(QStringLiteral("user/login"),
                   QJsonObject{{"account", email}, {"password", "Secret-123"}, {"loginType", 0}})
        .object().value(QStringLiteral("data")).toObject().value(QStringLiteral("qxId")).toString();
}

// The name doubles as the folder below the root, so clients need different names to have separate
// data. The client still has to be activated.
std::unique_ptr<SyncClient> Environment::newClient(const QString& name) const
{
    return std::make_unique<SyncClient>(name, m_root->filePath(name));
}

QStringList Environment::takeNotices()
{
    const QStringList out = notices();
    notices().clear();
    return out;
}

// Like the other change functions without a client parameter, it works on the database that is
// current in Helper. The update status of 1 makes the row show up in pending() until it is reset.
// Returns an empty id on failure.
QString addFolder(const QString& name, const QString& parentId)
{
    FolderData folder;
    folder.folderName = name;
    folder.parentId = parentId;
    folder.status = 0;
    folder.syncFlag = 1;
    folder.updateStatus = 1;
    folder.createDate = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QString id;
    return Helper::Insert_Folder(folder, id) ? id : QString();
}

// The picture has to be on disk before its path is handed to Helper. The folder path starts with a
// slash and has none at its end. Returns the row id as text, empty when no row was made.
QString importFile(const SyncClient& client, const QString& folderId, const QString& folderPath,
                   const QString& name, int seed)
{
    const QString path = client.userFolder() + folderPath + QLatin1Char('/') + name;
    if (!writePicture(path, seed))
        return QString();
    Helper::initDBFiles({path}, folderId);
    // The same path may have been imported before; the highest id is the newest row. Without a
    // match max() yields NULL, which becomes an empty string.
    return scalar(client.databasePath(), QStringLiteral("SELECT max(id) FROM file_info WHERE file_path = ?;"),
                  {relativeOf(client, path)})
        .toString();
}

QString addLargeFile(const SyncClient& client, const QString& folderId, const QString& folderPath,
                     const QString& name, qint64 size)
{
    const QString relative = folderPath + QLatin1Char('/') + name;
    QDir().mkpath(client.userFolder() + folderPath);
    QFile file(client.userFolder() + relative);
    // Growing the file by resize() gives it the wanted length without writing that much data.
    if (!file.open(QIODevice::WriteOnly) || file.write("large content") < 0 || !file.resize(size))
        return QString();
    file.close();
    FileData record;
    record.fileName = name;
    record.folderId = folderId;
    record.fileSuffix = QFileInfo(name).suffix();
    // Whole kilobytes, rounded down: 20971520 bytes are stored as "20480".
    record.fileSize = QString::number(size / 1024);
    record.createDate = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    record.filePath = relative;
    record.status = 0;
    record.syncFlag = 1;
    record.updateStatus = 1;
    if (!Helper::Insert_Files({record}, {QByteArray()}))
        return QString();
    return scalar(client.databasePath(), QStringLiteral("SELECT max(id) FROM file_info WHERE file_path = ?;"),
                  {relative})
        .toString();
}

// The id must belong to an existing row, since the old path is looked up from it.
bool renameFile(const SyncClient& client, const QString& fileId, const QString& newName)
{
    const QString oldPath =
        scalar(client.databasePath(), QStringLiteral("SELECT file_path FROM file_info WHERE id = ?;"), {fileId})
            .toString();
    // Such a row has no file in the user folder, so only its name changes and the stored path is
    // passed on as it is.
    if (oldPath.startsWith(QLatin1String("https://")))
        return Helper::Update_FileName(fileId, newName, oldPath);
    // Everything up to the last slash is kept: "/My Folder/a.png" renamed to "b.png" becomes "/My
    // Folder/b.png". QFile::rename does not overwrite, so a name already taken returns false
    // before the database is touched.
    const QString newPath = oldPath.left(oldPath.lastIndexOf(QLatin1Char('/')) + 1) + newName;
    if (!QFile::rename(client.userFolder() + oldPath, client.userFolder() + newPath))
        return false;
    return Helper::Update_FileName(fileId, newName, newPath);
}

bool trashFile(const QString& fileId, const QString& folderId)
{
    return Helper::Delete_Files({fileId}, {folderId}, 1);
}

bool openRecent(const QString& fileId)
{
    RencentInfo recent;
    recent.fileId = fileId.toInt();
    recent.status = 0;
    recent.updateStatus = 1;
    return Helper::Insert_Recent_files({recent});
}

// Writes the image first and then the row that points at it by relative path. Returns the new
// row's id, or 0 when either step fails.
int addSignature(const SyncClient& client, const QString& name, int seed)
{
    if (!writePicture(client.userFolder() + QStringLiteral("/Sign/") + name, seed))
        return 0;
    SignInfo sign;
    sign.signImagePath = QStringLiteral("/Sign/") + name;
    sign.status = 0;
    sign.createDate = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    sign.updateStatus = 1;
    return Helper::InsertSign(sign) ? sign.id : 0;
}

bool deleteSignature(int signId)
{
    return Helper::Delete_SignInfo(signId);
}

// Has the loader make one thumbnail and returns the text it left in the database. Each of the two
// waits may take timeoutMs, so a failing call can last twice as long. Empty when a wait ran out.
QString showThumbnail(const SyncClient& client, const QString& fileId, int timeoutMs)
{
    // Started and stopped as the pane does it: the loader deletes itself.
    QPointer<PicDateBaseThread> loader(new PicDateBaseThread());
    // Watching begins before the thread starts, so an early signal is not missed.
    QSignalSpy shown(loader.data(), &PicDateBaseThread::SignalSetPic);
    loader->start();
    loader->SlotAddPic({fileId}, 0, 1, 1, {0});
    const bool made = QTest::qWaitFor([&] { return !shown.isEmpty(); }, timeoutMs);
    // Stopped even when no picture came, so the thread is not left running behind the test. The
    // pointer turns null when the loader deletes itself, which is what the next wait looks for.
    loader->stop();
    const bool ended = QTest::qWaitFor([&] { return loader.isNull(); }, timeoutMs);
    if (!made || !ended)
        return QString();
    return scalar(client.databasePath(), QStringLiteral("SELECT file_thumb_base FROM file_info WHERE id = ?;"),
                  {fileId})
        .toString();
}

// Runs one statement with positional values on a connection of its own, apart from the program's.
// A failed open or statement gives an empty list, just as a query without matches does; a failing
// statement also prints a warning.
QList<QVariantList> rows(const QString& databasePath, const QString& sql, const QVariantList& values)
{
    // Connection names are global in Qt, and reusing one would replace the connection in use. The
    // atomic counter keeps them distinct across threads too.
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("synctest_probe_%1").arg(counter++);
    QList<QVariantList> out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databasePath);
        // A round may be writing at this moment; the statement then waits up to ten seconds for
        // the lock instead of failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (db.open()) {
            QSqlQuery query(db);
            bool ok = query.prepare(sql);
            for (int i = 0; ok && i < values.size(); ++i)
                query.bindValue(i, values.at(i));
            ok = ok && query.exec();
            if (!ok)
                qWarning().noquote() << "test statement failed:" << sql << query.lastError().text();
            while (ok && query.next()) {
                QVariantList row;
                for (int i = 0; i < query.record().count(); ++i)
                    row << query.value(i);
                out << row;
            }
        }
        db.close();
    }
    // Must come after the block above: the database handle and the query have to be gone before
    // their connection is removed.
    QSqlDatabase::removeDatabase(name);
    return out;
}

// First column of the first row, or an invalid variant, which reads as an empty string or 0, when
// there is none.
QVariant scalar(const QString& databasePath, const QString& sql, const QVariantList& values)
{
    const QList<QVariantList> found = rows(databasePath, sql, values);
    return found.isEmpty() ? QVariant() : found.first().value(0);
}

// Describes the library in terms two clients can share: cloud ids instead of local file ids, no
// local paths, and NULL written like empty text. Sorting removes the insertion order, so equal
// libraries give equal lists. A file linked to two folders yields two lines, and one without a
// link yields none.
QStringList snapshot(const QString& databasePath)
{
    QStringList out;
    auto add = [&](const QString& kind, const QString& sql, int digestColumn = -1) {
        for (const QVariantList& row : rows(databasePath, sql)) {
            QStringList fields;
            for (int i = 0; i < row.size(); ++i)
                fields << (i == digestColumn ? digest(row.at(i).toString().toUtf8()) : row.at(i).toString());
            out << kind + QLatin1Char(' ') + fields.join(QLatin1Char('|'));
        }
    };
    add(QStringLiteral("folder"),
        QStringLiteral("SELECT id, folder_name, parent_id, status, IFNULL(cloud_folder_id, '') FROM folder_info;"));
    // Column 7, counted from 0, is the thumbnail; it is replaced by its digest to keep the line
    // readable.
    add(QStringLiteral("file"),
        QStringLiteral("SELECT IFNULL(b.cloud_file_id, ''), a.folder_id, b.file_name, b.file_size, b.file_suffix, "
                       "b.create_date, a.status, b.file_thumb_base FROM folder_2_file a "
                       "JOIN file_info b ON a.file_id = b.id;"),
        7);
    add(QStringLiteral("recent"),
        QStringLiteral("SELECT IFNULL(a.cloud_recent_file_id, ''), IFNULL(b.cloud_file_id, ''), a.status "
                       "FROM recent_file_view a LEFT JOIN file_info b ON a.file_id = b.id;"));
    add(QStringLiteral("recycle"),
        QStringLiteral("SELECT IFNULL(a.cloud_delete_file_id, ''), a.folder_id, IFNULL(b.cloud_file_id, ''), "
                       "a.type, a.status FROM delete_file_view a LEFT JOIN file_info b ON a.file_id = b.id;"));
    // Rows with status 1 that never received a positive cloud id are left out, as they exist on
    // this client only and no other could match them.
    add(QStringLiteral("sign"),
        QStringLiteral("SELECT IFNULL(cloud_sign_id, ''), status FROM sign_info WHERE NOT (status = 1 AND "
                       "(IFNULL(cloud_sign_id, '') = '' OR cloud_sign_id <= 0));"));
    out.sort();
    return out;
}

// Lists what still differs from an acknowledged state: rows without a cloud id or with a nonzero
// update status. Unlike snapshot() it shows local ids, which help to find the row, and keeps the
// query order. An empty list after a round means nothing is waiting.
QStringList pending(const QString& databasePath)
{
    QStringList out;
    auto add = [&](const QString& kind, const QString& sql) {
        for (const QVariantList& row : rows(databasePath, sql)) {
            QStringList fields;
            for (const QVariant& v : row)
                fields << v.toString();
            out << kind + QLatin1Char(' ') + fields.join(QLatin1Char('|'));
        }
    };
    add(QStringLiteral("folder"),
        QStringLiteral("SELECT id, folder_name, updatestatus FROM folder_info WHERE IFNULL(cloud_folder_id, '') = '' "
                       "OR updatestatus != 0;"));
    // A cloud id of 0 counts as none here, besides NULL and empty text.
    add(QStringLiteral("file"),
        QStringLiteral("SELECT id, file_name, updatestatus FROM file_info WHERE IFNULL(cloud_file_id, '') IN ('', 0) "
                       "OR updatestatus != 0;"));
    add(QStringLiteral("link"),
        QStringLiteral("SELECT file_id, folder_id, updatestatus FROM folder_2_file WHERE updatestatus != 0;"));
    add(QStringLiteral("recent"),
        QStringLiteral("SELECT id, updatestatus FROM recent_file_view WHERE IFNULL(cloud_recent_file_id, '') = '' "
                       "OR updatestatus != 0;"));
    add(QStringLiteral("recycle"),
        QStringLiteral("SELECT id, updatestatus FROM delete_file_view WHERE (status = 0 AND "
                       "IFNULL(cloud_delete_file_id, '') = '') OR updatestatus != 0;"));
    // With status 1, no cloud id and update status 1, both halves are false and the row is not
    // listed. With cloud id 7 instead, the second half holds, since the cloud still has to hear of
    // it.
    add(QStringLiteral("sign"),
        QStringLiteral("SELECT id, updatestatus FROM sign_info WHERE (status != 1 AND IFNULL(cloud_sign_id, '') = '') "
                       "OR (updatestatus != 0 AND NOT (status = 1 AND (IFNULL(cloud_sign_id, '') = '' "
                       "OR cloud_sign_id <= 0)));"));
    return out;
}

// SQLite answers with the single row "ok" when it finds nothing wrong, otherwise with
// descriptions. A database that cannot be opened gives empty text and so false.
bool integrityOk(const QString& databasePath)
{
    return scalar(databasePath, QStringLiteral("PRAGMA integrity_check;")).toString() == QLatin1String("ok");
}

// One line per file, relative path and content digest, so that two clients' folders can be
// compared directly. Sorting is needed because the iterator promises no order. A missing folder
// adds nothing, and hidden files are not listed.
QStringList diskFiles(const QString& userFolder)
{
    QStringList out;
    for (const QString& top : {QStringLiteral("/My Folder"), QStringLiteral("/Sign")}) {
        QDirIterator it(userFolder + top, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            out << path.mid(userFolder.size()) + QLatin1Char(' ') + digest(QxTest::readFile(path));
        }
    }
    out.sort();
    return out;
}

// Keeps the recorded order and adds an entry once even if several prefixes match it. With no
// prefixes given, every entry passes.
QJsonArray requestsSince(QxTest::LocalCloud* cloud, int seq, const QStringList& prefixes)
{
    QJsonArray out;
    const QJsonArray all = cloud->requests(seq);
    for (const QJsonValue& entry : all) {
        const QString path = entry.toObject().value(QStringLiteral("path")).toString();
        bool wanted = prefixes.isEmpty();
        for (const QString& prefix : prefixes)
            wanted = wanted || path.startsWith(prefix);
        if (wanted)
            out << entry;
    }
    return out;
}

// These are prefixes for requestsSince(), so the first also covers longer paths that begin with
// it.
QStringList pushPaths()
{
    return {QStringLiteral("dataSync/push"), QStringLiteral("dataSync/uploadFile"),
            QStringLiteral("dataSync/deleteSignInfo")};
}

QJsonObject cloudFile(QxTest::LocalCloud* cloud, const QString& userId, const QString& cloudFileId)
{
    const QJsonArray records =
        cloud->postJson(QStringLiteral("dataSync/pullFileInfo"),
                        QJsonObject{{"qxId", userId}, {"deviceId", "test-reader"}})
            .object().value(QStringLiteral("data")).toArray();
    for (const QJsonValue& record : records) {
        // JSON numbers arrive as doubles. Going through qint64 gives plain digits: 1234567 would
        // otherwise print as "1.23457e+06" and match no id.
        if (QString::number(qint64(record.toObject().value(QStringLiteral("cloudFileId")).toDouble())) == cloudFileId)
            return record.toObject();
    }
    return QJsonObject();
}

} // namespace SyncTest
