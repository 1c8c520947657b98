#pragma once

// The running main window of a stand-in account for tests with real input on
// a 1920x1080 X server (run-under-xvfb.sh): a fresh account per case with a
// small library pushed to the cloud, the window opened on it once its first
// round is through, the folder panel and the pane's table driven by clicks,
// and at the end the check every command must pass: disk and database
// agree, a round pushes every change and a second device pulls the same
// library.

#include "core/helper.h"
#include "core/nethelper.h"
#include "filebrowser/fileitemmodel.h"
#include "filebrowser/fileviews.h"
#include "filebrowser/filewidget.h"
#include "filebrowser/folderwidget.h"
#include "filebrowser/jobs/filejobs.h"
#include "filebrowser/jobs/jobdisk.h"
#include "mainwindow/mainwindow.h"
#include "sync/fileitemrole.h"
#include "sync/sysnthread.h"
#include "tests/filebrowser/panedriver.h"
#include "tests/filejobs/jobfixture.h"
#include "tests/mainwindow/mainwindowtest.h"
#include "tests/support/foldertree.h"
#include "tests/sync/rounddriver.h"
#include "widgets/foldertreewidget.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTextDocument>
#include <QtTest>

#include <memory>

namespace PaneWindow {

using PaneDriver::click;
using namespace SyncTest;

constexpr int kWait = 60000;
const QString kDocs = QStringLiteral("qx0000001");
const QString kBooks = QStringLiteral("qx0000002");
const QString kDocsPath = QStringLiteral("/My Folder/My Documents");
const QString kBooksPath = QStringLiteral("/My Folder/My Books");

// The library every case starts from, pushed to the cloud before the
// window opens:
//   My Documents: Scans/ (s.png, Inner/ (i.png)), a.png, Gone/ (g.png)
//   My Books: Target/ (Nested/), Clash/ (Scans/, a.png)
struct Library {
    QString scans, inner, gone, target, nested, clash;
    QString a, s, i, g;
};

// Live names directly in a folder: sub-folders and files.
inline QStringList liveNames(const QString& db, const QString& folderId)
{
    QStringList out;
    for (const QVariantList& row :
         rows(db, QStringLiteral("SELECT folder_name FROM folder_info WHERE parent_id = ? AND status = 0 "
                                 "UNION ALL SELECT b.file_name FROM folder_2_file a JOIN file_info b ON b.id = a.file_id "
                                 "WHERE a.folder_id = ? AND a.status = 0;"),
              {folderId, folderId}))
        out << row.at(0).toString();
    out.sort();
    return out;
}

inline QString liveFolder(const QString& db, const QString& name, const QString& parentId)
{
    return scalar(db, QStringLiteral("SELECT id FROM folder_info WHERE folder_name = ? AND parent_id = ? AND status = 0;"),
                  {name, parentId})
        .toString();
}

inline int fileStatus(const QString& db, const QString& fileId)
{
    return scalar(db, QStringLiteral("SELECT status FROM folder_2_file WHERE file_id = ?;"), {fileId}).toInt();
}

// The notices the pane showed since the case began.
inline QStringList toasts()
{
    QStringList out;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() != QLatin1String("FilePaneToast") || !top->isVisible())
            continue;
        for (const QLabel* label : top->findChildren<QLabel*>()) {
            QTextDocument text;
            text.setHtml(label->text());
            if (!text.isEmpty())
                out << text.toPlainText();
        }
    }
    return out;
}

class Fixture
{
public:
    // Once per test program: the stand-in, the process set up like the
    // signed-in program, on a screen of that size.
    void setUp(const QSize& screen = QSize(1920, 1080));
    // After each case: the window closed, the notices gone.
    void tearDown();

    // A new account with the fixture library pushed; the client stays
    // active without synchronisers of its own, for the window's. With
    // `remote`, a second device adds remote.png to My Documents first: the
    // window's first round brings it as a file only in the cloud. With
    // `remoteTree` as well, it adds far.png to Scans, deep.png to Scans/Inner
    // and a folder Far with farther.png to Scans: Scans then mixes local and
    // cloud-only files, and Far has no directory here.
    void prepare(const QString& tag, bool remote = false, bool remoteTree = false);
    void openWindow();
    void openView(ToolBarType type, const QString& folderId);
    QRect rectOf(const QString& name, int column = 0) const;
    QStandardItem* row(const QString& name) const;
    FileTableView* table() const { return m_pane->findChild<FileTableView*>(); }
    // A click on the row's check box.
    void check(const QString& name);
    void waitForJobEnd(QSignalSpy& ended);
    // Every file the library knows is on disk, once, and nothing else is.
    void agree();
    // Disk and database agree; the window closes, a round pushes every
    // change, and a second device pulls the same library.
    void agreeAndSync();

