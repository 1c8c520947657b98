#include "library/libraryconnection.h"

#include "core/helperglobals.h"
#include "core/loghelper.h"

#include <QDateTime>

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
    m_sql.close();
}

bool LibraryConnection::exec(const QString& statement)
{
    if (m_sql.exec(statement))
        return true;
    logFailure();
    return false;
}

bool LibraryConnection::exec(const QString& statement, const QVariantList& values)
{
    if (m_sql.exec(statement, values))
        return true;
    logFailure();
    return false;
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
    if (m_sql.commit())
        return true;
    logFailure();
    return false;
}

bool LibraryConnection::rollback()
{
    return m_sql.rollback();
}

QSqlQuery* LibraryConnection::query()
{
    return m_sql.getSqlQuery();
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
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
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
