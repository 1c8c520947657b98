// The view loader on a real library: which rows each view kind streams, in
// which order and with which roles, a stop between two rows, and a database
// that does not open.
#include "core/commonfunc.h"
#include "core/helper.h"
#include "core/sqlhelper.h"
#include "sync/filedatebasethread.h"
#include "sync/fileitemrole.h"
#include "tests/library/userlibrary.h"
#include "tests/sync/loaderrows.h"

#include <QDateTime>
#include <QIcon>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStandardItem>
#include <QtTest>

#include <memory>
#include <vector>

using LoaderRows::File;
using LoaderRows::Folder;

namespace {

// Upper bound in milliseconds for each wait on the loading thread, so a hung loader fails the test
// after 20 seconds instead of blocking the run.
constexpr int kWait = 20000;
// Parent id of the top-level folders. The four folders with ids qx0000001 to qx0000004 sit under
// it as well and come first in the root view.
const QString kRoot = QStringLiteral("qx0000000");

// What one pass delivered to the GUI thread.
struct Pass {
    // Takes ownership of the row pointers the signal delivers, in arrival order, so they are freed
    // with the pass.
    std::vector<std::unique_ptr<QStandardItem>> items;
    // Runs parallel to items: the id string that came with each row.
    QStringList itemFolderIds;
    // A count rather than a flag, because one test expects exactly one end signal and another
    // expects none.
    int finishes = 0;
};

// "id|cloud id|parent|name|created|updated|size text|kind|path|status|sync",
// path "-" when the role is not written.
QString describe(const QStandardItem& item)
{
    // An invalid variant means the role was never set, which differs from an empty path. Folder
    // rows are expected to leave it unset and so show "-".
    const QVariant path = item.data(ROLE_PATH);
    return QStringList{item.data(ROLE_ID).toString(),
                       item.data(ROLE_CLOUD_ID).toString(),
                       item.data(ROLE_PARENT_ID).toString(),
                       item.data(ROLE_NAME).toString(),
                       item.data(ROLE_CREATE_DATE).toString(),
                       item.data(ROLE_UPDATE_DATE).toString(),
                       item.data(ROLE_SIZE_TEXT).toString(),
                       item.data(ROLE_KIND).toString(),
                       path.isValid() ? path.toString() : QStringLiteral("-"),
                       QString::number(item.data(ROLE_STATUS).toInt()),
                       QString::number(item.data(ROLE_SYNC_STATE).toInt())}
        .join(QLatin1Char('|'));
}

// Expected sizes go through the same formatter as the application, so a mismatch points to a wrong
// byte count and not to wording or locale.
QString sizeText(unsigned long long bytes)
{
    return CommonFunc::readableFilesize(bytes);
}

} // namespace

// Each test fills or adjusts the shared library, runs one FileDatebaseThread on it and compares
// what its signals deliver. The fixture from initTestCase serves all tests, and the expected rows
// depend on its exact contents, so a test that adds rows must remove them again. Most tests go
// through load(), which collects queued signals on the GUI thread; the stop test and the failed
// open drive the loader themselves because they need other timing.
class TestViewLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void views_data();
    void views();
    void binDates_data();
    void binDates();
    void sizesReadBack_data();
    void sizesReadBack();
    void stopBetweenRows();
    void databaseDoesNotOpen();

private:
    // Runs one loading pass the way the file pane does and collects what
    // reaches the GUI thread.
    void load(ToolBarType type, const QString& folderId, Pass& pass);

    UserLibrary m_lib;
};

