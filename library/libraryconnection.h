#pragma once

#include "core/sqlhelper.h"

#include <QString>
#include <QVariantList>

// The connection one library operation runs on: made from the signed-in
// user's database settings under a name no other open connection carries,
// closed when the operation returns. Failed statements are logged as
// "sqlError:%s" on top of the wrapper's own line.
class LibraryConnection
{
public:
    // purpose replaces the time-of-day suffix for the few operations whose
    // connection name is fixed ("pic" for the completer); it still gets a
    // unique tail so that two such calls never share a name.
    explicit LibraryConnection(const QString& purpose = QString());
    ~LibraryConnection();
    LibraryConnection(const LibraryConnection&) = delete;
    LibraryConnection& operator=(const LibraryConnection&) = delete;

    bool exec(const QString& statement);
    bool exec(const QString& statement, const QVariantList& values);
    bool transaction();
    bool commit();
    bool rollback();

    QSqlQuery* query();
    SQLHelper& helper() { return m_sql; }
    QString errorMessage() const { return m_sql.errorMessage(); }

    // Column conversions every library query uses: NULL, empty or
    // non-numeric text gives 0; NULL text gives "".
    static int toInt(const QVariant& value);
    static QString toText(const QVariant& value);
    // "yyyy-MM-dd hh:mm:ss" in local time.
    static QString now();

private:
    void logFailure();
    bool m_sqlite = false;
    SQLHelper m_sql;
};

// Work that may outlive the window it was started from (a file job, the
// offline merge) holds one of these on its thread: every library connection
// opened there meanwhile goes to the library it started on, not to whichever
// user is signed in by then.
class LibraryPin
{
public:
    // The library connections opened on this thread use now. Taken on the
    // window's thread when the work is started.
    static DataBaseInfo current();

    explicit LibraryPin(const DataBaseInfo& library);
    ~LibraryPin();
    LibraryPin(const LibraryPin&) = delete;
    LibraryPin& operator=(const LibraryPin&) = delete;

private:
    DataBaseInfo m_library;
    const DataBaseInfo* m_previous;
};
