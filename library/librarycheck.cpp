#include "library/librarycheck.h"

#include "core/loghelper.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace LibraryCheck {

namespace {

// SQLite's primary result codes that say the file itself is bad.
constexpr int kCorrupt = 11;
constexpr int kNotADatabase = 26;

bool isDamage(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == kCorrupt || code == kNotADatabase);
}

State look(QSqlDatabase& db, QString* detail)
{
    if (!db.open()) {
        *detail = db.lastError().text();
        return isDamage(db.lastError()) ? State::Damaged : State::Unreadable;
    }
    QSqlQuery query(db);
    // One complaint is enough to know.
    if (!query.exec(QStringLiteral("PRAGMA quick_check(1);"))) {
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

State quickCheck(const QString& databasePath, QString* detail)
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
        state = look(db, &found);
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
