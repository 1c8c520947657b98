#include "library/libraryconnection.h"

#include "core/helperglobals.h"
#include "core/loghelper.h"

#include <QDateTime>
#include <QSqlError>

namespace {

thread_local const DataBaseInfo* pinnedLibrary = nullptr;

const DataBaseInfo& library()
{
    return pinnedLibrary ? *pinnedLibrary : m_DataBaseInfo;
}

} // namespace

LibraryConnection::LibraryConnection(const QString& purpose)
    : m_sqlite(library().driverType == QLatin1String("QSQLITE"))
{
    const DataBaseInfo& info = library();
    const QString suffix = purpose.isEmpty() ? SQLHelper::uniqueSuffix()
                                             : purpose + QLatin1Char('_') + SQLHelper::uniqueSuffix();
    m_sql.init(info.connectName + suffix, info.databaseName, info.hostName, info.port, info.userName, info.password,
               info.driverType);
}

LibraryConnection::~LibraryConnection()
{
    // The statements go before their connection: one left would keep it in use.
    m_current = nullptr;
    m_kept.clear();
    m_sql.close();
}

bool LibraryConnection::exec(const QString& statement)
{
    leaveKept();
    if (m_sql.exec(statement))
        return true;
    logFailure();
    return false;
}

bool LibraryConnection::exec(const QString& statement, const QVariantList& values)
{
    leaveKept();
    if (m_sql.exec(statement, values))
        return true;
    logFailure();
    return false;
}

bool LibraryConnection::execKept(const QString& statement, const QVariantList& values)
{
    leaveKept();
    // And so are those of the plain statement run last.
    QSqlQuery* plain = m_sql.getSqlQuery();
    if (plain->isActive())
        plain->finish();
    QSqlDatabase* database = m_sql.getSqlDatabase();
    if (!database->isOpen() && !m_sql.open()) {
        logFailure();
        return false;
    }
    auto kept = m_kept.find(statement);
    if (kept == m_kept.end()) {
        auto query = std::make_unique<QSqlQuery>(*database);
        query->setForwardOnly(true);
        if (!query->prepare(statement)) {
            m_keptError = query->lastError().text();
            QXLOG_ERROR("sql Error:%s ", statement.toUtf8().constData());
            QXLOG_ERROR("sqlError:%s", m_keptError.toUtf8().constData());
            return false;
        }
        kept = m_kept.emplace(statement, std::move(query)).first;
    }
    QSqlQuery& query = *kept->second;
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    m_current = &query;
    if (query.exec())
        return true;
    m_keptError = query.lastError().text();
    QXLOG_ERROR("sql Error:%s ", statement.toUtf8().constData());
    QXLOG_ERROR("sqlError:%s", m_keptError.toUtf8().constData());
    // Prepared afresh next time: a schema changed under it (an index it
    // names dropped, say) may fail it for good.
    m_current = nullptr;
    m_kept.erase(kept);
    return false;
}

void LibraryConnection::leaveKept()
{
    if (m_current && m_current->isActive())
        m_current->finish();
    m_current = nullptr;
    m_keptError.clear();
}

QString LibraryConnection::errorMessage() const
{
    return m_keptError.isEmpty() ? m_sql.errorMessage() : m_keptError;
}

bool LibraryConnection::transaction()
{
    // The write lock is taken when the transaction starts, not at its first
    // write: a transaction that reads before it writes could otherwise find
    // its snapshot overtaken by another connection and fail at once instead
    // of waiting its turn under the busy time-out.
    if (m_sqlite)
        return exec(QStringLiteral("BEGIN IMMEDIATE;"));
    return m_sql.transaction();
}

bool LibraryConnection::commit()
{
    leaveKept();
    if (m_sql.commit())
        return true;
    logFailure();
    return false;
}

bool LibraryConnection::rollback()
{
    leaveKept();
    return m_sql.rollback();
}

QSqlQuery* LibraryConnection::query()
{
    return m_current ? m_current : m_sql.getSqlQuery();
}

int LibraryConnection::toInt(const QVariant& value)
{
    if (value.isNull())
        return 0;
    bool ok = false;
    const int n = value.toString().trimmed().toInt(&ok);
    return ok ? n : 0;
}

QString LibraryConnection::toText(const QVariant& value)
{
    return value.isNull() ? QString(QLatin1String("")) : value.toString();
}

QString LibraryConnection::now()
{
    // Worked out once a second: a batch stamps hundreds of rows within one,
    // and each local time costs a look at the time zone.
    thread_local qint64 second = -1;
    thread_local QString text;
    const qint64 current = QDateTime::currentSecsSinceEpoch();
    if (current != second) {
        text = QDateTime::fromSecsSinceEpoch(current).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        second = current;
    }
    return text;
}

void LibraryConnection::logFailure()
{
    QXLOG_ERROR("sqlError:%s", m_sql.errorMessage().toUtf8().constData());
}

DataBaseInfo LibraryPin::current()
{
    return library();
}

LibraryPin::LibraryPin(const DataBaseInfo& library)
    : m_library(library)
    , m_previous(pinnedLibrary)
{
    pinnedLibrary = &m_library;
}

LibraryPin::~LibraryPin()
{
    pinnedLibrary = m_previous;
}
