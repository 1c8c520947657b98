/*
 * Keeps the cloud's state in one SQLite database plus a "files" directory, and answers API
 * requests by looking their path up in a route table. open() must succeed before a request is
 * handled: it makes the directory, opens the database and brings schema and id counters into
 * place. After that handle() picks a handler by path, while handleTest() serves the test routes
 * that read or change the same state directly. SQL goes through exec(), which logs failures and
 * counts changing statements. Work of several statements is bracketed by begin() and commit(),
 * with internalError() and rolledBack() to undo it and answer in one step.
 */
#include "localcloud/cloudstore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

namespace {

// Every kind of id has its own global sequence, each in a range of its own,
// so an id handed back under the wrong member shows up in tests at once.
const QList<QPair<QString, qint64>> kSequences{
    {QStringLiteral("user"), 10000001},
    {QStringLiteral("member"), 80000001},
    {QStringLiteral("folder"), 100001},
    {QStringLiteral("file"), 200001},
    {QStringLiteral("recent"), 300001},
    {QStringLiteral("recycle"), 400001},
    {QStringLiteral("sign"), 500001},
};

// Run from top to bottom at each open, on new and existing databases alike, so every statement has
// to be repeatable. IF NOT EXISTS leaves an existing table exactly as it is: a column added to a
// CREATE TABLE here reaches new databases only, and an existing one needs a statement of its own.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS sequences (kind TEXT PRIMARY KEY, next INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS users (qx_id TEXT PRIMARY KEY, mobile TEXT NOT NULL DEFAULT '',"
    " email TEXT NOT NULL DEFAULT '', password_salt TEXT NOT NULL DEFAULT '',"
    " password_hash TEXT NOT NULL DEFAULT '', nick_name TEXT NOT NULL DEFAULT '',"
    " avatar TEXT NOT NULL DEFAULT '', wv_number TEXT NOT NULL, member_level TEXT NOT NULL,"
    " app_login_flag INTEGER NOT NULL DEFAULT 0, quota_kb REAL NOT NULL,"
    " openid TEXT NOT NULL DEFAULT '', create_date TEXT NOT NULL)",
    // One pending code per address and purpose: asking for a binding code
    // leaves a registration code of the same address valid. (The older
    // table kept one per address.)
    "DROP TABLE IF EXISTS codes",
    "CREATE TABLE IF NOT EXISTS verification_codes (voucher TEXT NOT NULL, type INTEGER NOT NULL,"
    " code TEXT NOT NULL, created INTEGER NOT NULL, PRIMARY KEY (voucher, type))",
    "CREATE TABLE IF NOT EXISTS reg_tokens (token TEXT PRIMARY KEY, voucher TEXT NOT NULL,"
    " created INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS wx_sessions (session_key TEXT PRIMARY KEY, created INTEGER NOT NULL,"
    " openid TEXT NOT NULL DEFAULT '', token TEXT NOT NULL DEFAULT '',"
    " nickname TEXT NOT NULL DEFAULT '', headimgurl TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE IF NOT EXISTS folders (cloud_folder_id INTEGER PRIMARY KEY, qx_id TEXT NOT NULL,"
    " device_id TEXT NOT NULL, local_folder_id TEXT NOT NULL, folder_name TEXT NOT NULL,"
    " local_parent_id TEXT NOT NULL, status INTEGER NOT NULL, create_date TEXT NOT NULL,"
    " UNIQUE (qx_id, local_folder_id))",
    "CREATE TABLE IF NOT EXISTS files (cloud_file_id INTEGER PRIMARY KEY, qx_id TEXT NOT NULL,"
    " device_id TEXT NOT NULL, local_file_id INTEGER NOT NULL, file_name TEXT NOT NULL,"
    " file_size TEXT NOT NULL, file_suffix TEXT NOT NULL, create_date TEXT NOT NULL,"
    " file_path TEXT NOT NULL, thumb TEXT NOT NULL, content_token TEXT NOT NULL,"
    " content_size INTEGER NOT NULL DEFAULT -1)",
    "CREATE TABLE IF NOT EXISTS file_links (cloud_file_id INTEGER NOT NULL,"
    " local_folder_id TEXT NOT NULL, status INTEGER NOT NULL,"
    " PRIMARY KEY (cloud_file_id, local_folder_id))",
    "CREATE TABLE IF NOT EXISTS recents (cloud_recent_file_id INTEGER PRIMARY KEY,"
    " qx_id TEXT NOT NULL, device_id TEXT NOT NULL, local_recent_file_id INTEGER NOT NULL,"
    " cloud_file_id INTEGER NOT NULL, status INTEGER NOT NULL, create_date TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS recycle (cloud_delete_file_id INTEGER PRIMARY KEY,"
    " qx_id TEXT NOT NULL, device_id TEXT NOT NULL, local_delete_file_id INTEGER NOT NULL,"
    " local_folder_id TEXT NOT NULL, cloud_file_id INTEGER NOT NULL, type INTEGER NOT NULL,"
    " status INTEGER NOT NULL, create_date TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS signs (cloud_sign_id INTEGER PRIMARY KEY, qx_id TEXT NOT NULL,"
    " device_id TEXT NOT NULL, local_sign_id INTEGER NOT NULL, create_date TEXT NOT NULL,"
    " status INTEGER NOT NULL, suffix TEXT NOT NULL, content_token TEXT NOT NULL,"
    " content_size INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS shares (token TEXT PRIMARY KEY, qx_id TEXT NOT NULL,"
    " cloud_file_ids TEXT NOT NULL, created INTEGER NOT NULL)",
    // A pushed record is looked up by the device and local number it came with.
    "CREATE INDEX IF NOT EXISTS files_by_device ON files (qx_id, device_id, local_file_id)",
    "CREATE INDEX IF NOT EXISTS files_by_user ON files (qx_id, cloud_file_id)",
    "CREATE INDEX IF NOT EXISTS recents_by_device ON recents (qx_id, device_id, local_recent_file_id)",
    "CREATE INDEX IF NOT EXISTS recycle_by_device ON recycle (qx_id, device_id, local_delete_file_id)",
};

