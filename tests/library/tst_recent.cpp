/*
 * Checks how Helper records opened files, finds deletion entries and stores signatures, using a
 * real SQLite library. One UserLibrary is set up before the first case and its rows are cleared
 * before each, so the cases share tables but not data. A case calls Helper, then reads the tables
 * back with plain SQL. Where a change has to be visible, it first sets the columns to other values
 * by SQL. Removal is a mark on the row: status 1 for a recent file, updatestatus 3 for a
 * signature.
 */
#include "core/helper.h"
#include "library/records.h"
#include "tests/library/userlibrary.h"

#include <QtTest>

namespace {

// The defaults match what a newly opened file is expected to hold in the table: status 0 and
// updatestatus 1.
RencentInfo opened(int fileId, int status = 0, int updateStatus = 1)
{
    RencentInfo r;
    r.fileId = fileId;
    r.status = status;
    r.updateStatus = updateStatus;
    return r;
}

} // namespace

class TestRecent : public QObject
{
    Q_OBJECT

private:
    UserLibrary m_lib;

    // file_id, status, updatestatus, create_date of every recent row.
    QList<QVariantList> recentRows()
    {
        return m_lib.rows(QStringLiteral("SELECT file_id, status, updatestatus, create_date, "
                                         "cloud_recent_file_id FROM recent_file_view ORDER BY id;"));
    }

private slots:
    void initTestCase() { QVERIFY(m_lib.setUp()); }
    // Qt Test calls this before each test function and again before each data row, so deletedInfo
    // can insert the same fixed id 5 three times.
    void init() { m_lib.clearRows(); }

