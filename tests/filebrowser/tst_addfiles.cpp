// The folder panel's add-file menu and its three roads on a real library
// (offscreen): the staged scanner program against SANE's test backend and
// stand-in scanner programs, the camera window on a fake camera, and
// imports with name clashes and bad choices.
#include "capture/captureentries.h"
#include "capture/camerawidget.h"
#include "core/commonfunc.h"
#include "core/helper.h"
#include "filebrowser/folderwidget.h"
#include "filebrowser/jobs/jobjournal.h"
#include "kestravine/launchline.h"
#include "library/libraryimport.h"
#include "tests/capture/fakecamera.h"
#include "tests/filebrowser/importhold.h"
#include "tests/filebrowser/samplefiles.h"
#include "tests/kestravine/kestravinefixtures.h"
#include "tests/library/userlibrary.h"
#include "widgets/foldertreewidget.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QWidgetAction>
#include <QtTest>

#include <memory>

namespace {

constexpr int kWait = 60000;
const QString kDocs = QStringLiteral("qx0000001");
const QString kScans = QStringLiteral("qx0000003");
const QString kInput = QStringLiteral("qx0000004");

// A stand-in scanner program: the target folder is taken from its one
// argument, the argument is kept beside the test, then `body` runs there.
QByteArray scannerScript(const QString& argumentFile, const QByteArray& body)
{
    return "#!/bin/sh\n"
           "printf '%s' \"$1\" > '" + argumentFile.toUtf8() + "'\n"
           "target=\"${1#path~}\"\n"
           "target=\"${target%;language~*}\"\n"
           "cd \"$target\" || exit 3\n" + body + "\n";
}

} // namespace

class TestAddFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menuRows_data();
    void menuRows();
    void scannerArgument_data();
    void scannerArgument();

    void scanWithKestravine();
    void scanIntoAnyDataRoot();
    void scannerStartedAgain();
    void scannerHangingAtExit_data();
    void scannerHangingAtExit();
    void panelGoesDuringScan_data();
    void panelGoesDuringScan();
    void scannerEndedMidRun_data();
    void scannerEndedMidRun();
    void scannerRuns_data();
    void scannerRuns();
    void scannerMissing();

    void cameraRoad();
    void cameraModuleMissing();

    void importNames_data();
    void importNames();
    void badChoices_data();
    void badChoices();
    void panelClosedWhileImporting();
    void importDialogStartFolder_data();
    void importDialogStartFolder();

private:
    QString folderOf(const QString& folderId) const;
    QList<QVariantList> rowsIn(const QString& folderId) const;
    QStringList namesIn(const QString& folderId) const;
    void useScanner(const QString& program);
    // The last line the panel logged on how the scanner program ended.
    QString lastScannerEnd() const;
    static int scannerCopies();
    void pressRow(FolderWidget& panel, const char* labelName);
    QString currentFolderId(FolderWidget& panel) const;

    UserLibrary m_lib;
    QTemporaryDir m_files{QDir::tempPath() + QStringLiteral("/chosen files.x-XXXXXX")};
    SaneTestConfig m_sane;
};

void TestAddFiles::initTestCase()
{
    QVERIFY(m_files.isValid());
    QVERIFY(m_sane.isValid());
    QVERIFY(m_lib.setUp(QStringLiteral("add user.1")));
    // The conversion program makes the PDFs' thumbnails.
    QVERIFY(QFile::link(QxTest::stageDir() + QStringLiteral("/Papyrant"),
                        m_lib.installFolder() + QStringLiteral("/Papyrant")));
    CameraWidget::setCameraTimings(20, 150);
    // The camera window of this program, whose seams the fakes use, not the
    // module's copy.
    CaptureModule::setEntries(CaptureEntries::table());
}

void TestAddFiles::init()
{
    m_lib.clearRows();
    m_sane.write();
    for (const char* folder : {"My Documents", "My Scans", "My Input Files"})
        QDir(m_lib.userFolder() + QStringLiteral("/My Folder/") + QLatin1String(folder)).removeRecursively();
    FolderWidget::setFileChooser({});
    FolderWidget::setScanSettleMs(-1);
}

void TestAddFiles::cleanup()
{
    FolderWidget::setFileChooser({});
    QFile::remove(m_lib.installFolder() + QStringLiteral("/Kestravine/Kestravine"));
}

QString TestAddFiles::folderOf(const QString& folderId) const
{
    QString relative;
    Helper::SelectFolderRelativePath(folderId, relative);
    return m_lib.userFolder() + relative;
}

// name, thumbnail, stored path, status, sync flag, update status; by name.
QList<QVariantList> TestAddFiles::rowsIn(const QString& folderId) const
{
    return m_lib.rows(QStringLiteral("SELECT b.file_name, b.file_thumb_base, b.file_path, a.status, a.sync_flag, "
                                     "a.updatestatus FROM folder_2_file a JOIN file_info b ON b.id = a.file_id "
                                     "WHERE a.folder_id = ? ORDER BY b.file_name;"),
                      {folderId});
}

QStringList TestAddFiles::namesIn(const QString& folderId) const
{
    QStringList names;
    for (const QVariantList& row : rowsIn(folderId))
        names << row.at(0).toString();
    return names;
}

void TestAddFiles::useScanner(const QString& program)
{
    const QString installed = m_lib.installFolder() + QStringLiteral("/Kestravine/Kestravine");
    QDir().mkpath(QFileInfo(installed).absolutePath());
    QFile::remove(installed);
    QVERIFY(QFile::link(program, installed));
}

QString TestAddFiles::lastScannerEnd() const
{
    const QString log = m_lib.logText();
    const int at = log.lastIndexOf(QStringLiteral("Scanner program ended"));
    return at < 0 ? QString() : log.mid(at, log.indexOf(QLatin1Char('\n'), at) - at).trimmed();
}

