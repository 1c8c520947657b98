// Move and copy between folders and the recycle bin's Restore, Delete
// Selected and Empty, driven in the running main window of a stand-in
// account with real clicks on a 1920x1080 X server: check marks in the
// table, the context menu, the folder chooser, the prompts. After each
// command the database and the disk agree, the next round pushes every
// change, and a second device pulls the same library.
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
#include "widgets/selectwidget.h"
#include "widgets/tooltipwidget.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTextDocument>
#include <QtTest>

#include <unistd.h>

using namespace PaneDriver;
using namespace SyncTest;

namespace {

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
QStringList liveNames(const QString& db, const QString& folderId)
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

QString liveFolder(const QString& db, const QString& name, const QString& parentId)
{
    return scalar(db, QStringLiteral("SELECT id FROM folder_info WHERE folder_name = ? AND parent_id = ? AND status = 0;"),
                  {name, parentId})
        .toString();
}

int fileStatus(const QString& db, const QString& fileId)
{
    return scalar(db, QStringLiteral("SELECT status FROM folder_2_file WHERE file_id = ?;"), {fileId}).toInt();
}

// The notices the pane showed since the case began.
QStringList toasts()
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

} // namespace

class TestPaneJobs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void transfer_data();
    void transfer();
    void transferBadInput_data();
    void transferBadInput();
    void recycleBin_data();
    void recycleBin();

private:
    // A new account with the fixture library pushed; the client stays
    // active without synchronisers of its own, for the window's.
    void prepare(const QString& tag);
    void openWindow();
    void openView(ToolBarType type, const QString& folderId);
    QRect rectOf(const QString& name) const;
    void check(const QString& name);
    // Chooses "Move to" or "Copy to" on the checked rows and confirms the
    // target in the folder chooser; returns once the job has ended.
    void transferTo(const QString& targetId, bool move);
    // Presses a recycle-bin button and confirms its prompt.
    void binCommand(const QString& button);
    void waitForJobEnd(QSignalSpy& ended);
    // Disk and database agree; the window closes, a round pushes every
    // change, and a second device pulls the same library.
    void agreeAndSync();

    QString path(const QString& relative) const { return m_client->userFolder() + relative; }
    QString db() const { return m_client->databasePath(); }

    QxTest::LocalCloud m_cloud;
    Environment m_env;
    int m_case = 0;
    QString m_user;
    std::unique_ptr<SyncClient> m_client;
    std::unique_ptr<MainWindow> m_window;
    FileWidget* m_pane = nullptr;
    Library m_lib;
};

void TestPaneJobs::initTestCase()
{
    QX_REQUIRE_LAUNCHER("QX_XVFB", QGuiApplication::platformName() == QLatin1String("xcb"),
                        "X server of tests/widgets/run-under-xvfb.sh");
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080));
    QVERIFY2(m_cloud.start(), qPrintable(m_cloud.lastError()));
    QVERIFY(m_env.setUp(&m_cloud));
    QVERIFY(MainWindowTest::useInstallFolder(m_env.installFolder(), &m_cloud));
    MainWindow::setProcessExit([](int) {});
    NetHelper::setTransferTimeout(kWait);
    Helper::setUploadWaitTimeout(kWait);
}

void TestPaneJobs::cleanup()
{
    JobDisk::setWriteFaultHook(nullptr);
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

void TestPaneJobs::cleanupTestCase()
{
    MainWindow::setProcessExit({});
}

void TestPaneJobs::prepare(const QString& tag)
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
    // The window brings synchronisers of its own.
    QVERIFY(m_client->activate(m_user, false));
    Helper::WriteLastSettingConfIni(QStringLiteral("ShowModel"), QStringLiteral("ShowModel"), QStringLiteral("2"));
}

void TestPaneJobs::openWindow()
{
    m_window.reset(new MainWindow(m_user, LOGIN_ACCOUNT, {}, nullptr));
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    QSignalSpy firstRound(m_window->sysnThread(), &SysnThread::signalSysnSignEnd);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->activateWindow();
    // The window's first round pulls what the fixture pushed; the commands
    // start once it is through, so that its reload cannot move the rows.
    QVERIFY(firstRound.count() > 0 || firstRound.wait(kWait));
    m_pane = m_window->filePane();
    QTRY_VERIFY_WITH_TIMEOUT(m_pane->isLoaded(), kWait);
}

void TestPaneJobs::openView(ToolBarType type, const QString& folderId)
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