void TestViewLoader::initTestCase()
{
    QVERIFY(m_lib.setUp());
    m_lib.clearRows();
    // Gives the built-in folders fixed, distinct creation times, so their place in the view is
    // predictable: qx0000003 gets 00:00:03. Clearing the cloud id makes the second field of their
    // expected rows empty.
    for (int i = 1; i <= 4; ++i)
        QVERIFY(m_lib.exec(QStringLiteral("UPDATE folder_info SET create_date = ?, cloud_folder_id = NULL WHERE id = ?"),
                           {QStringLiteral("2020-01-01 00:00:0%1").arg(i), QStringLiteral("qx000000%1").arg(i)}));

    // Insertion order differs from creation order on purpose: fa is added before fb but created a
    // day later, and fc before fd. A view that returned rows in insertion order would fail.
    const QList<Folder> folders = {
        {"fa", "Alpha", kRoot, 0, 0, "2024-01-02 00:00:00", "2024-01-03 00:00:00", "100001"},
        {"fb", "Beta", kRoot, 0, 1, "2024-01-01 00:00:00", "", ""},
        {"ft", "Trashed", kRoot, 1, 0, "2024-01-05 00:00:00", "2024-01-06 00:00:00", "100003"},
        {"fc", "Child2", "fa", 0, 0, "2024-02-01 00:00:00", "", ""},
        {"fd", "Child1", "fa", 0, 2, "2024-01-15 00:00:00", "", "100004"},
        {"fm", "Many", kRoot, 0, 0, "2024-06-01 00:00:00", "", ""},
    };
    for (const Folder& f : folders)
        QVERIFY(LoaderRows::addFolder(m_lib, f));

    // Sizes are strings in kilobytes, so "1.5" must show as 1536 bytes. "0.999023" times 1024 is
    // 1022.9996, which must show as 1023, so cutting off the fraction would give the wrong result.
    QList<File> files;
    File a;
    a.id = 1, a.name = "a.png", a.folderId = "fa", a.path = "/My Folder/Alpha/a.png", a.size = "1.5";
    a.created = "2024-03-02 00:00:00", a.updated = "2024-03-03 00:00:00", a.cloudId = "200001";
    // This file leaves sync unset, as a.png does, yet its row is expected with sync state 3 while
    // a.png shows 0. The two differ in that this path is an https address.
    File b;
    b.id = 2, b.name = "b.pdf", b.folderId = "fa", b.path = "https://127.0.0.1:1/content/file/200002/t";
    b.size = "0.999023", b.created = "2024-03-01 00:00:00", b.cloudId = "200002";
    File c;
    c.id = 3, c.name = "c.txt", c.folderId = "fa", c.path = "HTTPS://127.0.0.1:1/x", c.size = "2";
    c.created = "2024-03-03 00:00:00", c.sync = 1;
    // Its link to fa has status 1, so it must be absent from the fa view and appear only in the
    // recycle bin.
    File gone;
    gone.id = 4, gone.name = "gone.doc", gone.folderId = "fa", gone.path = "/My Folder/Alpha/gone.doc";
    gone.created = "2024-02-20 00:00:00", gone.linkStatus = 1;
    File other;
    other.id = 5, other.name = "other.jpg", other.folderId = "fb", other.path = "/My Folder/Beta/other.jpg";
    other.cloudId = "200005";
    files << a << b << c << gone << other;
    for (int i = 10; i <= 21; ++i) {
        File r;
        r.id = i, r.name = QStringLiteral("r%1.png").arg(i), r.folderId = "fb";
        r.path = QStringLiteral("/My Folder/Beta/") + r.name, r.updated = "2024-03-09 00:00:00";
        files << r;
    }
    // No folder id is set, so its row has an empty parent field. The recent view must still list
    // it.
    File orphan;
    orphan.id = 22, orphan.name = "orphan.txt", orphan.path = "/My Folder/orphan.txt";
    files << orphan;
    for (const File& f : files)
        QVERIFY(LoaderRows::addFile(m_lib, f));
    // The stop test needs a folder with far more than three rows, so that rows are still to come
    // when the loader is stopped.
    QVERIFY(LoaderRows::addManyFiles(m_lib, "fm", 1000, 300));

    // Recent: 12 live entries, the orphan's newest of all, and a removed one
    // newer still.
    for (int i = 10; i <= 21; ++i)
        QVERIFY(m_lib.exec(QStringLiteral("INSERT INTO recent_file_view (file_id,status,create_date,updatestatus) "
                                          "VALUES (?,0,?,0)"),
                           {i, QStringLiteral("2024-04-01 00:00:%1").arg(i)}));
    // The removed entry for file 1 is the newest. If the limit of ten were applied before removed
    // entries were dropped, the recent view would come out one row short.
    QVERIFY(m_lib.exec(QStringLiteral("INSERT INTO recent_file_view (file_id,status,create_date,updatestatus) "
                                      "VALUES (22,0,'2024-04-02 00:00:00',0), (1,1,'2024-04-03 00:00:00',0)")));

    // Recycle bin: a folder and a file in it, and an entry that left it.
    QVERIFY(m_lib.exec(QStringLiteral(
        "INSERT INTO delete_file_view (folder_id,file_id,type,status,create_date,updatestatus) VALUES "
        "('ft',NULL,0,0,'2024-05-01 00:00:00',0), ('fa',4,1,0,'2024-05-05 00:00:00',3), "
        "('fb',5,1,1,'2024-05-06 00:00:00',4)")));
}