// Running copies of the staged scanner program.
int TestAddFiles::scannerCopies()
{
    return runningCopies(QxTest::stageDir() + QStringLiteral("/Kestravine/Kestravine"));
}

// The way a user gets there: the add-file button pops the menu up, a press
// on a row runs it.
void TestAddFiles::pressRow(FolderWidget& panel, const char* labelName)
{
    QTest::mousePress(panel.addFileButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(panel.addFileMenu()->isVisible(), kWait);
    auto* label = panel.addFileMenu()->findChild<QLabel*>(QLatin1String(labelName));
    QVERIFY(label);
    QWidget* row = label->parentWidget()->parentWidget();
    QTest::mousePress(row, Qt::LeftButton, {}, QPoint(5, 5));
}

QString TestAddFiles::currentFolderId(FolderWidget& panel) const
{
    QTreeWidgetItem* item = panel.tree()->currentItem();
    return item ? item->data(0, TREE_FOLDER_ID).toString() : QString();
}

// --------------------------------------------------------------------- menu

void TestAddFiles::menuRows_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::newRow("camera") << "menu_lbl_camera" << "Create from document camera" << 0;
    QTest::newRow("scanner") << "menu_lbl_scanner" << "Create from scanner" << 1;
    QTest::newRow("import") << "menu_lbl_import" << "Import the files" << 2;
}

void TestAddFiles::menuRows()
{
    QFETCH(QString, label);
    QFETCH(QString, text);
    QFETCH(int, index);
    FolderWidget panel(m_lib.userId(), LOGIN_ACCOUNT);
    QMenu* menu = panel.addFileMenu();
    QVERIFY(menu);
    QCOMPARE(menu->parent(), &panel);
    QCOMPARE(menu->actions().size(), 3);
    QCOMPARE(menu->size(), QSize(CommonFunc::sizeScale(320), CommonFunc::sizeScale(508)));
    auto* action = qobject_cast<QWidgetAction*>(menu->actions().at(index));
    QVERIFY(action);
    auto* found = action->defaultWidget()->findChild<QLabel*>(label);
    QVERIFY(found);
    QCOMPARE(found->text(), text);
    // The picture above the text was found in the resources.
    const QList<QLabel*> labels = action->defaultWidget()->findChildren<QLabel*>();
    QCOMPARE(labels.size(), 2);
    QVERIFY(!labels.first()->pixmap(Qt::ReturnByValue).isNull());

    // A press on the row runs its action once, then the menu goes.
    int chooserCalls = 0;
    FolderWidget::setFileChooser([&](const QString& title) {
        ++chooserCalls;
        [&] { QCOMPARE(title, QStringLiteral("Select files")); }();
        return QStringList();
    });
    FakeCameraBackend backend;
    const QString nothing = m_files.filePath(QStringLiteral("scans nothing.sh"));
    QVERIFY(QxTest::writeFile(nothing, "#!/bin/sh\nexit 0\n"));
    QFile(nothing).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    useScanner(nothing);
    QSignalSpy notices(&panel, &FolderWidget::signalAddFilesNotice);
    const QSet<QWidget*> before = [] {
        const QWidgetList list = QApplication::topLevelWidgets();
        return QSet<QWidget*>(list.begin(), list.end());
    }();
    pressRow(panel, label.toUtf8().constData());
    QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), kWait);
    CameraWidget* camera = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!before.contains(w) && qobject_cast<CameraWidget*>(w))
            camera = static_cast<CameraWidget*>(w);
    }
    QCOMPARE(camera != nullptr, label == QLatin1String("menu_lbl_camera"));
    QCOMPARE(chooserCalls, label == QLatin1String("menu_lbl_import") ? 1 : 0);
    if (camera) {
        QPointer<CameraWidget> guard(camera);
        camera->close();
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kWait);
    }
    if (label == QLatin1String("menu_lbl_scanner")) // the stand-in leaves nothing
        QVERIFY(notices.wait(kWait));
}

void TestAddFiles::scannerArgument_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("ending");
    QTest::newRow("Chinese") << "CN.qm" << ";language~CN";
    QTest::newRow("Chinese with a folder") << "/opt/q/CN.qm" << ";language~CN";
    QTest::newRow("English") << "EN.qm" << ";language~EN";
    QTest::newRow("empty") << "" << ";language~EN";
    QTest::newRow("lower case") << "cn.qm" << ";language~EN";
    QTest::newRow("other") << "FR.qm" << ";language~EN";
}

