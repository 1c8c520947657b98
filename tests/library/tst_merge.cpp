/*
 * Tests the look-ups that list the folders, files and signatures of another user's database while
 * an account is signed in. The fixture signs in the offline user, remembers that database's path,
 * switches to the account and then writes rows straight into the offline file. The tests only read
 * those rows, so they do not depend on each other. Each starts its result lists with "kept" to
 * prove that a look-up appends on success and leaves the lists alone on failure. The tests also
 * check that the look-ups let go of the file.
 */
#include "core/helper.h"
#include "tests/library/userlibrary.h"

#include <QFile>
#include <QSqlDatabase>
#include <QtTest>

namespace {

const QString kAccount = QStringLiteral("account01");
// Quotes, blanks and Chinese in the path: the attached file is named by a
// bound value, never spliced into the statement.
const QString kOffline = QStringLiteral("qxlu o'ff 离线");

} // namespace

class TestMerge : public QObject
{
    Q_OBJECT

private:
    UserLibrary m_lib;
    // Path of the offline user's database, taken while that user is still signed in.
    QString m_offlineDb;

    bool offline(const QString& sql, const QVariantList& values = {})
    {
        return UserLibrary::run(m_offlineDb, sql, values, nullptr);
    }

    // Leaving WAL mode needs the only connection to the file: it works only
    // when nothing has the offline database open or attached any more.
    bool nobodyHoldsTheFile(const QString& path)
    {
        QList<QVariantList> mode;
        UserLibrary::run(path, QStringLiteral("PRAGMA journal_mode=DELETE;"), {}, &mode);
        const bool alone = mode.value(0).value(0).toString() == QLatin1String("delete");
        // WAL is put back because the next call proves something only if there is a WAL mode to
        // leave.
        UserLibrary::run(path, QStringLiteral("PRAGMA journal_mode=WAL;"), {}, nullptr);
        return alone;
    }

    // Counts the connections registered with Qt in the whole process, so a look-up that forgets to
    // remove its own shows up as a difference between before and after.
    int openConnections() const
    {
        return QSqlDatabase::connectionNames().size();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_lib.setUp(kOffline));
        // Has to be read before switchUser(), after which the library belongs to the account.
        m_offlineDb = m_lib.databasePath();
        QVERIFY(QFile::exists(m_offlineDb));
        QVERIFY(m_lib.switchUser(kAccount));

        // Folders: X in My Documents, B before A by date, a folder in the bin
        // with a live child.
        const QString folder = QStringLiteral(
            "INSERT INTO folder_info (id, folder_name, parent_id, status, sync_flag, create_date, updatestatus) "
            "VALUES (?, ?, ?, ?, 1, ?, 1);");
        QVERIFY(offline(folder, {"fX", "X", "qx0000001", 0, "2024-01-01 00:00:01"}));
        QVERIFY(offline(folder, {"fB", "B", "qx0000002", 0, "2024-01-01 00:00:02"}));
        QVERIFY(offline(folder, {"fA", "A", "qx0000002", 0, "2024-01-01 00:00:03"}));
        // Status 1 puts the folder in the bin. It must be missing from the result, while its live
        // child below must still be listed.
        QVERIFY(offline(folder, {"fT", "Trash", "qx0000001", 1, "2024-01-01 00:00:04"}));
        QVERIFY(offline(folder, {"fS", "Sub", "fT", 0, "2024-01-01 00:00:05"}));

        const QString file = QStringLiteral(
            "INSERT INTO file_info (id, file_path, file_thumb_base, file_name, file_size, file_suffix, "
            "create_date, updatestatus) VALUES (?, ?, '', ?, '1', 'PDF', ?, 1);");
        // The ids run against the dates: file 1 is newer than file 2, so a list sorted by id would
        // differ from one sorted by date.
        QVERIFY(offline(file, {1, "/My Folder/My Documents/late.pdf", "late.pdf", "2024-02-02 00:00:00"}));
        QVERIFY(offline(file, {2, "/My Folder/My Books/early.pdf", "early.pdf", "2024-02-01 00:00:00"}));
        QVERIFY(offline(file, {3, "/My Folder/My Books/binned.pdf", "binned.pdf", "2024-02-03 00:00:00"}));
        const QString link = QStringLiteral(
            "INSERT INTO folder_2_file (folder_id, file_id, status, sync_flag, updatestatus) VALUES (?, ?, ?, 1, 1);");
        QVERIFY(offline(link, {"qx0000001", 1, 0}));
        QVERIFY(offline(link, {"qx0000002", 2, 0}));
        // A second link to file 2, so that file is listed once for each of its two folders.
        QVERIFY(offline(link, {"fX", 2, 0}));
        // Only the link is in the bin here, and that alone must keep binned.pdf out of the list.
        QVERIFY(offline(link, {"qx0000002", 3, 1}));
        QVERIFY(offline(link, {"fB", 99, 0})); // no file row

