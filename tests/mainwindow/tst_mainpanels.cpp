// The folder panel and the file pane inside the main window: a signed-in
// (stand-in account) and an offline user's folders and files on opening,
// a folder chosen in the panel reaching the pane, the language switch
// reaching the texts of both, and the pane's loaders at closing.
#include "filebrowser/browsertypes.h"
#include "filebrowser/fileitemmodel.h"
#include "filebrowser/jobs/jobjournal.h"
#include "filebrowser/filewidget.h"
#include "filebrowser/folderwidget.h"
#include "mainwindow/mainwindow.h"
#include "sync/filedatebasethread.h"
#include "sync/fileitemrole.h"
#include "tests/filebrowser/browserlibrary.h"
#include "tests/mainwindow/mainwindowtest.h"
#include "tests/support/foldertree.h"
#include "widgets/foldertreewidget.h"
#include "widgets/vlabel.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include <atomic>

namespace {

constexpr int kWait = 30000;

QStringList rowNames(const QStandardItemModel* model)
{
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->item(row, 0)->data(ROLE_NAME).toString();
    out.sort();
    return out;
}

QStringList childTexts(const QTreeWidgetItem* item)
{
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i)
        out << item->child(i)->text(0);
    return out;
}

QTreeWidgetItem* itemFor(QTreeWidget* tree, ToolBarType type, const QString& folderId)
{
    return QxTest::treeItemFor(tree, type, folderId);
}

// The texts of the pane's breadcrumb, one after the other.
QString breadcrumb(const FileWidget* pane)
{
    QString out;
    for (const VLabel* crumb : pane->findChildren<VLabel*>(QStringLiteral("FileTitleLabel")))
        out += crumb->text();
    return out.trimmed();
}

} // namespace

class TestMainPanels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void openingShowsTheUsersLibrary_data();
    void openingShowsTheUsersLibrary();
    void choosingAFolderShowsItsFiles_data();
    void choosingAFolderShowsItsFiles();
    void languageSwitchReachesPanelAndPane();
    void recycleBinAndDeletionTimeNamedApart();
    void openingSettlesInterruptedJobs();
    void closingEndsTheLoadersFirst();

private:
    // beforeWindow runs once the library is filled, before the window opens.
    std::unique_ptr<MainWindow> open(LoginType type, const std::function<void()>& beforeWindow = {});
    static void waitForView(FileWidget* pane);

    QxTest::LocalCloud m_cloud;
    QTemporaryDir m_install;
    std::unique_ptr<QTemporaryDir> m_home;
    BrowserLibrary::Ids m_ids;
};

void TestMainPanels::initTestCase()
{
    QVERIFY2(m_cloud.start(), qPrintable(m_cloud.lastError()));
    QVERIFY(m_install.isValid());
    QVERIFY(MainWindowTest::useInstallFolder(m_install.path(), &m_cloud));
    MainWindow::setProcessExit([](int) {});
}

void TestMainPanels::init()
{
    m_home = MainWindowTest::freshHome();
    QVERIFY(m_home);
}

void TestMainPanels::cleanupTestCase()
{
    MainWindow::setProcessExit({});
    CommonFunc::setTheSoftPathOverride(QString());
}

// Signs the user in the way the first window does (settings, database),
// with the fixture library in it, and opens the main window.
std::unique_ptr<MainWindow> TestMainPanels::open(LoginType type, const std::function<void()>& beforeWindow)
{
    const QString id = type == LOGIN_OFFLINE ? QStringLiteral("qxoffline1") : QStringLiteral("qxaccount1");
    if (!Helper::CreateLastSettingConfIni(id))
        return nullptr;
    Helper::WriteLastSettingConfIni(QStringLiteral("UserId"), QStringLiteral("UserId"), id);
    Helper::ReadDatabaseConfIni(MainWindowTest::userFolder(id));
    if (!Helper::CreateInitTable())
        return nullptr;
    const UserLibrary lib; // writes to the database just made current
    m_ids = BrowserLibrary::Ids();
    if (!BrowserLibrary::fill(lib, m_ids, 4))
        return nullptr;
    if (beforeWindow)
        beforeWindow();
    std::unique_ptr<MainWindow> window(new MainWindow(id, type, {}, nullptr));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    return window;
}

void TestMainPanels::waitForView(FileWidget* pane)
{
    QTRY_VERIFY_WITH_TIMEOUT(pane->isLoaded(), kWait);
}

void TestMainPanels::openingShowsTheUsersLibrary_data()
{
    QTest::addColumn<int>("login");
    QTest::newRow("offline") << int(LOGIN_OFFLINE);
    QTest::newRow("stand-in account") << int(LOGIN_ACCOUNT);
}

