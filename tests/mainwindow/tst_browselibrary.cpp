// A library of 2,000 files in nested folders, pushed to the stand-in by
// another device, browsed in the main window after signing in through the
// login page on a 1920x1080 X server: the tree, every folder's rows in both
// display modes, Recent and Deleted, the order of the big folder, search,
// thumbnails painted at the end of the big folder, the count label, and
// quick switches between folders.
#include "accounts/loginwechatwidget.h"
#include "accounts/loginwidget.h"
#include "filebrowser/browsertypes.h"
#include "filebrowser/fileitemmodel.h"
#include "filebrowser/fileviews.h"
#include "filebrowser/filewidget.h"
#include "filebrowser/folderwidget.h"
#include "mainwindow/initwidget.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/vapplication.h"
#include "sync/fileitemrole.h"
#include "sync/sysnthread.h"
#include "tests/mainwindow/bigaccount.h"
#include "tests/mainwindow/mainwindowtest.h"
#include "widgets/foldertreewidget.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

namespace {

constexpr int kWait = 120000;
using namespace BigAccount;

QTreeWidgetItem* treeItem(QTreeWidget* tree, ToolBarType type, const QString& folderId = QString())
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->data(0, TREE_VIEW_TYPE).toInt() == int(type)
            && (folderId.isEmpty() || (*it)->data(0, TREE_FOLDER_ID).toString() == folderId))
            return *it;
    }
    return nullptr;
}

// Rows as the views show them: through the proxy, in its order.
QStringList shownNames(const QAbstractItemView* view)
{
    QStringList out;
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->index(row, 0).data(ROLE_NAME).toString();
    return out;
}

// Types as a user does: keys for ASCII, and what an input method commits
// for the rest (Chinese).
void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(widget, QString(c));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QCoreApplication::sendEvent(widget, &commit);
        }
    }
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

class TestBrowseLibrary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void treeListsTheFolders();
    void eachViewShowsItsRows_data();
    void eachViewShowsItsRows();
    void bigFolderOrderAndCount();
    void searchFindsByName_data();
    void searchFindsByName();
    void endOfBigFolderPaintsThumbnails();
    void keysBringTheEndsIntoSight_data();
    void keysBringTheEndsIntoSight();
    void quickSwitchesNeverMixRows();

private:
    void signIn();
    void click(QWidget* widget, const QPoint& at);
    void choose(ToolBarType type, const QString& folderId = QString());
    void useMode(ShowModel mode);
    QAbstractItemView* shownView() const;

    QxTest::LocalCloud m_cloud;
    QTemporaryDir m_install;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<InitWidget> m_first;
    Library m_lib;
    QHash<QString, QStringList> m_expected; // folder id (or "recent", "deleted") -> names
    QSize m_windowSize; // the main window's, once it has opened
};

void TestBrowseLibrary::initTestCase()
{
    QX_REQUIRE_LAUNCHER("QX_XVFB", QGuiApplication::platformName() == QLatin1String("xcb"),
                        "X server of tests/widgets/run-under-xvfb.sh");
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080));
    LoginWeChatWidget::setWebViewEnabled(false);
    QVERIFY2(m_cloud.start(), qPrintable(m_cloud.lastError()));
    QVERIFY(m_install.isValid());
    QVERIFY(MainWindowTest::useInstallFolder(m_install.path(), &m_cloud));
    CredentialStore::setInstance(new MainWindowTest::NoStore);
    MainWindow::setProcessExit([](int) {});
    m_home = MainWindowTest::freshHome();
    QVERIFY(m_home);
    m_lib = seed(m_cloud, QStringLiteral("browse%1@mail.test").arg(QCoreApplication::applicationPid()));
    QVERIFY2(m_lib.error.isEmpty(), qPrintable(m_lib.error));
    QCOMPARE(m_lib.live.size(), 2000);
    m_expected = expectedRows(m_cloud, m_lib.qxId);
    signIn();
}