// The type and folder id are set before start(), since the thread works from them. A failed check
// in here returns from this helper only, not from the calling test.
void TestViewLoader::load(ToolBarType type, const QString& folderId, Pass& pass)
{
    FileDatebaseThread loader;
    loader.slotSetFolderType(type);
    loader.slotSetFolderId(folderId);
    // Lives on the GUI thread, so signals sent from the loading thread are queued to it. It is
    // declared after the loader and thus destroyed first, which disconnects the lambdas before the
    // loader goes.
    QObject context;
    connect(&loader, &FileDatebaseThread::signalAddItem, &context, [&pass](QStandardItem* item, QString id) {
        pass.items.emplace_back(item);
        pass.itemFolderIds << id;
    });
    connect(&loader, &FileDatebaseThread::signalFinish, &context, [&pass] { ++pass.finishes; });
    loader.start();
    // This blocks the GUI thread, so no row is delivered yet; the retrying comparison that follows
    // runs the event loop and lets the queued rows in.
    QVERIFY(loader.wait(kWait));
    // Rows and the end of the pass arrive queued, in the order they were sent.
    QTRY_COMPARE_WITH_TIMEOUT(pass.finishes, 1, kWait);
    loader.stop();
}

void TestViewLoader::views_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("folderId");
    QTest::addColumn<QStringList>("rows");

    // Builds the expected row of a built-in folder; the empty first name makes the index match the
    // id. root(3) gives "qx0000003||qx0000000|My Scans|2020-01-01 00:00:03|||Folder|-|0|0".
    auto root = [](int i) {
        const QStringList names = {"", "My Documents", "My Books", "My Scans", "My Input Files"};
        return QStringLiteral("qx000000%1||qx0000000|%2|2020-01-01 00:00:0%1|||Folder|-|0|0").arg(i).arg(names.at(i));
    };

    QStringList recent = {"22|||orphan.txt|2024-04-02 00:00:00||" + sizeText(1024) + "|TXT|/My Folder/orphan.txt|0|0"};
    // Nine rows, 21 down to 13, follow the orphan to make ten. Files 12, 11 and 10 are live too
    // but fall past the limit.
    for (int i = 21; i >= 13; --i)
        recent << QStringLiteral("%1||fb|r%1.png|2024-04-01 00:00:%1|2024-03-09 00:00:00|%2|PNG|/My Folder/Beta/r%1.png|0|0")
                      .arg(i)
                      .arg(sizeText(1024));
    QTest::newRow("recent: the 10 newest live entries, newest first") << int(TOOLBAR_RECENT) << QString() << recent;

    // An empty folder id stands for the root. Trashed has the same parent but status 1, so it must
    // not be listed.
    QTest::newRow("My Folder root: live top-level folders by creation")
        << int(TOOLBAR_MYFOLDER) << QString()
        << QStringList{root(1), root(2), root(3), root(4),
                       "fb||qx0000000|Beta|2024-01-01 00:00:00|||Folder|-|0|1",
                       "fa|100001|qx0000000|Alpha|2024-01-02 00:00:00|2024-01-03 00:00:00||Folder|-|0|0",
                       "fm||qx0000000|Many|2024-06-01 00:00:00|||Folder|-|0|0"};

    // The files come as 2, 1, 3 because they were created on 1, 2 and 3 March, which separates
    // creation order from id order. gone.doc is left out.
    QTest::newRow("a folder: sub-folders, then live files, each by creation")
        << int(TOOLBAR_MYFOLDER) << QStringLiteral("fa")
        << QStringList{"fd|100004|fa|Child1|2024-01-15 00:00:00|||Folder|-|0|2",
                       "fc||fa|Child2|2024-02-01 00:00:00|||Folder|-|0|0",
                       "2|200002|fa|b.pdf|2024-03-01 00:00:00||" + sizeText(1023)
                           + "|PDF|https://127.0.0.1:1/content/file/200002/t|0|3",
                       "1|200001|fa|a.png|2024-03-02 00:00:00|2024-03-03 00:00:00|" + sizeText(1536)
                           + "|PNG|/My Folder/Alpha/a.png|0|0",
                       "3||fa|c.txt|2024-03-03 00:00:00||" + sizeText(2048) + "|TXT|HTTPS://127.0.0.1:1/x|0|1"};

    // Trashed was created on 2024-01-05 but must show 2024-05-01, the date of its bin entry.
    // other.jpg has a bin entry with status 1 and is left out. gone.doc is expected with sync
    // state 1 although its entry stores updatestatus 3, so that value is not passed on unchanged.
    QTest::newRow("recycle bin: folders first, each dated when it went in")
        << int(TOOLBAR_DELETED) << QString()
        << QStringList{"ft|100003|qx0000000|Trashed|2024-05-01 00:00:00|2024-01-06 00:00:00||Folder|-|1|0",
                       "4||fa|gone.doc|2024-05-05 00:00:00||" + sizeText(1024) + "|DOC|/My Folder/Alpha/gone.doc|1|1"};

    // load() still waits for one end signal here, so a view without rows must report its end too.
    QTest::newRow("tools page: nothing") << int(TOOLBAR_TOOLS) << QString() << QStringList();
}

