/*
 * Checks what Helper::CreateInitTable builds for a new user and what it does when run again on a
 * database that has since been edited, or has lost a table or its indexes. The cases move to a new
 * user through UserLibrary, change the database by SQL if needed, call Helper directly as a later
 * sign-in would, and read the outcome from sqlite_master and the tables. Cases that care about
 * logging note the length of the log first and look only at the text added after it. Failure cases
 * expect a false result and no half-done work.
 */
#include "core/helper.h"
#include "core/helperglobals.h"
#include "library/libraryconnection.h"
#include "tests/library/userlibrary.h"

#include <QDateTime>
#include <QImage>
#include <QSqlQuery>
#include <QtTest>

// The database every user gets at sign-in: its tables to the character, the
// built-in folders, and what a later sign-in leaves alone.
namespace {
// Sorted by index name, because indexes() returns them in that order and the lists are compared
// whole. A new index has to be entered at its sorted place.
const QStringList kIndexes = {QStringLiteral("delete_file_view_file_id on delete_file_view"),
                              QStringLiteral("file_info_file_name on file_info"),
                              QStringLiteral("file_info_rows on file_info"),
                              QStringLiteral("folder_2_file_file_id on folder_2_file"),
                              QStringLiteral("recent_file_view_file_id on recent_file_view")};
} // namespace

class TestSchema : public QObject
{
    Q_OBJECT

private:
    UserLibrary m_lib;
    // Raised before use, so the first case gets schema_1 and never meets schema_0, which
    // initTestCase signs in.
    int m_users = 0;

    // Each case signs in a user of its own, so it starts from an empty file.
    bool freshUser() { return m_lib.switchUser(QStringLiteral("schema_%1").arg(++m_users)); }

    QStringList tables() const
    {
        // SQLite makes sqlite_sequence by itself as soon as a table uses AUTOINCREMENT, so it is
        // left out of the list.
        QStringList names;
        for (const QVariantList& row : m_lib.rows(QStringLiteral(
                 "SELECT name FROM sqlite_master WHERE type='table' AND name <> 'sqlite_sequence' ORDER BY name")))
            names << row.value(0).toString();
        return names;
    }

    // The lookups the library adds to its tables, as "index on table".
    QStringList indexes() const
    {
        QStringList names;
        // The indexes SQLite creates on its own for a primary key have no sql text. The NULL test
        // drops them and keeps those made by a CREATE INDEX statement.
        for (const QVariantList& row : m_lib.rows(QStringLiteral(
                 "SELECT name || ' on ' || tbl_name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL "
                 "ORDER BY name")))
            names << row.value(0).toString();
        return names;
    }

    QList<QVariantList> folderRows() const
    {
        // builtInFolders reads these columns by position, for example 7 for the icon and 9 for
        // updatestatus, so a column added in the middle would shift its checks.
        return m_lib.rows(QStringLiteral("SELECT id,folder_name,parent_id,status,sync_flag,create_date,update_date,"
                                         "folder_icon,cloud_folder_id,updatestatus FROM folder_info ORDER BY id"));
    }

    // The mark is the length of the log text, taken before the step under test, so earlier
    // messages cannot satisfy or spoil a check.
    QString logSince(int mark) const { return m_lib.logText().mid(mark); }

private slots:
    void initTestCase() { QVERIFY(m_lib.setUp(QStringLiteral("schema_0"))); }