QRect TestPaneJobs::rectOf(const QString& name) const
{
    auto* table = m_pane->findChild<FileTableView*>();
    auto* proxy = qobject_cast<QSortFilterProxyModel*>(table->model());
    for (int row = 0; row < m_pane->model()->rowCount(); ++row) {
        QStandardItem* item = m_pane->model()->item(row, 0);
        if (item->data(ROLE_NAME).toString() == name)
            return table->visualRect(proxy->mapFromSource(item->index()));
    }
    return QRect();
}

void TestPaneJobs::check(const QString& name)
{
    auto* table = m_pane->findChild<FileTableView*>();
    QTRY_VERIFY_WITH_TIMEOUT(rectOf(name).isValid(), kWait);
    const QRect r = rectOf(name);
    click(table->viewport(), QPoint(r.left() + 20, r.center().y()));
    for (int row = 0; row < m_pane->model()->rowCount(); ++row) {
        QStandardItem* item = m_pane->model()->item(row, 0);
        if (item->data(ROLE_NAME).toString() == name)
            QTRY_COMPARE(item->data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    }
}

void TestPaneJobs::waitForJobEnd(QSignalSpy& ended)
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

void TestPaneJobs::transferTo(const QString& targetId, bool move)
{
    auto* table = m_pane->findChild<FileTableView*>();
    QString anyChecked;
    for (int row = 0; row < m_pane->model()->rowCount(); ++row) {
        if (m_pane->model()->item(row, 0)->data(Qt::CheckStateRole).toInt() == Qt::Checked)
            anyChecked = m_pane->model()->item(row, 0)->data(ROLE_NAME).toString();
    }
    QVERIFY(!anyChecked.isEmpty());
    menuEntry(*m_pane, table, rectOf(anyChecked).center(),
              move ? QStringLiteral("FileMoveToButtonM") : QStringLiteral("FileCopyToButtonM"));
    if (QTest::currentTestFailed())
        return;
    SelectWidget* chooser = nullptr;
    QTRY_VERIFY((chooser = m_pane->findChild<SelectWidget*>()) && chooser->isVisible());
    QVERIFY(m_window->mask()->isVisible());
    auto* tree = chooser->findChild<QTreeWidget*>(QStringLiteral("SelectTreeWidget"));
    QTreeWidgetItem* target = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole + 2).toString() == targetId)
            target = *it;
    }
    QVERIFY(target);
    tree->scrollToItem(target);
    click(tree->viewport(), tree->visualItemRect(target).center());
    auto* ok = chooser->findChild<QPushButton*>(QStringLiteral("SelectOKButton"));
    QTRY_VERIFY(ok->isEnabled());
    QSignalSpy ended(m_pane, &FileWidget::signalProcesEnd);
    click(ok, ok->rect().center());
    QTRY_VERIFY(!chooser->isVisible());
    QTRY_VERIFY(!m_window->mask()->isVisible());
    waitForJobEnd(ended);
}

void TestPaneJobs::binCommand(const QString& button)
{
    auto* b = m_pane->findChild<QToolButton*>(button);
    QVERIFY(b);
    QTRY_VERIFY(b->isEnabled() && b->isVisible());
    QSignalSpy ended(m_pane, &FileWidget::signalProcesEnd);
    click(b, b->rect().center());
    ReMindMessageBox* box = nullptr;
    QTRY_VERIFY((box = openPrompt(*m_pane)));
    answer(box, true);
    waitForJobEnd(ended);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->mask()->isVisible(), kWait);
}

void TestPaneJobs::agreeAndSync()
{
    const JobFixture::Census census = JobFixture::census(m_client->userFolder(), db());
    QVERIFY2(census.problems.isEmpty(), qPrintable(census.problems.join('\n')));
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

// ----------------------------------------------------------------- move/copy

void TestPaneJobs::transfer_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<QString>("target");       // "docs", "books", "nested", "clash"
    QTest::addColumn<QString>("folderName");   // Scans' name in the target
    QTest::addColumn<QString>("fileName");     // a.png's name in the target
    QTest::addColumn<bool>("sourcesStay");
    for (bool move : {true, false}) {
        const char* verb = move ? "move" : "copy";
        QTest::addRow("%s into a built-in folder", verb) << move << "books" << "Scans" << "a.png" << !move;
        QTest::addRow("%s into a nested folder", verb) << move << "nested" << "Scans" << "a.png" << !move;
        QTest::addRow("%s into a name clash", verb) << move << "clash" << "Scans-1" << "a-1.png" << !move;
    }
    // A move into the folder that holds the entries changes nothing; a copy
    // there makes second copies under free names.
    QTest::addRow("move into the same folder") << true << "docs" << "Scans" << "a.png" << true;
    QTest::addRow("copy into the same folder") << false << "docs" << "Scans-1" << "a-1.png" << true;
}