    // One row per file however often it is opened; opening again lists it
    // again at its old date.
    void recordOpenedFiles()
    {
        // File ids of zero or below are skipped without failing the call.
        QVERIFY(Helper::Insert_Recent_files({opened(0), opened(-3)}));
        QVERIFY(recentRows().isEmpty());

        // Three records for two files: the second record for 7 asks for status 1 and updatestatus
        // 0, yet the row must end as 0 and 1.
        QVERIFY(Helper::Insert_Recent_files({opened(7), opened(7, 1, 0), opened(8, 0, 1)}));
        auto rows = recentRows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).at(0).toInt(), 7);
        QCOMPARE(rows.at(0).at(1).toInt(), 0); // the second record updated, whatever it said
        QCOMPARE(rows.at(0).at(2).toInt(), 1);
        QVERIFY(rows.at(0).at(4).isNull());

        // An old date and a zero updatestatus make the later changes visible: a rewritten date
        // would no longer read 2020, and a removal has to raise the mark from 0 to 1.
        QVERIFY(m_lib.exec(QStringLiteral("UPDATE recent_file_view SET create_date = '2020-01-01 00:00:00', "
                                          "updatestatus = 0;")));
        // Id 999 has no row and the call still succeeds. File 7 becomes 1/1, while file 8 stays at
        // 0/0.
        QVERIFY(Helper::Delete_Recent_files({QStringLiteral("7"), QStringLiteral("999")}));
        rows = recentRows();
        QCOMPARE(rows.at(0).at(1).toInt(), 1);
        QCOMPARE(rows.at(0).at(2).toInt(), 1);
        QCOMPARE(rows.at(1).at(1).toInt(), 0);
        QCOMPARE(rows.at(1).at(2).toInt(), 0);

        // Opening file 7 again reuses its row, so the count stays 2 and only the status goes back
        // to 0.
        QVERIFY(Helper::Insert_Recent_files({opened(7)}));
        rows = recentRows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).at(1).toInt(), 0);
        QCOMPARE(rows.at(0).at(3).toString(), QStringLiteral("2020-01-01 00:00:00"));
    }

    void clearAll()
    {
        // Clearing a table that has no rows counts as success.
        QVERIFY(Helper::Delete_Recent_Allfiles());
        QVERIFY(Helper::Insert_Recent_files({opened(1), opened(2)}));
        QVERIFY(Helper::Delete_Recent_Allfiles());
        QVERIFY(m_lib.exec(QStringLiteral("UPDATE recent_file_view SET updatestatus = 0;")));
        // Rows already removed are marked for the push again.
        QVERIFY(Helper::Delete_Recent_Allfiles());
        for (const auto& row : recentRows()) {
            QCOMPARE(row.at(1).toInt(), 1);
            QCOMPARE(row.at(2).toInt(), 1);
        }
    }

    void deletedInfo_data()
    {
        QTest::addColumn<QString>("folderId");
        QTest::addColumn<QString>("fileId");
        QTest::addColumn<bool>("found");
        QTest::newRow("file entry") << QStringLiteral("qx0000001") << QStringLiteral("5") << true;
        QTest::newRow("other folder") << QStringLiteral("qx0000002") << QStringLiteral("5") << false;
        QTest::newRow("no entry") << QStringLiteral("qx0000001") << QStringLiteral("6") << false;
    }
    void deletedInfo()
    {
        QFETCH(QString, folderId);
        QFETCH(QString, fileId);
        QFETCH(bool, found);
        QVERIFY(m_lib.exec(QStringLiteral("INSERT INTO file_info (id, file_path, file_thumb_base, file_name, "
                                          "file_size, file_suffix, create_date, cloud_file_id, updatestatus) "
                                          "VALUES (5, '/p', '', 'n', '1', 'PDF', 'd', 321, 0);")));
        QVERIFY(m_lib.exec(QStringLiteral("INSERT INTO delete_file_view (folder_id, file_id, type, status, "
                                          "last_operate_device_id, create_date, cloud_delete_file_id, "
                                          "updatestatus) VALUES ('qx0000001', 5, 1, 0, 'dev', "
                                          "'2024-01-02 03:04:05', '', 3);")));

        // The lookup returns true even when nothing matches, so the -1 set here is the only sign
        // of a miss: it must survive the call untouched.
        DeleteInfo out;
        out.id = -1;
        QVERIFY(Helper::Select_Deleted_Info(folderId, fileId, out));
        if (!found) {
            QCOMPARE(out.id, -1);
            return;
        }
        QCOMPARE(out.id, 1);
        QCOMPARE(out.folderId, folderId);
        QCOMPARE(out.fileId, 5);
        QCOMPARE(out.cloudFileId, 321);
        QCOMPARE(out.type, 1);
        QCOMPARE(out.status, 0);
        QCOMPARE(out.createDate, QStringLiteral("2024-01-02 03:04:05"));
        // The row stores empty text as its cloud id, which reads back as the number 0.
        QCOMPARE(out.cloudDeleteFileId, 0);
        QCOMPARE(out.updateStatus, 3);
    }

    // The id comes back from this connection's insert; the cloud id is empty
    // text until the push; deleted signatures are not listed.
    void signatures()
    {
        SignInfo sign;
        // The quote, percent sign, blank and non-Latin letters would expose a path pasted into the
        // SQL or put through a format string.
        sign.signImagePath = QStringLiteral("/Sign/名字 it's 100%.png");
        sign.createDate = QStringLiteral("2024-05-06 07:08:09");
        sign.updateStatus = 1;
        QVERIFY(Helper::InsertSign(sign));
        QCOMPARE(sign.id, 1);
        // The copy carries id 1 along, so InsertSign has to overwrite it with the new row's id, 2.
        SignInfo second = sign;
        second.signImagePath = QStringLiteral("/Sign/b.png");
        QVERIFY(Helper::InsertSign(second));
        QCOMPARE(second.id, 2);
        // Joining NULL to text gives NULL in SQL, so the result "text:" proves that the column
        // holds an empty string and not NULL.
        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT typeof(cloud_sign_id) || ':' || cloud_sign_id "
                                             "FROM sign_info WHERE id = 1;"))
                     .toString(),
                 QStringLiteral("text:"));

        // Deleting keeps the row and sets its updatestatus to 3. An id without a row, 99, is no
        // error.
        QVERIFY(Helper::Delete_SignInfo(2));
        QVERIFY(Helper::Delete_SignInfo(99));
        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT updatestatus FROM sign_info WHERE id = 2;")).toInt(), 3);

        // Select_SignInfo appends to the list it is given, so the entry with id 42 stays in front.
        SignInfo kept;
        kept.id = 42;
        QList<SignInfo> out{kept};
        QVERIFY(Helper::Select_SignInfo(out));
        QCOMPARE(out.size(), 2);
        QCOMPARE(out.at(0).id, 42);
        QCOMPARE(out.at(1).id, 1);
        QCOMPARE(out.at(1).signImagePath, sign.signImagePath);
        QCOMPARE(out.at(1).cloudSignId, 0);
        QCOMPARE(out.at(1).createDate, sign.createDate);
        QCOMPARE(out.at(1).updateStatus, 1);

        // This path starts under /Sign/ but climbs out of it through "..", so the prefix alone is
        // not enough to be accepted.
        SignInfo climbing;
        climbing.signImagePath = QStringLiteral("/Sign/../../x.png");
        QVERIFY(!Helper::InsertSign(climbing));
        for (const char* outside : {"/My Folder/x.png", "5/Sign/x.png", ""}) {
            SignInfo elsewhere;
            elsewhere.signImagePath = QString::fromUtf8(outside);
            QVERIFY2(!Helper::InsertSign(elsewhere), outside);
        }
        // The refused inserts left no row behind. The two counted here include the signature
        // marked as deleted.
        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT count(*) FROM sign_info;")).toInt(), 2);
    }
};

// The class with Q_OBJECT lives in a .cpp file, so the moc output has to be included below it or
// its meta-object code is not built.
QTEST_MAIN(TestRecent)
#include "tst_recent.moc"