void TestViewLoader::views()
{
    QFETCH(int, type);
    QFETCH(QString, folderId);
    QFETCH(QStringList, rows);

    Pass pass;
    load(ToolBarType(type), folderId, pass);
    // A failed check inside load() does not end this function, so stop here instead of comparing
    // an incomplete pass.
    if (QTest::currentTestFailed())
        return;

    QStringList got;
    for (const auto& item : pass.items) {
        got << describe(*item);
        const QIcon icon = item->data(Qt::DecorationRole).value<QIcon>();
        QVERIFY2(!icon.isNull(), qPrintable(got.last()));
        // Rows arrive with an icon already set but with the thumbnail marked as still to be
        // loaded.
        QCOMPARE(item->data(ROLE_THUMB_PENDING).toInt(), 1);
        QCOMPARE(item->data(ROLE_THUMB_LOADED).toInt(), 0);
        // Left to the pane: the sort key, the display text, and 267 is unused.
        QVERIFY(!item->data(ROLE_SORT_KEY).isValid());
        QVERIFY(!item->data(Qt::DisplayRole).isValid());
        QVERIFY(!item->data(Qt::UserRole + 11).isValid());
    }
    // Compares the lists as a whole, so a wrong order fails as well as a missing or extra row.
    QCOMPARE(got, rows);
    // The id sent along is the one the pass was started with, not the row's own parent: recent
    // rows lie in fb but carry an empty id.
    for (const QString& id : qAsConst(pass.itemFolderIds))
        QCOMPARE(id, folderId);
}

void TestViewLoader::binDates_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("a file binned, restored and binned again") << false;
    QTest::newRow("a folder binned, restored and binned again") << true;
}

