// Move and copy between folders, the recycle bin's Restore, Delete Selected
// and Empty, cloud downloads and a rename's round, driven in the running
// main window of a stand-in account with real clicks on a 1920x1080 X
// server: check marks in the table, the context menu, the folder chooser,
// the prompts. After each
// command the database and the disk agree, the next round pushes every
// change, and a second device pulls the same library.
#include "tests/mainwindow/panewindow.h"
#include "widgets/loadingwidget.h"
#include "widgets/selectwidget.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardItemModel>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <unistd.h>

using namespace PaneDriver;
using namespace PaneWindow;

namespace {

// A picture of the screen, for people to look at.
void shoot(const QString& name, const QList<QWidget*>& shown)
{
    QVERIFY(QDir().mkpath(QStringLiteral(QX_SHOT_DIR)));
    for (QWidget* widget : shown)
        widget->repaint();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    QVERIFY(!shot.isNull());
    QVERIFY(shot.save(QStringLiteral(QX_SHOT_DIR "/%1.png").arg(name)));
}

// A move held between its copy and its commit until released, and released
// at the latest when the case ends. Shared with the pool thread, which may
// outlive a failed check.
struct HeldMove {
    std::shared_ptr<std::atomic<bool>> reached = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(false);

    HeldMove()
    {
        JobDisk::setCheckpointHook([reached = reached, release = release](const QString& point) {
            if (point != QLatin1String("copied"))
                return;
            *reached = true;
            while (!*release)
                QThread::msleep(5);
        });
    }
    ~HeldMove() { *release = true; }
};

} // namespace

class TestPaneJobs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_w.setUp(); }
    void cleanup() { m_w.tearDown(); }
    void cleanupTestCase() { MainWindow::setProcessExit({}); }

    void transfer_data();
    void transfer();
    void transferBadInput_data();
    void transferBadInput();
    void recycleBin_data();
    void recycleBin();
    void closingDuringAMoveWaits();
    void windowCoveredDuringAMove();
    void cloudOnlyFile_data();
    void cloudOnlyFile();
    void mixedTree_data();
    void mixedTree();
    void cloudDownload_data();
    void cloudDownload();
    void closingDuringACloudDownload();
    void renameRunsARound();
    void screens();

private:
    // Chooses "Move to" or "Copy to" on the checked rows and confirms the
    // target in the folder chooser; returns once the job has ended.
    void transferTo(const QString& targetId, bool move, bool waitForEnd = true);
    // Presses a recycle-bin button and confirms its prompt.
    void binCommand(const QString& button);
    // Renames a row of the view with the context menu's Rename, typing over
    // the selected part of its name and confirming with the button.
    void renameRow(const QString& name, const QString& typed);

    // The id and the relative path of a target named in a table: "docs",
    // "books", "nested" or "clash".
    QPair<QString, QString> targetOf(const QString& name) const;
    QString path(const QString& relative) const { return m_w.path(relative); }
    QString db() const { return m_w.db(); }

    Fixture m_w;
};

void TestPaneJobs::transferTo(const QString& targetId, bool move, bool waitForEnd)
{
    QString anyChecked;
    for (int row = 0; row < m_w.pane()->model()->rowCount(); ++row) {
        if (m_w.pane()->model()->item(row, 0)->data(Qt::CheckStateRole).toInt() == Qt::Checked)
            anyChecked = m_w.pane()->model()->item(row, 0)->data(ROLE_NAME).toString();
    }
    QVERIFY(!anyChecked.isEmpty());
    menuEntry(*m_w.pane(), m_w.table(), m_w.rectOf(anyChecked).center(),
              move ? QStringLiteral("FileMoveToButtonM") : QStringLiteral("FileCopyToButtonM"));
    if (QTest::currentTestFailed())
        return;
    SelectWidget* chooser = nullptr;
    QTRY_VERIFY((chooser = m_w.pane()->findChild<SelectWidget*>()) && chooser->isVisible());
    QVERIFY(m_w.window()->mask()->isVisible());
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
    QSignalSpy ended(m_w.pane(), &FileWidget::signalProcesEnd);
    click(ok, ok->rect().center());
    QTRY_VERIFY(!chooser->isVisible());
    if (!waitForEnd)
        return;
    m_w.waitForJobEnd(ended);
    // Covered until the job is through.
    QTRY_VERIFY(!m_w.window()->mask()->isVisible());
}

