/*
 * Runs the file operations of Helper against a library database and reads the raw columns back
 * with SQL, so that a wrong value cannot hide behind the function that wrote it. The database is
 * set up once and emptied before each test, which is why tests can compare whole-table counts and
 * use an UPDATE without a WHERE. A typical test adds files through m_lib, calls a Helper function,
 * and then compares the file record in file_info with its links in folder_2_file, and where it
 * matters with the entries in delete_file_view and recent_file_view.
 */
#include "core/helper.h"
#include "library/records.h"
#include "tests/library/userlibrary.h"

#include <QtTest>

namespace {

const QString kDocs = QStringLiteral("qx0000001");
const QString kBooks = QStringLiteral("qx0000002");

} // namespace

// Statuses are written as bare numbers throughout. For a link, status 0 is live, 1 in the bin and
// 2 deleted completely; the row names of renameUpdateStatus_data() tell what the values of
// updatestatus mean.
class TestFiles : public QObject
{
    Q_OBJECT

private:
    UserLibrary m_lib;

    // The tests pick columns by position: 0 name, 1 path, 2 updatestatus, 3 update_date, 4
    // thumbnail, 5 size. Keep that order when adding a column. An unknown id gives an empty list,
    // on which at() must not be called.
    QVariantList fileRow(const QString& id)
    {
        const auto found = m_lib.rows(QStringLiteral("SELECT file_name, file_path, updatestatus, update_date, "
                                                     "file_thumb_base, file_size FROM file_info WHERE id = ?;"),
                                      {id});
        return found.value(0);
    }

    // status, sync_flag, updatestatus, update_date of every link of the file.
    QList<QVariantList> links(const QString& id)
    {
        return m_lib.rows(QStringLiteral("SELECT status, sync_flag, updatestatus, update_date, folder_id "
                                         "FROM folder_2_file WHERE file_id = ? ORDER BY id;"),
                          {id});
    }

    // Returns a list and not a single row so that tests can also see a missing or a doubled entry.
    // The pair status 0, updatestatus 3 is what a file in the bin has; 1 and 4 is what remains
    // once it has left.
    QList<QVariantList> binEntries(const QString& folderId, const QString& fileId)
    {
        return m_lib.rows(QStringLiteral("SELECT status, updatestatus, last_operate_device_id, type "
                                         "FROM delete_file_view WHERE folder_id = ? AND file_id = ?;"),
                          {folderId, fileId});
    }

private slots:
    void initTestCase() { QVERIFY(m_lib.setUp()); }
    // Qt Test calls this before each data row as well, so rows of a data-driven test do not see
    // each other's files.
    void init() { m_lib.clearRows(); }