void TestBrowseLibrary::cleanupTestCase()
{
    if (m_first) {
        QVERIFY(LoginWidget::waitForCredentialStore(kWait));
        delete m_first->mainWindow();
        m_first.reset();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MainWindow::setProcessExit({});
    CommonFunc::setTheSoftPathOverride(QString());
}

void TestBrowseLibrary::click(QWidget* widget, const QPoint& at)
{
    QTest::mouseMove(widget, at);
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
}

void TestBrowseLibrary::signIn()
{
    m_first.reset(new InitWidget(nullptr));
    static_cast<VApplication*>(qApp)->setActivationWindow(m_first.get());
    m_first->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_first.get()));
    auto* page = qobject_cast<LoginWidget*>(m_first->pages()->widget(InitWidget::PAGE_LOGIN));
    QVERIFY(page);
    auto* account = page->findChild<QLineEdit*>(QStringLiteral("LoginUserIdLineEdit"));
    auto* password = page->findChild<QLineEdit*>(QStringLiteral("LoginPasswordLineEdit"));
    click(account, account->rect().center());
    QTest::keyClicks(account, m_lib.account);
    click(password, password->rect().center());
    QTest::keyClicks(password, kPassword);
    auto* button = page->findChild<QPushButton*>(QStringLiteral("LoginLoginButton"));
    QTRY_VERIFY_WITH_TIMEOUT(!button->signalsBlocked(), kWait);
    click(button, button->rect().center());

    QTRY_VERIFY_WITH_TIMEOUT(m_first->mainWindow(), kWait);
    MainWindow* main = m_first->mainWindow();
    QTRY_VERIFY_WITH_TIMEOUT(main->isVisible(), kWait);
    QVERIFY(QTest::qWaitForWindowExposed(main));
    // The first round pulls the library; it is over once its end has been
    // announced and the tree lists the folders it brought.
    QSignalSpy ended(main->sysnThread(), &SysnThread::signalSysnEnd);
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty() || treeItem(main->folderPanel()->tree(), TOOLBAR_MYFOLDER, kBig), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(treeItem(main->folderPanel()->tree(), TOOLBAR_MYFOLDER, QStringLiteral("qxArch")), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(main->filePane()->isLoaded(), kWait);
    // The maximised window fills the screen, as a window manager would lay
    // it out (this X server has none).
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    main->setGeometry(screen);
    QTRY_COMPARE(main->geometry(), screen);
    m_windowSize = main->size();
}

void TestBrowseLibrary::choose(ToolBarType type, const QString& folderId)
{
    MainWindow* main = m_first->mainWindow();
    QTreeWidget* tree = main->folderPanel()->tree();
    QTreeWidgetItem* item = treeItem(tree, type, folderId);
    QVERIFY2(item, qPrintable(folderId));
    tree->scrollToItem(item);
    click(tree->viewport(), tree->visualItemRect(item).center());
}

void TestBrowseLibrary::useMode(ShowModel mode)
{
    FileWidget* pane = m_first->mainWindow()->filePane();
    auto* button = pane->findChild<QToolButton*>(mode == SHOW_TABLE ? QStringLiteral("FileTableModeButton")
                                                                   : QStringLiteral("FileIconModeButton"));
    QVERIFY(button);
    click(button, button->rect().center());
    QTRY_COMPARE(pane->showModel(), mode);
}

QAbstractItemView* TestBrowseLibrary::shownView() const
{
    FileWidget* pane = m_first->mainWindow()->filePane();
    if (pane->showModel() == SHOW_TABLE)
        return pane->findChild<FileTableView*>();
    return pane->findChild<FileListView*>();
}

void TestBrowseLibrary::treeListsTheFolders()
{
    QTreeWidget* tree = m_first->mainWindow()->folderPanel()->tree();
    for (const Folder& f : kFolders) {
        const QString id = QLatin1String(f.id);
        QTreeWidgetItem* item = treeItem(tree, TOOLBAR_MYFOLDER, id);
        const bool listed = QLatin1String(f.parent) == kMyFolder || QLatin1String(f.parent) == QLatin1String("qxProj")
                            || QLatin1String(f.parent) == kDocuments;
        QCOMPARE(bool(item), listed);
        if (!item)
            continue;
        QCOMPARE(item->text(0), QString::fromUtf8(f.name));
        QCOMPARE(item->parent()->data(0, TREE_FOLDER_ID).toString(), QLatin1String(f.parent));
    }
}