QPair<QString, QString> TestPaneJobs::targetOf(const QString& name) const
{
    const QMap<QString, QPair<QString, QString>> targets{
        {"docs", {kDocs, kDocsPath}},
        {"books", {kBooks, kBooksPath}},
        {"nested", {m_w.lib().nested, kBooksPath + "/Target/Nested"}},
        {"clash", {m_w.lib().clash, kBooksPath + "/Clash"}}};
    return targets.value(name);
}

void TestPaneJobs::binCommand(const QString& button)
{
    auto* b = m_w.pane()->findChild<QToolButton*>(button);
    QVERIFY(b);
    QTRY_VERIFY(b->isEnabled() && b->isVisible());
    QSignalSpy ended(m_w.pane(), &FileWidget::signalProcesEnd);
    click(b, b->rect().center());
    ReMindMessageBox* box = nullptr;
    QTRY_VERIFY((box = openPrompt(*m_w.pane())));
    answer(box, true);
    m_w.waitForJobEnd(ended);
    QTRY_VERIFY_WITH_TIMEOUT(!m_w.window()->mask()->isVisible(), kWait);
}

void TestPaneJobs::renameRow(const QString& name, const QString& typed)
{
    menuEntry(*m_w.pane(), m_w.table(), m_w.rectOf(name).center(), QStringLiteral("FileRenameButtonM"));
    QLineEdit* editor = nullptr;
    QTRY_VERIFY((editor = m_w.table()->findChild<QLineEdit*>(QStringLiteral("RenameLineEdit"))));
    typeText(editor, typed);
    click(m_w.table()->viewport(), renameButton(m_w.rectOf(name), true, false));
    QTRY_VERIFY(!m_w.table()->findChild<QLineEdit*>(QStringLiteral("RenameLineEdit")));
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
    m_w.prepare(QTest::currentDataTag());
    const QString targetId = targetOf(target).first;
    const QString targetPath = targetOf(target).second;
    m_w.openWindow();
    m_w.openView(TOOLBAR_MYFOLDER, kDocs);
    m_w.check(QStringLiteral("Scans"));
    m_w.check(QStringLiteral("a.png"));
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
    for (const QString& id : {m_w.lib().a, m_w.lib().s, m_w.lib().i})
        QCOMPARE(fileStatus(db(), id), sourcesStay ? 0 : int(RecordStatus::Deleted));
    // The view shows the folder as it is now.
    QTRY_COMPARE_WITH_TIMEOUT(m_w.rectOf("Scans").isValid(), sourcesStay || target == "docs", kWait);
    QVERIFY(toasts().isEmpty());
    m_w.agreeAndSync();
}

void TestPaneJobs::transferBadInput_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message"); // part of the notice; empty: none
    QTest::addColumn<bool>("arrives");
    QTest::newRow("file vanished before the command") << "vanished" << "no longer on the disk" << false;
    QTest::newRow("target cannot be written") << "unwritable" << "could not be copied" << false;
    QTest::newRow("quotes, percent, emoji and Chinese") << "name" << "" << true;
    QTest::newRow("read-only file") << "read-only" << "" << true;
}