    void tableStatements_data()
    {
        // SQLite keeps the text of a CREATE TABLE statement after its opening words as it was
        // written. Runs of blanks, tabs and backquotes are therefore part of the expected value,
        // and reformatting one of these strings breaks its case.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("statement");
        QTest::newRow("folder_info")
            << QStringLiteral("folder_info")
            << QStringLiteral("CREATE TABLE folder_info (id              VARCHAR (64) PRIMARY KEY                             NOT NULL,folder_name     VARCHAR (64) NOT NULL,parent_id       VARCHAR (64) NOT NULL,status          INT (2)      NOT NULL,sync_flag       INT(2) NOT NULL,create_date     VARCHAR (32) NOT NULL,update_date     VARCHAR (32),folder_icon     TEXT,cloud_folder_id VARCHAR (16),updatestatus    INT (2)      NOT NULL)WITHOUT ROWID");
        QTest::newRow("file_info")
            << QStringLiteral("file_info")
            << QStringLiteral("CREATE TABLE file_info (id\tINTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,file_path\tVARCHAR(255) NOT NULL,file_thumb_base\tTEXT NOT NULL,file_name\tVARCHAR(128) NOT NULL,file_size\tVARCHAR(16) NOT NULL,file_suffix\tVARCHAR(16) NOT NULL,file_md5\tVARCHAR(32),create_date\tVARCHAR(32) NOT NULL,update_date\tVARCHAR(32),cloud_file_id\tINT(10),updatestatus    INT (2)      NOT NULL)");
        QTest::newRow("folder_2_file")
            << QStringLiteral("folder_2_file")
            << QStringLiteral("CREATE TABLE folder_2_file (`id`\tINTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,`folder_id`\tVARCHAR(64) NOT NULL,`file_id`\tINT(10) NOT NULL,`status`\tINT(2) NOT NULL,`sync_flag`\tINT(2) NOT NULL,`create_date`\tVARCHAR(32),`update_date`\tVARCHAR(32),`updatestatus`    INT (2)      NOT NULL)");
        QTest::newRow("tool_manager")
            << QStringLiteral("tool_manager")
            << QStringLiteral("CREATE TABLE `tool_manager` (`id`\tINTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,`tool_name`\tVARCHAR(32) NOT NULL,`tool_desc`\tVARCHAR(255) NOT NULL,`tool_image_base`\tTEXT NOT NULL,`tool_back_color`\tVARCHAR(32),`tool_type`\tINT(2) NOT NULL,`sort`\tINT(2) NOT NULL,`custom_sort`\tINT(2) NOT NULL,`status`\tINT(2) NOT NULL,`create_date`\tVARCHAR(32) NOT NULL,`updatestatus`    INT (2)      NOT NULL)");
        QTest::newRow("recent_file_view")
            << QStringLiteral("recent_file_view")
            << QStringLiteral("CREATE TABLE `recent_file_view` (`id`\tINTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,`file_id`\tINT(10) NOT NULL,`status`\tINT(2) NOT NULL,`create_date`\tVARCHAR(32) NOT NULL,`cloud_recent_file_id`\tINT(10),`updatestatus`    INT (2)      NOT NULL)");
        QTest::newRow("sign_info")
            << QStringLiteral("sign_info")
            << QStringLiteral("CREATE TABLE sign_info (`id`\tINTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,`sign_image_path`\tVARCHAR(255) NOT NULL,`status`\tINT(2) NOT NULL,`create_date`\tVARCHAR(32),`cloud_sign_id`\tINT(10),`updatestatus`    INT (2)      NOT NULL)");
        QTest::newRow("delete_file_view")
            << QStringLiteral("delete_file_view")
            << QStringLiteral("CREATE TABLE delete_file_view (`id`\tINTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,`folder_id`\tVARCHAR(64) NOT NULL,`file_id`\tINT(10),`type`\tINT(2) NOT NULL,`status`\tINT(2) NOT NULL,`last_operate_device_id`\tVARCHAR(32),`create_date`\tVARCHAR(32) NOT NULL,`cloud_delete_file_id`\tINT(10),`updatestatus`    INT (2)      NOT NULL)");
    }

