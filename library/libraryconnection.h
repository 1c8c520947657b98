#pragma once

#include "core/sqlhelper.h"

#include <QString>
#include <QVariantList>

#include <map>
#include <memory>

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
    // The same on a statement this connection prepares once and keeps until
    // it closes: for the statements a batch runs for each of hundreds of
    // entries. SQLite prepares a kept statement again by itself when the
    // schema changed since. query() gives its rows, read forward only, until
    // the next exec of either kind: as with exec, only the statement run
    // last may still be on a row.
    bool execKept(const QString& statement, const QVariantList& values = {});
    bool transaction();
    bool commit();
    bool rollback();

    QSqlQuery* query();
    SQLHelper& helper() { return m_sql; }
    QString errorMessage() const;

    // Column conversions every library query uses: NULL, empty or
    // non-numeric text gives 0; NULL text gives "".
    static int toInt(const QVariant& value);
    static QString toText(const QVariant& value);
    // "yyyy-MM-dd hh:mm:ss" in local time.
    static QString now();

private:
    void logFailure();
    // Ends the rows of the kept statement run last: one left on a row holds
    // its snapshot of the library, which then never shows another
    // connection's commits.
    void leaveKept();
    bool m_sqlite = false;
    SQLHelper m_sql;
    std::map<QString, std::unique_ptr<QSqlQuery>> m_kept;
    QSqlQuery* m_current = nullptr; // the kept statement run last, if it was one
    QString m_keptError;            // why the kept statement run last failed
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