void TestAddFiles::scannerArgument()
{
    QFETCH(QString, language);
    QFETCH(QString, ending);
    QVERIFY(Helper::WriteUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language"), language));
    const QString folder = QStringLiteral("/data root/a.b/user 1/My Folder/My Scans");
    QCOMPARE(FolderWidget::scannerArgument(folder), QStringLiteral("path~") + folder + ending);
    // Whatever the data root holds, the scanner program reads it back whole.
    for (const char* root : {"/data;root", "/d=1 \"q\" 'x'", "/数据 1", "/a;b~c;%3B"}) {
        const QString scans = QString::fromUtf8(root) + QStringLiteral("/user 1/My Folder/My Scans");
        const LaunchLine line = LaunchLine::parse({FolderWidget::scannerArgument(scans)}, QString());
        QCOMPARE(line.path, scans);
        QCOMPARE(QStringLiteral(";language~") + line.language, ending);
    }
    Helper::WriteUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language"), QStringLiteral("EN.qm"));
}

// ------------------------------------------------------------------ scanner

// The staged scanner program, unattended, scans ten pages from the feeder
// of SANE's test backend; they become rows of "My Scans" with thumbnails, the
// folder is selected and one round is asked for. A page that was there
// before is not recorded again.
void TestAddFiles::scanWithKestravine()
{
    useScanner(QxTest::stageDir() + QStringLiteral("/Kestravine/Kestravine"));
    qputenv("KESTRAVINE_UNATTENDED_SCAN", "Automatic Document Feeder");
    const QString scans = m_lib.userFolder() + QStringLiteral("/My Folder/My Scans");
    QVERIFY(SampleFiles::writeImage(scans + QStringLiteral("/earlier.png"), 1));
    {
        FolderWidget panel(m_lib.userId(), LOGIN_ACCOUNT);
        QSignalSpy sync(&panel, &FolderWidget::signalSyncData);
        QSignalSpy progress(&panel, &FolderWidget::signalLoading);
        pressRow(panel, "menu_lbl_scanner");
        QVERIFY(QTest::qWaitFor([&] { return sync.count() > 0; }, 180000));
        QTRY_COMPARE_WITH_TIMEOUT(currentFolderId(panel), kScans, kWait);
        const QList<QVariantList> rows = rowsIn(kScans);
        QCOMPARE(rows.size(), 10);
        for (const QVariantList& row : rows) {
            QVERIFY2(row.at(0).toString() != QLatin1String("earlier.png"), "an old page came back");
            QVERIFY2(!QImage::fromData(QByteArray::fromBase64(row.at(1).toByteArray())).isNull(),
                     qPrintable(row.at(0).toString()));
            QCOMPARE(row.at(2).toString(), QStringLiteral("/My Folder/My Scans/") + row.at(0).toString());
            QCOMPARE(row.at(3).toInt(), 0);
            QCOMPARE(row.at(4).toInt(), 1);
            QCOMPARE(row.at(5).toInt(), 1);
        }
        QCOMPARE(progress.count(), 10);
        QCOMPARE(sync.count(), 1);

        // Recorded, and so shown, in page order, which the names carry
        // ("...-001.jpg" to "...-010.jpg").
        const QRegularExpression number(QStringLiteral("-(\\d+)\\.jpg$"));
        QList<int> pages;
        for (const QVariantList& row : m_lib.rows(QStringLiteral("SELECT b.file_name FROM folder_2_file a JOIN file_info b "
                                                                 "ON b.id = a.file_id WHERE a.folder_id = ? ORDER BY b.id;"),
                                                  {kScans}))
            pages << number.match(row.at(0).toString()).captured(1).toInt();
        QCOMPARE(pages, QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        QCOMPARE(lastScannerEnd(), QStringLiteral("Scanner program ended with status 0"));
    }
    qunsetenv("KESTRAVINE_UNATTENDED_SCAN");
}

// A data root whose name holds ";", "=", quotes, blanks and Chinese: the
// staged scanner program scans into that user's "My Scans" and the page is
// recorded there.
void TestAddFiles::scanIntoAnyDataRoot()
{
    const QString root = m_files.filePath(QStringLiteral("data;root=\"1\" 'x' 数据"));
    QVERIFY(QDir().mkpath(root));
    QVERIFY(Helper::WriteConfIni(QStringLiteral("Base"), QStringLiteral("UserLocation"), root));
    const auto restore = qScopeGuard([this] {
        Helper::WriteConfIni(QStringLiteral("Base"), QStringLiteral("UserLocation"), m_lib.dataRoot());
        m_lib.switchUser(m_lib.userId());
        qunsetenv("KESTRAVINE_UNATTENDED_SCAN");
    });
    QVERIFY(m_lib.switchUser(m_lib.userId()));
    QVERIFY(m_lib.userFolder().startsWith(root));
    useScanner(QxTest::stageDir() + QStringLiteral("/Kestravine/Kestravine"));
    qputenv("KESTRAVINE_UNATTENDED_SCAN", "1");
    FolderWidget panel(m_lib.userId(), LOGIN_ACCOUNT);
    QSignalSpy sync(&panel, &FolderWidget::signalSyncData);
    QSignalSpy notices(&panel, &FolderWidget::signalAddFilesNotice);
    pressRow(panel, "menu_lbl_scanner");
    QVERIFY(QTest::qWaitFor([&] { return sync.count() + notices.count() > 0; }, 180000));
    QCOMPARE(notices.count(), 0);
    const QStringList names = namesIn(kScans);
    QCOMPARE(names.size(), 1);
    QVERIFY(QFileInfo(m_lib.userFolder() + QStringLiteral("/My Folder/My Scans/") + names.first()).isFile());
    QCOMPARE(lastScannerEnd(), QStringLiteral("Scanner program ended with status 0"));
}

// A second start while the scanner program waits for the user: the waiting
// copy (our installed program only) is stopped, the new one scans, and only
// its end records, once, without a word about the stopped run.
void TestAddFiles::scannerStartedAgain()
{
    useScanner(QxTest::stageDir() + QStringLiteral("/Kestravine/Kestravine"));
    qunsetenv("KESTRAVINE_UNATTENDED_SCAN");
    FolderWidget panel(m_lib.userId(), LOGIN_ACCOUNT);
    QSignalSpy sync(&panel, &FolderWidget::signalSyncData);
    QSignalSpy notices(&panel, &FolderWidget::signalAddFilesNotice);
    panel.slotCreateFromScanner();
    QTRY_COMPARE_WITH_TIMEOUT(scannerCopies(), 1, kWait);
    qputenv("KESTRAVINE_UNATTENDED_SCAN", "1");
    panel.slotCreateFromScanner();
    qunsetenv("KESTRAVINE_UNATTENDED_SCAN");
    QVERIFY(QTest::qWaitFor([&] { return sync.count() > 0; }, 180000));
    QCOMPARE(rowsIn(kScans).size(), 1);
    QCOMPARE(sync.count(), 1);
    QCOMPARE(notices.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(scannerCopies(), 0, kWait);
    QCOMPARE(lastScannerEnd(), QStringLiteral("Scanner program ended with status 0"));
}

void TestAddFiles::scannerHangingAtExit_data()
{
    QTest::addColumn<bool>("replaced"); // by the next start, while it hangs
    QTest::newRow("left to end") << false;
    QTest::newRow("replaced by the next start") << true;
}

// The staged scanner program writes its page, then its teardown hangs for
// good: it still ends, with status 0, and the page comes in. Replaced by
// the next "Create from scanner" while it hangs, its page comes in as well
// as the next run's.
void TestAddFiles::scannerHangingAtExit()
{
    QFETCH(bool, replaced);
    useScanner(QxTest::stageDir() + QStringLiteral("/Kestravine/Kestravine"));
    qputenv("KESTRAVINE_UNATTENDED_SCAN", "1");
    qputenv("KESTRAVINE_TEST_HANG_AT_EXIT", "1");
    const auto restore = qScopeGuard([] {
        qunsetenv("KESTRAVINE_UNATTENDED_SCAN");
        qunsetenv("KESTRAVINE_TEST_HANG_AT_EXIT");
    });
    const QString scans = m_lib.userFolder() + QStringLiteral("/My Folder/My Scans");
    FolderWidget panel(m_lib.userId(), LOGIN_ACCOUNT);
    QSignalSpy sync(&panel, &FolderWidget::signalSyncData);
    QSignalSpy notices(&panel, &FolderWidget::signalAddFilesNotice);
    // Its own end is not waited for when it is replaced.
    FolderWidget::setScanSettleMs(replaced ? 600000 : 50);
    pressRow(panel, "menu_lbl_scanner");
    if (replaced) {
        QTRY_COMPARE_WITH_TIMEOUT(pageFiles(scans).size(), 1, 180000);
        FolderWidget::setScanSettleMs(50);
        qunsetenv("KESTRAVINE_TEST_HANG_AT_EXIT");
        pressRow(panel, "menu_lbl_scanner");
    }
    const int pages = replaced ? 2 : 1;
    QVERIFY(QTest::qWaitFor([&] { return namesIn(kScans).size() == pages; }, 180000));
    QCOMPARE(namesIn(kScans), pageFiles(scans));
    QTRY_COMPARE_WITH_TIMEOUT(sync.count(), pages, kWait);
    QCOMPARE(notices.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(scannerCopies(), 0, kWait);
    QCOMPARE(lastScannerEnd(), QStringLiteral("Scanner program ended with status 0"));
}

void TestAddFiles::panelGoesDuringScan_data()
{
    QTest::addColumn<QByteArray>("hang"); // the scanner program's teardown, once its page is written
    QTest::addColumn<QString>("state");   // of the run when the panel goes
    QTest::addColumn<QString>("end");     // how the panel saw the program end (the start of its line)
    // Asked to end while its teardown hangs: it goes by the request once it
    // is past its pages, or is killed after the grace if the request came
    // while it was still finishing them.
    QTest::newRow("scanner still running")
        << QByteArray("forever") << "running" << "Scanner program ended by signal";
    QTest::newRow("scanner ended on its own, not heard yet")
        << QByteArray() << "ended" << "Scanner program ended with status 0";
    QTest::newRow("import waiting") << QByteArray() << "waiting" << "Scanner program ended with status 0";
}

// The panel goes (sign-out) after the staged scanner program wrote its page:
// while the program still runs, when it has just ended on its own and the
// panel has not heard of it yet, or while its import waits. The program is
// ended and its page is recorded before the panel is gone; the page that was
// there before the run is not, nor one it was still writing (under a hidden
// name).
void TestAddFiles::panelGoesDuringScan()
{
    QFETCH(QByteArray, hang);
    QFETCH(QString, state);
    QFETCH(QString, end);
    useScanner(QxTest::stageDir() + QStringLiteral("/Kestravine/Kestravine"));
    qputenv("KESTRAVINE_UNATTENDED_SCAN", "1");
    qputenv("KESTRAVINE_TEST_HANG_AT_EXIT", hang);
    const auto restore = qScopeGuard([] {
        qunsetenv("KESTRAVINE_UNATTENDED_SCAN");
        qunsetenv("KESTRAVINE_TEST_HANG_AT_EXIT");
    });
    const QString scans = m_lib.userFolder() + QStringLiteral("/My Folder/My Scans");
    QVERIFY(SampleFiles::writeImage(scans + QStringLiteral("/earlier.png"), 4));
    FolderWidget::setScanSettleMs(600000);
    auto* panel = new FolderWidget(m_lib.userId(), LOGIN_ACCOUNT);
    panel->slotCreateFromScanner();
    auto* process = panel->findChild<QProcess*>();
    QVERIFY(process);
    qRegisterMetaType<QProcess::ExitStatus>("QProcess::ExitStatus");
    QSignalSpy ended(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    if (state == QLatin1String("ended")) {
        // Not one event is handled until the panel goes.
        const QDeadlineTimer bound(180000);
        while ((pageFiles(scans).size() < 2 || scannerCopies() > 0) && !bound.hasExpired())
            QThread::msleep(20);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(pageFiles(scans).size(), 2, 180000);
        if (state == QLatin1String("waiting"))
            QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWait);
    }
    QCOMPARE(scannerCopies(), state == QLatin1String("running") ? 1 : 0);
    QCOMPARE(ended.count(), state == QLatin1String("waiting") ? 1 : 0);
    QVERIFY(QxTest::writeFile(scans + QStringLiteral("/.kestravine-half.part"), QByteArray(100, 'j')));

    delete panel;
    QCOMPARE(scannerCopies(), 0);
    QStringList pages = pageFiles(scans);
    pages.removeOne(QStringLiteral("earlier.png"));
    QCOMPARE(pages.size(), 1);
    QCOMPARE(namesIn(kScans), pages);
    QVERIFY2(lastScannerEnd().startsWith(end), qPrintable(lastScannerEnd()));
    // No run writes the hidden page any more: it went with the import.
    QCOMPARE(partialFiles(scans), QStringList());
}

void TestAddFiles::scannerEndedMidRun_data()
{
    QTest::addColumn<bool>("again"); // "Create from scanner" chosen again; else the user signs out
    QTest::newRow("signed out during a feeder run") << false;
    QTest::newRow("started again during a feeder run") << true;
}

// The staged scanner program, its pages slowed down, is ended in the middle
// of a feeder run the way the main program ends it: at a sign-out, or when
// "Create from scanner" is chosen again. It ends by itself within the grace
// it is given (not killed), every page it read whole is recorded in "My
// Scans" in page order, nothing hidden stays; started again, the next copy
// opens and its page comes in as well.
void TestAddFiles::scannerEndedMidRun()
{
    QFETCH(bool, again);
    useScanner(QxTest::stageDir() + QStringLiteral("/Kestravine/Kestravine"));
    m_sane.write({QStringLiteral("read-limit true"), QStringLiteral("read-limit-size 512"),
                  QStringLiteral("read-delay true"), QStringLiteral("read-delay-duration 100000")});
    qputenv("KESTRAVINE_UNATTENDED_SCAN", "Automatic Document Feeder");
    const auto restore = qScopeGuard([] { qunsetenv("KESTRAVINE_UNATTENDED_SCAN"); });
    const QString scans = m_lib.userFolder() + QStringLiteral("/My Folder/My Scans");
    const int logBefore = m_lib.logText().size();
    FolderWidget::setScanSettleMs(50);
    auto* panel = new FolderWidget(m_lib.userId(), LOGIN_ACCOUNT);
    QSignalSpy sync(panel, &FolderWidget::signalSyncData);
    panel->slotCreateFromScanner();
    QTRY_VERIFY_WITH_TIMEOUT(pageFiles(scans).size() >= 2, 180000);
    const int named = pageFiles(scans).size();
    if (again) {
        m_sane.write();
        qputenv("KESTRAVINE_UNATTENDED_SCAN", "1");
        panel->slotCreateFromScanner();
        QTRY_COMPARE_WITH_TIMEOUT(scannerCopies(), 1, kWait);
        QVERIFY(QTest::qWaitFor([&] { return sync.count() == 2 && scannerCopies() == 0; }, 180000));
    } else {
        delete panel;
        panel = nullptr;
    }
    const auto ends = [&] { return m_lib.logText().mid(logBefore).count(QStringLiteral("Scanner program ended")); };
    QTRY_COMPARE_WITH_TIMEOUT(ends(), again ? 2 : 1, kWait);
    const QString log = m_lib.logText().mid(logBefore);
    QCOMPARE(log.count(QStringLiteral("Scanner program ended with status 0")), again ? 2 : 1);

    const QStringList pages = pageFiles(scans);
    QVERIFY2(pages.size() >= named + (again ? 1 : 0), qPrintable(pages.join(QLatin1Char(' '))));
    QCOMPARE(partialFiles(scans), QStringList());
    QCOMPARE(namesIn(kScans), pages);
    // The stopped run's pages recorded in page order, one after the other.
    const QRegularExpression number(QStringLiteral("-(\\d+)\\.jpg$"));
    const QList<QVariantList> byRecord = m_lib.rows(QStringLiteral(
        "SELECT b.file_name FROM folder_2_file a JOIN file_info b ON b.id = a.file_id WHERE a.folder_id = ? "
        "ORDER BY b.id;"), {kScans});
    QCOMPARE(byRecord.size(), pages.size());
    for (int i = 0; i < pages.size() - (again ? 1 : 0); ++i)
        QCOMPARE(number.match(byRecord.at(i).at(0).toString()).captured(1).toInt(), i + 1);
    delete panel;
}

void TestAddFiles::scannerRuns_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("known");
    QTest::addColumn<QStringList>("recorded");
    QTest::newRow("three pages") << QByteArray("for n in 1 2 3; do cp earlier.png \"page $n.png\"; done")
                                 << QStringList() << QStringList{"page 1.png", "page 2.png", "page 3.png"};
    QTest::newRow("nothing scanned") << QByteArray("exit 0") << QStringList() << QStringList();
    QTest::newRow("crashes at once") << QByteArray("kill -SEGV $$") << QStringList() << QStringList();
    QTest::newRow("old page rewritten") << QByteArray("cp earlier.png earlier.png.tmp && mv earlier.png.tmp earlier.png")
                                        << QStringList() << QStringList();
    QTest::newRow("a page in a sub-folder") << QByteArray("mkdir -p sub && cp earlier.png sub/x.png") << QStringList()
                                            << QStringList();
    QTest::newRow("a hidden part-page") << QByteArray("cp earlier.png .part.png; cp earlier.png kept.png")
                                        << QStringList() << QStringList{"kept.png"};
    // The user opened a page of the library that was only in the cloud: it
    // came down into "My Scans" under its recorded name while the scanner ran.
    QTest::newRow("a recorded page downloaded meanwhile")
        << QByteArray("cp earlier.png opened.png; cp earlier.png new.png") << QStringList{"opened.png"}
        << QStringList{"new.png", "opened.png"};
    QTest::newRow("only a recorded page downloaded meanwhile")
        << QByteArray("cp earlier.png opened.png") << QStringList{"opened.png"} << QStringList{"opened.png"};
}

// Stand-in scanner programs for the cases the real one cannot make: only
// files that are new in "My Scans" itself, and not pages the library records
// already, are recorded; a run that brings nothing says so and changes
// nothing.
void TestAddFiles::scannerRuns()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, known);
    QFETCH(QStringList, recorded);
    const QString argumentFile = m_files.filePath(QStringLiteral("argument.txt"));
    const QString script = m_files.filePath(QStringLiteral("scanner stand-in.sh"));
    QVERIFY(QxTest::writeFile(script, scannerScript(argumentFile, body)));
    QFile(script).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    useScanner(script);
    const QString scans = m_lib.userFolder() + QStringLiteral("/My Folder/My Scans");
    QVERIFY(SampleFiles::writeImage(scans + QStringLiteral("/earlier.png"), 2));
    // Rows of "My Scans" whose files are not on this computer when the
    // scanner starts.
    for (const QString& name : known) {
        const QString path = scans + QLatin1Char('/') + name;
        QVERIFY(SampleFiles::writeImage(path, 3));
        QVERIFY(LibraryImport::recordFiles({path}, kScans, m_lib.userFolder()).stored);
        QVERIFY(QFile::remove(path));
    }
    Helper::WriteUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language"), QStringLiteral("CN.qm"));
    FolderWidget::setScanSettleMs(50);

    FolderWidget panel(m_lib.userId(), LOGIN_ACCOUNT);
    QSignalSpy sync(&panel, &FolderWidget::signalSyncData);
    QSignalSpy notices(&panel, &FolderWidget::signalAddFilesNotice);
    pressRow(panel, "menu_lbl_scanner");
    QVERIFY(QTest::qWaitFor([&] { return sync.count() + notices.count() > 0; }, kWait));
    Helper::WriteUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language"), QStringLiteral("EN.qm"));
    QCOMPARE(QString::fromUtf8(QxTest::readFile(argumentFile)),
             QStringLiteral("path~") + scans + QStringLiteral(";language~CN"));
    if (recorded == known) {
        QCOMPARE(notices.count(), 1);
        QCOMPARE(sync.count(), 0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(currentFolderId(panel), kScans, kWait);
        QCOMPARE(sync.count(), 1);
    }
    QCOMPARE(namesIn(kScans), recorded);
}

void TestAddFiles::scannerMissing()
{
    FolderWidget panel(m_lib.userId(), LOGIN_ACCOUNT);
    QSignalSpy notices(&panel, &FolderWidget::signalAddFilesNotice);
    QSignalSpy sync(&panel, &FolderWidget::signalSyncData);
    panel.slotCreateFromScanner();
    QCOMPARE(notices.count(), 1);
    QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("The scanner program is not installed."));
    QVERIFY(QFileInfo(m_lib.userFolder() + QStringLiteral("/My Folder/My Scans")).isDir());
    QVERIFY(m_lib.logText().contains(QStringLiteral("Scanner program not exist")));
    QCOMPARE(sync.count(), 0);
}

// ------------------------------------------------------------------- camera

// Two pages shot on a fake camera and exported become rows of "My
// Documents" with thumbnails, and the folder is selected; the camera asks
// for no round of its own.
void TestAddFiles::cameraRoad()
{
    CameraWidget::setRectDetector([](const QImage&, QPolygonF& polygon) { polygon.clear(); });
    FakeCameraBackend backend;
    backend.plug(QStringLiteral("A"));
    FolderWidget panel(m_lib.userId(), LOGIN_ACCOUNT);
    QSignalSpy sync(&panel, &FolderWidget::signalSyncData);
    pressRow(panel, "menu_lbl_camera");
    QPointer<CameraWidget> camera;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<CameraWidget*>(w))
            camera = found;
    }
    QVERIFY(camera);
    QTRY_VERIFY_WITH_TIMEOUT(backend.current, kWait);
    QImage frame(800, 600, QImage::Format_RGB32);
    frame.fill(QColor(40, 120, 200));
    auto* shot = camera->findChild<QPushButton*>(QStringLiteral("shotBtn"));
    auto* exportButton = camera->findChild<QPushButton*>(QStringLiteral("exportBtn"));
    QVERIFY(shot && exportButton);
    const int before = CameraWidget::acceptedFrames();
    backend.current->present(frame);
    QTRY_VERIFY_WITH_TIMEOUT(CameraWidget::acceptedFrames() > before, kWait);
    QTest::mouseClick(shot, Qt::LeftButton);
    QTest::mouseClick(shot, Qt::LeftButton);
    QTest::mouseClick(exportButton, Qt::LeftButton);

    QTRY_COMPARE_WITH_TIMEOUT(currentFolderId(panel), kDocs, kWait);
    const QList<QVariantList> rows = rowsIn(kDocs);
    QCOMPARE(rows.size(), 2);
    for (const QVariantList& row : rows) {
        QVERIFY(!QImage::fromData(QByteArray::fromBase64(row.at(1).toByteArray())).isNull());
        QCOMPARE(row.at(2).toString(), QStringLiteral("/My Folder/My Documents/") + row.at(0).toString());
        QVERIFY(QFileInfo::exists(m_lib.userFolder() + row.at(2).toString()));
    }
    QTRY_VERIFY_WITH_TIMEOUT(camera.isNull(), kWait);
    QCOMPARE(sync.count(), 0);
}