    // Only live links are listed; what was in the list stays in front; an
    // orphaned link still shows its own columns.
    void listsLiveFilesOfAFolder()
    {
        FileData live = UserLibrary::file(QStringLiteral("live.pdf"), kDocs);
        live.syncFlag = 2;
        live.updateStatus = 6;
        const QString liveId = m_lib.add(live, "aGVsbG8=");
        const QString binId = m_lib.add(UserLibrary::file(QStringLiteral("bin.pdf"), kDocs));
        const QString goneId = m_lib.add(UserLibrary::file(QStringLiteral("gone.pdf"), kDocs));
        m_lib.add(UserLibrary::file(QStringLiteral("other.pdf"), kBooks));
        QVERIFY(m_lib.exec(QStringLiteral("UPDATE folder_2_file SET status = 1 WHERE file_id = ?;"), {binId}));
        QVERIFY(m_lib.exec(QStringLiteral("UPDATE folder_2_file SET status = 2 WHERE file_id = ?;"), {goneId}));
        // File 999 has no record in file_info, which makes this link an orphan. Its sync_flag 3
        // and updatestatus 4 differ from those of live.pdf, so the two cannot be mixed up below.
        QVERIFY(m_lib.exec(QStringLiteral("INSERT INTO folder_2_file (folder_id, file_id, status, sync_flag, "
                                          "create_date, updatestatus) VALUES (?, 999, 0, 3, '', 4);"),
                           {kDocs}));

        FileData first;
        first.fileName = QStringLiteral("kept");
        QList<FileData> out{first};
        QVERIFY(Helper::Select_Folder_files(kDocs, out));
        // The entry that was there, live.pdf and the orphan. bin.pdf and gone.pdf drop out by
        // their link status, other.pdf by its folder.
        QCOMPARE(out.size(), 3);
        QCOMPARE(out.at(0).fileName, QStringLiteral("kept"));

        // The order of the two listed files is not part of what is tested, so they are told apart
        // by id.
        const FileData& got = out.at(1).fileId == liveId ? out.at(1) : out.at(2);
        const FileData& orphan = out.at(1).fileId == liveId ? out.at(2) : out.at(1);
        QCOMPARE(got.fileName, live.fileName);
        QCOMPARE(got.folderId, kDocs);
        QCOMPARE(got.fileSuffix, QStringLiteral("PDF"));
        QCOMPARE(got.fileSize, QStringLiteral("1.5"));
        QCOMPARE(got.createDate, live.createDate);
        QCOMPARE(got.filePath, live.filePath);
        QVERIFY(got.cloudFileId.isEmpty());
        QVERIFY(got.updateDate.isEmpty());
        QCOMPARE(got.status, 0);
        QCOMPARE(got.syncFlag, 2);
        QCOMPARE(got.updateStatus, 6);

        QCOMPARE(orphan.fileId, QStringLiteral("999"));
        QCOMPARE(orphan.folderId, kDocs);
        QCOMPARE(orphan.syncFlag, 3);
        QVERIFY(orphan.fileName.isEmpty() && orphan.filePath.isEmpty() && orphan.createDate.isEmpty());
        // The link was inserted with updatestatus 4, yet 0 is expected: the link's own value is
        // not what this field shows, and without a file record it stays 0. The sync flag above
        // does come from the link.
        QCOMPARE(orphan.updateStatus, 0);

        QList<FileData> all;
        QVERIFY(Helper::Select_Folder_Allfiles(all));
        QCOMPARE(all.size(), 3); // live, orphan, other
        QList<FileData> none;
        // A folder without files is a success with an empty list, not a failure.
        QVERIFY(Helper::Select_Folder_files(QStringLiteral("qx0000003"), none));
        QVERIFY(none.isEmpty());
    }

    // Found means true, whatever the record status; not found leaves the
    // caller's values and says false.
    void selectFileAllData_data()
    {
        QTest::addColumn<int>("linkStatus");
        QTest::addColumn<QByteArray>("thumbnail");
        QTest::addColumn<bool>("exists");
        QTest::newRow("live") << 0 << QByteArray("iVBORw0KGgo=") << true;
        QTest::newRow("in the bin") << 1 << QByteArray("abc") << true;
        QTest::newRow("deleted completely") << 2 << QByteArray("abc") << true;
        QTest::newRow("no thumbnail") << 0 << QByteArray() << true;
        QTest::newRow("unknown id") << 0 << QByteArray("abc") << false;
    }
    void selectFileAllData()
    {
        QFETCH(int, linkStatus);
        QFETCH(QByteArray, thumbnail);
        QFETCH(bool, exists);
        QString id = m_lib.add(UserLibrary::file(QStringLiteral("a.png"), kDocs), thumbnail);
        QVERIFY(m_lib.exec(QStringLiteral("UPDATE folder_2_file SET status = ?;"), {linkStatus}));
        // The file added above stays in the database, so this row asks for a wrong id in a filled
        // table, not in an empty one.
        if (!exists)
            id = QStringLiteral("4711");

        // Both outputs start with a marker. It must survive when the id is unknown, and must be
        // replaced when the file is found, even by an empty thumbnail.
        FileData out;
        out.fileName = QStringLiteral("before");
        QByteArray thumb("before");
        QCOMPARE(Helper::Select_FileAllData(id, out, thumb), exists);
        if (!exists) {
            QCOMPARE(out.fileName, QStringLiteral("before"));
            QCOMPARE(thumb, QByteArray("before"));
            return;
        }
        QCOMPARE(out.fileId, id);
        QCOMPARE(out.fileName, QStringLiteral("a.png"));
        QCOMPARE(out.status, linkStatus);
        QCOMPARE(thumb, thumbnail);
    }