// Tables /__test/reset empties; the sequences go on, so no id is handed out twice.
const char* const kStateTables[] = {"users", "verification_codes", "reg_tokens", "wx_sessions", "folders", "files",
                                    "file_links", "recents", "recycle", "signs", "shares"};

} // namespace

// Touches neither disk nor database, so it cannot fail; that part is left to open(), which can
// report an error.
CloudStore::CloudStore(const QString& dataDir, QObject* parent)
    : QObject(parent)
    , m_dataDir(dataDir)
    , m_connection(QStringLiteral("localcloud"))
{
    const QByteArray get = "GET";
    const QByteArray post = "POST";
    // Keys are whole paths without a leading slash, which the server strips before it hands the
    // request over. A path has one entry and so accepts one method.
    m_routes = {
        {QStringLiteral("dataSync/pullToolInfo"), {post, &CloudStore::pullTools}},
        {QStringLiteral("dataSync/pullFolderInfo"), {post, &CloudStore::pullFolders}},
        {QStringLiteral("dataSync/pullFileInfo"), {post, &CloudStore::pullFiles}},
        {QStringLiteral("dataSync/pullRecentInfo"), {post, &CloudStore::pullRecents}},
        {QStringLiteral("dataSync/pullRecycleInfo"), {post, &CloudStore::pullRecycle}},
        {QStringLiteral("dataSync/pullSignInfo"), {post, &CloudStore::pullSigns}},
        {QStringLiteral("dataSync/pushToolInfo"), {post, &CloudStore::pushTools}},
        {QStringLiteral("dataSync/pushFolderInfo"), {post, &CloudStore::pushFolders}},
        {QStringLiteral("dataSync/pushFileInfo"), {post, &CloudStore::pushFiles}},
        {QStringLiteral("dataSync/pushRecentInfo"), {post, &CloudStore::pushRecents}},
        {QStringLiteral("dataSync/pushRecycleInfo"), {post, &CloudStore::pushRecycle}},
        {QStringLiteral("dataSync/deleteSignInfo"), {post, &CloudStore::deleteSigns}},
        {QStringLiteral("dataSync/uploadFile"), {post, &CloudStore::uploadFile}},
        {QStringLiteral("dataSync/pushSignInfo"), {post, &CloudStore::pushSign}},
        {QStringLiteral("dataSync/moveFileInfo"), {post, &CloudStore::moveFiles}},
        {QStringLiteral("dataSync/deleteFileInfo"), {post, &CloudStore::deleteFiles}},
        {QStringLiteral("file/getFileShareLink"), {post, &CloudStore::shareLink}},
        {QStringLiteral("file/getFileUrlList"), {post, &CloudStore::fileUrlList}},
        {QStringLiteral("user/queryUserInfo"), {get, &CloudStore::queryUserInfo}},
        {QStringLiteral("user/getCode"), {get, &CloudStore::getCode}},
        {QStringLiteral("user/checkCode"), {get, &CloudStore::checkCode}},
        {QStringLiteral("user/register"), {post, &CloudStore::registerUser}},
        {QStringLiteral("user/login"), {post, &CloudStore::login}},
        {QStringLiteral("user/bindMobileOrEmail"), {post, &CloudStore::bindMobileOrEmail}},
        {QStringLiteral("user/logout"), {get, &CloudStore::logout}},
        {QStringLiteral("user/getWxCode"), {get, &CloudStore::getWxCode}},
        {QStringLiteral("user/getWxUserInfo"), {get, &CloudStore::getWxUserInfo}},
        {QStringLiteral("user/wxBindCheck"), {get, &CloudStore::wxBindCheck}},
        {QStringLiteral("user/wxBindMobile"), {post, &CloudStore::wxBindMobile}},
    };
}