// ------------------------------------------------------------------- import

void TestAddFiles::importNames_data()
{
    QTest::addColumn<QStringList>("existing"); // files in My Input Files before
    QTest::addColumn<QStringList>("libraryOnly"); // rows there without a file (in the cloud only)
    QTest::addColumn<QStringList>("chosen");   // relative to the chosen files' folder
    QTest::addColumn<QStringList>("copies");   // names in My Input Files afterwards, new ones only

    const QString name63 = QString(59, QLatin1Char('n')) + QStringLiteral(".pdf");
    QTest::newRow("no clash") << QStringList() << QStringList() << QStringList{"a.pdf", "b.png"}
                              << QStringList{"a.pdf", "b.png"};
    QTest::newRow("clash on disk, twice") << QStringList{"a.pdf"} << QStringList()
                                          << QStringList{"a.pdf", "again/a.pdf"} << QStringList{"a-1.pdf", "a-2.pdf"};
    QTest::newRow("base before the first dot") << QStringList{"report.final.pdf"} << QStringList()
                                               << QStringList{"report.final.pdf"} << QStringList{"report-1.pdf"};
    QTest::newRow("name only in the library") << QStringList() << QStringList{"c.jpg"} << QStringList{"c.jpg"}
                                              << QStringList{"c-1.jpg"};
    QTest::newRow("upper-case suffix taken") << QStringList() << QStringList() << QStringList{"PHOTO.PNG"}
                                             << QStringList{"PHOTO.PNG"};
    QTest::newRow("63 characters that clash") << QStringList{name63} << QStringList() << QStringList{name63}
                                              << QStringList{QString(59, QLatin1Char('n')) + QStringLiteral("-1.pdf")};
    QTest::newRow("64 characters kept") << QStringList() << QStringList()
                                        << QStringList{QString(60, QLatin1Char('k')) + QStringLiteral(".tif")}
                                        << QStringList{QString(60, QLatin1Char('k')) + QStringLiteral(".tif")};
    QTest::newRow("upper-case suffixes") << QStringList() << QStringList()
                                         << QStringList{"PHOTO.JPG", "REPORT.PDF", "Scan.Png", "Pic.JPEG"}
                                         << QStringList{"PHOTO.JPG", "REPORT.PDF", "Scan.Png", "Pic.JPEG"};
    QTest::newRow("blank and dots in names") << QStringList{"my scan .v2.jpeg"} << QStringList()
                                             << QStringList{"my scan .v2.jpeg"} << QStringList{"my scan -1.jpeg"};
}