// The Deleted column tells when an entry last went into the bin: neither
// when it went in first nor, for a folder, when the folder was made.
void TestViewLoader::binDates()
{
    QFETCH(bool, folder);
    const QString longAgo = QStringLiteral("2001-01-01 00:00:00");
    const QString id = folder ? QStringLiteral("fq") : QStringLiteral("40");
    if (folder) {
        QVERIFY(LoaderRows::addFolder(m_lib, {id, "Quarter", kRoot, 0, 0, longAgo, "", ""}));
    } else {
        File file;
        file.id = id.toInt(), file.name = "q.txt", file.folderId = "fa", file.path = "/My Folder/Alpha/q.txt";
        file.created = longAgo;
        QVERIFY(LoaderRows::addFile(m_lib, file));
    }
    // Runs on early returns from failed checks too, so neither the entry nor its bin record leaks
    // into the next data row or test.
    const auto cleanUp = qScopeGuard([&] {
        m_lib.exec(folder ? QStringLiteral("DELETE FROM delete_file_view WHERE folder_id = ? AND type = 0")
                          : QStringLiteral("DELETE FROM delete_file_view WHERE file_id = ? AND type = 1"),
                   {folder ? QVariant(id) : QVariant(id.toInt())});
        m_lib.exec(folder ? QStringLiteral("DELETE FROM folder_info WHERE id = ?")
                          : QStringLiteral("DELETE FROM folder_2_file WHERE file_id = ?"),
                   {folder ? QVariant(id) : QVariant(id.toInt())});
    });
    // Status 1 puts the entry into the bin and 0 takes it out again.
    auto toBin = [&](int status) {
        return folder ? Helper::Delete_FolderInfos({id}, status) : Helper::Delete_Files({id}, {"fa"}, status);
    };
    QVERIFY(toBin(1));
    // Backdates the first binning. Without this, both binnings could fall within the same second
    // and a kept old date would go unnoticed.
    QVERIFY(m_lib.exec(QStringLiteral("UPDATE delete_file_view SET create_date = ? WHERE (type = 0 AND folder_id = ?) "
                                      "OR (type = 1 AND file_id = ?)"),
                       {longAgo, id, id.toInt()}));
    QVERIFY(toBin(0));
    // Taken just before the second binning, so the shown date may equal it but not precede it. The
    // fixed-width format makes string comparison follow time order.
    const QString binnedAgain = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QVERIFY(toBin(1));

    Pass pass;
    load(TOOLBAR_DELETED, QString(), pass);
    // Stays empty if the entry is not in the bin, and an empty string sorts before any date, so
    // the check below fails in that case too.
    QString shown;
    for (const auto& item : pass.items) {
        if (item->data(ROLE_ID).toString() == id)
            shown = item->data(ROLE_CREATE_DATE).toString();
    }
    QVERIFY2(shown >= binnedAgain, qPrintable(shown));
}

void TestViewLoader::sizesReadBack_data()
{
    QTest::addColumn<qint64>("bytes");
    // Some sizes lose their exact value when stored: 596 bytes becomes 0.582031, which is 595.9997
    // bytes, and must not drop to 595. 5 GiB is 5242880 KB and is stored as "5.24288e+06", so the
    // loader has to read exponent notation too.
    for (const qint64 bytes : {qint64(1), qint64(100), qint64(595), qint64(596), qint64(1000), qint64(1023),
                               qint64(1024), qint64(1035), qint64(1536), qint64(123456), qint64(1234567),
                               qint64(5) << 30})
        QTest::addRow("%lld bytes", bytes) << bytes;
}

// A file's size is kept in kilobytes with six significant digits, as the
// import and the cloud write it; the view shows the size the file has.
void TestViewLoader::sizesReadBack()
{
    QFETCH(qint64, bytes);
    // Keeps counting across data rows, so each one gets an id of its own, starting at 5001 and
    // clear of the fixture's small ids.
    static int ids = 5000;
    File f;
    f.id = ++ids, f.name = QStringLiteral("sized%1.bin").arg(f.id), f.folderId = "fb";
    f.path = QStringLiteral("/My Folder/Beta/") + f.name;
    f.size = QString::number(double(bytes) / 1024.0, 'g', 6);
    QVERIFY(LoaderRows::addFile(m_lib, f));
    const auto cleanUp = qScopeGuard([&] {
        m_lib.exec(QStringLiteral("DELETE FROM folder_2_file WHERE file_id = ?"), {f.id});
        m_lib.exec(QStringLiteral("DELETE FROM file_info WHERE id = ?"), {f.id});
    });

    Pass pass;
    load(TOOLBAR_MYFOLDER, QStringLiteral("fb"), pass);
    QString shown;
    for (const auto& item : pass.items) {
        if (item->data(ROLE_ID).toString() == QString::number(f.id))
            shown = item->data(ROLE_SIZE_TEXT).toString();
    }
    // Compares the display text because six digits cannot always restore the exact count: 1234567
    // bytes is stored as 1205.63, which gives back about 1234565.
    QCOMPARE(shown, sizeText(static_cast<unsigned long long>(bytes)));
}

