// The view loader's fast path: rows read through the index of the row
// columns come out as they did from the table (which rows, in which order,
// with which roles), thumbnails stored or not, ties in the date kept in the
// order of the folder links; a database without the index still loads. And
// the hold after the first screenful: the worker goes on only once the GUI
// thread has handled what was sent and painted it.
#include "core/helper.h"
#include "library/librarycodes.h"
#include "sync/catchup.h"
#include "sync/filedatebasethread.h"
#include "sync/fileitemrole.h"
#include "tests/library/userlibrary.h"
#include "tests/sync/loaderrows.h"

#include <QPainter>
#include <QStandardItem>
#include <QThread>
#include <QWidget>
#include <QtTest>

#include <atomic>
#include <memory>

using LoaderRows::File;

namespace {

constexpr int kWait = 60000;
const QString kFolder = QStringLiteral("fs");

// "id|cloud id|parent|name|created|updated|kind|path|status|sync|pending|loaded"
QString describe(const QStandardItem& item)
{
    return QStringList{item.data(ROLE_ID).toString(),          item.data(ROLE_CLOUD_ID).toString(),
                       item.data(ROLE_PARENT_ID).toString(),   item.data(ROLE_NAME).toString(),
                       item.data(ROLE_CREATE_DATE).toString(), item.data(ROLE_UPDATE_DATE).toString(),
                       item.data(ROLE_KIND).toString(),        item.data(ROLE_PATH).toString(),
                       item.data(ROLE_STATUS).toString(),      item.data(ROLE_SYNC_STATE).toString(),
                       item.data(ROLE_THUMB_PENDING).toString(), item.data(ROLE_THUMB_LOADED).toString()}
        .join(QLatin1Char('|'));
}

// A widget that counts what reached it and what it showed.
class Screen : public QWidget
{
public:
    int handled = 0;
    int shown = -1; // rows handled at the last paint
    bool painted = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), Qt::white);
        shown = handled;
        painted = true;
    }
};

} // namespace

class TestViewStream : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sameRowsWithoutIndex_data();
    void sameRowsWithoutIndex();
    void largeFolderWhileGuiRuns();
    void catchUpAfterPaint();
    void catchUpCancelled();

private:
    // One pass with the GUI thread's event loop running, as in the pane.
    QStringList load(ToolBarType type, const QString& folderId);

    UserLibrary m_lib;
};

void TestViewStream::initTestCase()
{
    QVERIFY(m_lib.setUp());
    m_lib.clearRows();
    QVERIFY(LoaderRows::addFolder(m_lib, {kFolder, "Stream", "qx0000000", 0, 0, "2024-01-01 00:00:00", "", ""}));
    QVERIFY(LoaderRows::addFolder(m_lib, {"fx", "Other", "qx0000000", 0, 0, "2024-01-01 00:00:00", "", ""}));

    // Thumbnails larger than a page, so that the table keeps them on
    // overflow pages in front of the names.
    const QByteArray thumb = QByteArray(9000, 'A');
    QList<File> files;
    auto file = [&](int id, const char* name, const char* created) {
        File f;
        f.id = id, f.name = name, f.folderId = kFolder, f.created = created, f.thumbnail = thumb;
        f.path = QStringLiteral("/My Folder/Stream/") + f.name, f.size = "2.5";
        return f;
    };
    // Links written in the order below; 7, 3 and 9 share a date and keep
    // this order, not that of their ids.
    File late = file(5, "late.png", "2024-03-05 00:00:00");
    late.updated = "2024-03-06 00:00:00", late.cloudId = "300005", late.updateStatus = 2;
    File cloud = file(6, "cloud.pdf", "2024-03-01 00:00:00");
    cloud.path = "https://127.0.0.1:1/content/file/300006/t", cloud.cloudId = "300006", cloud.thumbnail.clear();
    File binned = file(8, "binned.doc", "2024-02-01 00:00:00");
    binned.linkStatus = 1;
    File pending = file(4, "pending.txt", "2024-03-02 00:00:00");
    pending.sync = 1;
    files << late << file(7, "tie-a.jpg", "2024-03-03 00:00:00") << cloud << file(3, "tie-b.jpg", "2024-03-03 00:00:00")
          << binned << pending << file(9, "tie-c.jpg", "2024-03-03 00:00:00");
    File elsewhere = file(10, "elsewhere.png", "2024-01-01 00:00:00");
    elsewhere.folderId = "fx";
    files << elsewhere;
    for (const File& f : files)
        QVERIFY(LoaderRows::addFile(m_lib, f));
    QVERIFY(LoaderRows::addManyFiles(m_lib, QStringLiteral("fm"), 1000, 3000, QStringLiteral("jpg"), thumb.left(600)));

    QVERIFY(m_lib.exec(QStringLiteral("INSERT INTO recent_file_view (file_id,status,create_date,updatestatus) VALUES "
                                      "(3,0,'2024-04-01 00:00:00',0), (6,0,'2024-04-02 00:00:00',0), "
                                      "(5,1,'2024-04-03 00:00:00',0)")));
    QVERIFY(m_lib.exec(QStringLiteral(
        "INSERT INTO delete_file_view (folder_id,file_id,type,status,create_date,updatestatus) VALUES "
        "('fs',8,1,0,'2024-05-01 00:00:00',3)")));
}