// Copies get free names (on disk and in the library), are recorded with
// thumbnails, "My Input Files" is selected and one round is asked for; the
// chosen files stay as they were.
void TestAddFiles::importNames()
{
    QFETCH(QStringList, existing);
    QFETCH(QStringList, libraryOnly);
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, copies);
    const QString input = folderOf(kInput);
    for (int i = 0; i < existing.size(); ++i)
        QVERIFY(SampleFiles::write(input + QLatin1Char('/') + existing.at(i), 100 + i));
    for (const QString& name : libraryOnly) {
        FileData row = UserLibrary::file(name, kInput, QStringLiteral("https://127.0.0.1/only/") + name);
        QVERIFY(Helper::Insert_Files({row}, {QByteArray()}));
    }
    QTemporaryDir source(m_files.filePath(QStringLiteral("pick.d-XXXXXX")));
    QStringList paths;
    QList<QByteArray> originals;
    for (int i = 0; i < chosen.size(); ++i) {
        const QString path = source.filePath(chosen.at(i));
        QVERIFY(SampleFiles::write(path, i));
        paths << path;
        originals << QxTest::readFile(path);
    }
    const QStringList before = namesIn(kInput);
    FolderWidget::setFileChooser([&](const QString&) { return paths; });

    FolderWidget panel(m_lib.userId(), LOGIN_ACCOUNT);
    QSignalSpy sync(&panel, &FolderWidget::signalSyncData);
    QSignalSpy notices(&panel, &FolderWidget::signalAddFilesNotice);
    QSignalSpy progress(&panel, &FolderWidget::signalLoading);
    pressRow(panel, "menu_lbl_import");
    QVERIFY(sync.wait(kWait));
    QTRY_COMPARE_WITH_TIMEOUT(currentFolderId(panel), kInput, kWait);
    QCOMPARE(notices.count(), 0);

    QStringList added = namesIn(kInput);
    for (const QString& name : before)
        added.removeOne(name);
    QStringList expected = copies;
    expected.sort();
    added.sort();
    QCOMPARE(added, expected);
    for (const QVariantList& row : rowsIn(kInput)) {
        if (!copies.contains(row.at(0).toString()))
            continue;
        QVERIFY2(!QImage::fromData(QByteArray::fromBase64(row.at(1).toByteArray())).isNull(),
                 qPrintable(row.at(0).toString()));
        QCOMPARE(row.at(2).toString(), QStringLiteral("/My Folder/My Input Files/") + row.at(0).toString());
        QVERIFY(QFileInfo::exists(input + QLatin1Char('/') + row.at(0).toString()));
    }
    // A copy and a record step for each file.
    QCOMPARE(progress.count(), 2 * copies.size());
    for (int i = 0; i < paths.size(); ++i)
        QCOMPARE(QxTest::readFile(paths.at(i)), originals.at(i));
    for (const QString& name : existing)
        QVERIFY(QFileInfo::exists(input + QLatin1Char('/') + name));
}