        const QString sign = QStringLiteral(
            "INSERT INTO sign_info (sign_image_path, status, create_date, updatestatus) VALUES (?, ?, ?, 1);");
        // Stored before the older signature, so insertion order and date order differ.
        QVERIFY(offline(sign, {"/Sign/second.png", 0, "2024-03-02 00:00:00"}));
        QVERIFY(offline(sign, {"/Sign/first.png", 0, "2024-03-01 00:00:00"}));
        QVERIFY(offline(sign, {"/Sign/deleted.png", 1, "2024-03-03 00:00:00"}));
    }

    void folders()
    {
        QStringList paths{QStringLiteral("kept")};
        QStringList parents{QStringLiteral("kept")};
        const int before = openConnections();
        QVERIFY(Helper::SelectExistFolderPathList(paths, parents, m_offlineDb));
        // Sorted by creation date. A path holds the name of the direct parent only: Sub lies in
        // Trash, which lies in qx0000001, and still gives /My Folder/Trash/Sub.
        QCOMPARE(paths, (QStringList{"kept", "/My Folder/My Documents/X", "/My Folder/My Books/B",
                                     "/My Folder/My Books/A", "/My Folder/Trash/Sub"}));
        QCOMPARE(parents, (QStringList{"kept", "qx0000001", "qx0000002", "qx0000002", "fT"}));
        QCOMPARE(openConnections(), before);
        QVERIFY(nobodyHoldsTheFile(m_offlineDb));
    }

    void files()
    {
        QStringList paths{QStringLiteral("kept")};
        QStringList folders{QStringLiteral("kept")};
        QVERIFY(Helper::SelectExistFilePathList(paths, folders, m_offlineDb));
        // The "kept" entry and four live links; the binned link is left out.
        QCOMPARE(paths.size(), 5);
        QCOMPARE(paths.at(0), QStringLiteral("kept"));
        // SQLite sorts NULL before any value in ascending order, and a link without a file has no
        // date.
        QCOMPARE(paths.at(1), QString()); // the link without a file row sorts first
        QCOMPARE(folders.at(1), QStringLiteral("fB"));
        QCOMPARE(paths.mid(2, 2), (QStringList{"/My Folder/My Books/early.pdf", "/My Folder/My Books/early.pdf"}));
        // Both entries belong to one file and so have the same date, which leaves their order
        // open. The folders are sorted before comparing for that reason.
        QStringList earlyFolders = folders.mid(2, 2);
        earlyFolders.sort();
        QCOMPARE(earlyFolders, (QStringList{"fX", "qx0000002"}));
        QCOMPARE(paths.at(4), QStringLiteral("/My Folder/My Documents/late.pdf"));
        QCOMPARE(folders.at(4), QStringLiteral("qx0000001"));
        QVERIFY(nobodyHoldsTheFile(m_offlineDb));
    }

    void signatures()
    {
        QStringList paths{QStringLiteral("kept")};
        QVERIFY(Helper::SelectExistSignPathList(paths, m_offlineDb));
        QCOMPARE(paths, (QStringList{"kept", "/Sign/first.png", "/Sign/second.png"}));
        QVERIFY(nobodyHoldsTheFile(m_offlineDb));
    }

    // Whatever fails, nothing is appended and nothing stays attached or open;
    // a missing file is not created by the look-up.
    void failures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing file") << QStringLiteral("missing");
        QTest::newRow("database without tables") << QStringLiteral("empty");
        QTest::newRow("not a database") << QStringLiteral("garbage");
    }
    void failures()
    {
        QFETCH(QString, kind);
        const QString path = m_lib.root() + QStringLiteral("/other/%1.db").arg(kind);
        // The folder is created for the missing file as well. Otherwise SQLite could not create
        // the file there, and the check that none appears would prove nothing.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        if (kind == QLatin1String("empty"))
            QVERIFY(UserLibrary::run(path, QStringLiteral("CREATE TABLE unrelated (x);"), {}, nullptr));
        else if (kind == QLatin1String("garbage"))
            QVERIFY(QxTest::writeFile(path, QByteArray(4096, 'g')));

        const int before = openConnections();
        // The same lists pass through the look-ups one after another, so a single entry added by
        // any of them is seen at the end.
        QStringList a{QStringLiteral("kept")}, b{QStringLiteral("kept")};
        QVERIFY(!Helper::SelectExistFolderPathList(a, b, path));
        QVERIFY(!Helper::SelectExistFilePathList(a, b, path));
        QVERIFY(!Helper::SelectExistSignPathList(a, path));
        QCOMPARE(a, QStringList{QStringLiteral("kept")});
        QCOMPARE(b, QStringList{QStringLiteral("kept")});
        QCOMPARE(openConnections(), before);
        // The missing file must still be missing, and the two others must still be there.
        QCOMPARE(QFile::exists(path), kind != QLatin1String("missing"));
        // Only this kind is a readable database. Garbage cannot report a journal mode, and asking
        // about the missing file would mean opening it.
        if (kind == QLatin1String("empty"))
            QVERIFY(nobodyHoldsTheFile(path));
    }
};

QTEST_MAIN(TestMerge)
#include "tst_merge.moc"
