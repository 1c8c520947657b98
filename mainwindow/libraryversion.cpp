#include "mainwindow/libraryversion.h"

#include "core/helper.h"
#include "core/loghelper.h"

#include <QSqlQuery>

LibraryVersion::LibraryVersion()
{
    const DataBaseInfo* info = Helper::getCurrectDataBaseInfo();
    // The count is SQLite's; no other driver gets a connection it could
    // not use.
    if (info && info->driverType == QLatin1String("QSQLITE")
        && m_sql.init(info->connectName + QStringLiteral("version_") + SQLHelper::uniqueSuffix(), info->databaseName,
                      info->hostName, info->port, info->userName, info->password, info->driverType))
        m_open = m_sql.open();
    if (!m_open)
        QXLOG_WARN("The library's change count cannot be read: every round's end rebuilds the lists.");
    m_version = read();
}

LibraryVersion::~LibraryVersion()
{
    if (m_open)
        m_sql.close();
}

bool LibraryVersion::changed()
{
    const qint64 now = read();
    const bool changed = now < 0 || m_version < 0 || now != m_version;
    m_version = now;
    return changed;
}

qint64 LibraryVersion::read()
{
    if (!m_open)
        return -1;
    QSqlQuery query(*m_sql.getSqlDatabase());
    if (!query.exec(QStringLiteral("PRAGMA data_version;")) || !query.next())
        return -1;
    const qint64 version = query.value(0).toLongLong();
    // A statement left open would hold its read snapshot, and with it the
    // count, until the next look.
    query.finish();
    return version;
}
