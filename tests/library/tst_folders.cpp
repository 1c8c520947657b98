/*
 * Exercises the folder functions of Helper and then reads the tables back with plain SQL, so that
 * each effect is checked apart from the code that caused it. Tests that need rows first call
 * freshUser(), then seed them in one of two ways: insert() goes through Insert_Folder and its name
 * checks, while rawFolder() and rawFile() write straight to the tables and can set up cycles, bad
 * names and binned rows. After the call under test, folderRow(), binEntries() and paths() fetch
 * the state to compare. The Qt Test macros report failures, and the functions ending in _data
 * supply the rows for the test of the same name.
 */
#include "core/helper.h"
#include "core/commonfunc.h"
#include "library/records.h"
#include "tests/library/userlibrary.h"

#include <QImage>
#include <QRegularExpression>
#include <QtTest>

// Folder queries and changes against a real database: the tree walk that
// turns a folder into a path on disk, the names that may (and may not) get
// into the table, renames that carry every file below along, and the
// recycle-bin bookkeeping of status changes.
class TestFolders : public QObject
{
    Q_OBJECT

private:
    UserLibrary m_lib;
    // Numbers the users. initTestCase() takes folders_0 and the pre-increment in freshUser()
    // starts at folders_1, so no name is used twice in a run.
    int m_users = 0;

    // Tests reuse literal ids such as "a" and "loop1", count rows exactly and leave triggers
    // behind, so a test that skipped this call could trip over an earlier one. In data-driven
    // tests it runs once for each data row.
    bool freshUser() { return m_lib.switchUser(QStringLiteral("folders_%1").arg(++m_users)); }

    // A folder row as the cloud pull may write it, bypassing the checks.
    void rawFolder(const QString& id, const QString& name, const QString& parent, int status = 0)
    {
        // QVERIFY returns only from this helper: a failed insert is recorded as a failure, but the
        // calling test carries on. The row gets sync_flag 0 and updatestatus 0, whereas rows made
        // by insert() start with 1 and 1.
        QVERIFY(m_lib.exec(QStringLiteral("INSERT INTO folder_info (id,folder_name,parent_id,status,sync_flag,"
                                          "create_date,updatestatus) VALUES (?,?,?,?,0,'2024-01-01 00:00:00',0)"),
                           {id, name, parent, status}));
    }

    void rawFile(const QString& path)
    {
        // Writes the file row alone, without a folder_2_file link. A test that needs the file to
        // belong to a folder has to add the link itself, as renameOnlyWhenEveryFileFollows() does.
        QVERIFY(m_lib.exec(QStringLiteral("INSERT INTO file_info (file_path,file_thumb_base,file_name,file_size,"
                                          "file_suffix,create_date,updatestatus) VALUES (?,'','f','1','PDF',"
                                          "'2024-01-01 00:00:00',0)"),
                           {path}));
    }

    // Ordered by id so that expected lists can be written in the order of the rawFile() calls.
    QStringList paths() const
    {
        QStringList out;
        for (const QVariantList& row : m_lib.rows(QStringLiteral("SELECT file_path FROM file_info ORDER BY id")))
            out << row.at(0).toString();
        return out;
    }

    // A record with some decoys in it: insertFolder() checks that neither the id nor the icon
    // given here ends up in the table. The date, the sync flag and the update status are expected
    // to be stored as set.
    static FolderData newFolder(const QString& name, const QString& parent)
    {
        FolderData f;
        f.id = QStringLiteral("caller-id");
        f.folderName = name;
        f.parentId = parent;
        f.createDate = QStringLiteral("2024-02-02 02:02:02");
        f.folderIcon = "not the stored icon";
        f.syncFlag = 1;
        f.updateStatus = 1;
        return f;
    }

    // Returns the new id, or a null string when the insert is refused. The conditional operator
    // completes the call before it reads id, so the value returned is the one Insert_Folder filled
    // in. Tests pass it on as the parent of the next folder to build a tree.
    QString insert(const QString& name, const QString& parent)
    {
        QString id;
        return Helper::Insert_Folder(newFolder(name, parent), id) ? id : QString();
    }