    void tableStatements()
    {
        QFETCH(QString, table);
        QFETCH(QString, statement);
        QVERIFY(freshUser());
        // The table name is bound to the placeholder, and sqlite_master gives back the one
        // statement that made the table.
        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name = ?"),
                              {table})
                     .toString(),
                 statement);
    }

    void freshDatabase()
    {
        QVERIFY(freshUser());
        QCOMPARE(tables(), QStringList({"delete_file_view", "file_info", "folder_2_file", "folder_info",
                                        "recent_file_view", "sign_info", "tool_manager"}));
        QCOMPARE(indexes(), kIndexes);
        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'")).toInt(), 0);
        // These five start empty. The other two are seeded at sign-in: folder_info with four
        // folders and tool_manager with 25 tools.
        for (const char* table : {"file_info", "folder_2_file", "recent_file_view", "sign_info", "delete_file_view"})
            QCOMPARE(m_lib.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt(), 0);
        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT count(*) FROM tool_manager")).toInt(), 25);
    }

    // Every connection of the library writes ahead and waits for others.
    void connectionSettings()
    {
        QVERIFY(freshUser());
        // The settings are read through a LibraryConnection of its own, because busy_timeout
        // belongs to a connection and is not stored in the file.
        LibraryConnection connection;
        QVERIFY(connection.exec(QStringLiteral("PRAGMA journal_mode;")));
        QVERIFY(connection.query()->next());
        QCOMPARE(connection.query()->value(0).toString(), QStringLiteral("wal"));
        QVERIFY(connection.exec(QStringLiteral("PRAGMA busy_timeout;")));
        QVERIFY(connection.query()->next());
        // SQLite counts this in milliseconds: a locked database is waited for up to ten seconds
        // before the call fails.
        QCOMPARE(connection.query()->value(0).toInt(), 10000);
    }

    void builtInFolders_data()
    {
        // The row number is the folder's place when sorted by id: row 0 is qx0000001 and row 3 is
        // qx0000004.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("documents") << 0 << "qx0000001" << "My Documents";
        QTest::newRow("books") << 1 << "qx0000002" << "My Books";
        QTest::newRow("scans") << 2 << "qx0000003" << "My Scans";
        QTest::newRow("input files") << 3 << "qx0000004" << "My Input Files";
    }

    void builtInFolders()
    {
        QFETCH(int, row);
        QFETCH(QString, id);
        QFETCH(QString, name);
        QVERIFY(freshUser());
        const QList<QVariantList> rows = folderRows();
        QCOMPARE(rows.size(), 4);
        const QVariantList r = rows.at(row);
        QCOMPARE(r.at(0).toString(), id);
        QCOMPARE(r.at(1).toString(), name);
        // The parent qx0000000 is not a row of the table: only the four folders exist, with ids
        // ending in 1 to 4.
        QCOMPARE(r.at(2).toString(), QStringLiteral("qx0000000"));
        QCOMPARE(r.at(3).toInt(), 0);
        QCOMPARE(r.at(4).toInt(), 0);
        // The four folders share one creation time, so the seed must use a single time stamp and
        // not read the clock for each row.
        QCOMPARE(r.at(5).toString(), rows.first().at(5).toString());
        QVERIFY(QDateTime::fromString(r.at(5).toString(), QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid());
        QVERIFY(r.at(6).isNull());
        // A built-in folder uses its own id as its cloud id, and with updatestatus 0 it starts
        // without a pending change.
        QCOMPARE(r.at(8).toString(), id);
        QCOMPARE(r.at(9).toInt(), 0);

        // One icon for all four: the 36 pixel folder picture as PNG.
        QCOMPARE(r.at(7).toString(), rows.first().at(7).toString());
        // The icon column holds Base64 text. It is decoded first, then checked by its PNG
        // signature and by its real size in pixels.
        const QByteArray png = QByteArray::fromBase64(r.at(7).toByteArray());
        QVERIFY(png.startsWith("\x89PNG"));
        QCOMPARE(QImage::fromData(png, "PNG").size(), QSize(36, 36));
    }

    // A later sign-in rebuilds the tool catalogue and nothing else.
    void secondSignIn()
    {
        QVERIFY(freshUser());
        // Each edit would be undone by a fresh seed: a renamed folder, a deleted folder, a file
        // and a signature. They must still be as left here after the second run.
        QVERIFY(m_lib.exec(QStringLiteral("UPDATE folder_info SET folder_name = 'Renamed', updatestatus = 2 "
                                          "WHERE id = 'qx0000002'")));
        QVERIFY(m_lib.exec(QStringLiteral("DELETE FROM folder_info WHERE id = 'qx0000004'")));
        QVERIFY(m_lib.exec(QStringLiteral("INSERT INTO file_info (file_path,file_thumb_base,file_name,file_size,"
                                          "file_suffix,create_date,updatestatus) VALUES ('/My Folder/My Scans/a.pdf',"
                                          "'','a.pdf','1','PDF','2024-01-01 00:00:00',1)")));
        QVERIFY(m_lib.exec(QStringLiteral("INSERT INTO sign_info (sign_image_path,status,updatestatus) "
                                          "VALUES ('/Sign/s.png',0,1)")));
        // What a cloud pull may have left in the catalogue.
        QVERIFY(m_lib.exec(QStringLiteral("INSERT INTO tool_manager (id,tool_name,tool_desc,tool_image_base,"
                                          "tool_type,sort,custom_sort,status,create_date,updatestatus) VALUES "
                                          "(40,'Cloud Tool','d','',1,3,3,0,'2024-01-01 00:00:00',0)")));
        // Tool 2 belongs to the built-in list, so its changed values must be put back, while tool
        // 40 above must disappear.
        QVERIFY(m_lib.exec(QStringLiteral("UPDATE tool_manager SET status = 1, sort = 99 WHERE id = 2")));
        // Taken after the edits, so the comparison below expects the renamed folder and the
        // missing fourth one, not the original seed.
        const QList<QVariantList> foldersBefore = folderRows();
        const int mark = m_lib.logText().size();

        // Called on the open user's database, this stands for the later sign-in.
        QVERIFY(Helper::CreateInitTable());

        QCOMPARE(folderRows(), foldersBefore);
        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT file_name FROM file_info")).toString(), QStringLiteral("a.pdf"));
        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT count(*) FROM sign_info")).toInt(), 1);
        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT count(*) FROM tool_manager")).toInt(), 25);
        // With 25 rows and a highest id of 25, row 40 is gone and the ids start from 1 again after
        // the rebuild.
        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT max(id) FROM tool_manager")).toInt(), 25);
        // Status and sort are joined into one text: "1/99" before the call has to be "0/0" after
        // it.
        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT status || '/' || sort FROM tool_manager WHERE id = 2")).toString(),
                 QStringLiteral("0/0"));
        const QString added = logSince(mark);
        QVERIFY2(!added.contains(QLatin1String("Upgrade tool_manager failed")), qPrintable(added));
        // The catalogue has its colour column already: nothing to add, no
        // error to log.
        QVERIFY2(!added.contains(QLatin1String("sql Error")) && !added.contains(QLatin1String("duplicate column")),
                 qPrintable(added));
    }

    // Only the missing table is made; the built-in folders are not seeded again.
    void missingTableOnly()
    {
        QVERIFY(freshUser());
        // Dropping a table also drops its indexes, so both file_info indexes have to come back
        // together with the table.
        QVERIFY(m_lib.exec(QStringLiteral("DROP TABLE file_info")));
        // Removing two folders makes an unwanted seed visible: it would bring them back or fail on
        // the two that are still there.
        QVERIFY(m_lib.exec(QStringLiteral("DELETE FROM folder_info WHERE id IN ('qx0000001','qx0000003')")));
        QVERIFY(Helper::CreateInitTable());
        QVERIFY(tables().contains(QStringLiteral("file_info")));
        QCOMPARE(indexes(), kIndexes);
        // group_concat promises no order of its own, so the inner query sorts the ids first.
        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT group_concat(id) FROM (SELECT id FROM folder_info ORDER BY id)"))
                     .toString(),
                 QStringLiteral("qx0000002,qx0000004"));
    }

    // A database made before the indexes existed gets them at the next
    // sign-in, with its rows untouched.
    void indexesAddedAtSignIn()
    {
        QVERIFY(freshUser());
        // With these five gone, the database looks like one from before the indexes. The check for
        // an empty list below fails if a sixth index is added and not dropped here.
        QVERIFY(m_lib.exec(QStringLiteral("DROP INDEX file_info_file_name")));
        QVERIFY(m_lib.exec(QStringLiteral("DROP INDEX folder_2_file_file_id")));
        QVERIFY(m_lib.exec(QStringLiteral("DROP INDEX file_info_rows")));
        QVERIFY(m_lib.exec(QStringLiteral("DROP INDEX delete_file_view_file_id")));
        QVERIFY(m_lib.exec(QStringLiteral("DROP INDEX recent_file_view_file_id")));
        // The added file gives the table a row, so the later count can show that building the
        // indexes did not lose it.
        QVERIFY(!m_lib.add(UserLibrary::file(QStringLiteral("a.pdf"), QStringLiteral("qx0000001"))).isEmpty());
        QVERIFY(indexes().isEmpty());
        // The mark is set before the first of the two runs, so the log check at the end covers
        // building the indexes as well as finding them present.
        const int mark = m_lib.logText().size();
        QVERIFY(Helper::CreateInitTable());
        QCOMPARE(indexes(), kIndexes);
        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT count(*) FROM file_info")).toInt(), 1);
        // A second sign-in finds them there and says nothing.
        QVERIFY(Helper::CreateInitTable());
        QCOMPARE(indexes(), kIndexes);
        const QString added = logSince(mark);
        QVERIFY2(!added.contains(QLatin1String("sqlError")), qPrintable(added));
    }

    void unopenableDatabase()
    {
        QVERIFY(freshUser());
        // The database settings are a global that other library calls use too, so the case keeps a
        // copy to put back.
        const DataBaseInfo saved = m_DataBaseInfo;
        // A folder where the file should be: the driver cannot open it.
        const QString blocked = m_lib.root() + QStringLiteral("/blocked.db");
        // mkpath creates blocked.db as a directory, since it has to exist to hold the folder
        // "inner".
        QVERIFY(QDir().mkpath(blocked + QStringLiteral("/inner")));
        m_DataBaseInfo.databaseName = blocked;
        const int mark = m_lib.logText().size();
        const bool result = Helper::CreateInitTable();
        // Restored before the first check on the result: a failing QVERIFY returns from the
        // function at once and would leave the global pointing at the blocked path.
        m_DataBaseInfo = saved;
        QVERIFY(!result);
        const QString added = logSince(mark);
        QVERIFY2(added.contains(QLatin1String("sqlError:")), qPrintable(added));
        // Once opening has failed, the function must stop: no table statement and no
        // synchronisation step may show up in the log.
        QVERIFY2(!added.contains(QLatin1String("CREATE TABLE")), qPrintable(added));
        QVERIFY2(!added.contains(QLatin1String("sync")), qPrintable(added));
    }

    void createExistingTableFails()
    {
        QVERIFY(freshUser());
        const int mark = m_lib.logText().size();
        // The table exists from the sign-in, so creating it again must return false and log
        // SQLite's "already exists" instead of passing silently.
        QVERIFY(!Helper::Createfolder_infoTable());
        const QString added = logSince(mark);
        QVERIFY2(added.contains(QLatin1String("sqlError:")) && added.contains(QLatin1String("already exists")),
                 qPrintable(added));
    }

    // The seed is all four folders or none.
    void seedRollsBack()
    {
        QVERIFY(freshUser());
        // Only the third folder is left, so the seed runs into its primary key. Folders inserted
        // before that point must be taken back, which leaves qx0000003 as the single row.
        QVERIFY(m_lib.exec(QStringLiteral("DELETE FROM folder_info WHERE id <> 'qx0000003'")));
        QVERIFY(!Helper::Initfolder_infoBaseData());
        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT group_concat(id) FROM folder_info")).toString(),
                 QStringLiteral("qx0000003"));
    }
};

QTEST_MAIN(TestSchema)
#include "tst_schema.moc"