void TestViewLoader::stopBetweenRows()
{
    FileDatebaseThread loader;
    loader.slotSetFolderType(TOOLBAR_MYFOLDER);
    loader.slotSetFolderId(QStringLiteral("fm"));

    // The third row holds the loading thread until the GUI thread has
    // stopped the loader, so the stop falls exactly between two rows.
    QSemaphore reached, resume;
    // Counted on the loading thread and read on the GUI thread.
    std::atomic<int> sent{0};
    connect(
        &loader, &FileDatebaseThread::signalAddItem, &loader,
        [&](QStandardItem* item, QString) {
            // Nothing else takes this row, so it is freed here.
            delete item;
            if (++sent == 3) {
                reached.release();
                resume.acquire();
            }
        },
        Qt::DirectConnection);
    // Also connected directly, so the count is complete once wait() returns, without running the
    // event loop.
    std::atomic<int> finished{0};
    connect(&loader, &FileDatebaseThread::signalFinish, &loader, [&] { ++finished; }, Qt::DirectConnection);

    loader.start();
    // From here the loading thread is parked inside the third row's signal. stop() must therefore
    // return without waiting for that thread, since resume is released only afterwards.
    QVERIFY(reached.tryAcquire(1, kWait));
    loader.stop();
    resume.release();
    QVERIFY(loader.wait(kWait));
    // No fourth row may follow the stop, yet the stopped pass still reports its end once.
    QCOMPARE(sent.load(), 3);
    QCOMPARE(finished.load(), 1);
}

// load() cannot be used here, because it waits for an end signal that must not come.
void TestViewLoader::databaseDoesNotOpen()
{
    DataBaseInfo* info = Helper::getCurrectDataBaseInfo();
    const DataBaseInfo saved = *info;
    // The bad name is in place only while the loader is constructed and is put back at once, so
    // the test relies on the loader taking the database name in its constructor. The rest of the
    // test run keeps the real library.
    info->databaseName = QStringLiteral("/proc/no-such-folder/library.db");
    Pass pass;
    {
        FileDatebaseThread loader;
        *info = saved;
        loader.slotSetFolderType(TOOLBAR_MYFOLDER);
        loader.slotSetFolderId(QStringLiteral("fa"));
        QObject context;
        connect(&loader, &FileDatebaseThread::signalAddItem, &context,
                [&pass](QStandardItem* item, QString) { pass.items.emplace_back(item); });
        connect(&loader, &FileDatebaseThread::signalFinish, &context, [&pass] { ++pass.finishes; });
        loader.start();
        QVERIFY(loader.wait(kWait));
        // Delivers anything the loader queued, so that the zero counts below mean nothing was sent
        // and not merely that nothing had arrived yet.
        QCoreApplication::processEvents();
        loader.stop();
    }
    QCOMPARE(int(pass.items.size()), 0);
    QCOMPARE(pass.finishes, 0);
    // Shows that the pass got as far as opening the database and failed there, since a thread that
    // did nothing would also leave both counts at zero.
    QVERIFY(m_lib.logText().contains(QStringLiteral("FileDatebaseThread: open database failed")));
}

// Creates the application object that queued signals need, then runs initTestCase before the test
// functions.
QTEST_MAIN(TestViewLoader)
#include "tst_viewloader.moc"