    // Callers index the result by position: 0 name, 1 parent, 2 status, 3 sync flag, 4 update
    // date, 5 update status. A new column belongs at the end. The list is empty when the row is
    // gone, which otherStatusCodes() relies on, so check for that before using at().
    QVariantList folderRow(const QString& id) const
    {
        const QList<QVariantList> rows = m_lib.rows(
            QStringLiteral("SELECT folder_name,parent_id,status,sync_flag,update_date,updatestatus FROM folder_info "
                           "WHERE id = ?"),
            {id});
        return rows.isEmpty() ? QVariantList() : rows.first();
    }

    // Positions are 0 type, 1 status, 2 device, 3 update status. The status here runs differently
    // from the folder's own: 0 means the entry is in the bin, 1 that it has left it.
    QList<QVariantList> binEntries(const QString& folderId) const
    {
        return m_lib.rows(QStringLiteral("SELECT type,status,last_operate_device_id,updatestatus FROM "
                                         "delete_file_view WHERE folder_id = ? ORDER BY id"),
                          {folderId});
    }

private slots:
    void initTestCase() { QVERIFY(m_lib.setUp(QStringLiteral("folders_0"))); }

    void rootListing()
    {
        QVERIFY(freshUser());
        QList<FolderData> out;
        QVERIFY(Helper::Select_FolderInfo(out));
        // The second call is deliberate. Results are appended to the list, not put in place of it,
        // so the four built-in folders appear twice and a caller that reuses a list has to clear
        // it first.
        QVERIFY(Helper::Select_FolderInfo(out));
        QStringList ids;
        for (const FolderData& f : out)
            ids << f.id;
        // Sorted because the order of the listing is not part of what is checked.
        ids.sort();
        QCOMPARE(ids, QStringList({"qx0000001", "qx0000001", "qx0000002", "qx0000002", "qx0000003", "qx0000003",
                                   "qx0000004", "qx0000004"}));

        QList<FolderData> children;
        QVERIFY(Helper::Select_Folder_ChildernFolders(QStringLiteral("qx0000001"), children));
        QVERIFY(children.isEmpty());
    }

    // Only live folders are listed; the single-row reads find any status.
    void binnedFolderVisibility()
    {
        QVERIFY(freshUser());
        rawFolder(QStringLiteral("a"), QStringLiteral("Older"), QStringLiteral("qx0000001"));
        rawFolder(QStringLiteral("b"), QStringLiteral("Binned"), QStringLiteral("qx0000001"), 1);
        QList<FolderData> children;
        QVERIFY(Helper::Select_Folder_ChildernFolders(QStringLiteral("qx0000001"), children));
        QCOMPARE(children.size(), 1);
        QCOMPARE(children.first().id, QStringLiteral("a"));
        QCOMPARE(children.first().folderName, QStringLiteral("Older"));
        QCOMPARE(children.first().createDate, QStringLiteral("2024-01-01 00:00:00"));

        QString id;
        // The binned folder is missing from the listing above but is still found by name and
        // parent, so a hit here does not mean that the folder is live.
        QVERIFY(Helper::Select_FolderId(QStringLiteral("Binned"), QStringLiteral("qx0000001"), id));
        QCOMPARE(id, QStringLiteral("b"));
        FolderData data;
        QVERIFY(Helper::Select_FolderData(QStringLiteral("b"), data));
        QCOMPARE(data.status, 1);
    }

    // True only when there was a row; the record stays as it was otherwise.
    void folderDataOfMissingRow()
    {
        QVERIFY(freshUser());
        FolderData data;
        // Marker values that would give away a write to the record when no row is found.
        data.folderName = QStringLiteral("untouched");
        data.syncFlag = 3;
        QVERIFY(!Helper::Select_FolderData(QStringLiteral("no such id"), data));
        QCOMPARE(data.folderName, QStringLiteral("untouched"));
        QString id = QStringLiteral("untouched");
        // Unlike Select_FolderData, this returns true although nothing matched and leaves id
        // alone. A caller has to start with an empty id and test that, not the return value.
        QVERIFY(Helper::Select_FolderId(QStringLiteral("nothing"), QStringLiteral("qx0000001"), id));
        QCOMPARE(id, QStringLiteral("untouched"));

        QVERIFY(Helper::Select_FolderData(QStringLiteral("qx0000004"), data));
        QCOMPARE(data.folderName, QStringLiteral("My Input Files"));
        QCOMPARE(data.cloudFolderId, QStringLiteral("qx0000004"));
        QCOMPARE(data.updateDate, QString());
        QCOMPARE(data.syncFlag, 3); // not read by the folder queries
    }