// What cannot be carried is left where it was, with a notice; nothing is
// lost or doubled, and a name of any characters travels as it is.
void TestPaneJobs::transferBadInput()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(bool, arrives);
    m_w.prepare(QTest::currentDataTag());
    QString name = QStringLiteral("a.png");
    if (fault == QLatin1String("name")) {
        name = QStringLiteral("it's \"100%\" 😀 发票.png");
        QVERIFY(renameFile(m_w.client(), m_w.lib().a, name));
    }
    const QString nestedDir = path(kBooksPath + "/Target/Nested");
    m_w.openWindow();
    m_w.openView(TOOLBAR_MYFOLDER, kDocs);
    m_w.check(name);
    if (fault == QLatin1String("vanished")) {
        QVERIFY(QFile::remove(path(kDocsPath + '/' + name)));
    } else if (fault == QLatin1String("read-only")) {
        QVERIFY(QFile::setPermissions(path(kDocsPath + '/' + name), QFile::ReadOwner));
    } else if (fault == QLatin1String("unwritable")) {
        QVERIFY(QFile::setPermissions(nestedDir, QFile::ReadOwner | QFile::ExeOwner));
        // Permissions do not stop the superuser: the write fails all the same.
        if (::geteuid() == 0)
            JobDisk::setWriteFaultHook([nestedDir](const QString& to) { return to.startsWith(nestedDir); });
    }
    transferTo(m_w.lib().nested, true);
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
    QCOMPARE(liveNames(db(), m_w.lib().nested).contains(name), arrives);
    QCOMPARE(QFileInfo::exists(nestedDir + '/' + name), arrives);
    // Not carried: the record stays where it was, shown again in its folder.
    QCOMPARE(fileStatus(db(), m_w.lib().a), arrives ? int(RecordStatus::Deleted) : 0);
    if (fault == QLatin1String("unwritable"))
        QVERIFY(QFileInfo::exists(path(kDocsPath + '/' + name)));
    if (fault == QLatin1String("vanished")) {
        // The record stays where the user can see and remove it; with its
        // bytes back, disk and library agree again.
        QTRY_VERIFY_WITH_TIMEOUT(m_w.rectOf(name).isValid(), kWait);
        QVERIFY(QxTest::writeFile(path(kDocsPath + '/' + name), "bytes"));
    }
    m_w.agreeAndSync();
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
    m_w.prepare(QTest::currentDataTag());
    QVERIFY(Helper::Delete_FolderInfos({m_w.lib().scans}, RecordStatus::InBin));
    QVERIFY(trashFile(m_w.lib().a, kDocs));
    QVERIFY(trashFile(m_w.lib().g, m_w.lib().gone));
    // Gone was deleted completely (on another device, say): its directory
    // went with it, g.png's bytes were kept for the bin.
    QVERIFY(Helper::Delete_FolderInfo(m_w.lib().gone, RecordStatus::Deleted));
    m_w.openWindow();
    m_w.openView(TOOLBAR_DELETED, QString());
    QTRY_VERIFY_WITH_TIMEOUT(m_w.rectOf("g.png").isValid() && m_w.rectOf("Scans").isValid(), kWait);
    for (const QString& name : checked)
        m_w.check(name);
    binCommand(command);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(liveNames(db(), kDocs), docsAfter);
    QStringList bin;
    for (int row = 0; row < m_w.pane()->model()->rowCount(); ++row)
        bin << m_w.pane()->model()->item(row, 0)->data(ROLE_NAME).toString();
    bin.sort();
    QCOMPARE(bin, binAfter);
    const bool scansBack = docsAfter.contains("Scans");
    const bool scansDeleted = !scansBack && !binAfter.contains("Scans");
    QCOMPARE(QFileInfo::exists(path(kDocsPath + "/Scans/Inner/i.png")), !scansDeleted);
    // Deleted completely, the folder's files and sub-folders leave the
    // library with it.
    for (const QString& id : {m_w.lib().s, m_w.lib().i})
        QCOMPARE(fileStatus(db(), id) == RecordStatus::Deleted, scansDeleted);
    QCOMPARE(liveFolder(db(), "Inner", m_w.lib().scans).isEmpty(), scansDeleted);
    if (docsAfter.contains("g.png"))
        QVERIFY(QFileInfo::exists(path(kDocsPath + "/g.png")));
    QVERIFY(toasts().isEmpty());
    m_w.agreeAndSync();
}