void TestMainPanels::openingShowsTheUsersLibrary()
{
    QFETCH(int, login);
    auto w = open(LoginType(login));
    QVERIFY(w);
    FolderWidget* panel = w->folderPanel();
    FileWidget* pane = w->filePane();
    QVERIFY(w->centralWidget()->isAncestorOf(panel));
    QVERIFY(w->pages()->widget(MainWindow::PAGE_FILES)->isAncestorOf(pane));

    // The panel lists this user's folders, two levels of My Folder.
    QTreeWidgetItem* myFolder = itemFor(panel->tree(), TOOLBAR_MYFOLDER, QStringLiteral("qx0000000"));
    QVERIFY(myFolder);
    QVERIFY(childTexts(myFolder).contains(QStringLiteral("Holiday photos")));
    QTreeWidgetItem* invoices = itemFor(panel->tree(), TOOLBAR_MYFOLDER, m_ids.invoices);
    QVERIFY(invoices);
    QCOMPARE(invoices->parent()->data(0, TREE_FOLDER_ID).toString(), QStringLiteral("qx0000001"));

    // The pane opens on the recent files, in the stored display mode.
    QCOMPARE(pane->viewType(), TOOLBAR_RECENT);
    QCOMPARE(pane->showModel(), SHOW_TABLE);
    waitForView(pane);
    QCOMPARE(rowNames(pane->model()), QStringList{QStringLiteral("Team photo.jpg")});
    QCOMPARE(breadcrumb(pane), QStringLiteral("Recent"));
}

void TestMainPanels::choosingAFolderShowsItsFiles_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("folderId"); // "invoices": the fixture's user folder
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("stripShown");
    // A folder's rows are its sub-folders and its files.
    QTest::newRow("user folder") << int(TOOLBAR_MYFOLDER) << "invoices" << QStringList{"Invoice 17.pdf", "Quarter 1"}
                                 << true;
    QTest::newRow("built-in folder")
        << int(TOOLBAR_MYFOLDER) << "qx0000001"
        << QStringList{"Budget 2024.xlsx", "Contract draft.pdf", "Invoices", "Not uploaded yet.txt",
                       "Only in the cloud.pdf", "Scan 0001.png", "Team photo.jpg"}
        << true;
    QTest::newRow("empty folder") << int(TOOLBAR_MYFOLDER) << "qxEmptyOne" << QStringList{} << true;
    QTest::newRow("deleted") << int(TOOLBAR_DELETED) << "" << QStringList{"Old draft.docx"} << false;
}

// A click in the tree reaches the pane through the window: the pane shows
// that folder's rows and the window records what it shows.
void TestMainPanels::choosingAFolderShowsItsFiles()
{
    QFETCH(int, type);
    QFETCH(QString, folderId);
    QFETCH(QStringList, names);
    QFETCH(bool, stripShown);
    if (folderId == QLatin1String("invoices"))
        folderId = m_ids.invoices;
    auto w = open(LOGIN_OFFLINE);
    QVERIFY(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    FileWidget* pane = w->filePane();
    waitForView(pane);

    QTreeWidgetItem* item = itemFor(w->folderPanel()->tree(), ToolBarType(type), folderId);
    QVERIFY(item);
    QTreeWidget* tree = w->folderPanel()->tree();
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());

    QTRY_COMPARE_WITH_TIMEOUT(pane->viewType(), ToolBarType(type), kWait);
    QCOMPARE(w->currentType(), ToolBarType(type));
    if (!folderId.isEmpty())
        QCOMPARE(pane->currentFolderId(), folderId);
    waitForView(pane);
    QCOMPARE(rowNames(pane->model()), names);
    QCOMPARE(w->toolStrip()->isVisible(), stripShown);
    QCOMPARE(w->pages()->currentIndex(), int(MainWindow::PAGE_FILES));
}

// The panel's language choice re-applies the texts of the panel and the
// pane, both ways.
void TestMainPanels::languageSwitchReachesPanelAndPane()
{
    auto w = open(LOGIN_OFFLINE);
    QVERIFY(w);
    FolderWidget* panel = w->folderPanel();
    FileWidget* pane = w->filePane();
    waitForView(pane);
    const auto texts = [&] {
        return QStringList{panel->tree()->topLevelItem(0)->text(0),
                           pane->model()->headerData(0, Qt::Horizontal).toString(), breadcrumb(pane)};
    };
    const QStringList english = texts();
    QCOMPARE(english.at(0), QStringLiteral("Recent"));

    emit panel->signalSwitchLanguage(QStringLiteral("cn"));
    const QStringList chinese = texts();
    QCOMPARE(chinese.at(0), QStringLiteral("最近使用"));
    QVERIFY2(chinese.at(1) != english.at(1), qPrintable(chinese.at(1)));
    QCOMPARE(chinese.at(2), QStringLiteral("最近使用"));

    emit panel->signalSwitchLanguage(QStringLiteral("en"));
    QCOMPARE(texts(), english);
}