// A folder with a sub-folder and a loose file, checked in My Documents and
// moved or copied: the tree arrives whole under free names, with records
// for every level, and a move leaves nothing behind.
void TestPaneJobs::transfer()
{
    QFETCH(bool, move);
    QFETCH(QString, target);
    QFETCH(QString, folderName);
    QFETCH(QString, fileName);
    QFETCH(bool, sourcesStay);
    prepare(QTest::currentDataTag());
    const QMap<QString, QPair<QString, QString>> targets{
        {"docs", {kDocs, kDocsPath}},
        {"books", {kBooks, kBooksPath}},
        {"nested", {m_lib.nested, kBooksPath + "/Target/Nested"}},
        {"clash", {m_lib.clash, kBooksPath + "/Clash"}}};
    const QString targetId = targets.value(target).first;
    const QString targetPath = targets.value(target).second;
    openWindow();
    openView(TOOLBAR_MYFOLDER, kDocs);
    check(QStringLiteral("Scans"));
    check(QStringLiteral("a.png"));
    transferTo(targetId, move);
    if (QTest::currentTestFailed())
        return;

    // The copy of the tree, on disk and in the library.
    const QString folderId = liveFolder(db(), folderName, targetId);
    QVERIFY2(!folderId.isEmpty(), qPrintable(liveNames(db(), targetId).join(", ")));
    QCOMPARE(liveNames(db(), folderId), (QStringList{"Inner", "s.png"}));
    QCOMPARE(liveNames(db(), liveFolder(db(), "Inner", folderId)), QStringList{"i.png"});
    QVERIFY(liveNames(db(), targetId).contains(fileName));
    for (const QString& file : {folderName + "/s.png", folderName + "/Inner/i.png", fileName})
        QVERIFY2(QFileInfo::exists(path(targetPath + '/' + file)), qPrintable(file));
    // The sources, kept by a copy, retired by a move.
    QCOMPARE(QFileInfo::exists(path(kDocsPath + "/Scans/Inner/i.png")), sourcesStay);
    QCOMPARE(QFileInfo::exists(path(kDocsPath + "/a.png")), sourcesStay);
    for (const QString& id : {m_lib.a, m_lib.s, m_lib.i})
        QCOMPARE(fileStatus(db(), id), sourcesStay ? 0 : int(RecordStatus::Deleted));
    // The view shows the folder as it is now.
    QTRY_COMPARE_WITH_TIMEOUT(rectOf("Scans").isValid(), sourcesStay || target == "docs", kWait);
    QVERIFY(toasts().isEmpty());
    agreeAndSync();
}

void TestPaneJobs::transferBadInput_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message"); // part of the notice; empty: none
    QTest::addColumn<bool>("arrives");
    QTest::newRow("file vanished before the command") << "vanished" << "no longer on the disk" << false;
    QTest::newRow("target cannot be written") << "unwritable" << "could not be copied" << false;
    QTest::newRow("quotes, percent, emoji and Chinese") << "name" << "" << true;
}

// What cannot be carried is left where it was, with a notice; nothing is
// lost or doubled, and a name of any characters travels as it is.
void TestPaneJobs::transferBadInput()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(bool, arrives);
    prepare(QTest::currentDataTag());
    QString name = QStringLiteral("a.png");
    if (fault == QLatin1String("name")) {
        name = QStringLiteral("it's \"100%\" 😀 发票.png");
        QVERIFY(renameFile(*m_client, m_lib.a, name));
    }
    const QString nestedDir = path(kBooksPath + "/Target/Nested");
    openWindow();
    openView(TOOLBAR_MYFOLDER, kDocs);
    check(name);
    if (fault == QLatin1String("vanished")) {
        QVERIFY(QFile::remove(path(kDocsPath + '/' + name)));
    } else if (fault == QLatin1String("unwritable")) {
        QVERIFY(QFile::setPermissions(nestedDir, QFile::ReadOwner | QFile::ExeOwner));
        // Permissions do not stop the superuser: the write fails all the same.
        if (::geteuid() == 0)
            JobDisk::setWriteFaultHook([nestedDir](const QString& to) { return to.startsWith(nestedDir); });
    }
    transferTo(m_lib.nested, true);
    QFile::setPermissions(nestedDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (QTest::currentTestFailed())
        return;
    if (message.isEmpty()) {
        QVERIFY(toasts().isEmpty());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!toasts().isEmpty(), kWait);
        QVERIFY2(toasts().join(' ').contains(message), qPrintable(toasts().join(' ')));
        QVERIFY2(toasts().join(' ').contains(name), qPrintable(toasts().join(' ')));
    }
    QCOMPARE(liveNames(db(), m_lib.nested).contains(name), arrives);
    QCOMPARE(QFileInfo::exists(nestedDir + '/' + name), arrives);
    // Not carried: the record stays where it was, shown again in its folder.
    QCOMPARE(fileStatus(db(), m_lib.a), arrives ? int(RecordStatus::Deleted) : 0);
    if (fault == QLatin1String("unwritable"))
        QVERIFY(QFileInfo::exists(path(kDocsPath + '/' + name)));
    if (fault == QLatin1String("vanished")) {
        // The record stays where the user can see and remove it; with its
        // bytes back, disk and library agree again.
        QTRY_VERIFY_WITH_TIMEOUT(rectOf(name).isValid(), kWait);
        QVERIFY(QxTest::writeFile(path(kDocsPath + '/' + name), "bytes"));
    }
    agreeAndSync();
}