// Closing the window while a move is between its copy and its commit waits
// for the step (bounded), so the library is whole when the process ends.
void TestPaneJobs::closingDuringAMoveWaits()
{
    m_w.prepare(QStringLiteral("closing"));
    m_w.openWindow();
    m_w.openView(TOOLBAR_MYFOLDER, kDocs);
    m_w.check(QStringLiteral("a.png"));
    const HeldMove held;
    transferTo(m_w.lib().nested, true, false);
    QTRY_VERIFY_WITH_TIMEOUT(*held.reached, kWait);
    FileJobs* jobs = m_w.pane()->findChild<FileJobs*>();
    QCOMPARE(jobs->runningJobs(), 1);
    // Let go from another thread: the GUI thread is inside the close.
    std::thread releaser([release = held.release] {
        QThread::msleep(200);
        *release = true;
    });
    QSignalSpy ended(m_w.pane(), &FileWidget::signalProcesEnd);
    m_w.window()->close();
    releaser.join();
    JobDisk::setCheckpointHook(nullptr);
    QCOMPARE(jobs->runningJobs(), 0);
    // The program ends here; the test keeps the window, which takes the
    // job's last reports before it goes.
    QTRY_VERIFY_WITH_TIMEOUT(ended.count() > 0, kWait);
    QCOMPARE(liveNames(db(), m_w.lib().nested), QStringList{"a.png"});
    QCOMPARE(fileStatus(db(), m_w.lib().a), int(RecordStatus::Deleted));
    m_w.agreeAndSync();
}

// While a move copies a.png into Gone, the window stays covered: the user's
// right click on Gone (for Rename or Delete), the Delete key on the rows
// still checked and a click on another folder in the panel all meet the
// cover. Once the move is through, Gone is as it was plus a.png, and every
// row opens.
void TestPaneJobs::windowCoveredDuringAMove()
{
    QVERIFY(XInput::available());
    m_w.prepare(QStringLiteral("covered"));
    m_w.openWindow();
    m_w.openView(TOOLBAR_MYFOLDER, kDocs);
    m_w.check(QStringLiteral("Gone"));
    m_w.check(QStringLiteral("a.png"));
    const HeldMove held;
    transferTo(m_w.lib().gone, true, false);
    QTRY_VERIFY_WITH_TIMEOUT(*held.reached, kWait);
    QVERIFY(m_w.window()->mask()->isVisible());

    QVERIFY(XInput::click(m_w.table()->viewport(), m_w.rectOf(QStringLiteral("Gone")).center(), 3));
    QVERIFY(XInput::key(QStringLiteral("Delete")));
    QTreeWidget* tree = m_w.window()->folderPanel()->tree();
    QTreeWidgetItem* books = QxTest::treeItemFor(tree, TOOLBAR_MYFOLDER, kBooks);
    QVERIFY(books);
    QVERIFY(XInput::click(tree->viewport(), tree->visualItemRect(books).center()));
    auto* menu = m_w.pane()->findChild<QMenu*>(QStringLiteral("FileWidgetMenu"));
    QVERIFY(!menu || !menu->isVisible());
    QVERIFY(!openPrompt(*m_w.pane()));
    QCOMPARE(m_w.pane()->currentFolderId(), kDocs);
    QVERIFY(m_w.window()->mask()->isVisible());

    QSignalSpy ended(m_w.pane(), &FileWidget::signalProcesEnd);
    *held.release = true;
    m_w.waitForJobEnd(ended);
    JobDisk::setCheckpointHook(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!m_w.window()->mask()->isVisible(), kWait);
    QCOMPARE(liveFolder(db(), QStringLiteral("Gone"), kDocs), m_w.lib().gone);
    QCOMPARE(liveNames(db(), m_w.lib().gone), (QStringList{"a.png", "g.png"}));
    QVERIFY(toasts().isEmpty());
    m_w.agreeAndSync();
}

void TestPaneJobs::cloudOnlyFile_data()
{
    QTest::addColumn<bool>("move");
    QTest::newRow("move") << true;
    QTest::newRow("copy") << false;
}