    // A failed file is skipped, the rest of the batch is kept, and the
    // result says that not all went in.
    void insertFilesKeepsWhatCouldBeStored()
    {
        // An empty batch has nothing that could fail, so it counts as success and writes nothing.
        QVERIFY(Helper::Insert_Files({}, {}));
        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT count(*) FROM file_info;")).toInt(), 0);

        FileData one = UserLibrary::file(QStringLiteral("one.pdf"), kDocs);
        FileData two = UserLibrary::file(QStringLiteral("two.pdf"), kDocs);
        two.filePath = QString(); // the column takes no NULL
        FileData three = UserLibrary::file(QStringLiteral("three.pdf"), kBooks);
        three.status = 1;
        three.syncFlag = 3;
        three.updateStatus = 5;
        // Only the text before the NUL byte is expected back, "dGh1bWI=" without "trailing".
        QByteArray cut("dGh1bWI=");
        cut.append('\0').append("trailing");
        // Thumbnails belong to files by position, and the list may be shorter: one.pdf gets the
        // only thumbnail, three.pdf has none. The call returns false because of two.pdf alone.
        QVERIFY(!Helper::Insert_Files({one, two, three}, {cut}));

        const auto stored = m_lib.rows(QStringLiteral(
            "SELECT b.file_name, b.file_thumb_base, typeof(b.cloud_file_id), b.cloud_file_id, b.update_date, "
            "a.folder_id, a.status, a.sync_flag, a.updatestatus, a.update_date, a.create_date = b.create_date "
            "FROM folder_2_file a JOIN file_info b ON b.id = a.file_id ORDER BY b.id;"));
        // The join alone would not show a file record left without a link by the failed insert, so
        // file_info is counted separately as well.
        QCOMPARE(stored.size(), 2);
        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT count(*) FROM file_info;")).toInt(), 2);
        QCOMPARE(stored.at(0).at(0).toString(), QStringLiteral("one.pdf"));
        QCOMPARE(stored.at(0).at(1).toString(), QStringLiteral("dGh1bWI="));
        // typeof() tells an empty text from NULL, which toString() would not. The batch stores an
        // empty cloud id here, while Insert_File leaves NULL, as insertSingleFile() checks.
        QCOMPARE(stored.at(0).at(2).toString(), QStringLiteral("text"));
        QCOMPARE(stored.at(0).at(3).toString(), QString());
        QVERIFY(stored.at(0).at(4).isNull());
        QCOMPARE(stored.at(1).at(0).toString(), QStringLiteral("three.pdf"));
        QCOMPARE(stored.at(1).at(1).toString(), QString()); // no thumbnail given: empty text
        QCOMPARE(stored.at(1).at(5).toString(), kBooks);
        QCOMPARE(stored.at(1).at(6).toInt(), 1);
        QCOMPARE(stored.at(1).at(7).toInt(), 3);
        QCOMPARE(stored.at(1).at(8).toInt(), 5);
        QVERIFY(stored.at(1).at(9).isNull());
        // Column 10 is the SQL comparison of the two create dates, so 1 means that link and file
        // carry the same one.
        QCOMPARE(stored.at(1).at(10).toInt(), 1);
    }

