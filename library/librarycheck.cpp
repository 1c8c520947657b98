#include "library/librarycheck.h"

#include "core/loghelper.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <mutex>

#include <sqlite3.h>

namespace LibraryCheck {

namespace {

// SQLite asks this every thousand steps of a statement; a stop asked for
// ends the statement there (SQLITE_INTERRUPT), whenever it was asked for.
int stopAsked(void* stop)
{
    return static_cast<const Stop*>(stop)->requested() ? 1 : 0;
}

constexpr int kStepsBetweenAsks = 1000;

// Lets a Stop end the statements of the check's connection while it lives.
class StoppableConnection
{
public:
    StoppableConnection(QSqlDatabase& db, Stop* stop)
    {
        const QVariant handle = db.driver()->handle();
        if (stop && handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            m_connection = *static_cast<sqlite3* const*>(handle.constData());
        if (m_connection)
            sqlite3_progress_handler(m_connection, kStepsBetweenAsks, stopAsked, stop);
    }
    ~StoppableConnection()
    {
        if (m_connection)
            sqlite3_progress_handler(m_connection, 0, nullptr, nullptr);
    }
    StoppableConnection(const StoppableConnection&) = delete;
    StoppableConnection& operator=(const StoppableConnection&) = delete;

private:
    sqlite3* m_connection = nullptr;
};

std::mutex holdMutex;
Hold heldBy;

void holdForTests(const Stop* stop)
{
    Hold hold;
    {
        std::lock_guard<std::mutex> lock(holdMutex);
        hold = heldBy;
    }
    if (hold)
        hold([stop] { return stop && stop->requested(); });
}

// SQLite's primary result codes that say the file itself is bad.
constexpr int kCorrupt = 11;
constexpr int kNotADatabase = 26;

bool isDamage(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == kCorrupt || code == kNotADatabase);
}

State look(QSqlDatabase& db, QString* detail, Stop* stop)
{
    if (!db.open()) {
        *detail = db.lastError().text();
        return isDamage(db.lastError()) ? State::Damaged : State::Unreadable;
    }
    const StoppableConnection stoppable(db, stop);
    holdForTests(stop);
    QSqlQuery query(db);
    // One complaint is enough to know.
    const bool ran = query.exec(QStringLiteral("PRAGMA quick_check(1);"));
    if (stop && stop->requested()) {
        *detail = ran ? QStringLiteral("stopped after the check") : query.lastError().text();
        return State::Stopped;
    }
    if (!ran) {
        *detail = query.lastError().text();
        return isDamage(query.lastError()) ? State::Damaged : State::Unreadable;
    }
    const QString verdict = query.next() ? query.value(0).toString() : QString();
    if (verdict == QLatin1String("ok"))
        return State::Intact;
    *detail = verdict.isEmpty() ? QStringLiteral("no answer to the check") : verdict;
    return State::Damaged;
}

} // namespace

void setHoldForTests(Hold hold)
{
    std::lock_guard<std::mutex> lock(holdMutex);
    heldBy = std::move(hold);
}

State quickCheck(const QString& databasePath, QString* detail, Stop* stop)
{
    const QFileInfo file(databasePath);
    if (!file.exists() && !file.isSymLink())
        return State::Missing;
    if (!file.isFile())
        return State::Unreadable;

    const QString name = QStringLiteral("library_check_") + QUuid::createUuid().toString(QUuid::Id128);
    QString found;
    State state = State::Unreadable;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databasePath);
        // Read-only: a damaged file is kept exactly as it is. The wait is the
        // one every connection of the library has for a writer elsewhere.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
        state = look(db, &found, stop);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (state == State::Damaged)
        QXLOG_ERROR("The library database %s is damaged: %s", databasePath.toUtf8().constData(),
                    found.toUtf8().constData());
    else if (state == State::Unreadable)
        QXLOG_WARN("The library database %s could not be checked: %s", databasePath.toUtf8().constData(),
                   found.toUtf8().constData());
    if (detail)
        *detail = found;
    return state;
}

} // namespace LibraryCheck