void TestAddFiles::badChoices_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("notice");
    QTest::newRow("type not taken") << "setup.exe" << "1 file(s) left out";
    QTest::newRow("name of 65 characters") << "long" << "longer than 64 characters";
    QTest::newRow("a folder") << "folder" << "is a folder";
    QTest::newRow("a missing file") << "missing" << "cannot be read";
    QTest::newRow("a file of the library") << "library" << "already in your library";
}

// Each bad choice goes with one good file: the good one is imported, the
// bad one is named in a notice, and nothing of it is copied or recorded.
void TestAddFiles::badChoices()
{
    QFETCH(QString, kind);
    QFETCH(QString, notice);
    QTemporaryDir source(m_files.filePath(QStringLiteral("bad pick.d-XXXXXX")));
    const QString good = source.filePath(QStringLiteral("good.png"));
    QVERIFY(SampleFiles::writeImage(good, 7));
    QString bad;
    if (kind == QLatin1String("setup.exe")) {
        bad = source.filePath(kind);
        QVERIFY(QxTest::writeFile(bad, "MZ"));
    } else if (kind == QLatin1String("long")) {
        bad = source.filePath(QString(61, QLatin1Char('l')) + QStringLiteral(".png"));
        QVERIFY(SampleFiles::writeImage(bad, 8));
    } else if (kind == QLatin1String("folder")) {
        bad = source.filePath(QStringLiteral("album.png"));
        QVERIFY(QDir().mkpath(bad + QStringLiteral("/inner")));
    } else if (kind == QLatin1String("missing")) {
        bad = source.filePath(QStringLiteral("gone.png"));
        QVERIFY(QFile::link(source.filePath(QStringLiteral("nowhere.png")), bad));
    } else {
        bad = m_lib.userFolder() + QStringLiteral("/My Folder/My Documents/kept.png");
        QVERIFY(SampleFiles::writeImage(bad, 9));
    }
    FolderWidget::setFileChooser([&](const QString&) { return QStringList{bad, good}; });

    FolderWidget panel(m_lib.userId(), LOGIN_ACCOUNT);
    QSignalSpy sync(&panel, &FolderWidget::signalSyncData);
    QSignalSpy notices(&panel, &FolderWidget::signalAddFilesNotice);
    pressRow(panel, "menu_lbl_import");
    QVERIFY(sync.wait(kWait));
    QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 1, kWait);
    const QString text = notices.at(0).at(0).toString();
    QVERIFY2(text.contains(notice), qPrintable(text));
    QCOMPARE(namesIn(kInput), QStringList{QStringLiteral("good.png")});
    QCOMPARE(QDir(folderOf(kInput)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("good.png")});
    QVERIFY(QFileInfo::exists(bad) || QFileInfo(bad).isSymLink());
}