    void relativePath_data()
    {
        // In these rows "reached" tells whether the walk got up to the root. A null path means
        // that only the return value is checked, while "/" and "/Orphan" are compared even though
        // the walk failed.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("reached");
        QTest::newRow("built-in") << "qx0000003" << "/My Folder/My Scans" << true;
        // Going up from c, the parents are b, a and qx0000001, whose parent is the root. Read from
        // the top, that gives My Folder, My Documents, Level A, Level B, Level C.
        QTest::newRow("three levels deep")
            << "c" << "/My Folder/My Documents/Level A/Level B/Level C" << true;
        QTest::newRow("below a binned folder") << "under-binned" << "/My Folder/My Books/Binned/Kept" << true;
        QTest::newRow("missing row") << "nope" << "/" << false;
        // The root's name still appears at the front of every complete path, yet asking for the
        // root itself fails just like an unknown id.
        QTest::newRow("root has no row") << "qx0000000" << "/" << false;
        // The parent is two spaces. The walk ends there and keeps the folder's own name, but
        // without "/My Folder" in front the result is not a usable location, hence false.
        QTest::newRow("blank parent") << "orphan" << "/Orphan" << false;
        QTest::newRow("two-folder cycle") << "loop1" << QString() << false;
        QTest::newRow("folder is its own parent") << "self" << QString() << false;
        QTest::newRow("dot-dot name") << "climb" << QString() << false;
        QTest::newRow("slash in a parent's name") << "below-slash" << QString() << false;
    }

    void relativePath()
    {
        QFETCH(QString, folder);
        QFETCH(bool, reached);
        QVERIFY(freshUser());
        // The whole set is inserted for each data row, and only "folder" decides where the walk
        // starts. Raw inserts are needed: loop1 and loop2 name each other as parent, and
        // Insert_Folder would refuse ".." and "x/../../y".
        rawFolder(QStringLiteral("a"), QStringLiteral("Level A"), QStringLiteral("qx0000001"));
        rawFolder(QStringLiteral("b"), QStringLiteral("Level B"), QStringLiteral("a"));
        rawFolder(QStringLiteral("c"), QStringLiteral("Level C"), QStringLiteral("b"));
        rawFolder(QStringLiteral("binned"), QStringLiteral("Binned"), QStringLiteral("qx0000002"), 1);
        rawFolder(QStringLiteral("under-binned"), QStringLiteral("Kept"), QStringLiteral("binned"));
        rawFolder(QStringLiteral("orphan"), QStringLiteral("Orphan"), QStringLiteral("  "));
        rawFolder(QStringLiteral("loop1"), QStringLiteral("One"), QStringLiteral("loop2"));
        rawFolder(QStringLiteral("loop2"), QStringLiteral("Two"), QStringLiteral("loop1"));
        rawFolder(QStringLiteral("self"), QStringLiteral("Self"), QStringLiteral("self"));
        rawFolder(QStringLiteral("climb"), QStringLiteral(".."), QStringLiteral("qx0000001"));
        rawFolder(QStringLiteral("slash"), QStringLiteral("x/../../y"), QStringLiteral("qx0000001"));
        rawFolder(QStringLiteral("below-slash"), QStringLiteral("Fine"), QStringLiteral("slash"));

        QFETCH(QString, path);
        // Shows that old content does not survive: where a path is expected, "stale" must not be
        // left in it or in front of it.
        QString built = QStringLiteral("stale");
        QCOMPARE(Helper::SelectFolderRelativePath(folder, built), reached);
        // Where the walk is refused, what it built so far is of no use to anyone.
        if (!path.isNull())
            QCOMPARE(built, path);
    }

