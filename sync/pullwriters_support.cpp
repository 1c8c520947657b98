#include "sync/pullwriters_support.h"

#include "core/helper.h"
#include "core/loghelper.h"
#include "core/netutils.h"
#include "library/safename.h"
#include "sync/cloudrequestparts.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>

namespace PullWriters {

namespace {

void logFailure(const QSqlQuery& query, const QString& sql, const char* format)
{
    const QByteArray error = query.lastError().text().toUtf8();
    QXLOG_ERROR("sql Error:%s ", sql.toUtf8().constData());
    LogHelper::log(LogHelper::RERROR, "", "", __LINE__, format, error.constData());
}

} // namespace

bool runSql(QSqlQuery& query, const QString& sql, const QVariantList& values, const char* format)
{
    if (!query.prepare(sql)) {
        logFailure(query, sql, format);
        return false;
    }
    return runPreparedSql(query, sql, values, format);
}

bool runPreparedSql(QSqlQuery& query, const QString& sql, const QVariantList& values, const char* format)
{
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (query.exec())
        return true;
    logFailure(query, sql, format);
    return false;
}

bool begin(QSqlDatabase& db)
{
    if (db.driverName() != QLatin1String("QSQLITE"))
        return db.transaction();
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("BEGIN IMMEDIATE;")))
        return true;
    QXLOG_ERROR("sql Error:%s ", "BEGIN IMMEDIATE;");
    QXLOG_ERROR("sqlError:%s", query.lastError().text().toUtf8().constData());
    return false;
}

QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

int toInt(const QVariant& value)
{
    if (value.isNull())
        return 0;
    bool ok = false;
    const int n = value.toString().trimmed().toInt(&ok);
    return ok ? n : 0;
}

QString toText(const QVariant& value)
{
    return value.isNull() ? QString(QLatin1String("")) : value.toString();
}

bool isCloudId(const QString& text)
{
    bool ok = false;
    return text.toLongLong(&ok) > 0 && ok;
}

QString userFolder()
{
    return CloudRequestParts::userFolder();
}

bool isSafeName(const QString& name)
{
    return LibraryNames::isSafeComponent(name);
}

bool liesBelow(const QString& path, const QString& folder)
{
    if (path.contains(QChar(0)) || folder.isEmpty())
        return false;
    const QString base = QDir::cleanPath(folder);
    const QString cleaned = QDir::cleanPath(path);
    if (!cleaned.startsWith(base + QLatin1Char('/')))
        return false;
    // A link anywhere on the way may point elsewhere: the nearest part of the
    // path that exists must still resolve to a place inside the folder.
    const QString canonicalBase = QFileInfo(base).canonicalFilePath();
    QString existing = cleaned;
    while (existing.size() > base.size() && !QFileInfo(existing).exists()
           && !QFileInfo(existing).isSymLink())
        existing = QFileInfo(existing).path();
    if (existing.size() <= base.size())
        return true; // nothing below the folder exists yet (or the folder itself is missing)
    if (canonicalBase.isEmpty())
        return false;
    const QString resolved = QFileInfo(existing).canonicalFilePath();
    if (resolved.isEmpty())
        return false; // a dangling link
    if (resolved == canonicalBase)
        return existing != cleaned; // only the path itself may not be the folder
    return resolved.startsWith(canonicalBase + QLatin1Char('/'));
}

QString localPath(const QString& relative)
{
    if (!relative.startsWith(QLatin1Char('/')))
        return QString();
    const QString folder = userFolder();
    const QString path = folder + relative;
    return liesBelow(path, folder) ? QDir::cleanPath(path) : QString();
}

bool existsOnDisk(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool fetchInto(const QString& target, const QString& url, const char* openErrorFormat)
{
    if (!Helper::acceptCloudAddress(url))
        return false;
    QTemporaryFile part(target + QStringLiteral(".part-XXXXXX"));
    if (!part.open()) {
        LogHelper::log(LogHelper::RERROR, "", "", __LINE__, openErrorFormat, target.toUtf8().constData());
        return false;
    }
    NetUtils::loadNetFile(part, url);
    part.close();
    if (QFileInfo(part.fileName()).size() <= 0 || existsOnDisk(target))
        return false;
    if (!QFile::rename(part.fileName(), target))
        return false;
    part.setAutoRemove(false);
    return true;
}

} // namespace PullWriters