// A file only in the cloud has no bytes to carry: a move takes its record,
// cloud address and cloud id along to the target, and the round settles it;
// a copy is refused and leaves the library as it was. Nothing is written on
// disk either way.
void TestPaneJobs::cloudOnlyFile()
{
    QFETCH(bool, move);
    m_w.prepare(QTest::currentDataTag(), true);
    m_w.openWindow();
    m_w.openView(TOOLBAR_MYFOLDER, kDocs);
    QTRY_VERIFY_WITH_TIMEOUT(m_w.row("remote.png"), kWait);
    const QString id = m_w.row("remote.png")->data(ROLE_ID).toString();
    m_w.check(QStringLiteral("remote.png"));
    transferTo(m_w.lib().nested, move);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(liveNames(db(), m_w.lib().nested), move ? QStringList{"remote.png"} : QStringList());
    QVERIFY(!QFileInfo::exists(path(kBooksPath + "/Target/Nested/remote.png")));
    const QString stored = scalar(db(), "SELECT b.file_path FROM folder_2_file a JOIN file_info b ON b.id = a.file_id "
                                        "WHERE b.id = ? AND a.status = 0", {id}).toString();
    QVERIFY2(stored.startsWith("https://"), qPrintable(stored));
    const QString liveIn = scalar(db(), "SELECT folder_id FROM folder_2_file WHERE file_id = ? AND status = 0",
                                  {id}).toString();
    QCOMPARE(liveIn, move ? m_w.lib().nested : kDocs);
    m_w.agreeAndSync();
}

void TestPaneJobs::mixedTree_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<QString>("target");     // "nested", "clash", "docs"
    QTest::addColumn<QString>("folderName"); // Scans' name in the target
    QTest::newRow("move into a nested folder") << true << "nested" << "Scans";
    QTest::newRow("move into a name clash") << true << "clash" << "Scans-1";
    QTest::newRow("copy into a nested folder") << false << "nested" << "Scans";
    QTest::newRow("copy into the same folder") << false << "docs" << "Scans-1";
}

// Scans holds local files (s.png, Inner/i.png) and files only in the cloud
// (far.png, Inner/deep.png, Far/farther.png, Far without a directory here).
// A move carries the whole tree, the cloud-only files by their links with
// their records and cloud ids; a copy carries the folders and the local
// files and says in one notice that the three cloud-only files were left.
// The round then settles every row, and a second device agrees.
void TestPaneJobs::mixedTree()
{
    QFETCH(bool, move);
    QFETCH(QString, target);
    QFETCH(QString, folderName);
    m_w.prepare(QTest::currentDataTag(), true, true);
    const QString targetId = targetOf(target).first;
    const QString targetPath = targetOf(target).second;
    m_w.openWindow();
    m_w.openView(TOOLBAR_MYFOLDER, kDocs);
    // The cloud-only files as the window's first round brought them.
    const QString cloudOnlySql = QStringLiteral("SELECT file_name, id, cloud_file_id FROM file_info WHERE "
                                                "file_name IN ('far.png', 'deep.png', 'farther.png') AND "
                                                "file_path LIKE 'https://%' ORDER BY file_name;");
    const QList<QVariantList> cloudOnly = rows(db(), cloudOnlySql);
    QCOMPARE(cloudOnly.size(), 3);
    QVERIFY(!QFileInfo::exists(path(kDocsPath + "/Scans/Far")));
    m_w.check(QStringLiteral("Scans"));
    transferTo(targetId, move);
    if (QTest::currentTestFailed())
        return;

    const QString scans = liveFolder(db(), folderName, targetId);
    QVERIFY2(!scans.isEmpty(), qPrintable(liveNames(db(), targetId).join(", ")));
    const QString inner = liveFolder(db(), "Inner", scans);
    const QString far = liveFolder(db(), "Far", scans);
    QVERIFY(!inner.isEmpty() && !far.isEmpty());
    const QStringList top = move ? QStringList{"Far", "Inner", "far.png", "s.png"} : QStringList{"Far", "Inner", "s.png"};
    QCOMPARE(liveNames(db(), scans), top);
    QCOMPARE(liveNames(db(), inner), move ? (QStringList{"deep.png", "i.png"}) : QStringList{"i.png"});
    QCOMPARE(liveNames(db(), far), move ? QStringList{"farther.png"} : QStringList());
    for (const QString& file : {"/s.png", "/Inner/i.png"})
        QVERIFY2(QFileInfo::exists(path(targetPath + '/' + folderName + file)), qPrintable(file));
    // Nothing of the cloud-only files reached the disk, and they are the
    // same records as before: a copy left them where they were.
    QCOMPARE(rows(db(), cloudOnlySql), cloudOnly);
    for (const QString& name : {"far.png", "deep.png", "farther.png"})
        QVERIFY(!QFileInfo::exists(path(targetPath + '/' + folderName + '/' + name)));
    const QString liveLinks = QStringLiteral("SELECT count(*) FROM folder_2_file a JOIN file_info b ON b.id = a.file_id "
                                             "WHERE a.status = 0 AND b.file_path LIKE 'https://%' AND a.folder_id IN "
                                             "(?, ?, ?);");
    QCOMPARE(scalar(db(), liveLinks, {scans, inner, far}).toInt(), move ? 3 : 0);
    QCOMPARE(scalar(db(), liveLinks, {m_w.lib().scans, m_w.lib().inner, liveFolder(db(), "Far", m_w.lib().scans)})
                 .toInt(),
             move ? 0 : 3);
    if (move) {
        QVERIFY(toasts().isEmpty());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!toasts().isEmpty(), kWait);
        // One notice for the three, naming how many and why.
        const QString shown = toasts().join(' ');
        QVERIFY2(shown.contains("3 files are only in the cloud and were not copied"), qPrintable(shown));
        QCOMPARE(shown.count("only in the cloud"), 1);
        if (target == QLatin1String("nested"))
            shoot(QStringLiteral("panejobs-copy-left-in-cloud"), {m_w.window()});
    }
    m_w.agreeAndSync();
}