void TestBrowseLibrary::eachViewShowsItsRows_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("folderId");
    QTest::addColumn<QString>("key"); // of the expected rows
    const QList<QPair<ShowModel, QString>> modes{{SHOW_TABLE, QStringLiteral("table")},
                                                 {SHOW_LIST, QStringLiteral("icons")}};
    for (const auto& mode : modes) {
        const auto row = [&](const char* what, ToolBarType type, const QString& folderId, const QString& key) {
            QTest::newRow(qPrintable(QLatin1String(what) + QStringLiteral(", ") + mode.second))
                << int(mode.first) << int(type) << folderId << key;
        };
        row("recent", TOOLBAR_RECENT, QString(), QStringLiteral("recent"));
        row("my documents", TOOLBAR_MYFOLDER, kDocuments, kDocuments);
        row("big", TOOLBAR_MYFOLDER, kBig, kBig);
        row("projects", TOOLBAR_MYFOLDER, QStringLiteral("qxProj"), QStringLiteral("qxProj"));
        row("drafts, with a deeper folder", TOOLBAR_MYFOLDER, QStringLiteral("qxDraft"), QStringLiteral("qxDraft"));
        row("archive, some deleted", TOOLBAR_MYFOLDER, QStringLiteral("qxArch"), QStringLiteral("qxArch"));
        row("empty", TOOLBAR_MYFOLDER, QStringLiteral("qxEmpty"), QStringLiteral("qxEmpty"));
        row("deleted", TOOLBAR_DELETED, QString(), QStringLiteral("deleted"));
    }
}

// A click in the tree shows exactly that folder's rows, as the stand-in
// holds them, in the display mode chosen.
void TestBrowseLibrary::eachViewShowsItsRows()
{
    QFETCH(int, mode);
    QFETCH(int, type);
    QFETCH(QString, folderId);
    QFETCH(QString, key);
    FileWidget* pane = m_first->mainWindow()->filePane();
    choose(ToolBarType(type), folderId);
    QTRY_VERIFY_WITH_TIMEOUT(pane->viewType() == ToolBarType(type) && (folderId.isEmpty() || pane->currentFolderId() == folderId), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(pane->isLoaded(), kWait);
    useMode(ShowModel(mode));
    // Whatever the view's toolbar holds, the window keeps its size.
    QCOMPARE(m_first->mainWindow()->size(), m_windowSize);
    const QStringList expected = m_expected.value(key);
    if (expected.isEmpty()) {
        QCOMPARE(pane->model()->rowCount(), 0);
        return;
    }
    QAbstractItemView* view = shownView();
    QVERIFY(view->isVisible());
    if (key == QLatin1String("recent"))
        QCOMPARE(shownNames(view), expected); // newest first
    else
        QCOMPARE(sorted(shownNames(view)), sorted(expected));
    // Rows of a folder belong to it.
    if (!folderId.isEmpty()) {
        for (int row = 0; row < pane->model()->rowCount(); ++row)
            QCOMPARE(pane->model()->item(row, 0)->data(ROLE_PARENT_ID).toString(), folderId);
    }
}

// The big folder's rows come in the order the other device made them, and
// the count label tells how many there are.
void TestBrowseLibrary::bigFolderOrderAndCount()
{
    FileWidget* pane = m_first->mainWindow()->filePane();
    choose(TOOLBAR_MYFOLDER, kBig);
    QTRY_VERIFY_WITH_TIMEOUT(pane->currentFolderId() == kBig && pane->isLoaded(), kWait);
    useMode(SHOW_TABLE);
    QCOMPARE(shownNames(shownView()), m_expected.value(kBig)); // pulled in creation order
    auto* count = pane->findChild<QLabel*>(QStringLiteral("FileCountLabel"));
    QVERIFY(count);
    QCOMPARE(count->text(), QStringLiteral("1200 items / 0 selected"));
    QVERIFY(count->isVisible());
    QVERIFY(count->fontMetrics().horizontalAdvance(count->text()) <= count->width());
}

void TestBrowseLibrary::searchFindsByName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("chinese word and number") << QStringLiteral("照片 Big-00");
    QTest::newRow("suffix, other case") << QStringLiteral("Deep-0049.TXT");
    QTest::newRow("folder tag") << QStringLiteral("Arch-009");
    QTest::newRow("nothing like it") << QStringLiteral("不存在的名字");
}