CloudStore::~CloudStore()
{
    // Qt wants no QSqlDatabase copy left when a connection is removed by name, so the member is
    // first overwritten with an empty one. The check skips all this when open() did not get as far
    // as adding the connection.
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

// On false, *error holds a text for the user and the store must not be given requests. Opening an
// existing data directory again keeps its rows and counters.
bool CloudStore::open(QString* error)
{
    if (!QDir().mkpath(m_dataDir + QStringLiteral("/files"))) {
        *error = QStringLiteral("cannot make ") + m_dataDir + QStringLiteral("/files");
        return false;
    }
    // A Qt SQL connection may be used only from the thread that created it. The server queues its
    // store calls to this object's thread, so open() has to run on that same thread.
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(m_dataDir + QStringLiteral("/cloud.db"));
    // When another connection holds a lock on the file, a statement waits up to 10000 ms for it
    // before it fails as busy.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!m_db.open()) {
        *error = QStringLiteral("cannot open the database: ") + m_db.lastError().text();
        return false;
    }
    QSqlQuery q(m_db);
    // With WAL, synchronous=FULL syncs the log at each commit, so a committed change survives a
    // power cut. The chain of && from here on stops at the first failure, which leaves that
    // statement's error in q for the message below.
    bool ok = exec(q, QStringLiteral("PRAGMA journal_mode=WAL")) && exec(q, QStringLiteral("PRAGMA synchronous=FULL"));
    for (const char* statement : kSchema)
        ok = ok && exec(q, QString::fromLatin1(statement));
    // Needs the sequences table from the schema. OR IGNORE protects a counter already in use: if
    // "folder" stands at 100057, the row stays so and does not fall back to 100001, which would
    // hand out old ids again.
    for (const auto& seq : kSequences)
        ok = ok && exec(q, QStringLiteral("INSERT OR IGNORE INTO sequences (kind, next) VALUES (?, ?)"),
                        {seq.first, seq.second});
    if (!ok) {
        *error = QStringLiteral("cannot set up the database: ") + q.lastError().text();
        return false;
    }
    return true;
}

// Values are bound by position, one for each ? in the statement. A failure is logged here with its
// SQL, so callers need only act on false; it does not roll back, which stays with whoever called
// begin().
bool CloudStore::exec(QSqlQuery& query, const QString& sql, const QVariantList& values)
{
    if (!query.prepare(sql)) {
        note(QStringLiteral("sql error: %1 in %2").arg(query.lastError().text(), sql));
        return false;
    }
    if (!sql.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive))
        ++m_changes;
    // Every text column holds text: a null string goes in as "".
    for (const QVariant& v : values)
        query.addBindValue(v.type() == QVariant::String && v.toString().isNull() ? QVariant(QStringLiteral("")) : v);
    if (!query.exec()) {
        note(QStringLiteral("sql error: %1 in %2").arg(query.lastError().text(), sql));
        return false;
    }
    return true;
}