QStringList TestViewStream::load(ToolBarType type, const QString& folderId)
{
    auto loader = std::make_unique<FileDatebaseThread>();
    loader->slotSetFolderType(type);
    loader->slotSetFolderId(folderId);
    QStringList rows;
    int finishes = 0;
    connect(loader.get(), &FileDatebaseThread::signalAddItem, this, [&rows](QStandardItem* item, QString) {
        rows << describe(*item);
        delete item;
    });
    connect(loader.get(), &FileDatebaseThread::signalFinish, this, [&finishes] { ++finishes; });
    loader->start();
    [&] { QTRY_COMPARE_WITH_TIMEOUT(finishes, 1, kWait); }();
    if (!loader->wait(kWait))
        QTest::qFail("the loading thread did not end", __FILE__, __LINE__);
    loader->stop();
    return rows;
}

void TestViewStream::sameRowsWithoutIndex_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("folderId");
    QTest::addColumn<QStringList>("rows");

    const QString p = QStringLiteral("/My Folder/Stream/");
    QTest::newRow("a folder: live files by date, ties in link order, cloud-only marked")
        << int(TOOLBAR_MYFOLDER) << kFolder
        << QStringList{"6|300006|fs|cloud.pdf|2024-03-01 00:00:00||PDF|https://127.0.0.1:1/content/file/300006/t|0|3|1|0",
                       "4||fs|pending.txt|2024-03-02 00:00:00||TXT|" + p + "pending.txt|0|1|1|0",
                       "7||fs|tie-a.jpg|2024-03-03 00:00:00||JPG|" + p + "tie-a.jpg|0|0|1|0",
                       "3||fs|tie-b.jpg|2024-03-03 00:00:00||JPG|" + p + "tie-b.jpg|0|0|1|0",
                       "9||fs|tie-c.jpg|2024-03-03 00:00:00||JPG|" + p + "tie-c.jpg|0|0|1|0",
                       "5|300005|fs|late.png|2024-03-05 00:00:00|2024-03-06 00:00:00|PNG|" + p + "late.png|0|0|1|0"};
    QTest::newRow("recent: live entries, newest first")
        << int(TOOLBAR_RECENT) << QString()
        << QStringList{"6|300006|fs|cloud.pdf|2024-04-02 00:00:00||PDF|https://127.0.0.1:1/content/file/300006/t|0|3|1|0",
                       "3||fs|tie-b.jpg|2024-04-01 00:00:00||JPG|" + p + "tie-b.jpg|0|0|1|0"};
    QTest::newRow("recycle bin: the file dated when it went in")
        << int(TOOLBAR_DELETED) << QString()
        << QStringList{"8||fs|binned.doc|2024-05-01 00:00:00||DOC|" + p + "binned.doc|1|1|1|0"};
}

void TestViewStream::sameRowsWithoutIndex()
{
    QFETCH(int, type);
    QFETCH(QString, folderId);
    QFETCH(QStringList, rows);

    const int mark = m_lib.logText().size();
    QCOMPARE(load(ToolBarType(type), folderId), rows);
    QVERIFY2(!m_lib.logText().mid(mark).contains(QLatin1String("rror")), qPrintable(m_lib.logText().mid(mark)));

    // A database that lacks the index (its creation failed at sign-in)
    // shows the same rows from the table.
    QVERIFY(m_lib.exec(QStringLiteral("DROP INDEX %1").arg(QLatin1String(LibraryIndexes::FileRows))));
    const QStringList fromTable = load(ToolBarType(type), folderId);
    QVERIFY(Helper::CreateInitTable());
    QCOMPARE(fromTable, rows);
}

void TestViewStream::largeFolderWhileGuiRuns()
{
    // More rows than the first screenful, with the GUI thread free to
    // answer the hold: every row once, in date order, one end of the pass.
    const QStringList rows = load(TOOLBAR_MYFOLDER, QStringLiteral("fm"));
    QCOMPARE(rows.size(), 3000);
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(rows.at(i).section(QLatin1Char('|'), 0, 0).toInt(), 1000 + i);
}

void TestViewStream::catchUpAfterPaint()
{
    Screen screen;
    screen.resize(200, 100);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QTRY_VERIFY_WITH_TIMEOUT(screen.painted, kWait);

    // A worker floods the GUI thread with calls that each change the screen,
    // then holds; when it goes on, all of them were handled and shown.
    CatchUp catchUp;
    constexpr int kCalls = 2000;
    std::atomic<bool> back{false}, done{false};
    std::atomic<int> handledThen{-1}, shownThen{-1};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        for (int i = 0; i < kCalls; ++i)
            QMetaObject::invokeMethod(&screen, [&screen] {
                ++screen.handled;
                screen.update();
            }, Qt::QueuedConnection);
        back = catchUp.wait(std::chrono::milliseconds(kWait));
        QMetaObject::invokeMethod(&screen, [&] {
            handledThen = screen.handled;
            shownThen = screen.shown;
            done = true;
        }, Qt::QueuedConnection);
    }));
    worker->start();
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), kWait);
    QVERIFY(worker->wait(kWait));
    QVERIFY(back.load());
    QCOMPARE(handledThen.load(), kCalls);
    QCOMPARE(shownThen.load(), kCalls);
}

void TestViewStream::catchUpCancelled()
{
    // Nobody runs the receiving thread's loop (as when the GUI thread waits
    // for the worker): cancel() ends the wait at once, and every later one.
    CatchUp catchUp;
    std::atomic<bool> result{true};
    std::unique_ptr<QThread> worker(QThread::create([&] { result = catchUp.wait(std::chrono::milliseconds(kWait)); }));
    worker->start();
    catchUp.cancel();
    QVERIFY(worker->wait(kWait));
    QVERIFY(!result.load());
    QVERIFY(!catchUp.wait(std::chrono::milliseconds(kWait)));
}

QTEST_MAIN(TestViewStream)
#include "tst_viewstream.moc"
