#include "core/sqlhelper.h"

#include "core/loghelper.h"

#include <QDebug>
#include <QDir>
#include <QSqlError>
#include <QTime>

#include <atomic>

namespace {

const QString kSqliteDriver = QStringLiteral("QSQLITE");

// A query bound to no connection at all. A default-constructed QSqlQuery
// would attach itself to the default connection whenever one exists.
QSqlQuery detachedQuery()
{
    return QSqlQuery(static_cast<QSqlResult*>(nullptr));
}

std::atomic<quint64> suffixCounter{0};

} // namespace

SQLHelper::SQLHelper(QObject* parent)
    : QObject(parent)
    , m_query(detachedQuery())
{
}

// Leaves the connection registered on purpose: its owner closes it.
SQLHelper::~SQLHelper() = default;

bool SQLHelper::init(const QString& connectName, const QString& databaseName,
                     const QString& hostName, int port, const QString& userName,
                     const QString& password, const QString& driverType)
{
    if (connectName.isEmpty() || databaseName.isEmpty() || driverType.isEmpty())
        return false;
    // SQLite is a local file; every other driver talks to a server and needs
    // to know where and as whom.
    const bool local = driverType == kSqliteDriver;
    const bool server = !hostName.isEmpty() && !userName.isEmpty() && !password.isEmpty()
        && port >= 1 && port <= 65535;
    if (!local && !server)
        return false;

    m_connectName = connectName;
    m_databaseName = databaseName;
    m_hostName = hostName;
    m_port = port;
    m_userName = userName;
    m_password = password;
    m_driverType = driverType;
    return true;
}

bool SQLHelper::open()
{
    if (QSqlDatabase::contains(m_connectName)) {
        qWarning().noquote()
            << QStringLiteral("SQLHelper::open - connection \"%1\" already exists, removing to "
                              "avoid duplication.")
                   .arg(m_connectName);
        // Our own earlier handle on that name goes first, so that removing it
        // leaves nothing dangling here.
        if (m_database.connectionName() == m_connectName) {
            m_query = detachedQuery();
            m_database = QSqlDatabase();
        }
        QSqlDatabase::removeDatabase(m_connectName);
    }

    m_query = detachedQuery();
    m_database = QSqlDatabase::addDatabase(m_driverType, m_connectName);

    const QString path = QDir::fromNativeSeparators(m_databaseName);
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash > 0) {
        const QString folder = path.left(slash);
        if (!QDir(folder).exists())
            QDir().mkpath(folder);
    }

    m_database.setDatabaseName(m_databaseName);
    m_database.setHostName(m_hostName);
    m_database.setPort(m_port);
    m_database.setUserName(m_userName);
    m_database.setPassword(m_password);
    // Switching the journal to WAL below already has to wait for other
    // connections, so the driver's own wait gets the same bound.
    if (m_driverType == kSqliteDriver)
        m_database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));

    if (!m_database.open()) {
        m_lastError = m_database.lastError().text();
        return false;
    }
    {
        QSqlQuery pragma(m_database);
        pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL;"));
        pragma.exec(QStringLiteral("PRAGMA busy_timeout=10000;"));
    }
    m_query = QSqlQuery(m_database);
    return true;
}

bool SQLHelper::exec(const QString& sql)
{
    if (!m_database.isOpen())
        open();
    if (!m_query.isActive())
        m_query = QSqlQuery(m_database);
    if (m_query.exec(sql))
        return true;
    m_lastError = m_query.lastError().text();
    logFailure(sql);
    return false;
}

bool SQLHelper::exec(const QString& sql, const QVariantList& values)
{
    if (!m_database.isOpen())
        open();
    if (!m_query.isActive())
        m_query = QSqlQuery(m_database);
    bool ok = m_query.prepare(sql);
    if (ok) {
        for (int i = 0; i < values.size(); ++i)
            m_query.bindValue(i, values.at(i));
        ok = m_query.exec();
    }
    if (ok)
        return true;
    m_lastError = m_query.lastError().text();
    logFailure(sql);
    return false;
}

bool SQLHelper::execBatch()
{
    if (!m_database.isOpen())
        open();
    if (m_query.execBatch())
        return true;
    m_lastError = m_query.lastError().text();
    return false;
}

bool SQLHelper::transaction()
{
    if (!m_database.isOpen())
        open();
    return m_database.transaction();
}

bool SQLHelper::commit()
{
    if (m_database.commit())
        return true;
    m_lastError = m_database.lastError().text();
    return false;
}

bool SQLHelper::rollback()
{
    if (m_database.rollback())
        return true;
    m_lastError = m_database.lastError().text();
    return false;
}

void SQLHelper::close()
{
    if (m_query.isActive())
        m_query.finish();
    // realClose drops the handle, but only after it has used it to tell
    // whether the registered connection is still this wrapper's.
    realClose();
}

void SQLHelper::realClose()
{
    if (m_query.isActive())
        m_query.finish();
    m_query = detachedQuery();

    // A handle keeps its connection name only while the registry still holds
    // that very connection: when another wrapper took the name over, the
    // registration is no longer ours to close or remove.
    const bool ours = !m_connectName.isEmpty() && QSqlDatabase::contains(m_connectName)
        && m_database.connectionName() == m_connectName;
    if (ours && m_database.isOpen())
        m_database.close();
    // No handle may outlive the registration, or the toolkit would disable
    // the connection under its holder.
    m_database = QSqlDatabase();
    if (ours)
        QSqlDatabase::removeDatabase(m_connectName);
    m_connectName.clear();
}

QSqlQuery* SQLHelper::getSqlQuery()
{
    return &m_query;
}

QSqlDatabase* SQLHelper::getSqlDatabase()
{
    return &m_database;
}

QString SQLHelper::errorMessage() const
{
    return m_lastError;
}

QStringList SQLHelper::showDriver()
{
    return QSqlDatabase::drivers();
}

QString SQLHelper::uniqueSuffix()
{
    const quint64 n = suffixCounter.fetch_add(1, std::memory_order_relaxed);
    return QTime::currentTime().toString(QStringLiteral("hhmmsszzzz")) + QLatin1Char('_')
        + QString::number(n);
}

void SQLHelper::logFailure(const QString& sql)
{
    // The connection's own error is the useful one for a failed open; for a
    // statement that merely failed it is empty and the statement's is shown.
    const QSqlError connectionError = m_database.lastError();
    qWarning().noquote() << (connectionError.isValid() ? connectionError.text() : m_lastError);
    QXLOG_ERROR("sql Error:%s ", sql.toUtf8().constData());
}