// The search box offers every live file of the library whose name holds
// what was typed, whatever folder is shown.
void TestBrowseLibrary::searchFindsByName()
{
    QFETCH(QString, typed);
    FileWidget* pane = m_first->mainWindow()->filePane();
    choose(TOOLBAR_MYFOLDER, kBig);
    QTRY_VERIFY_WITH_TIMEOUT(pane->currentFolderId() == kBig && pane->isLoaded(), kWait);
    auto* edit = pane->findChild<QLineEdit*>(QStringLiteral("FileSelectLineEdit"));
    QVERIFY(edit);
    click(edit, edit->rect().center());
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    typeText(edit, typed);
    QStringList expected;
    for (const QString& name : m_lib.live) {
        if (name.contains(typed, Qt::CaseInsensitive))
            expected << name;
    }
    QCompleter* completer = edit->completer();
    QVERIFY(completer);
    if (expected.isEmpty()) {
        QTRY_COMPARE(completer->completionCount(), 0);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(completer->popup()->isVisible(), kWait);
        QStringList offered;
        for (int row = 0; row < completer->completionModel()->rowCount(); ++row)
            offered << completer->completionModel()->index(row, 0).data().toString();
        QCOMPARE(sorted(offered), sorted(expected));
        QTest::keyClick(completer->popup(), Qt::Key_Escape);
    }
    edit->clear();
}

// The wheel turned to the end of the big folder: the last rows are painted, the image rows
// with their stored thumbnails.
void TestBrowseLibrary::endOfBigFolderPaintsThumbnails()
{
    FileWidget* pane = m_first->mainWindow()->filePane();
    choose(TOOLBAR_MYFOLDER, kBig);
    QTRY_VERIFY_WITH_TIMEOUT(pane->currentFolderId() == kBig && pane->isLoaded(), kWait);
    for (ShowModel mode : {SHOW_TABLE, SHOW_LIST}) {
        useMode(mode);
        QAbstractItemView* view = shownView();
        // The mouse wheel, turned until the bar is at its end (bounded).
        QScrollBar* bar = view->verticalScrollBar();
        const QPoint at = view->viewport()->rect().center();
        for (int turn = 0; turn < 2000 && bar->value() < bar->maximum(); ++turn) {
            QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120 * 5), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(view->viewport(), &wheel);
            QCoreApplication::processEvents();
        }
        QCOMPARE(bar->value(), bar->maximum());
        const int last = view->model()->rowCount() - 1;
        QTRY_VERIFY_WITH_TIMEOUT(view->viewport()->rect().intersects(view->visualRect(view->model()->index(last, 0))), kWait);
        // The last image row with a stored thumbnail.
        int row = last;
        for (; row >= 0; --row) {
            const QModelIndex index = view->model()->index(row, 0);
            if (hasThumbnail(index.data(ROLE_NAME).toString()))
                break;
        }
        QVERIFY(row >= 0);
        const QModelIndex index = view->model()->index(row, 0);
        QTRY_VERIFY_WITH_TIMEOUT(index.data(ROLE_THUMB_LOADED).toInt() == 1, kWait);
        const QRect rect = view->visualRect(index).intersected(view->viewport()->rect());
        QVERIFY(!rect.isEmpty());
        const auto thumbPixels = [&] {
            const QImage image = view->viewport()->grab(rect).toImage();
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += isThumbColor(image.pixel(x, y));
            return n;
        };
        QTRY_VERIFY_WITH_TIMEOUT(thumbPixels() > 50, kWait);
    }
}