    // Names that would step out of the folder never enter the library, by
    // any of the operations that take a name.
    void refusesNamesThatLeaveTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        const QString base = QStringLiteral("/My Folder/My Documents/");
        QTest::newRow("slash") << QStringLiteral("a/b.pdf") << base + QStringLiteral("a/b.pdf");
        QTest::newRow("backslash") << QStringLiteral("a\\b.pdf") << base + QStringLiteral("a\\b.pdf");
        // The path is free of the NUL, so the name alone has to cause the refusal. The dot, dot
        // dot and empty rows work the same way with the harmless path ending in "x".
        QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral(".pdf") << base + QStringLiteral("a.pdf");
        QTest::newRow("dot") << QStringLiteral(".") << base + QStringLiteral("x");
        QTest::newRow("dot dot") << QStringLiteral("..") << base + QStringLiteral("x");
        QTest::newRow("empty") << QString() << base + QStringLiteral("x");
        // From here on the name is harmless and the path has to be refused. This one climbs two
        // levels, out of "My Folder" and then out of the folder that holds it.
        QTest::newRow("path climbs") << QStringLiteral("x.pdf") << QStringLiteral("/My Folder/../../x.pdf");
        QTest::newRow("path with dot")
            << QStringLiteral("x.pdf") << QStringLiteral("/My Folder/./My Documents/x.pdf");
        // Joined to ".../1234", these would name user 12345's folder or one
        // beside "My Folder".
        QTest::newRow("path without a leading slash")
            << QStringLiteral("x.pdf") << QStringLiteral("5/My Folder/x.pdf");
        QTest::newRow("path outside My Folder") << QStringLiteral("x.pdf") << QStringLiteral("/Sign/x.pdf");
        // Comparing with "/My Folder" and no closing slash would let this one through.
        QTest::newRow("path that only begins like My Folder")
            << QStringLiteral("x.pdf") << QStringLiteral("/My Folder2/x.pdf");
        QTest::newRow("plain http address") << QStringLiteral("x.pdf") << QStringLiteral("http://127.0.0.1/x.pdf");
    }
    void refusesNamesThatLeaveTheFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        // Gives the rename an existing file to work on; without it an unknown id would leave
        // nothing to compare.
        const QString id = m_lib.add(UserLibrary::file(QStringLiteral("good.pdf"), kDocs));

        QVERIFY(!Helper::Insert_Files({UserLibrary::file(name, kDocs, path)}, {QByteArray()}));
        QVERIFY(!Helper::Insert_File(UserLibrary::file(name, kDocs, path), QByteArray()));
        QVERIFY(!Helper::Update_FileName(id, name, path));
        // good.pdf is the one file and the one link left, so neither insert wrote half of its rows
        // before refusing.
        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT count(*) FROM file_info;")).toInt(), 1);
        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT count(*) FROM folder_2_file;")).toInt(), 1);
        QCOMPARE(fileRow(id).value(0).toString(), QStringLiteral("good.pdf"));
    }

    // Every value is bound: quotes, percent signs, "%1", emoji and Chinese
    // come back exactly as given, through every road in and out.
    void namesStoredVerbatim_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folderId");
        // Pasted into a statement, the single quote would end the text and the rest would be read
        // as SQL.
        QTest::newRow("quotes") << QStringLiteral("it's \"quoted\"; DROP TABLE file_info;--.pdf") << kDocs;
        // A "%1" would be replaced if the name went through QString::arg(), and a percent sign is
        // a wildcard for LIKE.
        QTest::newRow("percent") << QStringLiteral("50% off %1 %s %%.pdf") << kDocs;
        // Each of these characters lies outside the basic plane and takes two QChars, so a road
        // that handles QChars one by one could split it.
        QTest::newRow("emoji") << QStringLiteral("report \U0001F600\U0001F4C4.pdf") << kDocs;
        QTest::newRow("chinese") << QStringLiteral("中文文件名 报告.pdf") << kDocs;
        // Percent and underscore are both LIKE wildcards, and the quotes and the backslash test
        // the quoting of the id.
        QTest::newRow("odd folder id") << QStringLiteral("x.pdf") << QStringLiteral("f'o\"l\\d%er_1");
    }
    void namesStoredVerbatim()
    {
        QFETCH(QString, name);
        QFETCH(QString, folderId);
        const QString path = QStringLiteral("/My Folder/My Documents/") + name;
        const QString id = m_lib.add(UserLibrary::file(name, folderId, path));
        QVERIFY(!id.isEmpty());

        QList<FileData> listed;
        QVERIFY(Helper::Select_Folder_files(folderId, listed));
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.at(0).fileName, name);
        QCOMPARE(listed.at(0).filePath, path);
        QCOMPARE(listed.at(0).folderId, folderId);

        // Searching for the file's own name has to find exactly that file, even when the name
        // itself contains quotes or percent signs.
        const QList<FileData> clashing = Helper::Select_LikeFileNameByFolderID(folderId, name);
        QCOMPARE(clashing.size(), 1);
        QCOMPARE(clashing.at(0).fileName, name);

        // The new name puts a quote and a "%2" in front of the old one, so the rename gets hard
        // characters in the plain rows too.
        const QString renamed = QStringLiteral("'%2' ") + name;
        QVERIFY(Helper::Update_FileName(id, renamed, path + QStringLiteral("'")));
        QByteArray thumb;
        QString storedName;
        QVERIFY(Helper::Select_FileImage(id, thumb, storedName));
        QCOMPARE(storedName, renamed);
        QCOMPARE(fileRow(id).value(1).toString(), path + QStringLiteral("'"));
    }

    // Into the bin, out again, back in, deleted completely: the file keeps
    // one entry per folder, which tracks where the file is.
    void recycleBinLifeCycle()
    {
        const QString id = m_lib.add(UserLibrary::file(QStringLiteral("cycle.pdf"), kDocs));
        const QString deviceId = Helper::buildClientDeviceId();
        QVERIFY(!deviceId.isEmpty());

        // One call of Delete_Files and the state expected after it. entryStatus and entryUpdate
        // describe the row in delete_file_view; entryUpdate is not looked at when no entry is
        // expected.
        struct Step {
            const char* what;
            int status;
            int entryStatus; // -1: no entry
            int entryUpdate;
            bool listed;
        };
        // The steps form a chain: each starts from what the one before left behind, so they cannot
        // be reordered or run alone. Restoring and deleting completely leave the same entry, 1 and
        // 4; what tells them apart is the link status, 0 or 2.
        const Step steps[] = {
            {"restore without entry", 0, -1, 0, true},
            {"into the bin", 1, 0, 3, false},
            {"into the bin again", 1, 0, 3, false},
            {"restore", 0, 1, 4, true},
            {"into the bin once more", 1, 0, 3, false},
            {"delete completely", 2, 1, 4, false},
        };
        for (const Step& step : steps) {
            QVERIFY2(Helper::Delete_Files({id}, {kDocs}, step.status), step.what);
            const auto link = links(id);
            // The link stays even after the complete deletion; it is only marked with status 2 and
            // so no longer listed.
            QCOMPARE(link.size(), 1);
            QVERIFY2(link.at(0).at(0).toInt() == step.status, step.what);
            // Each step marks the link with sync_flag 1 and updatestatus 3, also the first
            // restore, where the file was live already, and the second move into the bin.
            QVERIFY2(link.at(0).at(1).toInt() == 1 && link.at(0).at(2).toInt() == 3, step.what);
            QVERIFY2(!link.at(0).at(3).toString().isEmpty(), step.what);

            const auto entries = binEntries(kDocs, id);
            if (step.entryStatus < 0) {
                QVERIFY2(entries.isEmpty(), step.what);
            } else {
                // Going into the bin again reuses the entry, so there is still one after the file
                // has been binned three times.
                QVERIFY2(entries.size() == 1, step.what);
                QVERIFY2(entries.at(0).at(0).toInt() == step.entryStatus, step.what);
                QVERIFY2(entries.at(0).at(1).toInt() == step.entryUpdate, step.what);
                QVERIFY2(entries.at(0).at(2).toString() == deviceId, step.what);
                QVERIFY2(entries.at(0).at(3).toInt() == 1, step.what);
            }
            QList<FileData> listed;
            QVERIFY(Helper::Select_Folder_files(kDocs, listed));
            QVERIFY2(listed.size() == (step.listed ? 1 : 0), step.what);
        }
    }

    void deleteFilesWithOtherStatusOrMissingFolder()
    {
        const QString a = m_lib.add(UserLibrary::file(QStringLiteral("a.pdf"), kDocs));
        const QString b = m_lib.add(UserLibrary::file(QStringLiteral("b.pdf"), kDocs));
        QVERIFY(Helper::Delete_Files({}, {}, 1));

        // Here 3 is stored like any other status and makes no bin entry. Delete_File treats the
        // same 3 as an order to remove the rows, see deleteSingleFile().
        QVERIFY(Helper::Delete_Files({a}, {kDocs}, 3));
        QCOMPARE(links(a).at(0).at(0).toInt(), 3);
        QVERIFY(binEntries(kDocs, a).isEmpty());

        // b has no folder: it is left as it is, and the call says so.
        QVERIFY(!Helper::Delete_Files({a, b}, {kDocs}, 1));
        // Files and folders are paired by position, so a has its folder and goes from status 3 to
        // 1 although the call as a whole returns false.
        QCOMPARE(links(a).at(0).at(0).toInt(), 1);
        QCOMPARE(links(b).at(0).at(0).toInt(), 0);
        QVERIFY(binEntries(kDocs, b).isEmpty());
    }

    void deleteSingleFile_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("restore") << 0;
        QTest::newRow("into the bin") << 1;
        QTest::newRow("delete completely") << 2;
        QTest::newRow("remove rows") << 3;
    }
    void deleteSingleFile()
    {
        QFETCH(int, status);
        const QString id = m_lib.add(UserLibrary::file(QStringLiteral("a.pdf"), kDocs));
        // A second link, in kBooks, shows that Delete_File reaches links outside the folder it is
        // given.
        QVERIFY(m_lib.exec(QStringLiteral("INSERT INTO folder_2_file (folder_id, file_id, status, sync_flag, "
                                          "updatestatus) VALUES (?, ?, 0, 0, 0);"),
                           {kBooks, id}));
        QVERIFY(Helper::Insert_Recent_files({RencentInfo{0, id.toInt(), 0, 0, QString(), 0, 1}}));
        QVERIFY(Helper::Delete_Files({id}, {kDocs}, 1));
        // Plain SQL makes the links live again and leaves the bin entry at 0 and 3. A restore
        // through Delete_Files would already turn it to 1 and 4, and the rows for status 0 and 2
        // could then no longer show a change.
        QVERIFY(m_lib.exec(QStringLiteral("UPDATE folder_2_file SET status = 0;")));

        QVERIFY(Helper::Delete_File(id, kDocs, status));
        const auto recent = m_lib.rows(QStringLiteral("SELECT status, updatestatus FROM recent_file_view;"));
        QCOMPARE(recent.size(), 1);
        const auto entries = binEntries(kDocs, id);
        QCOMPARE(entries.size(), 1);
        // Status 3 removes the links in both folders and the file record. The recent entry and the
        // bin entry outlive them unchanged.
        if (status == 3) {
            QCOMPARE(links(id).size(), 0);
            QCOMPARE(m_lib.scalar(QStringLiteral("SELECT count(*) FROM file_info;")).toInt(), 0);
            QCOMPARE(recent.at(0).at(0).toInt(), 0); // entries stay as they were
            QCOMPARE(entries.at(0).at(0).toInt(), 0);
            return;
        }
        // Only kDocs was passed, yet the link in kBooks has to carry the new status too.
        for (const auto& link : links(id)) {
            QCOMPARE(link.at(0).toInt(), status);
            QCOMPARE(link.at(2).toInt(), 3);
        }
        // The recent entry is retired whatever the status, even by a restore. The bin entry
        // follows it: 0 and 3 for the bin, 1 and 4 for restore and complete deletion.
        QCOMPARE(recent.at(0).at(0).toInt(), 1);
        QCOMPARE(recent.at(0).at(1).toInt(), 1);
        QCOMPARE(entries.at(0).at(0).toInt(), status == 1 ? 0 : 1);
        QCOMPARE(entries.at(0).at(1).toInt(), status == 1 ? 3 : 4);
    }

    // What a rename tells the next push depends on where the file stood.
    void renameUpdateStatus_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<bool>("written");
        QTest::addColumn<int>("after"); // file and links; -1: unchanged
        QTest::newRow("0 in step becomes changed") << 0 << true << 2;
        QTest::newRow("1 not pushed stays") << 1 << true << -1;
        QTest::newRow("2 changed stays") << 2 << true << -1;
        QTest::newRow("3 status changed becomes changed") << 3 << true << 2;
        QTest::newRow("4 left bin stays") << 4 << true << -1;
        QTest::newRow("5 content pending becomes new") << 5 << true << 1;
        QTest::newRow("6 data changed becomes new") << 6 << true << 1;
        QTest::newRow("7 thumbnail made here becomes changed") << 7 << true << 2;
        QTest::newRow("8 thumbnail checked becomes changed") << 8 << true << 2;
        QTest::newRow("9 unknown: untouched") << 9 << false << -1;
        QTest::newRow("-1 unknown: untouched") << -1 << false << -1;
    }
    void renameUpdateStatus()
    {
        QFETCH(int, before);
        QFETCH(bool, written);
        QFETCH(int, after);
        const QString id = m_lib.add(UserLibrary::file(QStringLiteral("old.pdf"), kDocs));
        // Differs from each status a rename can set, so an untouched link shows. Starting file and
        // link apart also proves that the decision follows the file: with 0 in the file, the link
        // goes from 9 to 2.
        const int linkBefore = 9;
        QVERIFY(m_lib.exec(QStringLiteral("UPDATE file_info SET updatestatus = ?;"), {before}));
        QVERIFY(m_lib.exec(QStringLiteral("UPDATE folder_2_file SET updatestatus = ?, sync_flag = 0;"),
                           {linkBefore}));

        const QString newPath = QStringLiteral("/My Folder/My Documents/new.pdf");
        // Returns true even for the rows where the unknown status keeps the rename from being
        // written.
        QVERIFY(Helper::Update_FileName(id, QStringLiteral("new.pdf"), newPath));
        const QVariantList row = fileRow(id);
        const QVariantList link = links(id).value(0);
        QCOMPARE(row.at(0).toString(), written ? QStringLiteral("new.pdf") : QStringLiteral("old.pdf"));
        QCOMPARE(row.at(3).isNull(), !written);
        QCOMPARE(link.at(1).toInt(), written ? 1 : 0);
        QCOMPARE(row.at(2).toInt(), after < 0 ? before : after);
        // Before 5, both file and link end at 1. Before 4, the file keeps 4 and the link keeps its
        // 9.
        QCOMPARE(link.at(2).toInt(), after < 0 ? linkBefore : after);
    }

    void renameUnknownFile()
    {
        // Renaming an id that does not exist is a success that changes nothing, and it must not
        // create a record.
        QVERIFY(Helper::Update_FileName(QStringLiteral("4711"), QStringLiteral("x.pdf"), QStringLiteral("/My Folder/x.pdf")));
        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT count(*) FROM file_info;")).toInt(), 0);
    }

    void syncState_data()
    {
        QTest::addColumn<int>("syncFlag");
        QTest::addColumn<int>("updateStatus");
        // An update status of -1 means that only the sync flag is to be written.
        QTest::newRow("failed, update status kept") << 2 << -1;
        QTest::newRow("synced and in step") << 0 << 0;
    }
    void syncState()
    {
        QFETCH(int, syncFlag);
        QFETCH(int, updateStatus);
        const QString id = m_lib.add(UserLibrary::file(QStringLiteral("a.pdf"), kDocs));
        QVERIFY(Helper::Update_FileSysnState(id, syncFlag, updateStatus));
        const QVariantList link = links(id).value(0);
        const QVariantList row = fileRow(id);
        QCOMPARE(link.at(1).toInt(), syncFlag);
        QVERIFY(!link.at(3).toString().isEmpty());
        // 1 is the updatestatus a file added through m_lib starts with, so finding it again means
        // that it was left alone.
        QCOMPARE(link.at(2).toInt(), updateStatus < 0 ? 1 : updateStatus);
        QCOMPARE(row.at(2).toInt(), updateStatus < 0 ? 1 : updateStatus);
        // The file's update_date moves only together with its updatestatus, whereas the link gets
        // a date in both rows.
        QCOMPARE(row.at(3).isNull(), updateStatus < 0);
    }

    // Storing the same path again in a folder refreshes that file; the same
    // path in another folder is a new file.
    void insertSingleFile()
    {
        const QString id = m_lib.add(UserLibrary::file(QStringLiteral("a.pdf"), kDocs));
        // Starting from the bin shows that storing the file again also takes it out: the entry has
        // to end at 1 and 4.
        QVERIFY(Helper::Delete_Files({id}, {kDocs}, 1));

        FileData again = UserLibrary::file(QStringLiteral("a.pdf"), kDocs);
        again.fileSize = QStringLiteral("2");
        QVERIFY(Helper::Insert_File(again, "bmV3"));
        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT count(*) FROM file_info;")).toInt(), 1);
        const QVariantList row = fileRow(id);
        // File and link are marked differently by the refresh: 6 for the file, 5 for its links.
        QCOMPARE(row.at(2).toInt(), 6);
        QCOMPARE(row.at(4).toString(), QStringLiteral("bmV3"));
        QCOMPARE(row.at(5).toString(), QStringLiteral("2"));
        const QVariantList link = links(id).value(0);
        QCOMPARE(link.at(1).toInt(), 1);
        QCOMPARE(link.at(2).toInt(), 5);
        const auto entry = binEntries(kDocs, id).value(0);
        QCOMPARE(entry.at(0).toInt(), 1);
        QCOMPARE(entry.at(1).toInt(), 4);

        // The path is the same and the folder is not, so a second record with its own id is
        // expected and the first one stays.
        QVERIFY(Helper::Insert_File(UserLibrary::file(QStringLiteral("a.pdf"), kBooks), QByteArray()));
        const auto stored = m_lib.rows(QStringLiteral("SELECT b.id, a.folder_id, b.cloud_file_id FROM folder_2_file a "
                                                      "JOIN file_info b ON b.id = a.file_id ORDER BY b.id;"));
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.at(1).at(1).toString(), kBooks);
        QVERIFY(stored.at(1).at(2).isNull());
    }

    // The thumbnail comes back as stored, and a new one marks the file and
    // its links for the next push without touching other files.
    void thumbnails()
    {
        const QString id = m_lib.add(UserLibrary::file(QStringLiteral("a.png"), kDocs), "b2xk");
        const QString other = m_lib.add(UserLibrary::file(QStringLiteral("b.png"), kDocs), "b3RoZXI=");

        QByteArray thumb("untouched");
        QString name = QStringLiteral("untouched");
        // An unknown id is no failure here: the call returns true and leaves both outputs alone.
        // Select_FileAllData returns false in the same case, so callers cannot treat the two
        // alike.
        QVERIFY(Helper::Select_FileImage(QStringLiteral("4711"), thumb, name));
        QCOMPARE(thumb, QByteArray("untouched"));
        QCOMPARE(name, QStringLiteral("untouched"));
        QVERIFY(Helper::Select_FileImage(id, thumb, name));
        QCOMPARE(thumb, QByteArray("b2xk"));
        QCOMPARE(name, QStringLiteral("a.png"));

        // A new thumbnail sets the file to 6 but its link to 2, unlike the refresh in
        // insertSingleFile(), where the link gets 5.
        QVERIFY(Helper::Update_FileImage(id, "bmV3"));
        const QVariantList row = fileRow(id);
        QCOMPARE(row.at(4).toString(), QStringLiteral("bmV3"));
        QCOMPARE(row.at(2).toInt(), 6);
        QVERIFY(!row.at(3).toString().isEmpty());
        const QVariantList link = links(id).value(0);
        QCOMPARE(link.at(1).toInt(), 1);
        QCOMPARE(link.at(2).toInt(), 2);
        QCOMPARE(fileRow(other).at(4).toString(), QStringLiteral("b3RoZXI="));
        // Still the 1 it started with, so the update was limited to the given id.
        QCOMPARE(fileRow(other).at(2).toInt(), 1);
        QVERIFY(Helper::Update_FileImage(QStringLiteral("4711"), "eA=="));
    }

    // A database that cannot be opened makes the batch operations say so.
    void batchesReportAnUnusableDatabase()
    {
        const QString saved = Helper::getCurrectDataBaseInfo()->databaseName;
        // An ordinary file stands where the database path needs a folder, so nothing can be opened
        // or created below it.
        const QString blocker = m_lib.root() + QStringLiteral("/not-a-folder");
        QVERIFY(QxTest::writeFile(blocker, "x"));
        Helper::getCurrectDataBaseInfo()->databaseName = blocker + QStringLiteral("/quorlix.db");
        // The results are kept and checked only after the database name is back. A failing QVERIFY
        // returns at once, and checking here would leave the unusable path in place for whatever
        // runs next.
        const bool inserted = Helper::Insert_Files({UserLibrary::file(QStringLiteral("a.pdf"), kDocs)}, {QByteArray()});
        const bool deleted = Helper::Delete_Files({QStringLiteral("1")}, {kDocs}, 1);
        const bool recent = Helper::Insert_Recent_files({RencentInfo{0, 1, 0, 0, QString(), 0, 1}});
        const bool retired = Helper::Delete_Recent_files({QStringLiteral("1")});
        Helper::getCurrectDataBaseInfo()->databaseName = saved;
        QVERIFY(!inserted);
        QVERIFY(!deleted);
        QVERIFY(!recent);
        QVERIFY(!retired);
    }
};

QTEST_MAIN(TestFiles)
#include "tst_files.moc"