// SQLite transactions do not nest: a second begin() before commit() or rollback() fails. Each path
// out of a handler therefore has to end the transaction it started.
bool CloudStore::begin()
{
    return m_db.transaction();
}

bool CloudStore::commit()
{
    if (m_db.commit())
        return true;
    note(QStringLiteral("commit failed: ") + m_db.lastError().text());
    // A failed commit can leave the transaction open, and the next begin() would then fail; after
    // this the caller has nothing left to undo.
    m_db.rollback();
    return false;
}

void CloudStore::rollback()
{
    m_db.rollback();
}

// Hands out the stored number and moves the counter on by one: the first folder gets 100001 and
// leaves 100002. *ok is written on failure only, so the caller sets it to true first and can check
// it once after several calls. Inside a transaction a rollback also takes the counter back, and
// the same number is handed out next time.
qint64 CloudStore::nextId(const QString& kind, bool* ok)
{
    QSqlQuery q(m_db);
    // A kind without a row in sequences fails here as well, through next().
    if (!exec(q, QStringLiteral("SELECT next FROM sequences WHERE kind = ?"), {kind}) || !q.next()) {
        *ok = false;
        return 0;
    }
    const qint64 id = q.value(0).toLongLong();
    if (!exec(q, QStringLiteral("UPDATE sequences SET next = next + 1 WHERE kind = ?"), {kind})) {
        *ok = false;
        return 0;
    }
    return id;
}

// Lets a handler leave with a single return after a database error. The rollback result is
// ignored, so it may also be called when no transaction is open.
ApiResponse CloudStore::internalError()
{
    rollback();
    return Envelope::refuse(Code::Internal);
}

// Same way out as internalError(), for a refusal found in mid-transaction where the client is to
// get a particular code and detail.
ApiResponse CloudStore::rolledBack(int code, const QString& detail)
{
    rollback();
    return Envelope::refuse(code, detail);
}

void CloudStore::note(const QString& line) const
{
    // Qt::endl flushes, so the line is out at once even if the process ends right after.
    QTextStream(stderr) << "localcloud: " << line << Qt::endl;
}

// Tries the exact routes first, then stored content, then the pages, and answers 404 when none of
// them takes the path.
ApiResponse CloudStore::handle(const ApiRequest& request)
{
    const auto route = m_routes.constFind(request.path);
    if (route != m_routes.cend()) {
        // A known path with the wrong method ends here with 405 and is not offered to the pages.
        if (request.method != route->method)
            return ApiResponse::text(405, QStringLiteral("use ") + QString::fromLatin1(route->method));
        return (this->*(route->handler))(request);
    }
    if (request.method == "GET" && request.path.startsWith(QLatin1String("content/")))
        return content(request);
    // page() reports through the flag whether the path was its own; its response counts only when
    // the flag is set. Requests under content/ with a method other than GET also come this far.
    bool handled = false;
    ApiResponse response = page(request, &handled);
    if (handled)
        return response;
    return ApiResponse::text(404, QStringLiteral("no such route"));
}