// In Chinese the recycle bin's name (tree, title) and the table's column of
// deletion times read differently, though both are "Deleted" in English.
void TestMainPanels::recycleBinAndDeletionTimeNamedApart()
{
    auto w = open(LOGIN_OFFLINE);
    QVERIFY(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    FolderWidget* panel = w->folderPanel();
    FileWidget* pane = w->filePane();
    waitForView(pane);
    QTreeWidget* tree = panel->tree();
    QTreeWidgetItem* bin = itemFor(tree, TOOLBAR_DELETED, QString());
    QVERIFY(bin);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(bin).center());
    QTRY_COMPARE_WITH_TIMEOUT(pane->viewType(), TOOLBAR_DELETED, kWait);
    waitForView(pane);
    const auto names = [&] {
        return QStringList{bin->text(0), pane->model()->headerData(1, Qt::Horizontal).toString(), breadcrumb(pane)};
    };

    emit panel->signalSwitchLanguage(QStringLiteral("cn"));
    QCOMPARE(names(), (QStringList{QStringLiteral("回收站"), QStringLiteral("删除时间"), QStringLiteral("回收站")}));
    emit panel->signalSwitchLanguage(QStringLiteral("en"));
    QCOMPARE(names(), (QStringList{QStringLiteral("Deleted"), QStringLiteral("Deleted"), QStringLiteral("Deleted")}));
}

// A deletion cut off after the library let a file go but before its bytes
// were removed is finished at sign-in, before the panels read the library;
// a file the library still holds stays.
void TestMainPanels::openingSettlesInterruptedJobs()
{
    const QString userId = QStringLiteral("qxoffline1");
    QString userFolder, released, kept;
    const auto journal = [&] {
        userFolder = MainWindowTest::userFolder(userId);
        released = userFolder + QStringLiteral("/My Folder/My Books/released draft.pdf");
        kept = userFolder + QStringLiteral("/My Folder/My Documents/Contract draft.pdf");
        for (const QString& path : {released, kept}) {
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("bytes");
        }
        const QJsonArray entries{
            QJsonObject{{"folder", false}, {"id", "9999"}, {"path", released}}, // no link left
            QJsonObject{{"folder", false}, {"id", "1"}, {"path", kept}},        // still live
        };
        QVERIFY(!JobJournal::open(userFolder, QJsonObject{{"op", "delete"}, {"entries", entries}}).isEmpty());
    };
    auto w = open(LOGIN_OFFLINE, journal);
    QVERIFY(w);
    QVERIFY(!QFileInfo::exists(released));
    QVERIFY(QFileInfo::exists(kept));
    QVERIFY(JobJournal::pending(userFolder).isEmpty());
}

namespace {

// The first view loader to send a row, held inside its pass until it is
// told to stop; whether its thread has ended since.
std::atomic<FileDatebaseThread*> heldLoader{nullptr};
std::atomic<bool> heldPassEnded{false};

void holdFirstLoader(FileDatebaseThread* loader)
{
    FileDatebaseThread* none = nullptr;
    if (!heldLoader.compare_exchange_strong(none, loader))
        return;
    QObject::connect(loader, &QThread::finished, loader, [] { heldPassEnded = true; }, Qt::DirectConnection);
    const QDeadlineTimer bound(kWait);
    while (!loader->isStopping() && !bound.hasExpired())
        QThread::msleep(5);
}

} // namespace

// The window closed while the pane's loader is inside its pass: the pass
// has ended before the process is told to end, for exit() takes apart what
// a running loader uses (the database driver's connections among them).
void TestMainPanels::closingEndsTheLoadersFirst()
{
    heldLoader = nullptr;
    heldPassEnded = false;
    FileDatebaseThread::setRowHook(holdFirstLoader);
    QList<bool> passEndedAtExit;
    MainWindow::setProcessExit([&passEndedAtExit](int code) {
        QCOMPARE(code, 0);
        passEndedAtExit << heldPassEnded.load();
    });
    const auto restore = qScopeGuard([] {
        FileDatebaseThread::setRowHook(nullptr);
        MainWindow::setProcessExit([](int) {});
    });
    auto w = open(LOGIN_OFFLINE);
    QVERIFY(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QTRY_VERIFY_WITH_TIMEOUT(heldLoader.load(), kWait);

    w->close();
    QCOMPARE(passEndedAtExit, QList<bool>{true});
}

QTEST_MAIN(TestMainPanels)
#include "tst_mainpanels.moc"