    // Names that are fine on disk reach the table and come back verbatim.
    void namesVerbatim_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("quotes") << "O'Brien's \"notes\"";
        // Both characters are wildcards in a LIKE pattern, so a lookup built on LIKE could match
        // other names too.
        QTest::newRow("percent and underscore") << "100% done_%_";
        // Would end the statement early if names were pasted into the SQL text instead of being
        // bound.
        QTest::newRow("statement text") << "x'); DROP TABLE folder_info; --";
        QTest::newRow("emoji") << QString::fromUtf8("Trip \xF0\x9F\x8F\x96\xEF\xB8\x8F \xF0\x9F\x93\xB7");
        QTest::newRow("chinese") << QString::fromUtf8("\xE6\x88\x91\xE7\x9A\x84\xE6\x96\x87\xE4\xBB\xB6");
        // Neither the blank nor the dots may be trimmed, since the name has to come back character
        // for character.
        QTest::newRow("leading blank and dots") << " ...hidden..";
    }

    void namesVerbatim()
    {
        QFETCH(QString, name);
        QVERIFY(freshUser());
        const QString id = insert(name, QStringLiteral("qx0000002"));
        QVERIFY(!id.isEmpty());
        QString found;
        QVERIFY(Helper::Select_FolderId(name, QStringLiteral("qx0000002"), found));
        QCOMPARE(found, id);
        QString path;
        QVERIFY(Helper::SelectFolderRelativePath(id, path));
        QCOMPARE(path, QStringLiteral("/My Folder/My Books/") + name);

        // And through a rename as well.
        const QString renamed = name + QStringLiteral(" 2");
        QVERIFY(Helper::Update_FolderName(id, renamed));
        FolderData data;
        QVERIFY(Helper::Select_FolderData(id, data));
        QCOMPARE(data.folderName, renamed);
    }

    void hostileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("dot") << ".";
        QTest::newRow("dot-dot") << "..";
        QTest::newRow("slash") << "a/b";
        QTest::newRow("climbing path") << "../../etc";
        QTest::newRow("backslash") << "a\\b";
        // The length is given because fromLatin1() would otherwise stop at the NUL and produce the
        // valid name "a".
        QTest::newRow("NUL") << QString::fromLatin1("a\0b", 3);
    }

    // Refused where they would enter the table: new folders and renames.
    void hostileNames()
    {
        QFETCH(QString, name);
        QVERIFY(freshUser());
        const int before = m_lib.scalar(QStringLiteral("SELECT count(*) FROM folder_info")).toInt();
        QString id = QStringLiteral("untouched");
        QVERIFY(!Helper::Insert_Folder(newFolder(name, QStringLiteral("qx0000001")), id));
        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT count(*) FROM folder_info")).toInt(), before);

        const QString victim = insert(QStringLiteral("Victim"), QStringLiteral("qx0000001"));
        // The whole row is compared, not just the name, so a refused rename may not touch the
        // update date or mark the folder as changed either.
        const QVariantList rowBefore = folderRow(victim);
        QVERIFY(!Helper::Update_FolderName(victim, name));
        QCOMPARE(folderRow(victim), rowBefore);
    }

    void insertFolder()
    {
        QVERIFY(freshUser());
        FolderData data = newFolder(QStringLiteral("New"), QStringLiteral("qx0000001"));
        data.cloudFolderId = QStringLiteral("77");
        QString first;
        QVERIFY(Helper::Insert_Folder(data, first));
        QString second;
        // The same record goes in twice, with the same id in it. Both calls have to make up an id
        // of their own, 32 lower-case hex digits without dashes, and the two must differ.
        QVERIFY(Helper::Copy_Folder(data, second));
        const QRegularExpression uuid(QStringLiteral("^[0-9a-f]{32}$"));
        QVERIFY2(uuid.match(first).hasMatch(), qPrintable(first));
        QVERIFY2(uuid.match(second).hasMatch(), qPrintable(second));
        QVERIFY(first != second);

        const QList<QVariantList> rows = m_lib.rows(
            QStringLiteral("SELECT folder_name,parent_id,status,sync_flag,create_date,update_date,folder_icon,"
                           "cloud_folder_id,updatestatus FROM folder_info WHERE id = ?"),
            {first});
        QCOMPARE(rows.size(), 1);
        const QVariantList r = rows.first();
        QCOMPARE(r.at(0).toString(), QStringLiteral("New"));
        QCOMPARE(r.at(1).toString(), QStringLiteral("qx0000001"));
        QCOMPARE(r.at(2).toInt(), 0);
        QCOMPARE(r.at(3).toInt(), 1);
        QCOMPARE(r.at(4).toString(), QStringLiteral("2024-02-02 02:02:02"));
        // The update date stays NULL until the first change; renames and moves fill it in.
        QVERIFY(r.at(5).isNull());
        QCOMPARE(r.at(7).toString(), QStringLiteral("77"));
        QCOMPARE(r.at(8).toInt(), 1);
        // The stored icon is the new-folder picture, whatever the record held.
        const QImage folderPicture(QStringLiteral(":/images/FileType/folder.png"));
        // A resource that failed to load would give a null image, and the icon comparison would
        // then prove nothing.
        QVERIFY(!folderPicture.isNull());
        QCOMPARE(r.at(6).toByteArray(), CommonFunc::imagetoBase64(folderPicture, QStringLiteral("png")));
    }

    // A rename carries the stored path of every file below the folder, at
    // any depth, and nothing else.
    void renameRewritesDescendants_data()
    {
        QTest::addColumn<QString>("oldName");
        QTest::addColumn<QString>("newName");
        QTest::newRow("plain") << "Old" << "New";
        QTest::newRow("longer name") << "Old" << "A much longer name";
        // SQLite counts characters in length() and substr(), while QString counts UTF-16 units, so
        // an emoji is one there and two here. A prefix cut off with the wrong count would damage
        // the rest of the path.
        QTest::newRow("emoji and chinese")
            << QString::fromUtf8("\xE6\x97\xA7\xF0\x9F\x93\x81") << QString::fromUtf8("\xE6\x96\xB0 \xF0\x9F\x8E\x89");
        // Used as a LIKE pattern, "50%_a" would also match a folder named "50xa". The quote in the
        // new name would break SQL put together from text.
        QTest::newRow("like wildcards") << "50%_a" << "b'%";
    }

    void renameRewritesDescendants()
    {
        QFETCH(QString, oldName);
        QFETCH(QString, newName);
        QVERIFY(freshUser());
        const QString top = insert(oldName, QStringLiteral("qx0000001"));
        const QString mid = insert(QString::fromUtf8("Mid \xF0\x9F\x8C\x8D"), top);
        const QString deep = insert(QStringLiteral("Deep"), mid);
        QVERIFY(!deep.isEmpty());
        // A sibling whose name starts like the old one and a folder of the same
        // name elsewhere keep their paths.
        insert(oldName + QStringLiteral("er"), QStringLiteral("qx0000001"));
        const QString base = QStringLiteral("/My Folder/My Documents/");
        const QString mid2 = QString::fromUtf8("/Mid \xF0\x9F\x8C\x8D");
        // The file name repeats the folder name on purpose: "Old/Old notes.pdf" has to become
        // "New/Old notes.pdf". Replacing the text wherever it occurs would rename the file as
        // well.
        rawFile(base + oldName + QStringLiteral("/") + oldName + QStringLiteral(" notes.pdf"));
        rawFile(base + oldName + mid2 + QStringLiteral("/b.pdf"));
        rawFile(base + oldName + mid2 + QStringLiteral("/Deep/c.pdf"));
        rawFile(base + oldName + QStringLiteral("er/d.pdf"));
        rawFile(QStringLiteral("/My Folder/My Books/") + oldName + QStringLiteral("/e.pdf"));
        // Holds the full local path in the middle of a URL, so a match anywhere but at the start
        // of the stored path would change it.
        rawFile(QStringLiteral("https://127.0.0.1/My Folder/My Documents/") + oldName + QStringLiteral("/f.pdf"));

        // None of these files is linked to a folder, so the rewrite has to find them by their
        // stored path alone.
        QVERIFY(Helper::Update_FolderName(top, newName));

        QCOMPARE(paths(), QStringList({base + newName + QStringLiteral("/") + oldName + QStringLiteral(" notes.pdf"),
                                       base + newName + mid2 + QStringLiteral("/b.pdf"),
                                       base + newName + mid2 + QStringLiteral("/Deep/c.pdf"),
                                       base + oldName + QStringLiteral("er/d.pdf"),
                                       QStringLiteral("/My Folder/My Books/") + oldName + QStringLiteral("/e.pdf"),
                                       QStringLiteral("https://127.0.0.1/My Folder/My Documents/") + oldName
                                           + QStringLiteral("/f.pdf")}));
        QString path;
        // Folder paths are built from the rows on request, so the deep folder follows the rename
        // without being changed itself.
        QVERIFY(Helper::SelectFolderRelativePath(deep, path));
        QCOMPARE(path, base + newName + mid2 + QStringLiteral("/Deep"));
        const QVariantList row = folderRow(top);
        QCOMPARE(row.at(0).toString(), newName);
        QCOMPARE(row.at(3).toInt(), 1); // not uploaded
        QVERIFY(!row.at(4).isNull());
        QCOMPARE(row.at(5).toInt(), 2); // changed
    }

    // A rename that cannot rewrite the paths changes nothing at all.
    void renameIsAllOrNothing()
    {
        QVERIFY(freshUser());
        const QString top = insert(QStringLiteral("Old"), QStringLiteral("qx0000001"));
        rawFile(QStringLiteral("/My Folder/My Documents/Old/a.pdf"));
        // Makes any update of file_path fail. The folder still has to be called "Old" afterwards,
        // so its new name and the new file paths must succeed or be undone together. The trigger
        // stays in this user's database.
        QVERIFY(m_lib.exec(QStringLiteral("CREATE TRIGGER no_path BEFORE UPDATE OF file_path ON file_info "
                                          "BEGIN SELECT RAISE(ABORT, 'path locked'); END")));
        QVERIFY(!Helper::Update_FolderName(top, QStringLiteral("New")));
        QCOMPARE(folderRow(top).at(0).toString(), QStringLiteral("Old"));
        QCOMPARE(paths(), QStringList({"/My Folder/My Documents/Old/a.pdf"}));
    }

    // The rename stands only when every file kept below the folder follows
    // the new name; otherwise nothing changes.
    void renameOnlyWhenEveryFileFollows_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("linkedTo");  // empty: no file linked below
        QTest::addColumn<QString>("filePath");
        QTest::addColumn<bool>("renamed");
        // loop1 and loop2 are each other's parent, so the folder has no path from which the file's
        // new place could be worked out. With a file linked to it the rename is refused; in the
        // next row, with none, it goes through.
        QTest::newRow("file below a folder of unknown path")
            << "loop1" << "loop1" << "/My Folder/One/a.pdf" << false;
        QTest::newRow("unknown path, nothing below") << "loop1" << "" << "" << true;
        // The file is linked to "sub", whose path is /My Folder/My Documents/Top/Sub, but it is
        // stored under Elsewhere. Changing the prefix would miss it, so the rename is refused.
        QTest::newRow("file stored outside the folder's path")
            << "top" << "sub" << "/My Folder/My Documents/Elsewhere/a.pdf" << false;
        // A URL does not name a place in the local tree, so it needs no rewriting and does not
        // stand in the way.
        QTest::newRow("cloud-only file below") << "top" << "sub" << "https://127.0.0.1/x/a.pdf" << true;
        QTest::newRow("file stored below") << "top" << "sub" << "/My Folder/My Documents/Top/Sub/a.pdf" << true;
    }
    void renameOnlyWhenEveryFileFollows()
    {
        QFETCH(QString, folder);
        QFETCH(QString, linkedTo);
        QFETCH(QString, filePath);
        QFETCH(bool, renamed);
        QVERIFY(freshUser());
        rawFolder(QStringLiteral("loop1"), QStringLiteral("One"), QStringLiteral("loop2"));
        rawFolder(QStringLiteral("loop2"), QStringLiteral("Two"), QStringLiteral("loop1"));
        rawFolder(QStringLiteral("top"), QStringLiteral("Top"), QStringLiteral("qx0000001"));
        rawFolder(QStringLiteral("sub"), QStringLiteral("Sub"), QStringLiteral("top"));
        if (!linkedTo.isEmpty()) {
            rawFile(filePath);
            // max(id) picks the file that rawFile() has just added. The link is what makes the
            // file count as kept below the folder.
            QVERIFY(m_lib.exec(QStringLiteral("INSERT INTO folder_2_file (folder_id, file_id, status, sync_flag, "
                                              "create_date, updatestatus) VALUES (?, (SELECT max(id) FROM file_info), 0, 0, "
                                              "'2024-01-01 00:00:00', 0)"),
                               {linkedTo}));
        }
        const QStringList before = paths();

        QCOMPARE(Helper::Update_FolderName(folder, QStringLiteral("Renamed")), renamed);
        QCOMPARE(folderRow(folder).at(0).toString(),
                 renamed ? QStringLiteral("Renamed") : (folder == QLatin1String("top") ? QStringLiteral("Top")
                                                                                       : QStringLiteral("One")));
        // A refusal must leave the paths alone, and the file stored below Top must move to
        // Renamed. For the other two successful rows only the folder's name is checked.
        if (!renamed)
            QCOMPARE(paths(), before);
        else if (filePath.startsWith(QLatin1String("/My Folder/My Documents/Top/")))
            QCOMPARE(paths(), QStringList({"/My Folder/My Documents/Renamed/Sub/a.pdf"}));
    }

    void binRoundTrip()
    {
        QVERIFY(freshUser());
        const QString id = insert(QStringLiteral("F"), QStringLiteral("qx0000001"));
        const QString device = Helper::buildClientDeviceId();
        QVERIFY(!device.isEmpty());

        // Into the bin twice: one entry, reused.
        QVERIFY(Helper::Delete_FolderInfos({id}, 1));
        QVERIFY(Helper::Delete_FolderInfos({id}, 1));
        // Type 0, status 0 (in the bin), this device, update status 3. A second entry for the
        // repeated call would make the lists differ in length.
        QCOMPARE(binEntries(id), QList<QVariantList>({{0, 0, device, 3}}));
        QCOMPARE(folderRow(id).at(2).toInt(), 1);
        QCOMPARE(folderRow(id).at(5).toInt(), 3);

        QList<FolderData> binned;
        QVERIFY(Helper::Select_Deleted_folders(binned));
        QCOMPARE(binned.size(), 1);
        QCOMPARE(binned.first().id, id);
        QCOMPARE(binned.first().folderName, QStringLiteral("F"));
        QCOMPARE(binned.first().status, 1);

        // Restored: the entry leaves the bin.
        QVERIFY(Helper::Delete_FolderInfo(id, 0));
        // The entry is kept after a restore and only changes state: status 1 and update status 4.
        // The folder is live again, but its own update status stays at 3.
        QCOMPARE(binEntries(id), QList<QVariantList>({{0, 1, device, 4}}));
        QCOMPARE(folderRow(id).at(2).toInt(), 0);
        QCOMPARE(folderRow(id).at(5).toInt(), 3);

        // Deleted completely without an entry of its own: none is made.
        const QString other = insert(QStringLiteral("G"), QStringLiteral("qx0000001"));
        QVERIFY(Helper::Delete_FolderInfos({other}, 2));
        QVERIFY(binEntries(other).isEmpty());
        QCOMPARE(folderRow(other).at(2).toInt(), 2);
    }

    void otherStatusCodes()
    {
        QVERIFY(freshUser());
        const QString id = insert(QStringLiteral("F"), QStringLiteral("qx0000001"));
        QVERIFY(Helper::Delete_FolderInfos({id}, 1));
        // A code without bin handling is simply stored in the folder's row, and the entry from the
        // step before keeps its state.
        QVERIFY(Helper::Delete_FolderInfo(id, 5));
        QCOMPARE(folderRow(id).at(2).toInt(), 5);
        QCOMPARE(binEntries(id).first().at(1).toInt(), 0); // untouched
        // Status 3 is not stored: it removes the folder's row. The bin entry outlives it, so code
        // that reads entries has to cope with a folder that no longer exists.
        QVERIFY(Helper::Delete_FolderInfo(id, 3));
        QVERIFY(folderRow(id).isEmpty());
        QCOMPARE(binEntries(id).size(), 1);
    }

    // A batch keeps what it could do and says that not everything worked.
    void statusBatchReportsFailure()
    {
        QVERIFY(freshUser());
        const QString a = insert(QStringLiteral("A"), QStringLiteral("qx0000001"));
        const QString b = insert(QStringLiteral("B"), QStringLiteral("qx0000001"));
        // Blocks the bin entry for one folder only. The id is put into the text because a trigger
        // body cannot hold bound parameters.
        QVERIFY(m_lib.exec(QStringLiteral("CREATE TRIGGER no_bin_for_a BEFORE INSERT ON delete_file_view "
                                          "WHEN NEW.folder_id = '%1' BEGIN SELECT RAISE(ABORT, 'no'); END")
                               .arg(a)));
        // The failing folder comes first, so b shows that the batch goes on after an error. Folder
        // a keeps its new status although its entry could not be written: the two writes are not
        // undone together.
        QVERIFY(!Helper::Delete_FolderInfos({a, b}, 1));
        QCOMPARE(folderRow(a).at(2).toInt(), 1);
        QCOMPARE(folderRow(b).at(2).toInt(), 1);
        QCOMPARE(binEntries(b).size(), 1);
        QVERIFY(binEntries(a).isEmpty());
    }

    void syncStateAndMove()
    {
        QVERIFY(freshUser());
        const QString a = insert(QStringLiteral("A"), QStringLiteral("qx0000001"));
        const QString b = insert(QStringLiteral("B"), a);
        QVERIFY(Helper::Update_FolderSysnState(a, 2));
        QCOMPARE(folderRow(a).at(3).toInt(), 2);
        QCOMPARE(folderRow(a).at(5).toInt(), 2);

        // A move is not pushed: sync state and update status stay.
        QVERIFY(Helper::Move_Folder(QStringLiteral("qx0000003"), b));
        QCOMPARE(folderRow(b).at(1).toString(), QStringLiteral("qx0000003"));
        QCOMPARE(folderRow(b).at(3).toInt(), 1);
        QCOMPARE(folderRow(b).at(5).toInt(), 1);
        QVERIFY(!folderRow(b).at(4).isNull());

        // Never below itself.
        QVERIFY(Helper::Move_Folder(a, b));
        QVERIFY(!Helper::Move_Folder(b, a));
        QVERIFY(!Helper::Move_Folder(a, a));
        QCOMPARE(folderRow(a).at(1).toString(), QStringLiteral("qx0000001"));
    }

    void displayNames_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("root") << "qx0000000" << "My Folder";
        QTest::newRow("documents") << "qx0000001" << "My Documents";
        QTest::newRow("books") << "qx0000002" << "My Books";
        QTest::newRow("scans") << "qx0000003" << "My Scans";
        // Differs from the stored folder name, "My Input Files", so the two cannot be compared or
        // swapped for each other.
        QTest::newRow("input files, small f") << "qx0000004" << "My Input files";
        QTest::newRow("mobiles") << "qx0000005" << "My Mobiles";
        QTest::newRow("ordinary folder") << "0123abcd" << "New Folder";
        QTest::newRow("case matters") << "QX0000001" << "New Folder";
    }

    void displayNames()
    {
        // No user is set up here because the ids need no seeded rows. An id that is not built in
        // still returns true, with the general name "New Folder".
        QFETCH(QString, id);
        QString name;
        QVERIFY(Helper::getFolderName(id, name));
        QTEST(name, "name");
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included after it;
// otherwise the meta-object is missing at link time.
QTEST_MAIN(TestFolders)
#include "tst_folders.moc"