ApiResponse CloudStore::handleTest(const ApiRequest& request)
{
    // A missing or non-object body becomes an empty object, so the routes below read absent fields
    // as empty strings or undefined values and need no check of their own.
    const QJsonObject body = request.json.toObject();
    if (request.path == QLatin1String("__test/code")) {
        const QString voucher = request.query.value(QStringLiteral("voucher"));
        // Without a type: the code sent last to that address.
        const QString type = request.query.value(QStringLiteral("type"));
        QSqlQuery q(m_db);
        // An absent type arrives as a null string, which exec() binds as "". That makes ? = ''
        // true and lets every type through; bound as NULL, the comparison would match nothing.
        // With type "2" the first test is false and only rows of type 2 remain. Rows with the same
        // created value are ordered by rowid, the higher one first.
        if (!exec(q, QStringLiteral("SELECT code, type FROM verification_codes WHERE voucher = ? AND (? = '' OR type = ?)"
                                    " ORDER BY created DESC, rowid DESC LIMIT 1"),
                  {voucher, type, type.toInt()}))
            return ApiResponse::json(QJsonObject{{QStringLiteral("error"), QStringLiteral("database")}}, 500);
        if (!q.next())
            return ApiResponse::json(QJsonObject{{QStringLiteral("code"), QString()}}, 404);
        return ApiResponse::json(QJsonObject{{QStringLiteral("code"), q.value(0).toString()},
                                             {QStringLiteral("type"), q.value(1).toInt()}});
    }
    if (request.path == QLatin1String("__test/reset")) {
        QSqlQuery q(m_db);
        // One transaction for all the tables: either every one is emptied or none is.
        bool ok = begin();
        for (const char* table : kStateTables)
            ok = ok && exec(q, QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        if (!ok || !commit()) {
            // Needed when a DELETE failed; after a failed commit(), which has rolled back already,
            // it changes nothing.
            rollback();
            return ApiResponse::json(QJsonObject{{QStringLiteral("ok"), false}}, 500);
        }
        // Files go only after the commit, so a failed wipe keeps both rows and contents. Stopping
        // in between leaves files without rows, not rows whose content is gone.
        QDir files(m_dataDir + QStringLiteral("/files"));
        const QStringList stored = files.entryList(QDir::Files | QDir::Hidden);
        for (const QString& name : stored)
            files.remove(name);
        note(QStringLiteral("state wiped"));
        return ApiResponse::json(QJsonObject{{QStringLiteral("ok"), true}});
    }
    if (request.path == QLatin1String("__test/quota")) {
        const QString qxId = body.value(QStringLiteral("qxId")).toString();
        const QJsonValue bytes = body.value(QStringLiteral("bytes"));
        // A missing "bytes" is not a number and is refused too, while 0 is accepted.
        if (!bytes.isDouble() || bytes.toDouble() < 0)
            return ApiResponse::json(QJsonObject{{QStringLiteral("ok"), false},
                                                 {QStringLiteral("error"), QStringLiteral("\"bytes\" must be a number")}},
                                     400);
        QSqlQuery q(m_db);
        // The column holds kilobytes as a real number, so nothing is rounded to whole ones: 1536
        // bytes are stored as 1.5. SQLite counts matched rows even when the value stays the same,
        // so setting the same quota twice succeeds, and a count of 0 means that no user has this
        // id.
        if (!exec(q, QStringLiteral("UPDATE users SET quota_kb = ? WHERE qx_id = ?"),
                  {bytes.toDouble() / 1024.0, qxId})
            || q.numRowsAffected() != 1)
            return ApiResponse::json(QJsonObject{{QStringLiteral("ok"), false},
                                                 {QStringLiteral("error"), QStringLiteral("no such user")}},
                                     404);
        return ApiResponse::json(QJsonObject{{QStringLiteral("ok"), true}});
    }
    if (request.path == QLatin1String("__test/wechat-scan")) {
        QJsonObject result;
        // markScanned() fills result with the fields to send back; "ok" is added to them
        // afterwards.
        if (!markScanned(body.value(QStringLiteral("sessionKey")).toString(),
                         body.value(QStringLiteral("openid")).toString(),
                         body.value(QStringLiteral("nickname")).toString(), request.baseUrl, &result,
                         body.value(QStringLiteral("token")).toString()))
            return ApiResponse::json(QJsonObject{{QStringLiteral("ok"), false},
                                                 {QStringLiteral("error"), QStringLiteral("no such session")}},
                                     404);
        result.insert(QStringLiteral("ok"), true);
        return ApiResponse::json(result);
    }
    if (request.path == QLatin1String("__test/seed-library"))
        return seedLibrary(body);
    // The server passes on each test path it does not serve itself, so a mistyped one ends here.
    return ApiResponse::json(QJsonObject{{QStringLiteral("error"), QStringLiteral("no such test route")}}, 404);
}
