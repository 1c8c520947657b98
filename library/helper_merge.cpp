// What the merge of an offline library into an account reads from the
// offline database: its live folders, files and signatures.
#include "core/helper.h"

#include "core/loghelper.h"
#include "library/libraryconnection.h"

#include <QFileInfo>
#include <QSqlQuery>

#include <functional>

namespace {

// Runs one statement on the offline database attached beside the account's.
// The attachment never outlives the call, whatever fails, and rows are only
// handed on once the statement has run, so a failed call appends nothing.
bool readAttached(const QString& dbPath, const QString& schema, const QString& statement, int columns,
                  const std::function<void(const QStringList&)>& take)
{
    // Attaching a missing file would create an empty database in its place.
    if (!QFileInfo(dbPath).isFile()) {
        QXLOG_ERROR("sqlError:%s", QStringLiteral("no database at %1").arg(dbPath).toUtf8().constData());
        return false;
    }

    LibraryConnection db;
    if (!db.exec(QStringLiteral("ATTACH DATABASE ? AS %1;").arg(schema), {dbPath}))
        return false;

    QList<QStringList> rows;
    const bool ok = db.exec(statement);
    if (ok) {
        QSqlQuery* query = db.query();
        while (query->next()) {
            QStringList values;
            for (int i = 0; i < columns; ++i)
                values << LibraryConnection::toText(query->value(i));
            rows << values;
        }
    }
    // A statement still open on the attached file would keep it from detaching.
    db.query()->finish();
    db.exec(QStringLiteral("DETACH DATABASE %1;").arg(schema));

    if (ok) {
        for (const QStringList& values : rows)
            take(values);
    }
    return ok;
}

} // namespace

bool Helper::SelectExistFolderPathList(QStringList& folderPaths, QStringList& parentIds, const QString& dbPath)
{
    return readAttached(dbPath, QStringLiteral("oldDB1"),
                        QStringLiteral("SELECT e1.folder_name AS child, e1.parent_id As parentid, "
                                       "e2.folder_name As parent FROM oldDB1.folder_info AS e1 "
                                       "JOIN oldDB1.folder_info AS e2 ON e1.parent_id = e2.id "
                                       "where e1.status = '0' order by e1.create_date;"),
                        3, [&](const QStringList& row) {
                            folderPaths << QStringLiteral("/My Folder/") + row.at(2) + QLatin1Char('/') + row.at(0);
                            parentIds << row.at(1);
                        });
}

bool Helper::SelectExistFilePathList(QStringList& filePaths, QStringList& folderIds, const QString& dbPath)
{
    return readAttached(dbPath, QStringLiteral("oldDB"),
                        QStringLiteral("select b.file_path,a.folder_id from oldDB.folder_2_file a "
                                       "left join oldDB.file_info b on a.file_id = b.id "
                                       "where a.status = '0' order by b.create_date;"),
                        2, [&](const QStringList& row) {
                            filePaths << row.at(0);
                            folderIds << row.at(1);
                        });
}

bool Helper::SelectExistSignPathList(QStringList& signPaths, const QString& dbPath)
{
    return readAttached(dbPath, QStringLiteral("oldDB3"),
                        QStringLiteral("SELECT sign_image_path FROM oldDB3.sign_info "
                                       "where status = '0' order by create_date;"),
                        1, [&](const QStringList& row) { signPaths << row.at(0); });
}

bool Helper::SelectExistFolderTree(QList<QStringList>& folders, const QString& dbPath)
{
    return readAttached(dbPath, QStringLiteral("oldDB4"),
                        QStringLiteral("SELECT id, folder_name, parent_id, status FROM oldDB4.folder_info "
                                       "order by create_date, id;"),
                        4, [&](const QStringList& row) { folders << row; });
}