void TestBrowseLibrary::keysBringTheEndsIntoSight_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("toLast");
    QTest::newRow("Ctrl+End") << int(Qt::Key_End) << int(Qt::ControlModifier) << true;
    QTest::newRow("End") << int(Qt::Key_End) << int(Qt::NoModifier) << true;
    QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << int(Qt::ControlModifier) << false;
    QTest::newRow("Home") << int(Qt::Key_Home) << int(Qt::NoModifier) << false;
}

// In the big folder's table, a key that goes to the first or the last row
// selects that row and scrolls it into sight, from the other end.
void TestBrowseLibrary::keysBringTheEndsIntoSight()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, toLast);
    FileWidget* pane = m_first->mainWindow()->filePane();
    choose(TOOLBAR_MYFOLDER, kBig);
    QTRY_VERIFY_WITH_TIMEOUT(pane->currentFolderId() == kBig && pane->isLoaded(), kWait);
    useMode(SHOW_TABLE);
    QAbstractItemView* view = shownView();
    const int rows = view->model()->rowCount();
    QVERIFY(rows > 1000);
    // A click on a row at the other end puts the keyboard in the table of
    // the active window.
    MainWindow* main = m_first->mainWindow();
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
    if (toLast)
        view->scrollToTop();
    else
        view->scrollToBottom();
    const QModelIndex start = view->indexAt(view->viewport()->rect().center());
    QVERIFY(start.isValid());
    click(view->viewport(), view->visualRect(start.sibling(start.row(), 2)).center());
    QTRY_COMPARE(QApplication::focusWidget(), view);
    const int scrolled = view->verticalScrollBar()->value();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    const int target = toLast ? rows - 1 : 0;
    QCOMPARE(view->currentIndex().row(), target);
    QCOMPARE(view->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(view->selectionModel()->selectedRows().constFirst().row(), target);
    QTRY_VERIFY_WITH_TIMEOUT(view->viewport()->rect().contains(view->visualRect(view->currentIndex().sibling(target, 0))), kWait);
    QVERIFY(view->verticalScrollBar()->value() != scrolled);
}

// Folders clicked one after the other faster than they load: the pane ends
// with the last one's rows only, and no row of another folder ever joins it.
void TestBrowseLibrary::quickSwitchesNeverMixRows()
{
    FileWidget* pane = m_first->mainWindow()->filePane();
    const QStringList order{kBig, QStringLiteral("qxProj"), kBig, kDocuments, QStringLiteral("qxDraft"), kBig,
                            QStringLiteral("qxArch"), QStringLiteral("qxEmpty"), kBig, QStringLiteral("qxProj")};
    // Every row that arrives belongs to the folder shown at that moment.
    QStringList strays;
    const auto watch = connect(pane->model(), &QAbstractItemModel::rowsInserted, this,
                               [&](const QModelIndex&, int first, int last) {
                                   for (int row = first; row <= last; ++row) {
                                       const QString holder = pane->model()->item(row, 0)->data(ROLE_PARENT_ID).toString();
                                       if (holder != pane->currentFolderId())
                                           strays << pane->model()->item(row, 0)->data(ROLE_NAME).toString();
                                   }
                               });
    for (ShowModel mode : {SHOW_TABLE, SHOW_LIST}) {
        useMode(mode);
        for (const QString& folder : order) {
            choose(TOOLBAR_MYFOLDER, folder);
            QCOMPARE(pane->currentFolderId(), folder);
            for (int row = 0; row < pane->model()->rowCount(); ++row)
                QCOMPARE(pane->model()->item(row, 0)->data(ROLE_PARENT_ID).toString(), folder);
        }
        QTRY_VERIFY_WITH_TIMEOUT(pane->isLoaded(), kWait);
        QCOMPARE(sorted(shownNames(shownView())), sorted(m_expected.value(order.last())));
    }
    disconnect(watch);
    QCOMPARE(strays, QStringList());
}

int main(int argc, char** argv)
{
    VApplication app(argc, argv);
    TestBrowseLibrary test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_browselibrary.moc"