void TestPaneJobs::cloudDownload_data()
{
    QTest::addColumn<bool>("fromSearch");
    QTest::addColumn<bool>("cloudFails");
    // The downloading file itself is renamed, and another file takes its
    // old name, while its bytes are on the way.
    QTest::addColumn<bool>("ownNameTaken");
    QTest::newRow("double click, another file renamed meanwhile") << false << false << false;
    QTest::newRow("search, another file renamed meanwhile") << true << false << false;
    QTest::newRow("double click, the cloud fails") << false << true << false;
    QTest::newRow("search, the cloud fails") << true << true << false;
    QTest::newRow("double click, renamed and its old name taken meanwhile") << false << false << true;
}

// A cloud-only picture is opened while the stand-in holds its bytes: the
// reloads and the round that a rename of another file brings meanwhile do
// not cut the download off, and the picture opens once it is in. A download
// the cloud refuses ends at once with a message, from the search as from a
// double click. A file renamed while it downloads keeps its new name and
// lands under it; the file that took its old name meanwhile is not touched.
void TestPaneJobs::cloudDownload()
{
    QFETCH(bool, fromSearch);
    QFETCH(bool, cloudFails);
    QFETCH(bool, ownNameTaken);
    m_w.prepare(QTest::currentDataTag(), true);
    m_w.openWindow();
    m_w.openView(TOOLBAR_MYFOLDER, kDocs);
    QTRY_VERIFY_WITH_TIMEOUT(m_w.row("remote.png"), kWait);
    const QString url = m_w.row("remote.png")->data(ROLE_PATH).toString();
    QVERIFY2(url.startsWith("https://"), qPrintable(url));
    const QString content = QUrl(url).path().mid(1);
    QVERIFY(m_w.cloud().fail(cloudFails ? QJsonObject{{"mode", "http"}, {"httpStatus", 500}, {"path", content}}
                                        : QJsonObject{{"mode", "hold"}, {"path", content}}));
    const auto released = qScopeGuard([this] { m_w.cloud().clearFailures(); });
    const int since = m_w.cloud().lastRequestSeq();
    QSignalSpy imageTool(m_w.pane(), &FileWidget::signalStartImageToolApp);
    if (fromSearch) {
        // What the title bar's search hands the pane: a suggestion's row.
        QStandardItemModel suggestions;
        suggestions.appendRow(m_w.row("remote.png")->clone());
        m_w.pane()->slotOpenSearchFile(suggestions.index(0, 0));
    } else {
        doubleClick(m_w.table()->viewport(), m_w.rectOf("remote.png").center());
    }
    auto asked = [&] {
        int n = 0;
        for (const QJsonValue& request : m_w.cloud().requests(since))
            n += request.toObject().value("path").toString() == content ? 1 : 0;
        return n;
    };
    QTRY_VERIFY_WITH_TIMEOUT(asked() > 0, kWait);
    auto busyShown = [this] {
        for (const LoadingWidget* busy : m_w.pane()->findChildren<LoadingWidget*>()) {
            if (busy->isVisible())
                return true;
        }
        return false;
    };
    if (cloudFails) {
        QTRY_VERIFY_WITH_TIMEOUT(toasts().join(' ').contains("Download failed"), kWait);
        QVERIFY(toasts().join(' ').contains("remote.png"));
        QVERIFY(!busyShown());
        QCOMPARE(imageTool.count(), 0);
    } else {
        const QString id = m_w.row("remote.png")->data(ROLE_ID).toString();
        const QString aBytes = JobFixture::digestOf(m_w.path(kDocsPath + "/a.png"));
        QSignalSpy roundEnded(m_w.window()->rounds(), &SyncRounds::roundEnded);
        if (ownNameTaken) {
            renameRow(QStringLiteral("remote.png"), QStringLiteral("mine"));
            QTRY_VERIFY_WITH_TIMEOUT(roundEnded.count() > 0, kWait);
            QTRY_VERIFY_WITH_TIMEOUT(m_w.pane()->isLoaded() && m_w.row("mine.png"), kWait);
            roundEnded.clear();
            renameRow(QStringLiteral("a.png"), QStringLiteral("remote"));
        } else {
            renameRow(QStringLiteral("a.png"), QStringLiteral("renamed"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(roundEnded.count() > 0, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(m_w.pane()->isLoaded() && m_w.row(ownNameTaken ? "remote.png" : "renamed.png"), kWait);
        QCOMPARE(imageTool.count(), 0);
        QVERIFY(m_w.cloud().clearFailures());
        QTRY_COMPARE_WITH_TIMEOUT(imageTool.count(), 1, kWait);
        const QString path = m_w.path(kDocsPath + (ownNameTaken ? "/mine.png" : "/remote.png"));
        QCOMPARE(imageTool.at(0).at(1).toString(), path);
        if (ownNameTaken) {
            QCOMPARE(JobFixture::digestOf(m_w.path(kDocsPath + "/remote.png")), aBytes);
            QCOMPARE(scalar(db(), "SELECT file_name FROM file_info WHERE id = ?", {id}).toString(),
                     QStringLiteral("mine.png"));
        }
        QCOMPARE(JobFixture::digestOf(path), m_w.remoteBytesDigest());
        QVERIFY(!busyShown());
        QVERIFY(toasts().isEmpty());
    }
    m_w.agreeAndSync();
}

// The window asked to close through the X server while a cloud-only picture
// downloads (the stand-in holds its bytes, the pane says "Downloading..."):
// the window is off the screen by the time the program is told to end, with
// status 0, and nothing of the download has a name in the library.
void TestPaneJobs::closingDuringACloudDownload()
{
    m_w.prepare(QStringLiteral("closing download"), true);
    m_w.openWindow();
    m_w.openView(TOOLBAR_MYFOLDER, kDocs);
    QTRY_VERIFY_WITH_TIMEOUT(m_w.row("remote.png"), kWait);
    const QString content = QUrl(m_w.row("remote.png")->data(ROLE_PATH).toString()).path().mid(1);
    QVERIFY(m_w.cloud().fail(QJsonObject{{"mode", "hold"}, {"path", content}}));
    const auto released = qScopeGuard([this] { m_w.cloud().clearFailures(); });
    const int since = m_w.cloud().lastRequestSeq();
    doubleClick(m_w.table()->viewport(), m_w.rectOf("remote.png").center());
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const QJsonValue& request : m_w.cloud().requests(since)) {
                if (request.toObject().value("path").toString() == content)
                    return true;
            }
            return false;
        }(),
        kWait);
    const auto shown = m_w.pane()->findChildren<LoadingWidget*>();
    QVERIFY(std::any_of(shown.cbegin(), shown.cend(), [](const LoadingWidget* busy) { return busy->isVisible(); }));

    const quint32 windowId = quint32(m_w.window()->winId());
    QList<int> exits;
    bool unmappedAtExit = false;
    MainWindow::setProcessExit([&exits, &unmappedAtExit, windowId](int code) {
        exits << code;
        unmappedAtExit = QxTest::isUnmapped(windowId);
    });
    const auto noExit = qScopeGuard([] { MainWindow::setProcessExit([](int) {}); });
    QVERIFY(QxTest::askToClose(windowId));
    QTRY_COMPARE_WITH_TIMEOUT(exits, QList<int>{0}, kWait);
    QVERIFY2(unmappedAtExit, "the window was still on the screen when the program was told to end");
    const QStringList docs = QDir(m_w.path(kDocsPath)).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(docs, QStringList{"a.png"});
    m_w.agreeAndSync();
}

// A rename is the change of the pane that asks for a round of its own: the
// renamed row is pushed and shown as synced without the sync button.
void TestPaneJobs::renameRunsARound()
{
    m_w.prepare(QStringLiteral("rename round"));
    m_w.openWindow();
    m_w.openView(TOOLBAR_MYFOLDER, kDocs);
    QTRY_VERIFY_WITH_TIMEOUT(m_w.row("a.png"), kWait);
    QSignalSpy roundEnded(m_w.window()->rounds(), &SyncRounds::roundEnded);
    renameRow(QStringLiteral("a.png"), QStringLiteral("renamed"));
    QTRY_VERIFY_WITH_TIMEOUT(roundEnded.count() > 0, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(pending(db()).isEmpty(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(m_w.row("renamed.png") && m_w.row("renamed.png")->data(ROLE_SYNC_STATE).toInt() == 0,
                             kWait);
    m_w.agreeAndSync();
}

// Pictures for people to look at: the folder chooser over the window for a
// move, and the recycle bin with its Empty prompt.
void TestPaneJobs::screens()
{
    m_w.prepare(QStringLiteral("screens"));
    QVERIFY(Helper::Delete_FolderInfos({m_w.lib().gone}, RecordStatus::InBin));
    m_w.openWindow();
    m_w.openView(TOOLBAR_MYFOLDER, kDocs);
    m_w.check(QStringLiteral("Scans"));
    menuEntry(*m_w.pane(), m_w.table(), m_w.rectOf("Scans").center(), QStringLiteral("FileMoveToButtonM"));
    SelectWidget* chooser = nullptr;
    QTRY_VERIFY((chooser = m_w.pane()->findChild<SelectWidget*>()) && chooser->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(chooser));
    shoot(QStringLiteral("panejobs-move-chooser"), {m_w.window(), chooser});
    chooser->close();
    QTRY_VERIFY(!m_w.window()->mask()->isVisible());

    m_w.openView(TOOLBAR_DELETED, QString());
    QTRY_VERIFY_WITH_TIMEOUT(m_w.rectOf("Gone").isValid(), kWait);
    shoot(QStringLiteral("panejobs-bin"), {m_w.window()});
    auto* empty = m_w.pane()->findChild<QToolButton*>(QStringLiteral("ToolsEmptyButton"));
    click(empty, empty->rect().center());
    ReMindMessageBox* box = nullptr;
    QTRY_VERIFY((box = openPrompt(*m_w.pane())));
    QVERIFY(QTest::qWaitForWindowExposed(box));
    shoot(QStringLiteral("panejobs-empty-prompt"), {m_w.window(), box});
    answer(box, false);
    QTRY_VERIFY(!m_w.window()->mask()->isVisible());
    QVERIFY(m_w.rectOf("Gone").isValid());
}

QTEST_MAIN(TestPaneJobs)
#include "tst_panejobs.moc"