// The panel goes (the user signs out) while an import of 40 files is on its
// third: the import ends after that file instead of copying the rest, the
// three copies are in the library and no file lies in "My Input Files"
// unknown; nothing is left for the journal.
void TestAddFiles::panelClosedWhileImporting()
{
    QTemporaryDir source(m_files.filePath(QStringLiteral("closing.d-XXXXXX")));
    const QStringList chosen = SampleFiles::mixedSet(source.path(), 40, 0);
    QCOMPARE(chosen.size(), 40);
    FolderWidget::setFileChooser([&](const QString&) { return chosen; });
    ImportHold hold(2, kWait);
    auto* panel = new FolderWidget(m_lib.userId(), LOGIN_ACCOUNT);
    panel->slotImportFiles();
    QTRY_COMPARE_WITH_TIMEOUT(hold.copies.load(), 3, kWait);
    delete panel;

    QStringList onDisk = QDir(folderOf(kInput)).entryList(QDir::Files);
    onDisk.sort();
    QCOMPARE(namesIn(kInput), onDisk);
    QCOMPARE(onDisk.size(), 3);
    QCOMPARE(hold.copies.load(), 3);
    QVERIFY(JobJournal::pending(m_lib.userFolder()).isEmpty());
}

void TestAddFiles::importDialogStartFolder_data()
{
    QTest::addColumn<bool>("desktop");
    QTest::newRow("no desktop folder: the home folder") << false;
    QTest::newRow("a desktop folder") << true;
}

