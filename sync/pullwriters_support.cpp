#include "sync/pullwriters_support.h"

#include "core/helper.h"
#include "core/loghelper.h"
#include "core/netutils.h"
#include "library/safename.h"
#include "sync/cloudrequestparts.h"
#include "sync/incomingfile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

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

PathCheck::PathCheck(const QString& folder)
    : m_folder(folder)
    , m_base(folder.isEmpty() ? QString() : QDir::cleanPath(folder))
    , m_canonicalBase(folder.isEmpty() ? QString() : QFileInfo(m_base).canonicalFilePath())
{
}

PathCheck PathCheck::forUser()
{
    return PathCheck(userFolder());
}

bool PathCheck::liesBelow(const QString& path)
{
    if (path.contains(QChar(0)) || m_base.isEmpty())
        return false;
    const QString cleaned = QDir::cleanPath(path);
    if (!cleaned.startsWith(m_base + QLatin1Char('/')))
        return false;
    return resolvesInside(cleaned, true);
}

// A link anywhere on the way may point elsewhere: the nearest part of the
// path that exists must still resolve to a place inside the folder. Folders
// on the way are looked at once per check object; the path itself every time.
bool PathCheck::resolvesInside(const QString& part, bool isPath)
{
    if (part.size() <= m_base.size())
        return true; // nothing below the folder exists yet (or the folder itself is missing)
    if (!isPath) {
        const auto known = m_folders.constFind(part);
        if (known != m_folders.constEnd())
            return *known;
    }
    bool inside = false;
    const QFileInfo info(part);
    if (!info.isSymLink()) {
        // Missing, or an entry of its folder under its own name: it lies
        // where its folder does. Only a link needs resolving (a lookup for
        // every part of the path).
        inside = resolvesInside(info.path(), false);
    } else if (!m_canonicalBase.isEmpty()) {
        const QString resolved = info.canonicalFilePath();
        if (resolved.isEmpty())
            inside = false; // a dangling link
        else if (resolved == m_canonicalBase)
            inside = !isPath; // only the path itself may not be the folder
        else
            inside = resolved.startsWith(m_canonicalBase + QLatin1Char('/'));
    }
    if (!isPath)
        m_folders.insert(part, inside);
    return inside;
}

QString PathCheck::localPath(const QString& relative)
{
    if (!relative.startsWith(QLatin1Char('/')))
        return QString();
    const QString path = m_folder + relative;
    return liesBelow(path) ? QDir::cleanPath(path) : QString();
}

bool liesBelow(const QString& path, const QString& folder)
{
    return PathCheck(folder).liesBelow(path);
}

QString localPath(const QString& relative)
{
    return PathCheck::forUser().localPath(relative);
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
    // Without a name in the library until it is whole: a half download
    // is never taken for a file, and a crash leaves nothing a user sees.
    const IncomingFile::Ptr bytes = IncomingFile::create(QFileInfo(target).absolutePath());
    if (!bytes) {
        LogHelper::log(LogHelper::RERROR, "", "", __LINE__, openErrorFormat, target.toUtf8().constData());
        return false;
    }
    NetUtils::loadNetFile(bytes->file(), url);
    return bytes->file().flush() && bytes->size() > 0 && bytes->placeAt(target) == IncomingFile::Placed::Yes;
}

} // namespace PullWriters
