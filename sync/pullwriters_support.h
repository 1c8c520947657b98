#pragma once

// Pieces the pull writers share: running a statement with bound values and
// logging its failure, and keeping paths built from cloud names inside the
// user's folder.

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>

class QSqlDatabase;
class QSqlQuery;

namespace PullWriters {

// Prepares sql on query, binds values by position and runs it. A failure is
// logged twice, the way every connection of the program logs it ("sql
// Error:%s " with the statement) and then as "<format>" with the driver's
// message, format holding one %s.
bool runSql(QSqlQuery& query, const QString& sql, const QVariantList& values, const char* format);
// The same for a query prepared earlier (sql is only used in the log).
bool runPreparedSql(QSqlQuery& query, const QString& sql, const QVariantList& values, const char* format);

// Begins a write transaction: on SQLite the write lock is taken at once, so a
// merge that reads before it writes waits its turn under the busy time-out
// instead of failing when another connection wrote meanwhile.
bool begin(QSqlDatabase& db);

// "yyyy-MM-dd hh:mm:ss", local time.
QString now();
// Column conversions: NULL or non-numeric gives 0, NULL text gives "".
int toInt(const QVariant& value);
QString toText(const QVariant& value);
// A cloud id as it is kept in a text column: a positive number, else empty.
bool isCloudId(const QString& text);

// The signed-in user's folder: the data root followed directly by the user id.
QString userFolder();

// Whether a name from the cloud may stand as one component of a path.
bool isSafeName(const QString& name);
// Whether path lies strictly below folder, both as written (no ".." climbs
// out of it) and with every link of the part that exists resolved.
bool liesBelow(const QString& path, const QString& folder);
// A relative path as the library stores them ("/My Folder/..."), turned into
// an absolute one below the user's folder; empty when it is not relative or
// would leave the folder.
QString localPath(const QString& relative);

// The same checks for the many paths of one writer call: the user's folder is
// read from the settings once, and each folder on the way is resolved once
// (the writers move files, never folders). Short-lived: made for one call.
class PathCheck
{
public:
    explicit PathCheck(const QString& folder);
    static PathCheck forUser();

    bool liesBelow(const QString& path);
    QString localPath(const QString& relative);

private:
    bool resolvesInside(const QString& part, bool isPath);

    QString m_folder;
    QString m_base;
    QString m_canonicalBase;
    QHash<QString, bool> m_folders;
};

// Whether anything (a dangling link included) is at path.
bool existsOnDisk(const QString& path);
// Fetches url into a file without a name in target's folder and gives it
// target's name only when something arrived and target is still free:
// whatever lies at the target is never replaced. The folder of target must
// exist; when the file cannot be made, openErrorFormat (one %s) is logged
// with the target.
bool fetchInto(const QString& target, const QString& url, const char* openErrorFormat);

} // namespace PullWriters