    QString path(const QString& relative) const { return m_client->userFolder() + relative; }
    QString db() const { return m_client->databasePath(); }
    MainWindow* window() const { return m_window.get(); }
    const SyncClient& client() const { return *m_client; }
    FileWidget* pane() const { return m_pane; }
    const Library& lib() const { return m_lib; }
    QString user() const { return m_user; }
    QxTest::LocalCloud& cloud() { return m_cloud; }
    QString remoteBytesDigest() const { return m_remoteDigest; }

private:
    QxTest::LocalCloud m_cloud;
    SyncTest::Environment m_env;
    int m_case = 0;
    QString m_user;
    std::unique_ptr<SyncClient> m_client;
    std::unique_ptr<MainWindow> m_window;
    FileWidget* m_pane = nullptr;
    Library m_lib;
    QString m_remoteDigest;
};

inline void Fixture::setUp(const QSize& screen)
{
    QX_REQUIRE_LAUNCHER("QX_XVFB", QGuiApplication::platformName() == QLatin1String("xcb"),
                        "X server of tests/widgets/run-under-xvfb.sh");
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), screen);
    QVERIFY2(m_cloud.start(), qPrintable(m_cloud.lastError()));
    QVERIFY(m_env.setUp(&m_cloud));
    QVERIFY(MainWindowTest::useInstallFolder(m_env.installFolder(), &m_cloud));
    MainWindow::setProcessExit([](int) {});
    NetHelper::setTransferTimeout(kWait);
    Helper::setUploadWaitTimeout(kWait);
}

inline void Fixture::tearDown()
{
    JobDisk::setWriteFaultHook(nullptr);
    JobDisk::setCheckpointHook(nullptr);
    m_window.reset();
    m_pane = nullptr;
    if (m_client)
        m_client->deactivate();
    m_client.reset();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QLatin1String("FilePaneToast"))
            top->close();
    }
}

inline void Fixture::prepare(const QString& tag, bool remote, bool remoteTree)
{
    m_user = m_env.signUp(QStringLiteral("jobs%1@mail.test").arg(++m_case));
    QVERIFY(!m_user.isEmpty());
    // A data root with a blank and a dot in its name, as a clone may have.
    m_client = m_env.newClient(QStringLiteral("device %1.%2").arg(m_case).arg(tag.left(8).replace(' ', '-')));
    QVERIFY(m_client->activate(m_user));
    Library& l = m_lib;
    l = Library();
    l.scans = addFolder(QStringLiteral("Scans"), kDocs);
    l.inner = addFolder(QStringLiteral("Inner"), l.scans);
    l.gone = addFolder(QStringLiteral("Gone"), kDocs);
    l.target = addFolder(QStringLiteral("Target"), kBooks);
    l.nested = addFolder(QStringLiteral("Nested"), l.target);
    l.clash = addFolder(QStringLiteral("Clash"), kBooks);
    const QString clashScans = addFolder(QStringLiteral("Scans"), l.clash);
    for (const QString& id : {l.scans, l.inner, l.gone, l.target, l.nested, l.clash, clashScans})
        QVERIFY(!id.isEmpty());
    for (const QString& dir : {kDocsPath + "/Gone", kBooksPath + "/Target/Nested", kBooksPath + "/Clash/Scans"})
        QVERIFY(QDir().mkpath(path(dir)));
    l.a = importFile(*m_client, kDocs, kDocsPath, QStringLiteral("a.png"), 3);
    l.s = importFile(*m_client, l.scans, kDocsPath + "/Scans", QStringLiteral("s.png"), 5);
    l.i = importFile(*m_client, l.inner, kDocsPath + "/Scans/Inner", QStringLiteral("i.png"), 7);
    l.g = importFile(*m_client, l.gone, kDocsPath + "/Gone", QStringLiteral("g.png"), 9);
    QVERIFY(!importFile(*m_client, l.clash, kBooksPath + "/Clash", QStringLiteral("a.png"), 11).isEmpty());
    for (const QString& id : {l.a, l.s, l.i, l.g})
        QVERIFY(!id.isEmpty());
    QVERIFY(m_client->driver()->runRound(true, kWait));
    QCOMPARE(pending(db()), QStringList());
    if (remote) {
        m_client->deactivate();
        auto other = m_env.newClient(QStringLiteral("remote %1.c").arg(m_case));
        QVERIFY(other->activate(m_user));
        QVERIFY(other->driver()->runRound(false, kWait));
        QVERIFY(!importFile(*other, kDocs, kDocsPath, QStringLiteral("remote.png"), 13).isEmpty());
        if (remoteTree) {
            const QString far = addFolder(QStringLiteral("Far"), l.scans);
            QVERIFY(!far.isEmpty());
            QVERIFY(!importFile(*other, l.scans, kDocsPath + "/Scans", QStringLiteral("far.png"), 15).isEmpty());
            QVERIFY(!importFile(*other, l.inner, kDocsPath + "/Scans/Inner", QStringLiteral("deep.png"), 17).isEmpty());
            QVERIFY(!importFile(*other, far, kDocsPath + "/Scans/Far", QStringLiteral("farther.png"), 19).isEmpty());
        }
        m_remoteDigest = QString::fromLatin1(QCryptographicHash::hash(
            QxTest::readFile(other->userFolder() + kDocsPath + "/remote.png"), QCryptographicHash::Md5).toHex());
        QVERIFY(other->driver()->runRound(true, kWait));
        QCOMPARE(pending(other->databasePath()), QStringList());
        other->deactivate();
    }
    // The window brings synchronisers of its own.
    QVERIFY(m_client->activate(m_user, false));
    Helper::WriteLastSettingConfIni(QStringLiteral("ShowModel"), QStringLiteral("ShowModel"), QStringLiteral("2"));
}

