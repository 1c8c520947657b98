#include "core/helper.h"

#include "core/loghelper.h"
#include "library/libraryconnection.h"
#include "library/librarycodes.h"
#include "library/libraryimages.h"

#include <QSet>
#include <QSqlQuery>
#include <QStringList>
#include <functional>

namespace {

// The table texts are compared with sqlite_master by whoever checks a
// database, so every blank and tab counts.
const QString kFolderInfoSql =
    QStringLiteral("CREATE TABLE folder_info (id              VARCHAR (64) PRIMARY KEY                             NOT NULL,folder_name     VARCHAR (64) NOT NULL,parent_id       VARCHAR (64) NOT NULL,status          INT (2)      NOT NULL,sync_flag       INT(2) NOT NULL,create_date     VARCHAR (32) NOT NULL,update_date     VARCHAR (32),folder_icon     TEXT,cloud_folder_id VARCHAR (16),updatestatus    INT (2)      NOT NULL)WITHOUT ROWID;");
const QString kFileInfoSql =
    QStringLiteral("CREATE TABLE file_info (id\tINTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,file_path\tVARCHAR(255) NOT NULL,file_thumb_base\tTEXT NOT NULL,file_name\tVARCHAR(128) NOT NULL,file_size\tVARCHAR(16) NOT NULL,file_suffix\tVARCHAR(16) NOT NULL,file_md5\tVARCHAR(32),create_date\tVARCHAR(32) NOT NULL,update_date\tVARCHAR(32),cloud_file_id\tINT(10),updatestatus    INT (2)      NOT NULL);");
const QString kFolder2FileSql =
    QStringLiteral("CREATE TABLE folder_2_file (`id`\tINTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,`folder_id`\tVARCHAR(64) NOT NULL,`file_id`\tINT(10) NOT NULL,`status`\tINT(2) NOT NULL,`sync_flag`\tINT(2) NOT NULL,`create_date`\tVARCHAR(32),`update_date`\tVARCHAR(32),`updatestatus`    INT (2)      NOT NULL);");
const QString kToolManagerSql =
    QStringLiteral("CREATE TABLE `tool_manager` (`id`\tINTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,`tool_name`\tVARCHAR(32) NOT NULL,`tool_desc`\tVARCHAR(255) NOT NULL,`tool_image_base`\tTEXT NOT NULL,`tool_back_color`\tVARCHAR(32),`tool_type`\tINT(2) NOT NULL,`sort`\tINT(2) NOT NULL,`custom_sort`\tINT(2) NOT NULL,`status`\tINT(2) NOT NULL,`create_date`\tVARCHAR(32) NOT NULL,`updatestatus`    INT (2)      NOT NULL);");
const QString kRecentFileViewSql =
    QStringLiteral("CREATE TABLE `recent_file_view` (`id`\tINTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,`file_id`\tINT(10) NOT NULL,`status`\tINT(2) NOT NULL,`create_date`\tVARCHAR(32) NOT NULL,`cloud_recent_file_id`\tINT(10),`updatestatus`    INT (2)      NOT NULL);");
const QString kSignInfoSql =
    QStringLiteral("CREATE TABLE sign_info (`id`\tINTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,`sign_image_path`\tVARCHAR(255) NOT NULL,`status`\tINT(2) NOT NULL,`create_date`\tVARCHAR(32),`cloud_sign_id`\tINT(10),`updatestatus`    INT (2)      NOT NULL);");
const QString kDeleteFileViewSql =
    QStringLiteral("CREATE TABLE delete_file_view (`id`\tINTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,`folder_id`\tVARCHAR(64) NOT NULL,`file_id`\tINT(10),`type`\tINT(2) NOT NULL,`status`\tINT(2) NOT NULL,`last_operate_device_id`\tVARCHAR(32),`create_date`\tVARCHAR(32) NOT NULL,`cloud_delete_file_id`\tINT(10),`updatestatus`    INT (2)      NOT NULL);");

// A file row holds its thumbnail in front of its name, so any lookup by name
// that scans file_info reads the whole thumbnail store: the clash lookup of
// a folder of 10,000 files cost about 40 ms that way. The name index is NOCASE
// because LIKE ignores the case of ASCII letters, and only an index of that
// collation lets SQLite narrow "base%.suffix" to the names that begin with
// the base (the LIKE still decides on every candidate). folder_2_file has no
// index on folder_id on purpose: lacking statistics, SQLite would prefer it to
// the name index and walk the thumbnails of the whole folder again.
// file_info_rows holds every column a row of the file pane shows, keyed by
// the file id: the view loader reads a folder of 10,000 files from it in a
// fraction of the time the table takes, where each lookup would step over
// the thumbnail to reach the name. SQLite prefers the table to it for a
// lookup by id, so the loader names it (LibraryIndexes::FileRows).
// The recycle bin's and the recent list's entries of a file are looked up
// by its id whenever the file is moved or deleted: without an index each
// such lookup reads the whole list, and a move of many files reads it once
// per file.
const QStringList kIndexSql = {
    QStringLiteral("CREATE INDEX IF NOT EXISTS file_info_file_name ON file_info (file_name COLLATE NOCASE);"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS folder_2_file_file_id ON folder_2_file (file_id);"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON file_info (id, create_date, file_name, file_size, file_suffix, "
                   "file_path, update_date, cloud_file_id, updatestatus);")
        .arg(QLatin1String(LibraryIndexes::FileRows)),
    QStringLiteral("CREATE INDEX IF NOT EXISTS delete_file_view_file_id ON delete_file_view (file_id);"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS recent_file_view_file_id ON recent_file_view (file_id);"),
};

const QString kFolderInfo = QStringLiteral("folder_info");
const QString kFileInfo = QStringLiteral("file_info");
const QString kFolder2File = QStringLiteral("folder_2_file");
const QString kToolManager = QStringLiteral("tool_manager");
const QString kRecentFileView = QStringLiteral("recent_file_view");
const QString kSignInfo = QStringLiteral("sign_info");
const QString kDeleteFileView = QStringLiteral("delete_file_view");

bool runCreate(const QString& statement)
{
    LibraryConnection connection;
    return connection.exec(statement);
}

bool hasColumn(const QString& table, const QString& column)
{
    LibraryConnection connection;
    if (!connection.exec(QStringLiteral("PRAGMA table_info(%1);").arg(table)))
        return false;
    QSqlQuery* query = connection.query();
    while (query->next()) {
        if (query->value(1).toString() == column)
            return true;
    }
    return false;
}

struct TableStep {
    QString name;
    std::function<bool()> create;
    std::function<bool()> seed; // may be empty
};

} // namespace

bool Helper::Createfolder_infoTable()
{
    return runCreate(kFolderInfoSql);
}

bool Helper::Createfile_infoTable()
{
    return runCreate(kFileInfoSql);
}

bool Helper::Createfolder_2_fileTable()
{
    return runCreate(kFolder2FileSql);
}

bool Helper::Createtool_managerTable()
{
    return runCreate(kToolManagerSql);
}

bool Helper::Createrecent_file_viewTable()
{
    return runCreate(kRecentFileViewSql);
}

bool Helper::Createsign_infoTable()
{
    return runCreate(kSignInfoSql);
}

bool Helper::Createdelete_file_viewTable()
{
    return runCreate(kDeleteFileViewSql);
}

bool Helper::Initfolder_infoBaseData()
{
    LibraryConnection connection;
    connection.transaction();
    const QString now = LibraryConnection::now();
    const QString icon = LibraryImages::pngBase64Text(LibraryImages::builtInFolderIcon());
    const QString root = QString::fromLatin1(LibraryIds::Root);

    const QList<QPair<const char*, const char*>> folders = {
        {LibraryIds::MyDocuments, "My Documents"},
        {LibraryIds::MyBooks, "My Books"},
        {LibraryIds::MyScans, "My Scans"},
        {LibraryIds::MyInputFiles, "My Input Files"},
    };
    QStringList rows;
    QVariantList values;
    for (const auto& folder : folders) {
        rows << QStringLiteral("(?,?,?,0,0,?,NULL,?,?,0)");
        const QString id = QString::fromLatin1(folder.first);
        values << id << QString::fromLatin1(folder.second) << root << now << icon << id;
    }
    const QString statement =
        QStringLiteral("INSERT INTO `folder_info` (id,folder_name,parent_id,status,sync_flag,create_date,"
                       "update_date,folder_icon,cloud_folder_id,updatestatus) VALUES ")
        + rows.join(QLatin1Char(',')) + QLatin1Char(';');

    if (!connection.exec(statement, values)) {
        // No half set of built-in folders: they are never seeded again.
        connection.rollback();
        return false;
    }
    connection.commit();
    return true;
}

bool Helper::CreateInitTable()
{
    const QList<TableStep> steps = {
        {kFolderInfo, &Helper::Createfolder_infoTable, &Helper::Initfolder_infoBaseData},
        {kFileInfo, &Helper::Createfile_infoTable, {}},
        {kFolder2File, &Helper::Createfolder_2_fileTable, {}},
        {kToolManager, &Helper::Createtool_managerTable, &Helper::Inittool_managerBaseData},
        {kRecentFileView, &Helper::Createrecent_file_viewTable, {}},
        {kSignInfo, &Helper::Createsign_infoTable, {}},
        {kDeleteFileView, &Helper::Createdelete_file_viewTable, {}},
    };
    QStringList names;
    for (const TableStep& step : steps)
        names << step.name;

    LibraryConnection connection;
    const QString lookup = QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name IN ('%1');")
                               .arg(names.join(QStringLiteral("','")));
    if (!connection.exec(lookup))
        return false;

    QSet<QString> existing;
    QSqlQuery* query = connection.query();
    while (query->next())
        existing.insert(query->value(0).toString());
    // Let go of the read before the nested connections start writing.
    query->finish();

    for (const TableStep& step : steps) {
        if (!existing.contains(step.name)) {
            step.create();
            if (step.seed)
                step.seed();
            continue;
        }
        if (step.name != kToolManager)
            continue;
        // The catalogue is rebuilt from the built-in list at every sign-in.
        connection.helper().exec(QStringLiteral("DROP TABLE IF EXISTS tool_manager;"));
        Createtool_managerTable();
        Inittool_managerBaseData();
        // Only where the column is missing: adding it again is an error, and
        // one logged at every sign-in hides the errors that matter.
        if (!hasColumn(kToolManager, QStringLiteral("tool_back_color"))
            && !connection.helper().exec(
                QStringLiteral("ALTER TABLE tool_manager ADD COLUMN `tool_back_color` VARCHAR(32);")))
            QXLOG_ERROR("Upgrade tool_manager failed: %s", connection.errorMessage().toUtf8().constData());
        upgradeMissingTools();
    }

    // Made here rather than with the tables, so that a database from before
    // the indexes, or one whose table was re-created, gets them at sign-in.
    for (const QString& statement : kIndexSql)
        connection.exec(statement);

    SyncToolManagerStatus();
    SyncToolManagerBackColorAndIcon();
    return true;
}