// ------------------------------------------------------------- recycle bin

void TestPaneJobs::recycleBin_data()
{
    QTest::addColumn<QString>("command");    // toolbar button
    QTest::addColumn<QStringList>("checked"); // rows of the bin to check
    QTest::addColumn<QStringList>("docsAfter");
    QTest::addColumn<QStringList>("binAfter");
    QTest::newRow("restore into a folder that exists")
        << "ToolsRestoreButton" << QStringList{"Scans", "a.png"} << QStringList{"Scans", "a.png"}
        << QStringList{"g.png"};
    QTest::newRow("restore into a folder that is gone")
        << "ToolsRestoreButton" << QStringList{"g.png"} << QStringList{"g.png"} << QStringList{"Scans", "a.png"};
    QTest::newRow("delete completely")
        << "ToolsDeleteSelectedButton" << QStringList{"Scans", "a.png"} << QStringList{} << QStringList{"g.png"};
    QTest::newRow("empty the bin") << "ToolsEmptyButton" << QStringList{} << QStringList{} << QStringList{};
}

// Scans (with a sub-folder), a.png and g.png are in the bin; g.png's folder
// is gone. The command runs from the Deleted view.
void TestPaneJobs::recycleBin()
{
    QFETCH(QString, command);
    QFETCH(QStringList, checked);
    QFETCH(QStringList, docsAfter);
    QFETCH(QStringList, binAfter);
    prepare(QTest::currentDataTag());
    QVERIFY(Helper::Delete_FolderInfos({m_lib.scans}, RecordStatus::InBin));
    QVERIFY(trashFile(m_lib.a, kDocs));
    QVERIFY(trashFile(m_lib.g, m_lib.gone));
    // Gone was deleted completely (on another device, say): its directory
    // went with it, g.png's bytes were kept for the bin.
    QVERIFY(Helper::Delete_FolderInfo(m_lib.gone, RecordStatus::Deleted));
    openWindow();
    openView(TOOLBAR_DELETED, QString());
    QTRY_VERIFY_WITH_TIMEOUT(rectOf("g.png").isValid() && rectOf("Scans").isValid(), kWait);
    for (const QString& name : checked)
        check(name);
    binCommand(command);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(liveNames(db(), kDocs), docsAfter);
    QStringList bin;
    for (int row = 0; row < m_pane->model()->rowCount(); ++row)
        bin << m_pane->model()->item(row, 0)->data(ROLE_NAME).toString();
    bin.sort();
    QCOMPARE(bin, binAfter);
    const bool scansBack = docsAfter.contains("Scans");
    const bool scansDeleted = !scansBack && !binAfter.contains("Scans");
    QCOMPARE(QFileInfo::exists(path(kDocsPath + "/Scans/Inner/i.png")), !scansDeleted);
    // Deleted completely, the folder's files and sub-folders leave the
    // library with it.
    for (const QString& id : {m_lib.s, m_lib.i})
        QCOMPARE(fileStatus(db(), id) == RecordStatus::Deleted, scansDeleted);
    QCOMPARE(liveFolder(db(), "Inner", m_lib.scans).isEmpty(), scansDeleted);
    if (docsAfter.contains("g.png"))
        QVERIFY(QFileInfo::exists(path(kDocsPath + "/g.png")));
    QVERIFY(toasts().isEmpty());
    agreeAndSync();
}

QTEST_MAIN(TestPaneJobs)
#include "tst_panejobs.moc"