inline void Fixture::openWindow()
{
    m_window.reset(new MainWindow(m_user, LOGIN_ACCOUNT, {}, nullptr));
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    QSignalSpy firstRound(m_window->rounds(), &SyncRounds::roundEnded);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Maximised, as a window manager would make it.
    m_window->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    m_window->activateWindow();
    // The window's first round pulls what the fixture pushed; the commands
    // start once it has ended and its reload of the view is through, so
    // that the reload cannot move the rows.
    QVERIFY(firstRound.count() > 0 || firstRound.wait(kWait));
    m_pane = m_window->filePane();
    QTRY_VERIFY_WITH_TIMEOUT(m_pane->isLoaded(), kWait);
}

inline void Fixture::openView(ToolBarType type, const QString& folderId)
{
    QTreeWidget* tree = m_window->folderPanel()->tree();
    QTreeWidgetItem* item = QxTest::treeItemFor(tree, type, folderId);
    QVERIFY(item);
    tree->scrollToItem(item);
    click(tree->viewport(), tree->visualItemRect(item).center());
    QTRY_COMPARE_WITH_TIMEOUT(m_pane->viewType(), type, kWait);
    if (!folderId.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(m_pane->currentFolderId(), folderId, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(m_pane->isLoaded(), kWait);
}

inline QStandardItem* Fixture::row(const QString& name) const
{
    for (int row = 0; row < m_pane->model()->rowCount(); ++row) {
        QStandardItem* item = m_pane->model()->item(row, 0);
        if (item->data(ROLE_NAME).toString() == name)
            return item;
    }
    return nullptr;
}

inline QRect Fixture::rectOf(const QString& name, int column) const
{
    const QStandardItem* item = row(name);
    if (!item)
        return QRect();
    auto* proxy = qobject_cast<QSortFilterProxyModel*>(table()->model());
    const QModelIndex index = proxy->mapFromSource(item->index());
    return table()->visualRect(index.sibling(index.row(), column));
}

inline void Fixture::check(const QString& name)
{
    QTRY_VERIFY_WITH_TIMEOUT(rectOf(name).isValid(), kWait);
    const QRect r = rectOf(name);
    click(table()->viewport(), QPoint(r.left() + 20, r.center().y()));
    QTRY_VERIFY_WITH_TIMEOUT(row(name) && row(name)->data(Qt::CheckStateRole).toInt() == int(Qt::Checked), kWait);
}

inline void Fixture::waitForJobEnd(QSignalSpy& ended)
{
    QTRY_VERIFY_WITH_TIMEOUT(ended.count() > 0, kWait);
    FileJobs* jobs = m_pane->findChild<FileJobs*>();
    QVERIFY(jobs);
    QVERIFY(jobs->waitForJobs(kWait));
    // The reloads the job's end asked for.
    QTRY_VERIFY_WITH_TIMEOUT(m_pane->isLoaded(), kWait);
    QCoreApplication::processEvents();
    QTRY_VERIFY_WITH_TIMEOUT(m_pane->isLoaded(), kWait);
}

inline void Fixture::agree()
{
    const JobFixture::Census census = JobFixture::census(m_client->userFolder(), db());
    QVERIFY2(census.problems.isEmpty(), qPrintable(census.problems.join('\n')));
}

inline void Fixture::agreeAndSync()
{
    agree();
    if (QTest::currentTestFailed())
        return;
    QPointer<SysnThread> pull = m_window->sysnThread();
    QPointer<UploadThread> push = m_window->uploadThread();
    m_window.reset();
    m_pane = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(pull.isNull() && push.isNull(), kWait);

    QVERIFY(m_client->activate(m_user));
    QVERIFY(m_client->driver()->runRound(true, kWait));
    QCOMPARE(pending(db()), QStringList());
    const QStringList seen = snapshot(db());
    m_client->deactivate();

    auto other = m_env.newClient(QStringLiteral("other %1.b").arg(m_case));
    QVERIFY(other->activate(m_user));
    QVERIFY(other->driver()->runRound(false, kWait));
    QCOMPARE(snapshot(other->databasePath()), seen);
    other->deactivate();
    QVERIFY(m_client->activate(m_user, false));
}

} // namespace PaneWindow