// The import's own file dialog opens on a folder that is there, with
// nothing typed in its name field, so that Open takes what the user picks.
void TestAddFiles::importDialogStartFolder()
{
    QFETCH(bool, desktop);
    QTemporaryDir home(m_files.filePath(QStringLiteral("home-XXXXXX")));
    QVERIFY(home.isValid());
    if (desktop)
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Desktop")));
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toLocal8Bit());
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        oldConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldConfig);
    });

    FolderWidget panel(m_lib.userId(), LOGIN_ACCOUNT);
    QString shownFolder;
    QString typedName;
    bool seen = false;
    QTimer look;
    look.setInterval(20);
    connect(&look, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || seen)
            return;
        seen = true;
        shownFolder = dialog->directory().absolutePath();
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            typedName = name->text();
        dialog->reject();
    });
    look.start();
    // Gives up on its own should no dialog come, so the test cannot hang.
    QTimer::singleShot(kWait, this, [&] {
        if (auto* open = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
            open->reject();
    });
    panel.slotImportFiles();
    look.stop();
    QVERIFY(seen);
    QCOMPARE(shownFolder, desktop ? home.filePath(QStringLiteral("Desktop")) : QDir(home.path()).absolutePath());
    QCOMPARE(typedName, QString());
}

// Without its module the camera road tells the user what is missing and
// opens no window.
void TestAddFiles::cameraModuleMissing()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    CaptureModule::setEntries(nullptr);
    CaptureModule::setModulePath(empty.filePath(QStringLiteral("quorlix_capture.so")));
    FolderWidget panel(m_lib.userId(), LOGIN_ACCOUNT);
    QSignalSpy notices(&panel, &FolderWidget::signalAddFilesNotice);
    pressRow(panel, "menu_lbl_camera");
    CaptureModule::setEntries(CaptureEntries::table());
    QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 1, kWait);
    const QString text = notices.first().at(0).toString();
    QVERIFY2(text.startsWith(QLatin1String("The camera cannot be opened")), qPrintable(text));
    QVERIFY2(text.contains(empty.filePath(QStringLiteral("quorlix_capture.so"))), qPrintable(text));
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<CameraWidget*>(w));
}

QTEST_MAIN(TestAddFiles)
#include "tst_addfiles.moc"
