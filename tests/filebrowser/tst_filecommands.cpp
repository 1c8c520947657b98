// The file pane's commands driven the way a user drives them: real mouse
// clicks and keys on a 1920x1080 X server (run-under-xvfb.sh), where a
// reference pixel is one pixel, with the global cursor placed where the
// clicks are read from. Each case checks the rows, the library database and
// the disk afterwards.
#include "core/helper.h"
#include "core/syshelper.h"
#include "filebrowser/fileitemmodel.h"
#include "filebrowser/fileviews.h"
#include "filebrowser/jobs/jobdisk.h"
#include "filebrowser/filewidget.h"
#include "filebrowser/viewgeometry.h"
#include "platform/desktopopener.h"
#include "sync/fileitemrole.h"
#include "tests/filebrowser/browserlibrary.h"
#include "tests/filebrowser/panedriver.h"
#include "tests/support/testsupport.h"
#include "widgets/downloadwidget.h"
#include "widgets/loadingwidget.h"
#include "widgets/remindmessagebox.h"
#include "widgets/sharebylinkwidget.h"
#include "widgets/vheaderview.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include <atomic>
#include <memory>

#include <unistd.h>

using namespace PaneDriver;

namespace {

// Upper limit in milliseconds for waits on loads, deletes and overlays. A wait that succeeds
// returns as soon as its condition holds, so a generous limit costs time only in a failing case.
constexpr int kWait = 20000;
// Folder id of My Documents. It serves as the folder a pane shows and as the parent id of folders
// made below it, whose paths therefore begin with "/My Folder/My Documents".
const QString kDocs = QStringLiteral("qx0000001");

// The numbers are stored as text in the ShowModel setting: openPane writes them and modeButtons
// reads back "1" and "2". They are not the page numbers of the pane's stack, where the icon view
// is 0 and the table 1.
enum Mode { Icons = 1, Table = 2 };

using BrowserLibrary::rowNamed;

} // namespace

// Qt Test runs the private slots in the order they are declared, with init() and cleanup() around
// each function and each of its data rows. One library, filled in initTestCase, serves the whole
// run, so records and disk files a case leaves behind are still there for the next. Cases
// therefore use names of their own, unlink what would disturb others, and open fresh panes through
// openPane.
class TestFileCommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void hitAreas_data();
    void hitAreas();
    void checkMarks_data();
    void checkMarks();
    void multiSelectWithControl();
    void toolbarFollowsCheckedKinds_data();
    void toolbarFollowsCheckedKinds();
    void selectAllBoxAndHeader();
    void controlA();
    void syncIconPushesAgain();
    void rename_data();
    void rename();
    void renameAbandoned();
    void renameFolderWithFilesBelow();
    void renameFolderTakenName_data();
    void renameFolderTakenName();
    void contextMenuRules();
    void deleteFromViews_data();
    void deleteFromViews();
    void deleteKeyWithNothingChecked();
    void newFolder();
    void opening_data();
    void opening();
    void openingCloudOnlyLaunchesOnce();
    void downloadNeverArrives();
    void downloadToFolder_data();
    void downloadToFolder();
    void downloadIntoReadOnlyFolder();
    void downloadCopiesOffTheWindowThread();
    void downloadNeverReplacesWhatAppears_data();
    void downloadNeverReplacesWhatAppears();
    void downloadCloudOnly();
    void externalFilesWhereTheyLanded();
    void emailShare();
    void linkShare();
    void clearRecentAndSync();
    void modeButtons();
    void screens();

private:
    // A pane of its own on the screen, showing that view loaded.
    std::unique_ptr<FileWidget> openPane(const QString& folderId, ToolBarType type, Mode mode,
                                         LoginType login = LOGIN_ACCOUNT);
    void reload(FileWidget& pane);
    QAbstractItemView* view(FileWidget& pane) const;
    QModelIndex indexOf(FileWidget& pane, const QString& name, int column = 0) const;
    QRect rectOf(FileWidget& pane, const QString& name, int column = 0) const;
    // A file of the folder, in the database and (unless cloud-only) on disk.
    int addFile(const QString& folderId, const QString& folderPath, const QString& name, bool cloudOnly = false,
                int sync = 0, int updateStatus = 0);
    void addFolder(const QString& id, const QString& name, const QString& parent, const QString& folderPath);
    // The two parts are joined without a separator, so folderPath must begin with a slash, as the
    // paths stored in the library do.
    QString dir(const QString& folderPath) const { return m_lib.userFolder() + folderPath; }
    QVariant fileValue(int id, const QString& column) const;
    void startRename(FileWidget& pane, const QString& name);

    UserLibrary m_lib;
    BrowserLibrary::Ids m_ids;
    QTcpServer* m_online = nullptr;
    // Id for the next file that addFile makes. It is not reset between cases, because the records
    // of earlier cases stay in the shared library and a repeated id would clash with them.
    // Starting at 500 also keeps 0 free as addFile's failure value.
    int m_nextId = 500;
    // Urls the pane asked the desktop to open, in order. The handler set in initTestCase fills the
    // list and init() empties it, so a case sees only its own.
    QList<QUrl> m_opened;
    bool m_openResult = true;
};

// Any check that fails here stops the whole run, since Qt Test skips the test functions when
// initTestCase fails. That is wanted: without the right screen, scale, library or listening port
// the later clicks and load checks would fail for reasons unrelated to the commands.
void TestFileCommands::initTestCase()
{
    QX_REQUIRE_LAUNCHER("QX_XVFB", QGuiApplication::platformName() == QLatin1String("xcb"),
                        "X server of tests/widgets/run-under-xvfb.sh");
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080));
    // Proves that scaling leaves lengths as they are. The cases write click offsets such as 12, 20
    // or 200 as plain pixels and would miss their targets on a scaled display.
    QCOMPARE(ViewGeometry::scaled(48), 48);
    QVERIFY(m_lib.setUp(QStringLiteral("cmd user.1")));
    QVERIFY(BrowserLibrary::fill(m_lib, m_ids, 3));
    m_online = new QTcpServer(this);
    // No port is named, so the system picks a free one. init() asks the server for it when it
    // builds the probe table.
    QVERIFY(m_online->listen(QHostAddress::LocalHost));
    // Every end of a load probes it: connections are taken and dropped, or
    // the queue of waiting ones fills and the network looks down.
    connect(m_online, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the loop takes them until none
        // is left. Deletion is deferred because the sockets belong to the server whose signal is
        // being handled.
        while (QTcpSocket* probe = m_online->nextPendingConnection())
            probe->deleteLater();
    });
    // From here on no real desktop program is started: the request is recorded and m_openResult is
    // returned as the outcome. The handler captures this object and stays in place for all cases.
    DesktopOpener::setHandler([this](const QUrl& url) {
        m_opened << url;
        return m_openResult;
    });
}

// Puts the pane back online and forgets earlier opens. The probe table has to be set every time
// because syncIconPushesAgain and linkShare point it at a dead port and leave it so.
void TestFileCommands::init()
{
    SysHelper::setProbeTable({{QStringLiteral("127.0.0.1"), m_online->serverPort()}});
    m_opened.clear();
    m_openResult = true;
}

// Besides running after each case, this is called directly by downloadIntoReadOnlyFolder between
// two destinations, so that the toast of the first cannot be taken for that of the second.
void TestFileCommands::cleanup()
{
    // Toasts without a parent close on their own; do not let one of a case
    // stand over the next.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QLatin1String("FilePaneToast"))
            top->close();
    }
}

// Builds a pane, waits until its window is on the screen and then until the folder has loaded. It
// returns null when either wait fails, so a caller must verify the pointer before using it. Recent
// and the recycle bin are opened with an empty folder id, and the type alone picks the view.
std::unique_ptr<FileWidget> TestFileCommands::openPane(const QString& folderId, ToolBarType type, Mode mode,
                                                       LoginType login)
{
    // The mode and the icon size are stored before the pane is constructed, so they are in place
    // whenever it reads them. This also makes each case independent of the mode an earlier one
    // left in the settings.
    Helper::WriteLastSettingConfIni("ShowModel", "ShowModel", QString::number(int(mode)));
    Helper::WriteLastSettingConfIni("ShowModel", "IconSize", "230");
    auto pane = std::make_unique<FileWidget>(m_lib.userId(), login);
    pane->setGeometry(40, 40, 1500, 900);
    pane->show();
    if (!QTest::qWaitForWindowExposed(pane.get()))
        return nullptr;
    pane->activateWindow();
    QSignalSpy loaded(pane.get(), &FileWidget::signalViewLoaded);
    pane->setFolderId(folderId, type);
    // wait() counts only signals that arrive after it was called. A load that had already ended
    // inside setFolderId would let it time out, and isLoaded() then decides.
    if (!loaded.wait(kWait) && !pane->isLoaded())
        return nullptr;
    // Lets events queued by the load run before the caller measures row rectangles and clicks on
    // them.
    QCoreApplication::processEvents();
    return pane;
}

// Loads the folder the pane already shows once more, so that the rows checked afterwards come from
// the library and not from what a command changed in the model. A failing QVERIFY leaves only this
// helper; the calling case is marked failed but goes on.
void TestFileCommands::reload(FileWidget& pane)
{
    QSignalSpy loaded(&pane, &FileWidget::signalViewLoaded);
    pane.setFolderId(pane.currentFolderId(), pane.viewType(), true);
    QVERIFY(loaded.wait(kWait) || pane.isLoaded());
}

// Returns the view the user currently works in. Page 0 is the icon view; for any other page the
// table is returned, also for page 2, which clearRecentAndSync sees once no row is left.
QAbstractItemView* TestFileCommands::view(FileWidget& pane) const
{
    const int page = pane.findChild<QStackedWidget*>()->currentIndex();
    if (page == 0)
        return pane.findChild<FileListView*>();
    return pane.findChild<FileTableView*>();
}

// Finds the row in the source model, maps it through the sorting proxy of the visible view and
// moves to the wanted column. Both views must therefore sit on a QSortFilterProxyModel. An unknown
// name, or one the proxy filters out, gives an invalid index.
QModelIndex TestFileCommands::indexOf(FileWidget& pane, const QString& name, int column) const
{
    QStandardItem* item = rowNamed(pane.model(), name);
    if (!item)
        return QModelIndex();
    auto* proxy = qobject_cast<QSortFilterProxyModel*>(view(pane)->model());
    const QModelIndex index = proxy->mapFromSource(item->index());
    return index.sibling(index.row(), column);
}

// The rectangle is in viewport coordinates, which is why clicks go to the view's viewport() and
// not to the view. Measure again after anything that may sort, add or remove rows, since an old
// rectangle may then cover another row.
QRect TestFileCommands::rectOf(FileWidget& pane, const QString& name, int column) const
{
    return view(pane)->visualRect(indexOf(pane, name, column));
}

// Makes the record, its link to the folder and, for a local file, the file itself. It returns the
// new id, or 0 when the record or the file cannot be written. For a cloud-only file the sync
// argument is ignored and 3 is stored, its path is a url and nothing is put on disk.
int TestFileCommands::addFile(const QString& folderId, const QString& folderPath, const QString& name,
                              bool cloudOnly, int sync, int updateStatus)
{
    LoaderRows::File f;
    f.id = m_nextId++;
    f.name = name;
    f.folderId = folderId;
    f.path = cloudOnly ? QStringLiteral("https://127.0.0.1/files/%1").arg(f.id) : folderPath + QLatin1Char('/') + name;
    // A cloud id marks a file that has been pushed: cloud-only files and those with sync 0 get
    // one, and others stay without. The file with id 500 would get "70500", while one added with
    // sync 1 gets an empty string.
    f.cloudId = cloudOnly || sync == 0 ? QString::number(70000 + f.id) : QString();
    f.sync = cloudOnly ? 3 : sync;
    f.updateStatus = updateStatus;
    if (!LoaderRows::addFile(m_lib, f))
        return 0;
    if (!cloudOnly) {
        QDir().mkpath(dir(folderPath));
        QFile file(dir(folderPath) + QLatin1Char('/') + name);
        // The content names the file, so a case can tell from the bytes whether a file was
        // replaced by another one. rename() checks Taken.pdf this way.
        if (!file.open(QIODevice::WriteOnly) || file.write("content of " + name.toUtf8()) < 0)
            return 0;
    }
    return f.id;
}

// Adds the record and makes the directory at the same time. The caller must pass a path that
// agrees with the chain of parents, because nothing here derives one from the other. A failure
// ends this helper but not the calling case.
void TestFileCommands::addFolder(const QString& id, const QString& name, const QString& parent,
                                 const QString& folderPath)
{
    QVERIFY(LoaderRows::addFolder(m_lib, BrowserLibrary::folder(id, name, parent)));
    QVERIFY(QDir().mkpath(dir(folderPath)));
}

// A column name cannot be bound as an SQL parameter, so it is pasted into the statement and only
// the id is bound. Pass nothing but literal column names.
QVariant TestFileCommands::fileValue(int id, const QString& column) const
{
    return m_lib.scalar(QStringLiteral("SELECT %1 FROM file_info WHERE id = ?").arg(column), {id});
}

// Picks the rename entry from the row's context menu and waits until the editor has appeared as a
// child of the visible view. Cases look the editor up by its object name, and later take its
// absence as the sign that the rename has ended. If it never appears the check leaves only this
// helper, so the caller's lookup then yields null.
void TestFileCommands::startRename(FileWidget& pane, const QString& name)
{
    QAbstractItemView* v = view(pane);
    menuEntry(pane, v, rectOf(pane, name).center() + QPoint(0, 4), QStringLiteral("FileRenameButtonM"));
    QTRY_VERIFY(v->findChild<QLineEdit*>(QStringLiteral("RenameLineEdit")));
}

// ------------------------------------------------------------- hit areas

void TestFileCommands::hitAreas_data()
{
    QTest::addColumn<QString>("area");
    QTest::addColumn<QPoint>("offset"); // from the item's top left
    QTest::addColumn<bool>("hit");
    // A 230 x 268 cell of the icon view and a 600 x 64 name cell.
    QTest::newRow("icon check corner") << "iconCheck" << QPoint(47, 47) << true;
    // The check area of an icon cell is 48 pixels wide and high, counted from 0: column 47 is the
    // last that hits, and column 48 misses whatever the height.
    QTest::newRow("icon check just outside") << "iconCheck" << QPoint(48, 10) << false;
    // The sync area is the top right square of 24 pixels. In a cell 230 wide it covers columns 206
    // to 229 and rows 0 to 23, so x = 229 - 23 = 206 hits, x = 205 misses and y = 24 misses.
    QTest::newRow("icon sync corner") << "iconSync" << QPoint(229 - 23, 0) << true;
    QTest::newRow("icon sync left of it") << "iconSync" << QPoint(229 - 24, 5) << false;
    QTest::newRow("icon sync below it") << "iconSync" << QPoint(220, 24) << false;
    // In the table the first 48 columns count over the full height of the cell, so the last row, y
    // = 63 of 64, still hits.
    QTest::newRow("table check start") << "tableCheck" << QPoint(0, 63) << true;
    QTest::newRow("table check edge") << "tableCheck" << QPoint(48, 30) << false;
    // The cancel button starts 36 pixels and the confirm button 58 pixels from the right edge. The
    // points tried are x = 214 for cancel and x = 183 for confirm, both at y = 251. False here
    // stands for every click that does not cancel, the name included.
    QTest::newRow("icon rename cancel") << "iconCancel" << QPoint(230 - 36 + 20, 268 - 28 + 11) << true;
    QTest::newRow("icon rename confirm") << "iconCancel" << QPoint(230 - 58 + 11, 268 - 28 + 11) << false;
    // The two areas overlap; the overlap confirms.
    QTest::newRow("icon rename overlap") << "iconCancel" << QPoint(230 - 58 + 25, 268 - 28) << false;
    QTest::newRow("icon rename on the name") << "iconCancel" << QPoint(40, 250) << false;
    // Here the buttons start 22 and 66 pixels before the last column, 599. The points are x = 588
    // for cancel and x = 544 for confirm. A click at x = 601, already past the cell, still
    // cancels.
    QTest::newRow("table rename cancel") << "tableCancel" << QPoint(599 - 22 + 11, 21 + 11) << true;
    QTest::newRow("table rename confirm") << "tableCancel" << QPoint(599 - 66 + 11, 21 + 11) << false;
    QTest::newRow("table rename past the cell") << "tableCancel" << QPoint(599 + 2, 21) << true;
}

// Checks the geometry functions alone, without a pane. Both cells lie away from the origin, so a
// function that took the point as relative to the cell would be caught: offset (47, 47) in the
// icon cell is the point (147, 247).
void TestFileCommands::hitAreas()
{
    QFETCH(QString, area);
    QFETCH(QPoint, offset);
    const QRect icon(100, 200, 230, 268);
    const QRect name(0, 640, 600, 64);
    bool result = false;
    if (area == "iconCheck")
        result = ViewGeometry::iconCheckBoxHit(icon, icon.topLeft() + offset);
    else if (area == "iconSync")
        result = ViewGeometry::iconSyncIconHit(icon, icon.topLeft() + offset);
    else if (area == "tableCheck")
        result = ViewGeometry::tableCheckBoxHit(name, name.topLeft() + offset);
    else if (area == "iconCancel")
        result = ViewGeometry::iconRenameCancels(icon, icon.topLeft() + offset);
    else
        result = ViewGeometry::tableRenameCancels(name, name.topLeft() + offset);
    QTEST(result, "hit");
}

// ---------------------------------------------------------- check marks

void TestFileCommands::checkMarks_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("before");  // checked before the click
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("where");       // "box" or "name"
    QTest::addColumn<QStringList>("after");

    // checkedNames() is compared as a list, so the expected names must stand in the order it
    // returns them. That is not the order of the clicks: Invoices is clicked last but is expected
    // between Contract and Team photo.
    const QStringList three{"Budget 2024.xlsx", "Contract draft.pdf", "Team photo.jpg"};
    for (int mode : {int(Icons), int(Table)}) {
        // Both modes run the same four rows. The prefix keeps the row names distinct, so that one
        // can be picked on the command line.
        const QByteArray m = mode == Icons ? "icons: " : "table: ";
        QTest::newRow(m + "plain click leaves one checked")
            << mode << three << "Not uploaded yet.txt" << "name" << QStringList{"Not uploaded yet.txt"};
        QTest::newRow(m + "box click unchecks only that row")
            << mode << three << "Team photo.jpg" << "box" << QStringList{"Budget 2024.xlsx", "Contract draft.pdf"};
        QTest::newRow(m + "box click adds a row")
            << mode << three << "Invoices" << "box"
            << QStringList{"Budget 2024.xlsx", "Contract draft.pdf", "Invoices", "Team photo.jpg"};
        QTest::newRow(m + "plain click on a checked row") << mode << three << "Contract draft.pdf" << "name"
                                                           << QStringList{"Contract draft.pdf"};
    }
}

// Checks some rows through their boxes, clicks the target once on its box or on its name, and
// compares the checked names with the expected ones. A box click toggles one row and leaves the
// others; a name click leaves just that row checked, even if it was checked already.
void TestFileCommands::checkMarks()
{
    QFETCH(int, mode);
    QFETCH(QStringList, before);
    QFETCH(QString, target);
    QFETCH(QString, where);
    auto pane = openPane(kDocs, TOOLBAR_MYFOLDER, Mode(mode));
    QVERIFY(pane);
    QAbstractItemView* v = view(*pane);
    for (const QString& name : before) {
        const QRect r = rectOf(*pane, name);
        // Both points lie inside the 48-pixel check areas that hitAreas pins down. A click
        // elsewhere in the row would clear the rows checked before it.
        click(v->viewport(), mode == Icons ? r.topLeft() + QPoint(12, 12) : QPoint(r.left() + 20, r.center().y()));
    }
    // Confirms the starting state, so that a wrong result below can only come from the one click
    // under test.
    QCOMPARE(checkedNames(pane->model()), before);

    const QRect r = rectOf(*pane, target);
    QPoint at;
    // In the icon view (20, 30) is in the check corner, while 12 pixels above the bottom is on the
    // name. In the table, 30 pixels from the left is inside the 48-pixel check area and 60 is past
    // it.
    if (mode == Icons)
        at = where == "box" ? r.topLeft() + QPoint(20, 30) : QPoint(r.center().x(), r.bottom() - 12);
    else
        at = where == "box" ? QPoint(r.left() + 30, r.center().y()) : QPoint(r.left() + 60, r.center().y());
    click(v->viewport(), at);
    QFETCH(QStringList, after);
    QCOMPARE(checkedNames(pane->model()), after);
    // The label must follow every change of the check marks. The expected text comes from the
    // pane's own countText, so the wording can change without touching this case.
    QCOMPARE(pane->findChild<QLabel*>(QStringLiteral("FileCountLabel"))->text(),
             FileWidget::countText(pane->model()->rowCount(), after.size()));
    // Any click on a row clears "all".
    QVERIFY(!pane->findChild<QCheckBox*>(QStringLiteral("FileHeadCheckBox"))->isChecked());
}

// Holding the control key switches the views to extended selection, in which clicks add and remove
// rows; releasing it brings single selection back. The case checks the mode at both ends as well
// as the rows, because a missed release would leave later plain clicks collecting rows.
void TestFileCommands::multiSelectWithControl()
{
    auto pane = openPane(kDocs, TOOLBAR_MYFOLDER, Table);
    QVERIFY(pane);
    QAbstractItemView* v = view(*pane);
    auto plainClick = [&](const QString& name, Qt::KeyboardModifiers mods) {
        // 200 pixels from the left is well past the check area, so these clicks go through
        // selection and not through the box.
        const QRect r = rectOf(*pane, name);
        click(v->viewport(), QPoint(r.left() + 200, r.center().y()), Qt::LeftButton, mods);
    };
    plainClick("Budget 2024.xlsx", Qt::NoModifier);
    // As the window system sends them: the press of the control key itself
    // carries no modifier yet, its release still carries it.
    QTest::keyPress(pane.get(), Qt::Key_Control, Qt::NoModifier);
    QCOMPARE(v->selectionMode(), QAbstractItemView::ExtendedSelection);
    // The hidden icon view has to switch too, or the two views would disagree after a change of
    // mode.
    QCOMPARE(pane->findChild<FileListView*>()->selectionMode(), QAbstractItemView::ExtendedSelection);
    plainClick("Team photo.jpg", Qt::ControlModifier);
    plainClick("Invoices", Qt::ControlModifier);
    QCOMPARE(checkedNames(pane->model()), (QStringList{"Budget 2024.xlsx", "Invoices", "Team photo.jpg"}));
    // Again on a checked, selected row: deselected and unchecked.
    plainClick("Team photo.jpg", Qt::ControlModifier);
    QCOMPARE(checkedNames(pane->model()), (QStringList{"Budget 2024.xlsx", "Invoices"}));
    QTest::keyRelease(pane.get(), Qt::Key_Control, Qt::ControlModifier);
    QCOMPARE(v->selectionMode(), QAbstractItemView::SingleSelection);
    // After the release a plain click must replace the two rows still checked, not add a third.
    plainClick("Contract draft.pdf", Qt::NoModifier);
    QCOMPARE(checkedNames(pane->model()), QStringList{"Contract draft.pdf"});
}

// Download is enabled by any checked row, Share only when at least one file is among them. A lone
// folder gives Download without Share, and adding one file to it turns Share on. Being cloud-only
// does not matter for either button.
void TestFileCommands::toolbarFollowsCheckedKinds_data()
{
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<bool>("download");
    QTest::addColumn<bool>("share");
    QTest::newRow("nothing") << QStringList() << false << false;
    QTest::newRow("only a folder") << QStringList{"Invoices"} << true << false;
    QTest::newRow("a folder and a file") << QStringList{"Invoices", "Team photo.jpg"} << true << true;
    QTest::newRow("a cloud-only file") << QStringList{"Only in the cloud.pdf"} << true << true;
}

void TestFileCommands::toolbarFollowsCheckedKinds()
{
    QFETCH(QStringList, checked);
    auto pane = openPane(kDocs, TOOLBAR_MYFOLDER, Table);
    QVERIFY(pane);
    QAbstractItemView* v = view(*pane);
    for (const QString& name : checked) {
        const QRect r = rectOf(*pane, name);
        click(v->viewport(), QPoint(r.left() + 20, r.center().y()));
    }
    QTEST(pane->findChild<QToolButton*>(QStringLiteral("FileDownLoadButton"))->isEnabled(), "download");
    QTEST(pane->findChild<QToolButton*>(QStringLiteral("FileShareButton"))->isEnabled(), "share");
}

// The icon page's box, the table header's box, the check marks and the selection of both views
// show one state. Each part is changed from one side and read on the other, so a link that works
// in only one direction is found.
void TestFileCommands::selectAllBoxAndHeader()
{
    auto pane = openPane(kDocs, TOOLBAR_MYFOLDER, Icons);
    QVERIFY(pane);
    auto* box = pane->findChild<QCheckBox*>(QStringLiteral("FileHeadCheckBox"));
    auto* header = pane->findChild<VHeaderView*>();
    const int rows = pane->model()->rowCount();
    // The click goes to the left end of the box, over its indicator, at half height.
    click(box, QPoint(8, box->height() / 2));
    QVERIFY(box->isChecked());
    QCOMPARE(box->text(), QStringLiteral("Unselected All"));
    QCOMPARE(checkedNames(pane->model()).size(), rows);
    // The table is hidden at this point. Its header and its selection must nevertheless match,
    // since the user may switch to it at any time.
    QCOMPARE(header->columnChecked(0), int(Qt::Checked));
    QCOMPARE(pane->findChild<FileTableView*>()->selectionModel()->selectedRows().size(), rows);
    click(box, QPoint(8, box->height() / 2));
    QCOMPARE(checkedNames(pane->model()), QStringList());
    QCOMPARE(box->text(), QStringLiteral("Selected All"));

    // The table header's box does the same and shows in the icon page's box.
    pane->findChild<QToolButton*>(QStringLiteral("FileTableModeButton"))->click();
    QCOMPARE(pane->findChild<QStackedWidget*>()->currentIndex(), 1);
    click(header->viewport(), QPoint(20, header->height() / 2));
    QCOMPARE(checkedNames(pane->model()).size(), rows);
    QVERIFY(box->isChecked());
    QCOMPARE(box->text(), QStringLiteral("Unselected All"));
    QCOMPARE(pane->findChild<FileListView*>()->selectionModel()->selectedRows().size(), rows);
    // A click on any row afterwards clears both boxes.
    const QRect r = rectOf(*pane, "Team photo.jpg");
    // Past the check area this is a plain click, so it also reduces the checked rows to this one.
    click(view(*pane)->viewport(), QPoint(r.left() + 200, r.center().y()));
    QVERIFY(!box->isChecked());
    QCOMPARE(header->columnChecked(0), int(Qt::Unchecked));
    QCOMPARE(checkedNames(pane->model()), QStringList{"Team photo.jpg"});
}

// The key goes to the pane before any row has been clicked, so the shortcut must work without a
// current row.
void TestFileCommands::controlA()
{
    auto pane = openPane(kDocs, TOOLBAR_MYFOLDER, Table);
    QVERIFY(pane);
    const int rows = pane->model()->rowCount();
    // With an empty or tiny folder the comparisons below would prove little, so the fixture is
    // required to provide at least five rows.
    QVERIFY(rows >= 5);
    QTest::keyClick(pane.get(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(checkedNames(pane->model()).size(), rows);
    QCOMPARE(pane->findChild<QLabel*>(QStringLiteral("FileCountLabel"))->text(),
             FileWidget::countText(rows, rows));
    QCOMPARE(pane->findChild<FileTableView*>()->selectionModel()->selectedRows().size(), rows);
}

// Only a row that still has something to push reacts to its sync icon, which stands in column 1 of
// the table. Online, the click emits signalSysnWidgetShow with true; offline, it stores a failed
// state instead.
void TestFileCommands::syncIconPushesAgain()
{
    const QString folder = QStringLiteral("/My Folder/My Books");
    // Waiting.txt has sync 1 and update status 1 and gets no cloud id; Synced.txt has 0 for both.
    // Both are clicked, so the difference in reaction can only come from these values.
    const int waiting = addFile(QStringLiteral("qx0000002"), folder, QStringLiteral("Waiting.txt"), false, 1, 1);
    const int synced = addFile(QStringLiteral("qx0000002"), folder, QStringLiteral("Synced.txt"), false, 0, 0);
    QVERIFY(waiting && synced);
    auto pane = openPane(QStringLiteral("qx0000002"), TOOLBAR_MYFOLDER, Table);
    QVERIFY(pane);
    QSignalSpy show(pane.get(), &FileWidget::signalSysnWidgetShow);
    QAbstractItemView* v = view(*pane);
    click(v->viewport(), rectOf(*pane, "Synced.txt", 1).center());
    QCOMPARE(show.count(), 0);
    click(v->viewport(), rectOf(*pane, "Waiting.txt", 1).center());
    QCOMPARE(show.count(), 1);
    QCOMPARE(show.at(0).at(0).toBool(), true);

    // Offline: nothing is sent, the failed state is stored and shown.
    SysHelper::setProbeTable({{QStringLiteral("127.0.0.1"), 1}});
    // Port 1 on the local host has no listener here, so the probe fails. The signal count stays at
    // 1 from the earlier click, sync_flag becomes 2, and updatestatus stays 1, which keeps the
    // file marked as still to be pushed.
    click(v->viewport(), rectOf(*pane, "Waiting.txt", 1).center());
    QCOMPARE(show.count(), 1);
    QCOMPARE(m_lib.scalar("SELECT sync_flag FROM folder_2_file WHERE file_id = ?", {waiting}).toInt(), 2);
    QCOMPARE(fileValue(waiting, "updatestatus").toInt(), 1);
}

// ------------------------------------------------------------------ rename

void TestFileCommands::rename_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("cloudOnly");
    QTest::addColumn<QString>("typed");      // replaces the selected base name
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("stored");     // the name in the library afterwards
    QTest::addColumn<bool>("wholeName");     // the user selected the whole name first

    // Typing replaces the base name and the suffix stays: "Answer" over Letter.pdf gives
    // Answer.pdf. Every row uses names of its own, because renamed files remain on disk and a
    // second "Answer" would meet the first.
    QTest::newRow("icons: renamed") << int(Icons) << "Letter.pdf" << false << "Answer" << false << "Answer.pdf" << false;
    QTest::newRow("table: renamed") << int(Table) << "Letter2.pdf" << false << "Answer2" << false << "Answer2.pdf"
                                    << false;
    QTest::newRow("icons: cancel button") << int(Icons) << "Keep.pdf" << false << "Other" << true << "Keep.pdf" << false;
    QTest::newRow("table: cancel button") << int(Table) << "Keep2.pdf" << false << "Other" << true << "Keep2.pdf"
                                          << false;
    QTest::newRow("unchanged") << int(Table) << "Same.pdf" << false << "Same" << false << "Same.pdf" << false;
    // rename() makes sure that Taken.pdf exists in the folder, so the first free name is
    // Taken-1.pdf, with the number placed before the suffix.
    QTest::newRow("taken name") << int(Table) << "Mine.pdf" << false << "Taken" << false << "Taken-1.pdf" << false;
    // The four illegal characters are removed and not replaced, so "a:b*c?d|e" becomes "abcde".
    QTest::newRow("illegal characters dropped") << int(Table) << "Bad.pdf" << false << "a:b*c?d|e" << false
                                                << "abcde.pdf" << false;
    // The limit applies to the base name: of 80 typed characters 60 are kept, and ".pdf" comes on
    // top of them.
    QTest::newRow("too long") << int(Icons) << "Short.pdf" << false << QString(80, QLatin1Char('x')) << false
                              << QString(60, QLatin1Char('x')) + ".pdf" << false;
    // The double quotes are dropped while the apostrophe and the percent sign stay. The latter two
    // would break a statement or a format string put together from the name.
    QTest::newRow("quotes and percent") << int(Table) << "Plain.pdf" << false << "It's 100% \"done\"" << false
                                        << "It's 100% done.pdf" << false;
    QTest::newRow("chinese and emoji") << int(Icons) << "Plain2.pdf" << false
                                       << QString::fromUtf8("报告 \xF0\x9F\x93\x84") << false
                                       << QString::fromUtf8("报告 \xF0\x9F\x93\x84.pdf") << false;
    // There is no file on disk to move here; only the record changes, and its path stays a url.
    QTest::newRow("cloud-only file") << int(Table) << "Remote.pdf" << true << "Remote renamed" << false
                                     << "Remote renamed.pdf" << false;
    // The selection covers ".pdf" as well, so typing removes it. The suffix is still added back,
    // and the file keeps its type.
    QTest::newRow("whole name typed over") << int(Table) << "Whole.pdf" << false << "Entire" << false << "Entire.pdf"
                                           << true;
}

// Adds a file, renames it through the menu and the editor, and compares the library, the disk, the
// signals and the reloaded rows. A cancelled rename and one to the same name must behave alike:
// nothing stored differs and no signal is sent.
void TestFileCommands::rename()
{
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(bool, cloudOnly);
    QFETCH(QString, typed);
    QFETCH(bool, cancel);
    QFETCH(QString, stored);
    const QString folderId = QStringLiteral("qxRenames");
    const QString folderPath = QStringLiteral("/My Folder/My Documents/Renames");
    // The function runs once per data row on the same library, so the folder and Taken.pdf are
    // made only when they are not there yet.
    if (!m_lib.scalar("SELECT COUNT(*) FROM folder_info WHERE id = ?", {folderId}).toInt())
        addFolder(folderId, QStringLiteral("Renames"), kDocs, folderPath);
    if (!m_lib.scalar("SELECT COUNT(*) FROM folder_2_file a JOIN file_info b ON b.id = a.file_id "
                      "WHERE a.folder_id = ? AND b.file_name = 'Taken.pdf'",
                      {folderId})
             .toInt())
        QVERIFY(addFile(folderId, folderPath, QStringLiteral("Taken.pdf")));
    const int id = addFile(folderId, folderPath, name, cloudOnly, cloudOnly ? 3 : 0);
    QVERIFY(id);

    auto pane = openPane(folderId, TOOLBAR_MYFOLDER, Mode(mode));
    QVERIFY(pane);
    // The spies exist before the rename starts, so that a signal sent during the confirming click
    // is counted.
    QSignalSpy folderSignal(pane.get(), &FileWidget::signalFolder);
    QSignalSpy syncSignal(pane.get(), &FileWidget::signalSysn);
    startRename(*pane, name);
    QAbstractItemView* v = view(*pane);
    auto* editor = v->findChild<QLineEdit*>(QStringLiteral("RenameLineEdit"));
    QFETCH(bool, wholeName);
    if (wholeName)
        editor->selectAll();
    typeText(editor, typed);

    // renameButton gives the middle of the confirm or cancel button for this cell and mode. The
    // cell is measured now, with the editor open.
    click(v->viewport(), renameButton(rectOf(*pane, name), mode == Table, cancel));

    QCOMPARE(fileValue(id, "file_name").toString(), stored);
    // Derived from the expected name and not from the cancel column, so that "unchanged" is
    // treated like a cancel although its confirm button was clicked.
    const bool changed = stored != name;
    if (!cloudOnly) {
        QCOMPARE(fileValue(id, "file_path").toString(), folderPath + "/" + stored);
        QVERIFY(QFileInfo::exists(dir(folderPath) + "/" + stored));
        // The old name must be gone after a rename and still there without one. A copy left beside
        // the renamed file would fail here.
        QCOMPARE(QFileInfo::exists(dir(folderPath) + "/" + name), !changed);
        // The other file of the folder is untouched.
        QCOMPARE(QxTest::readFile(dir(folderPath) + "/Taken.pdf"), QByteArray("content of Taken.pdf"));
    } else {
        QVERIFY(fileValue(id, "file_path").toString().startsWith("https://"));
    }
    QTRY_COMPARE(folderSignal.count(), changed ? 1 : 0);
    // Compared without waiting: once the folder signal has arrived, the sync signal must have been
    // sent too.
    QCOMPARE(syncSignal.count(), changed ? 1 : 0);
    if (!changed) {
        QVERIFY(!v->findChild<QLineEdit*>(QStringLiteral("RenameLineEdit")));
        QCOMPARE(rowNamed(pane->model(), name)->text(), name);
    }
    reload(*pane);
    QVERIFY(rowNamed(pane->model(), stored));
    // Only the link to the folder is removed; the file record and the disk file stay. The next
    // data row then starts with Taken.pdf as the other file of the folder.
    m_lib.exec("DELETE FROM folder_2_file WHERE file_id = ?", {id});
}

// Three ways in which a rename ends without a new name: a click elsewhere in the row, the menu
// opened on another row, and a file missing at the moment of confirmation. Each time the typed
// text is discarded, and the record and the row keep the old name.
void TestFileCommands::renameAbandoned()
{
    const QString folderPath = QStringLiteral("/My Folder/My Documents");
    const int id = addFile(kDocs, folderPath, QStringLiteral("Abandon me.pdf"));
    const int vanishing = addFile(kDocs, folderPath, QStringLiteral("Vanishing.pdf"));
    QVERIFY(id && vanishing);
    auto pane = openPane(kDocs, TOOLBAR_MYFOLDER, Table);
    QVERIFY(pane);
    QAbstractItemView* v = view(*pane);

    // A click in another column of the row abandons the rename.
    startRename(*pane, "Abandon me.pdf");
    QTest::keyClicks(v->findChild<QLineEdit*>(QStringLiteral("RenameLineEdit")), "Gone");
    click(v->viewport(), rectOf(*pane, "Abandon me.pdf", 3).center());
    // The editor may be removed by a later event, so its absence is waited for and not checked at
    // once.
    QTRY_VERIFY(!v->findChild<QLineEdit*>(QStringLiteral("RenameLineEdit")));
    QCOMPARE(fileValue(id, "file_name").toString(), QStringLiteral("Abandon me.pdf"));
    QCOMPARE(rowNamed(pane->model(), "Abandon me.pdf")->text(), QStringLiteral("Abandon me.pdf"));

    // The context menu opened on another row ends the rename unsaved.
    startRename(*pane, "Abandon me.pdf");
    QTest::keyClicks(v->findChild<QLineEdit*>(QStringLiteral("RenameLineEdit")), "Gone");
    click(v->viewport(), rectOf(*pane, "Team photo.jpg").center(), Qt::RightButton);
    QTRY_VERIFY(!v->findChild<QLineEdit*>(QStringLiteral("RenameLineEdit")));
    // The menu opened by the right click has to go before the next step, because an open popup
    // takes the mouse events meant for the table.
    pane->findChild<QMenu*>(QStringLiteral("FileWidgetMenu"))->hide();
    QCOMPARE(fileValue(id, "file_name").toString(), QStringLiteral("Abandon me.pdf"));

    // A file that vanished from disk before the confirmation: a message, the
    // record keeps its name and path.
    startRename(*pane, "Vanishing.pdf");
    QTest::keyClicks(v->findChild<QLineEdit*>(QStringLiteral("RenameLineEdit")), "Elsewhere");
    // The file is removed after typing and before the click, so the rename gets as far as the disk
    // and fails there. The record must not run ahead of the disk.
    QVERIFY(QFile::remove(dir(folderPath) + "/Vanishing.pdf"));
    click(v->viewport(), renameButton(rectOf(*pane, "Vanishing.pdf"), true, false));
    QTRY_VERIFY(QToolTip::text().contains("Vanishing.pdf"));
    QCOMPARE(fileValue(vanishing, "file_name").toString(), QStringLiteral("Vanishing.pdf"));
    QCOMPARE(fileValue(vanishing, "file_path").toString(), folderPath + "/Vanishing.pdf");
    QVERIFY(!QFileInfo::exists(dir(folderPath) + "/Elsewhere.pdf"));
    QCOMPARE(rowNamed(pane->model(), "Vanishing.pdf")->text(), QStringLiteral("Vanishing.pdf"));
    m_lib.exec("DELETE FROM folder_2_file WHERE file_id IN (?, ?)", {id, vanishing});
}

// Renaming a folder moves its whole directory and rewrites the stored path of every file below it,
// not just of those directly inside. Sketch.png lies two levels down and goes from
// "Projects/Drafts" to the new name followed by "/Drafts".
void TestFileCommands::renameFolderWithFilesBelow()
{
    const QString parentPath = QStringLiteral("/My Folder/My Scans");
    addFolder("qxProjects", "Projects", "qx0000003", parentPath + "/Projects");
    addFolder("qxProjectsSub", "Drafts", "qxProjects", parentPath + "/Projects/Drafts");
    const int top = addFile("qxProjects", parentPath + "/Projects", "Plan.pdf");
    const int deep = addFile("qxProjectsSub", parentPath + "/Projects/Drafts", "Sketch.png");
    QVERIFY(top && deep);
    auto pane = openPane("qx0000003", TOOLBAR_MYFOLDER, Icons);
    QVERIFY(pane);
    QSignalSpy folderSignal(pane.get(), &FileWidget::signalFolder);
    startRename(*pane, "Projects");
    auto* editor = view(*pane)->findChild<QLineEdit*>(QStringLiteral("RenameLineEdit"));
    editor->selectAll();
    typeText(editor, QString::fromUtf8("Projekte 项目"));
    const QRect r = rectOf(*pane, "Projects");
    // Measured before the click, because the row can no longer be found under its old name
    // afterwards.
    click(view(*pane)->viewport(), r.center()); // the thumbnail confirms too
    const QString renamed = QString::fromUtf8("Projekte 项目");
    QCOMPARE(m_lib.scalar("SELECT folder_name FROM folder_info WHERE id = 'qxProjects'").toString(), renamed);
    QVERIFY(QFileInfo(dir(parentPath + "/" + renamed + "/Drafts/Sketch.png")).isFile());
    QVERIFY(!QFileInfo::exists(dir(parentPath + "/Projects")));
    QCOMPARE(fileValue(top, "file_path").toString(), parentPath + "/" + renamed + "/Plan.pdf");
    QCOMPARE(fileValue(deep, "file_path").toString(), parentPath + "/" + renamed + "/Drafts/Sketch.png");
    QTRY_COMPARE(folderSignal.count(), 1);
    // The signal's second argument is the parent of the renamed folder, here My Scans, and not the
    // folder itself.
    QCOMPARE(folderSignal.at(0).at(1).toString(), QStringLiteral("qx0000003"));
}

void TestFileCommands::renameFolderTakenName_data()
{
    // Siblings of the folder being renamed, "name" with its directory,
    // "name:record" only in the library (made on another device, not yet
    // here), "name:bin" in the recycle bin without a directory here,
    // "name:disk" a directory the library does not know.
    QTest::addColumn<QStringList>("siblings");
    QTest::addColumn<QString>("expected");
    // Beta is a known sibling and Beta-1 only a directory, and both count as taken, so Alpha
    // becomes Beta-2.
    QTest::newRow("a sibling and a stray directory") << QStringList{"Beta", "Beta-1:disk"} << "Beta-2";
    QTest::newRow("a sibling only in the library") << QStringList{"Beta:record"} << "Beta-1";
    // A folder in the bin still holds its name and would need it again when restored, so Beta is
    // taken. Beta-1 exists as a record, which leaves Beta-2.
    QTest::newRow("a sibling in the bin") << QStringList{"Beta:bin", "Beta-1:record"} << "Beta-2";
}

// A renamed folder never takes a name a sibling has, on the disk or only in
// the library: two folders would share one directory, and deleting either
// completely would take the other's files along.
void TestFileCommands::renameFolderTakenName()
{
    QFETCH(QStringList, siblings);
    QFETCH(QString, expected);
    // A parent of the case's own, below My Input Files.
    static int round = 0;
    // The counter gives each data row its own parent, ids and directories, because those of
    // earlier rows stay in the library and would change which name is free.
    const QString tag = QString::number(++round);
    const QString parent = "qxCase" + tag;
    const QString parentPath = "/My Folder/My Input Files/Case " + tag;
    addFolder(parent, "Case " + tag, "qx0000004", parentPath);
    const QString alpha = "qxAlpha" + tag;
    addFolder(alpha, "Alpha", parent, parentPath + "/Alpha");
    for (int i = 0; i < siblings.size(); ++i) {
        // "Beta:bin" splits into the name "Beta" and the kind "bin". Without a colon the kind is
        // empty, which means a record with its directory.
        const QString name = siblings.at(i).section(':', 0, 0);
        const QString kind = siblings.at(i).section(':', 1);
        // A record is made for every kind but "disk", with status 1 when the folder is in the bin.
        // The directory is made only for a plain name or "disk". So "Beta:record" exists in the
        // library alone and "Beta-1:disk" on the disk alone.
        if (kind != "disk") {
            LoaderRows::Folder folder = BrowserLibrary::folder(QStringLiteral("qxSib%1_%2").arg(tag).arg(i), name, parent);
            folder.status = kind == "bin" ? 1 : 0;
            QVERIFY(LoaderRows::addFolder(m_lib, folder));
        }
        if (kind.isEmpty() || kind == "disk")
            QVERIFY(QDir().mkpath(dir(parentPath + '/' + name)));
    }
    auto pane = openPane(parent, TOOLBAR_MYFOLDER, Table);
    QVERIFY(pane);
    startRename(*pane, "Alpha");
    auto* editor = view(*pane)->findChild<QLineEdit*>(QStringLiteral("RenameLineEdit"));
    editor->selectAll();
    QTest::keyClicks(editor, "Beta");
    click(view(*pane)->viewport(), renameButton(rectOf(*pane, "Alpha"), true, false));
    QCOMPARE(m_lib.scalar("SELECT folder_name FROM folder_info WHERE id = ?", {alpha}).toString(), expected);
    QVERIFY(QFileInfo(dir(parentPath + '/' + expected)).isDir());
    QVERIFY(!QFileInfo::exists(dir(parentPath + "/Alpha")));
    for (const QString& sibling : siblings) {
        const QString name = sibling.section(':', 0, 0);
        // A sibling without a directory must still have none afterwards: one at that name would
        // mean that Alpha had been moved there.
        const bool onDisk = !sibling.contains(':') || sibling.endsWith(":disk");
        QCOMPARE(QFileInfo(dir(parentPath + '/' + name)).isDir(), onDisk);
    }

    // Unchanged: a cancel, not the next free name.
    reload(*pane);
    startRename(*pane, expected);
    click(view(*pane)->viewport(), renameButton(rectOf(*pane, expected), true, false));
    // The folder's own name must not count as taken. Otherwise confirming Beta-2 unchanged would
    // turn it into the next number.
    QCOMPARE(m_lib.scalar("SELECT folder_name FROM folder_info WHERE id = ?", {alpha}).toString(), expected);
    QVERIFY(QFileInfo(dir(parentPath + '/' + expected)).isDir());
}

// ------------------------------------------------------------ context menu

void TestFileCommands::contextMenuRules()
{
    auto pane = openPane(BuiltinFolder::ROOT, TOOLBAR_MYFOLDER, Table);
    QVERIFY(pane);
    auto* menu = pane->findChild<QMenu*>(QStringLiteral("FileWidgetMenu"));
    QAbstractItemView* v = view(*pane);
    // Which row each showing of the menu was for.
    QStringList shownFor;
    connect(menu, &QMenu::aboutToShow, pane.get(), [&] {
        shownFor << v->currentIndex().siblingAtColumn(0).data(ROLE_NAME).toString();
    });
    // A built-in folder: no menu, but the row joins the checked rows.
    click(v->viewport(), rectOf(*pane, "My Documents").center(), Qt::RightButton);
    // Runs what the click may have queued, so that a menu about to open late is not missed by the
    // check below.
    QxTest::processPostedEvents();
    QVERIFY(!menu->isVisible());
    QVERIFY(checkedNames(pane->model()).contains("My Documents"));
    // A user folder: the menu, at the cursor; and it is the only showing.
    click(v->viewport(), rectOf(*pane, "Holiday photos").center(), Qt::RightButton);
    QTRY_VERIFY(menu->isVisible());
    // The list holds one name per showing. Had the menu opened for My Documents and closed at
    // once, its name would stand here as well, which the visibility check alone could not tell.
    QCOMPARE(shownFor, QStringList{"Holiday photos"});
    // The menu's top left corner is at the cursor, so a point two pixels further in must lie
    // inside it.
    QVERIFY(menu->geometry().contains(QCursor::pos() + QPoint(2, 2)));
    QVERIFY(checkedNames(pane->model()).contains("Holiday photos"));
    menu->hide();

    // Share only with a file among the checked rows.
    auto docs = openPane(kDocs, TOOLBAR_MYFOLDER, Table);
    QVERIFY(docs);
    QAbstractItemView* dv = view(*docs);
    auto* docsMenu = docs->findChild<QMenu*>(QStringLiteral("FileWidgetMenu"));
    auto* shareEntry = docsMenu->findChild<QToolButton*>(QStringLiteral("FileShareButtonM"));
    // A right click adds its row to the checked ones and does not replace them. The plain click
    // first reduces them to this folder, so that no file is left that would bring the share entry
    // up.
    click(dv->viewport(), QPoint(rectOf(*docs, "Invoices").left() + 200, rectOf(*docs, "Invoices").center().y()));
    click(dv->viewport(), rectOf(*docs, "Invoices").center(), Qt::RightButton);
    QTRY_VERIFY(docsMenu->isVisible());
    QVERIFY(!shareEntry->isVisible());
    docsMenu->hide();
    // The plain click replaces Invoices by the photo, so now a file is checked and the entry must
    // show.
    click(dv->viewport(), QPoint(rectOf(*docs, "Team photo.jpg").left() + 200, rectOf(*docs, "Team photo.jpg").center().y()));
    click(dv->viewport(), rectOf(*docs, "Team photo.jpg").center(), Qt::RightButton);
    QTRY_VERIFY(docsMenu->isVisible());
    QTRY_VERIFY(shareEntry->isVisible());
    docsMenu->hide();

    // The recycle bin has no menu.
    auto bin = openPane(QString(), TOOLBAR_DELETED, Table);
    QVERIFY(bin);
    QVERIFY(bin->model()->rowCount() > 0);
    const QModelIndex first = view(*bin)->model()->index(0, 0);
    auto* binMenu = bin->findChild<QMenu*>(QStringLiteral("FileWidgetMenu"));
    // Counts showings as well, since a menu that opened and closed again would pass the visibility
    // check.
    QSignalSpy binMenuShown(binMenu, &QMenu::aboutToShow);
    click(view(*bin)->viewport(), view(*bin)->visualRect(first).center(), Qt::RightButton);
    QxTest::processPostedEvents();
    QVERIFY(!binMenu->isVisible());
    QCOMPARE(binMenuShown.count(), 0);
}

// ------------------------------------------------------------------ delete

void TestFileCommands::deleteFromViews_data()
{
    QTest::addColumn<int>("view");     // ToolBarType
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("how");  // "key" or "menu"
    QTest::addColumn<int>("count");    // files to check and delete
    QTest::newRow("folder view, Delete key, one file") << int(TOOLBAR_MYFOLDER) << int(Table) << "key" << 1;
    QTest::newRow("folder view, menu, three files") << int(TOOLBAR_MYFOLDER) << int(Icons) << "menu" << 3;
    QTest::newRow("recent, menu, two files") << int(TOOLBAR_RECENT) << int(Table) << "menu" << 2;
    QTest::newRow("recent, Delete key, one file") << int(TOOLBAR_RECENT) << int(Icons) << "key" << 1;
}

// Deletes by key or by menu, from a folder or from Recent, and follows the files into the bin.
// Deleting moves only the link and the views: the status of the folder link becomes 1, a bin entry
// appears, the recent entry goes, and the file on disk stays where it is.
void TestFileCommands::deleteFromViews()
{
    QFETCH(int, view);
    QFETCH(int, mode);
    QFETCH(QString, how);
    QFETCH(int, count);
    const QString folderPath = QStringLiteral("/My Folder/My Books");
    QList<int> ids;
    QStringList names;
    for (int i = 0; i < count; ++i) {
        // The name contains the data row's tag, because deleted files keep their record and disk
        // file and equal names from another row would be found by mistake.
        const QString name = QStringLiteral("Delete %1 %2.txt").arg(QTest::currentDataTag()).arg(i);
        const int id = addFile("qx0000002", folderPath, name);
        QVERIFY(id);
        ids << id;
        names << name;
        // Files of the folder rows get a recent entry too, so that the check below proves it is
        // cleared whichever view the delete starts from.
        QVERIFY(m_lib.exec("INSERT INTO recent_file_view (file_id,status,create_date,updatestatus) "
                           "VALUES (?,0,'2024-05-01 08:00:00',0)",
                           {id}));
    }
    auto pane = openPane(view == TOOLBAR_RECENT ? QString() : QStringLiteral("qx0000002"), ToolBarType(view),
                         Mode(mode));
    QVERIFY(pane);
    // The local variable from the data hides the method of the same name, hence the explicit this.
    QAbstractItemView* v = this->view(*pane);
    for (const QString& name : names) {
        const QRect r = rectOf(*pane, name);
        click(v->viewport(), mode == Icons ? r.topLeft() + QPoint(12, 12) : QPoint(r.left() + 20, r.center().y()));
    }
    QCOMPARE(checkedNames(pane->model()).size(), count);
    if (how == "key") {
        QTest::keyClick(pane.get(), Qt::Key_Delete);
    } else {
        menuEntry(*pane, v, rectOf(*pane, names.first()).center(), QStringLiteral("FileDeleteButtonM"));
    }
    ReMindMessageBox* box = nullptr;
    // The prompt may open after the command has returned, so it is asked for repeatedly. The extra
    // parentheses mark the assignment inside the condition as intended.
    QTRY_VERIFY((box = openPrompt(*pane)));
    QVERIFY(promptText(box).contains(count > 1 ? "delete the selected files?" : "delete the selected file?"));
    // Attached before the answer, since the signals may begin as soon as the prompt is confirmed.
    QSignalSpy ended(pane.get(), &FileWidget::signalProcesEnd);
    QSignalSpy progress(pane.get(), &FileWidget::signalProcessing);
    answer(box, true);
    // The rows must be gone as soon as the prompt is answered, without waiting for the job in the
    // background to report its end.
    for (const QString& name : names)
        QVERIFY(!rowNamed(pane->model(), name));
    QTRY_VERIFY_WITH_TIMEOUT(ended.count() == 1, kWait);
    // The number of progress signals is the same for one, two and three files, so it follows the
    // steps of the job and not the files.
    QCOMPARE(progress.count(), 3);
    for (int id : ids) {
        // The link of the file's own folder went to the bin, in Recent too.
        QCOMPARE(m_lib.scalar("SELECT status FROM folder_2_file WHERE file_id = ? AND folder_id = 'qx0000002'", {id})
                     .toInt(),
                 1);
        QCOMPARE(m_lib.scalar("SELECT COUNT(*) FROM delete_file_view WHERE file_id = ? AND folder_id = 'qx0000002'",
                              {id})
                     .toInt(),
                 1);
        QCOMPARE(m_lib.scalar("SELECT COUNT(*) FROM recent_file_view WHERE file_id = ? AND status = 0", {id}).toInt(),
                 0);
    }
    // In the bin now, and nowhere on disk lost.
    auto bin = openPane(QString(), TOOLBAR_DELETED, Table);
    QVERIFY(bin);
    for (const QString& name : names) {
        QVERIFY(rowNamed(bin->model(), name));
        QVERIFY(QFileInfo::exists(dir(folderPath) + "/" + name));
    }
}

// Covers the edges of deleting: nothing checked brings no prompt, a built-in folder is left out
// while the other checked rows go, and a cancelled prompt changes nothing.
void TestFileCommands::deleteKeyWithNothingChecked()
{
    auto pane = openPane(kDocs, TOOLBAR_MYFOLDER, Table);
    QVERIFY(pane);
    const int rows = pane->model()->rowCount();
    QTest::keyClick(pane.get(), Qt::Key_Delete);
    QxTest::processPostedEvents();
    QVERIFY(!openPrompt(*pane));
    QCOMPARE(pane->model()->rowCount(), rows);

    // A built-in folder among the checked rows stays; the user folder goes.
    addFolder("qxBinMe", "Bin me", BuiltinFolder::ROOT, "/My Folder/Bin me");
    auto root = openPane(BuiltinFolder::ROOT, TOOLBAR_MYFOLDER, Table);
    QVERIFY(root);
    QSignalSpy folderSignal(root.get(), &FileWidget::signalFolder);
    for (const char* name : {"My Scans", "Bin me"}) {
        const QRect r = rectOf(*root, name);
        // The clicks go to the check boxes, so the second row joins the first instead of replacing
        // it.
        click(view(*root)->viewport(), QPoint(r.left() + 20, r.center().y()));
    }
    QTest::keyClick(root.get(), Qt::Key_Delete);
    ReMindMessageBox* box = nullptr;
    QTRY_VERIFY((box = openPrompt(*root)));
    answer(box, true);
    QVERIFY(rowNamed(root->model(), "My Scans"));
    QVERIFY(!rowNamed(root->model(), "Bin me"));
    QTRY_VERIFY_WITH_TIMEOUT(folderSignal.count() == 1, kWait);
    // The user folder's record stays with status 1, while My Scans keeps status 0. Leaving the row
    // on the screen alone would not prove that.
    QCOMPARE(m_lib.scalar("SELECT status FROM folder_info WHERE id = 'qxBinMe'").toInt(), 1);
    QCOMPARE(m_lib.scalar("SELECT status FROM folder_info WHERE id = 'qx0000003'").toInt(), 0);

    // Cancel deletes nothing and releases the mask.
    const QRect r = rectOf(*pane, "Team photo.jpg");
    click(view(*pane)->viewport(), QPoint(r.left() + 20, r.center().y()));
    QSignalSpy mask(pane.get(), &FileWidget::signalCloseMask);
    QTest::keyClick(pane.get(), Qt::Key_Delete);
    QTRY_VERIFY((box = openPrompt(*pane)));
    answer(box, false);
    // The mask is laid over the window for the prompt, so a cancel has to release it too, and
    // exactly once.
    QCOMPARE(mask.count(), 1);
    QVERIFY(rowNamed(pane->model(), "Team photo.jpg"));
}

// -------------------------------------------------------------- New Folder

void TestFileCommands::newFolder()
{
    const QString docs = dir("/My Folder/My Documents");
    // Both directories exist without a record. The new name must avoid what is on disk as well as
    // what the library knows, which leaves "New Folder-2".
    QVERIFY(QDir().mkpath(docs + "/New Folder"));
    QVERIFY(QDir().mkpath(docs + "/New Folder-1"));
    auto pane = openPane(kDocs, TOOLBAR_MYFOLDER, Table);
    QVERIFY(pane);
    QSignalSpy folderSignal(pane.get(), &FileWidget::signalFolder);
    auto* button = pane->findChild<QToolButton*>(QStringLiteral("FileNewFolderButton"));
    QVERIFY(button->isVisible());
    click(button, button->rect().center());
    QVERIFY(QFileInfo(docs + "/New Folder-2").isDir());
    // A new folder is stored with sync_flag 1 and updatestatus 1, the same state
    // syncIconPushesAgain uses for a file still to be pushed.
    QCOMPARE(m_lib.scalar("SELECT COUNT(*) FROM folder_info WHERE folder_name = 'New Folder-2' AND parent_id = ? "
                          "AND sync_flag = 1 AND updatestatus = 1",
                          {kDocs})
                 .toInt(),
             1);
    QVERIFY(rowNamed(pane->model(), "New Folder-2"));
    QCOMPARE(folderSignal.count(), 1);
    // A second click within half a second is ignored.
    click(button, button->rect().center());
    // Without the pause between clicks this second one would have made the next free name, New
    // Folder-3.
    QVERIFY(!QFileInfo::exists(docs + "/New Folder-3"));

    // Deeper than the first level below My Folder nothing is made.
    auto deeper = openPane(m_ids.invoices, TOOLBAR_MYFOLDER, Table);
    QVERIFY(deeper);
    // click() does nothing on a disabled button, so the check holds whether the button is disabled
    // or the command itself refuses.
    deeper->findChild<QToolButton*>(QStringLiteral("FileNewFolderButton"))->click();
    QVERIFY(!QFileInfo::exists(docs + "/Invoices/New Folder"));
}

// ----------------------------------------------------------------- opening

void TestFileCommands::opening_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("onDisk");
    QTest::addColumn<QString>("outcome"); // "opener", "image tool", "missing"
    QTest::addColumn<bool>("recent");
    // The last column says whether opening adds a recent entry. It does for a file opened from a
    // folder; it does not for one opened from Recent or for one that is missing.
    QTest::newRow("pdf in a folder") << int(TOOLBAR_MYFOLDER) << "Open me.pdf" << true << "opener" << true;
    // The suffix decides where a file goes, and its letter case must not matter: ".JpEg" goes to
    // the image tool like ".jpeg".
    QTest::newRow("mixed-case jpeg") << int(TOOLBAR_MYFOLDER) << "Photo.JpEg" << true << "image tool" << true;
    QTest::newRow("jpeg in Recent") << int(TOOLBAR_RECENT) << "Recent photo.jpeg" << true << "image tool" << false;
    QTest::newRow("missing on disk") << int(TOOLBAR_MYFOLDER) << "Not there.pdf" << false << "missing" << false;
    QTest::newRow("quotes, percent, blanks") << int(TOOLBAR_MYFOLDER) << "Q \"1\" 50% ok.txt" << true << "opener"
                                             << true;
}

// Double-clicks one file and checks that exactly one of three things happens: the desktop opener
// is asked, the image tool is signalled, or a toast names the missing file.
void TestFileCommands::opening()
{
    QFETCH(int, view);
    QFETCH(QString, name);
    QFETCH(bool, onDisk);
    QFETCH(QString, outcome);
    const QString folderPath = QStringLiteral("/My Folder/My Books");
    const int id = addFile("qx0000002", folderPath, name);
    QVERIFY(id);
    // Only the disk file goes; the record stays, so the row is still there to be double-clicked.
    if (!onDisk)
        QVERIFY(QFile::remove(dir(folderPath) + "/" + name));
    if (view == TOOLBAR_RECENT)
        QVERIFY(m_lib.exec("INSERT INTO recent_file_view (file_id,status,create_date,updatestatus) "
                           "VALUES (?,0,'2024-06-01 08:00:00',0)",
                           {id}));
    // Counted beforehand because the Recent row adds an entry itself: its count must stay at 1,
    // while a file opened from a folder goes from 0 to 1.
    const int recentBefore = m_lib.scalar("SELECT COUNT(*) FROM recent_file_view WHERE file_id = ?", {id}).toInt();
    auto pane = openPane(view == TOOLBAR_RECENT ? QString() : QStringLiteral("qx0000002"), ToolBarType(view), Table);
    QVERIFY(pane);
    QSignalSpy imageTool(pane.get(), &FileWidget::signalStartImageToolApp);
    doubleClick(this->view(*pane)->viewport(), rectOf(*pane, name).center());

    const QString path = dir(folderPath) + "/" + name;
    if (outcome == "opener") {
        // fromLocalFile encodes the percent sign and the quotes of the path, so equal urls show
        // that the name arrived unharmed.
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        QCOMPARE(imageTool.count(), 0);
    } else if (outcome == "image tool") {
        QCOMPARE(imageTool.count(), 1);
        // The signal carries the number 25, the full path on disk and the file's id as text, in
        // this order.
        QCOMPARE(imageTool.at(0).at(0).toInt(), 25);
        QCOMPARE(imageTool.at(0).at(1).toString(), path);
        QCOMPARE(imageTool.at(0).at(2).toString(), QString::number(id));
        QVERIFY(m_opened.isEmpty());
    } else {
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(imageTool.count(), 0);
        QWidget* toast = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == "FilePaneToast" && top->isVisible())
                toast = top;
        }
        QVERIFY(toast);
        QVERIFY(toast->findChildren<QLabel*>().size() > 0);
        bool named = false;
        for (QLabel* label : toast->findChildren<QLabel*>())
            named = named || label->text().contains("File does not exist: " + name);
        QVERIFY(named);
    }
    QFETCH(bool, recent);
    QCOMPARE(m_lib.scalar("SELECT COUNT(*) FROM recent_file_view WHERE file_id = ?", {id}).toInt(),
             recentBefore + (recent ? 1 : 0));
}

// The first double click requests the download, and the second, made while it is pending, must not
// request another. When the file arrives it opens without a further click. A double click on a
// folder asks the folder tree to show it instead.
void TestFileCommands::openingCloudOnlyLaunchesOnce()
{
    auto pane = openPane(kDocs, TOOLBAR_MYFOLDER, Table);
    QVERIFY(pane);
    QSignalSpy downloads(pane.get(), &FileWidget::signalDownLoadFile);
    QSignalSpy setFolder(pane.get(), &FileWidget::signalSetFolder);
    QAbstractItemView* v = view(*pane);
    doubleClick(v->viewport(), rectOf(*pane, "Only in the cloud.pdf").center());
    doubleClick(v->viewport(), rectOf(*pane, "Only in the cloud.pdf").center());
    QCOMPARE(downloads.count(), 1);
    // The last argument tells why the download was asked for. The reply repeats it, and here it
    // makes the pane open the file; the other values are "right_click" and "external".
    QCOMPARE(downloads.at(0).at(5).toString(), QStringLiteral("double_click"));
    QVERIFY(m_opened.isEmpty());
    // The loader reports the file in its folder; it opens once.
    const QString local = dir("/My Folder/My Documents/Only in the cloud.pdf");
    // The file has to be on disk before the arrival is reported, because the pane opens it right
    // away. It is removed at the end so that it stays cloud-only for the later cases.
    QxTest::writeFile(local, "downloaded");
    QMetaObject::invokeMethod(pane.get(), "slotOnFileDownloaded", Q_ARG(QString, downloads.at(0).at(2).toString()),
                              Q_ARG(QString, local), Q_ARG(QString, kDocs), Q_ARG(QString, QStringLiteral("8800")),
                              Q_ARG(QString, QStringLiteral("double_click")));
    QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(local)});
    // A folder opens in the folder tree.
    doubleClick(v->viewport(), rectOf(*pane, "Invoices").center());
    QCOMPARE(setFolder.count(), 1);
    QCOMPARE(setFolder.at(0).at(1).toString(), m_ids.invoices);
    QFile::remove(local);
}

// Nobody answers the request, so only the pane's own time limit can end the wait. The limit is
// shortened before the double click that starts it.
void TestFileCommands::downloadNeverArrives()
{
    auto pane = openPane(kDocs, TOOLBAR_MYFOLDER, Table);
    QVERIFY(pane);
    pane->setDownloadWait(300);
    QSignalSpy downloads(pane.get(), &FileWidget::signalDownLoadFile);
    doubleClick(view(*pane)->viewport(), rectOf(*pane, "Only in the cloud.pdf").center());
    QCOMPARE(downloads.count(), 1);
    auto* busy = pane->findChild<LoadingWidget*>();
    QVERIFY(busy && busy->isVisible());
    // The wait ends with a message and the overlay gone; asking again works.
    QTRY_VERIFY_WITH_TIMEOUT(!busy->isVisible(), kWait);
    bool told = false;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() != "FilePaneToast" || !top->isVisible())
            continue;
        for (QLabel* label : top->findChildren<QLabel*>())
            told = told || label->text().contains("Download failed");
    }
    QVERIFY(told);
    doubleClick(view(*pane)->viewport(), rectOf(*pane, "Only in the cloud.pdf").center());
    // The expired wait must have forgotten the file. Were it still pending, this double click
    // would be swallowed like the second one in openingCloudOnlyLaunchesOnce.
    QCOMPARE(downloads.count(), 2);
}

// ---------------------------------------------------------------- download

void TestFileCommands::downloadToFolder_data()
{
    QTest::addColumn<QStringList>("existing"); // already in the destination
    QTest::addColumn<QString>("expected");     // where the copy lands
    QTest::newRow("free name") << QStringList() << "Budget 2024.xlsx";
    // Numbers are tried upwards and placed before the suffix: with the plain name and "-1" taken,
    // the copy lands at "Budget 2024-2.xlsx".
    QTest::newRow("name taken") << QStringList{"Budget 2024.xlsx"} << "Budget 2024-1.xlsx";
    QTest::newRow("two taken") << QStringList{"Budget 2024.xlsx", "Budget 2024-1.xlsx"} << "Budget 2024-2.xlsx";
}

// Downloads a file and a folder with a subfolder into a directory that may already hold the name.
// The copies take free names, existing files keep their bytes, and symbolic links in the library
// are left out at both levels.
void TestFileCommands::downloadToFolder()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    QTemporaryDir target(QDir::tempPath() + QStringLiteral("/dl target.XXXXXX"));
    QVERIFY(target.isValid());
    // Bytes of their own let the check below tell an untouched file from one that was overwritten.
    for (const QString& name : existing)
        QxTest::writeFile(target.filePath(name), "the user's own " + name.toUtf8());
    const QString docs = dir("/My Folder/My Documents");
    QxTest::writeFile(docs + "/Budget 2024.xlsx", "budget");
    QxTest::writeFile(docs + "/Invoices/Invoice 17.pdf", "invoice");
    QVERIFY(QDir().mkpath(docs + "/Invoices/Quarter 1"));
    QxTest::writeFile(docs + "/Invoices/Quarter 1/q1.txt", "q1");
    // Links inside the library to a tree and a file outside it: the
    // download copies the library, not what the links lead to.
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    QxTest::writeFile(outside.filePath("private/secret.txt"), "not the library's");
    QVERIFY(QFile::link(outside.filePath("private"), docs + "/Invoices/linked tree"));
    QVERIFY(QFile::link(outside.filePath("private/secret.txt"), docs + "/Invoices/Quarter 1/linked.txt"));
    // The links are removed even when a check leaves the function early, because later cases
    // download the same Invoices folder. Removing a link leaves its target alone.
    const auto unlink = qScopeGuard([&] {
        QFile::remove(docs + "/Invoices/linked tree");
        QFile::remove(docs + "/Invoices/Quarter 1/linked.txt");
    });

    auto pane = openPane(kDocs, TOOLBAR_MYFOLDER, Table);
    QVERIFY(pane);
    for (const char* name : {"Budget 2024.xlsx", "Invoices"}) {
        const QRect r = rectOf(*pane, name);
        click(view(*pane)->viewport(), QPoint(r.left() + 20, r.center().y()));
    }
    QSignalSpy mask(pane.get(), &FileWidget::signalStartMask);
    auto* button = pane->findChild<QToolButton*>(QStringLiteral("FileDownLoadButton"));
    click(button, button->rect().center());
    QCOMPARE(mask.count(), 1);
    auto* dialog = pane->findChild<DownLoadWidget*>();
    QTRY_VERIFY(dialog && dialog->isVisible());
    // The dialog's signal is sent directly in place of choosing a directory in it; the pane
    // receives the path the same way.
    emit dialog->signalDownLoadPath(target.path());
    dialog->close();

    // The copy runs in the background, so each expected file is waited for.
    QTRY_COMPARE(QxTest::readFile(target.filePath(expected)), QByteArray("budget"));
    for (const QString& name : existing)
        QCOMPARE(QxTest::readFile(target.filePath(name)), "the user's own " + name.toUtf8());
    QTRY_COMPARE(QxTest::readFile(target.filePath("Invoices/Invoice 17.pdf")), QByteArray("invoice"));
    QTRY_COMPARE(QxTest::readFile(target.filePath("Invoices/Quarter 1/q1.txt")), QByteArray("q1"));
    // exists() follows links and reports a dangling one as absent, so isSymLink() is asked as
    // well. The loop comes after the ordinary files of both directories have arrived.
    for (const char* link : {"Invoices/linked tree", "Invoices/Quarter 1/linked.txt"})
        QVERIFY2(!QFileInfo::exists(target.filePath(link)) && !QFileInfo(target.filePath(link)).isSymLink(), link);
}

void TestFileCommands::downloadIntoReadOnlyFolder()
{
    const QString docs = dir("/My Folder/My Documents");
    QxTest::writeFile(docs + "/Team photo.jpg", "photo");
    auto pane = openPane(kDocs, TOOLBAR_MYFOLDER, Table);
    QVERIFY(pane);
    const QRect r = rectOf(*pane, "Team photo.jpg");
    click(view(*pane)->viewport(), QPoint(r.left() + 20, r.center().y()));
    // A destination that is no folder, and one without write permission.
    QTemporaryDir holder;
    const QString notAFolder = holder.filePath("plain file");
    QxTest::writeFile(notAFolder, "x");
    QStringList destinations{notAFolder};
    const QString readOnly = holder.filePath("read only");
    QVERIFY(QDir().mkpath(readOnly));
    // The owner may list and enter the directory but not create anything in it.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Permissions do not stop the superuser (as in CI): the write fails all the same.
    if (::geteuid() == 0)
        JobDisk::setWriteFaultHook([readOnly](const QString& to) { return to.startsWith(readOnly); });
    // The hook is shared by the whole process and must be gone before the next case, also when a
    // check fails here.
    const auto noFault = qScopeGuard([] { JobDisk::setWriteFaultHook(nullptr); });
    destinations << readOnly;
    for (const QString& destination : destinations) {
        // The toast is looked for directly after the call, so a destination that cannot be written
        // has to be refused before the command returns.
        pane->slotSeletedDownload(destination);
        QWidget* toast = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == "FilePaneToast" && top->isVisible())
                toast = top;
        }
        QVERIFY2(toast, qPrintable(destination));
        cleanup();
    }
    QCOMPARE(QxTest::readFile(notAFolder), QByteArray("x"));
    // A refused download must leave nothing behind, not even a half-made file. The write
    // permission is given back afterwards, before the temporary directory is removed.
    QVERIFY(QDir(readOnly).isEmpty());
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Download copies to a folder outside the library, often on a slow stick:
// the copies are written (and put on the disk) off the window thread, which
// stays free to paint and answer meanwhile.
void TestFileCommands::downloadCopiesOffTheWindowThread()
{
    QTemporaryDir target(QDir::tempPath() + QStringLiteral("/dl stick.XXXXXX"));
    QVERIFY(target.isValid());
    const QString docs = dir("/My Folder/My Documents");
    QxTest::writeFile(docs + "/Budget 2024.xlsx", "budget");
    QxTest::writeFile(docs + "/Invoices/Invoice 17.pdf", "invoice");
    // The hooks may run on the copying thread while the window thread reads the flags, hence the
    // atomics.
    std::atomic<bool> written{false};
    std::atomic<bool> onWindowThread{false};
    // The destination itself and what is made in it; the folder check of
    // the command (the destination with a "/") is no write.
    const QString destination = target.path();
    auto seen = [&, destination](const QString& path, bool write) {
        // For a destination "/tmp/x" the paths "/tmp/x" and "/tmp/x/Invoices" are counted, while
        // "/tmp/x/" and paths elsewhere are passed over. The result is false throughout, which
        // means that no fault is injected; the hooks only watch.
        if (path != destination && (!path.startsWith(destination + '/') || path.endsWith('/')))
            return false;
        written = written || write;
        if (QThread::currentThread() == qApp->thread())
            onWindowThread = true;
        return false;
    };
    JobDisk::setWriteFaultHook([seen](const QString& path) { return seen(path, true); });
    JobDisk::setSyncFaultHook([seen](const QString& path) { return seen(path, false); });
    // The hooks refer to local flags. Locals are destroyed in reverse order, so the pane goes
    // first, then the hooks and the flags last.
    const auto noHooks = qScopeGuard([] {
        JobDisk::setWriteFaultHook(nullptr);
        JobDisk::setSyncFaultHook(nullptr);
    });

    auto pane = openPane(kDocs, TOOLBAR_MYFOLDER, Table);
    QVERIFY(pane);
    for (const char* name : {"Budget 2024.xlsx", "Invoices"}) {
        const QRect r = rectOf(*pane, name);
        click(view(*pane)->viewport(), QPoint(r.left() + 20, r.center().y()));
    }
    pane->slotSeletedDownload(destination);
    QTRY_COMPARE(QxTest::readFile(target.filePath("Budget 2024.xlsx")), QByteArray("budget"));
    QTRY_COMPARE(QxTest::readFile(target.filePath("Invoices/Invoice 17.pdf")), QByteArray("invoice"));
    auto busy = [&pane] {
        for (const LoadingWidget* overlay : pane->findChildren<LoadingWidget*>()) {
            if (overlay->isVisible())
                return true;
        }
        return false;
    };
    QTRY_VERIFY(!busy());
    // Shows that the hook saw a write at all. Without it the next check would also pass if nothing
    // had been watched.
    QVERIFY(written);
    QVERIFY(!onWindowThread);
}

void TestFileCommands::downloadNeverReplacesWhatAppears_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("a file of the user's") << false;
    QTest::newRow("a folder of the user's") << true;
}

// While a large file is copied out, the user puts something of their own
// at its name in the destination: it stays as it is, the Download says it
// failed, and nothing of the copy is left under any name.
void TestFileCommands::downloadNeverReplacesWhatAppears()
{
    QFETCH(bool, folder);
    QTemporaryDir target(QDir::tempPath() + QStringLiteral("/dl appears.XXXXXX"));
    QVERIFY(target.isValid());
    const QString docs = dir("/My Folder/My Documents");
    // A file of 3145733 bytes, three mebibytes and five bytes, so that there is a copy in progress
    // for the hook to step into.
    QVERIFY(QxTest::writeFile(docs + "/Budget 2024.xlsx", QByteArray(3 * 1024 * 1024 + 5, 'L')));
    const QString mine = target.filePath("Budget 2024.xlsx");
    // Within the copy, once.
    JobDisk::setCheckpointHook([mine, folder](const QString& point) {
        // Acts at the "copying" point only, and only until something stands at the name. If the
        // copy were written under that name directly, the hook would put nothing there and the
        // content check at the end would fail.
        if (point != QLatin1String("copying") || QFileInfo::exists(mine))
            return;
        // The folder gets something inside it, so that one emptied or replaced by another is
        // noticed.
        folder ? QDir().mkpath(mine + "/inside") : QxTest::writeFile(mine, "the user's own");
    });
    const auto noHook = qScopeGuard([] { JobDisk::setCheckpointHook(nullptr); });

    auto pane = openPane(kDocs, TOOLBAR_MYFOLDER, Table);
    QVERIFY(pane);
    const QRect r = rectOf(*pane, "Budget 2024.xlsx");
    click(view(*pane)->viewport(), QPoint(r.left() + 20, r.center().y()));
    pane->slotSeletedDownload(target.path());
    // The overlay goes when the copy has ended, and the notice comes with it.
    auto busy = [&pane] {
        for (const LoadingWidget* overlay : pane->findChildren<LoadingWidget*>()) {
            if (overlay->isVisible())
                return true;
        }
        return false;
    };
    // The overlay must be up when the slot returns: the copy is still running then, and waiting
    // for the overlay to go is a wait for its end.
    QVERIFY(busy());
    QTRY_VERIFY_WITH_TIMEOUT(!busy(), kWait);
    QWidget* toast = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QLatin1String("FilePaneToast") && top->isVisible())
            toast = top;
    }
    QVERIFY(toast);
    if (folder)
        QCOMPARE(QDir(mine).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"inside"});
    else
        QCOMPARE(QxTest::readFile(mine), QByteArray("the user's own"));
    // Hidden entries are listed as well, so an unfinished copy left under any temporary name would
    // show up beside the user's entry.
    QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"Budget 2024.xlsx"});
}

// Choosing a destination for a cloud-only file first requests it from the loader. The pane has to
// remember the destination meanwhile, because the report of its arrival names only the place in
// the library.
void TestFileCommands::downloadCloudOnly()
{
    QTemporaryDir target(QDir::tempPath() + QStringLiteral("/dl cloud.XXXXXX"));
    QVERIFY(target.isValid());
    QxTest::writeFile(target.filePath("Only in the cloud.pdf"), "mine");
    auto pane = openPane(kDocs, TOOLBAR_MYFOLDER, Table);
    QVERIFY(pane);
    const QRect r = rectOf(*pane, "Only in the cloud.pdf");
    click(view(*pane)->viewport(), QPoint(r.left() + 20, r.center().y()));
    QSignalSpy downloads(pane.get(), &FileWidget::signalDownLoadFile);
    pane->slotSeletedDownload(target.path());
    QCOMPARE(downloads.count(), 1);
    QCOMPARE(downloads.at(0).at(5).toString(), QStringLiteral("right_click"));
    // The arrival copies next to the user's file, under a free name.
    QTemporaryDir library;
    const QString arrived = library.filePath("Only in the cloud.pdf");
    QxTest::writeFile(arrived, "from the cloud");
    // The first argument is taken from the request itself, so the pane can match the arrival to
    // it.
    pane->slotOnFileDownloaded(downloads.at(0).at(2).toString(), arrived, kDocs, "8800", "right_click");
    QCOMPARE(QxTest::readFile(target.filePath("Only in the cloud.pdf")), QByteArray("mine"));
    QCOMPARE(QxTest::readFile(target.filePath("Only in the cloud-1.pdf")), QByteArray("from the cloud"));
}

// A cloud-only file collected for a tool or the e-mail is handed on where
// the loader wrote it: when its name belongs to another record (one in the
// bin, say) that is a free name beside it, and the file at the name is the
// other record's.
void TestFileCommands::externalFilesWhereTheyLanded()
{
    auto pane = openPane(kDocs, TOOLBAR_MYFOLDER, Table);
    QVERIFY(pane);
    const QRect r = rectOf(*pane, "Only in the cloud.pdf");
    click(view(*pane)->viewport(), QPoint(r.left() + 20, r.center().y()));
    QSignalSpy downloads(pane.get(), &FileWidget::signalDownLoadFile);
    QSignalSpy handed(pane.get(), &FileWidget::signalExternalDownLoadFile);
    // Nothing can be returned at once, because the one checked file is not on disk. The call
    // itself sends the request, and the complete list follows by signal once the file has landed.
    QVERIFY(pane->getcurrentSelectedFilesData().isEmpty());
    QCOMPARE(downloads.count(), 1);
    QCOMPARE(downloads.at(0).at(5).toString(), QStringLiteral("external"));
    const QString landed = dir("/My Folder/My Documents/Only in the cloud-1.pdf");
    QxTest::writeFile(landed, "from the cloud");
    pane->slotOnFileDownloaded(downloads.at(0).at(2).toString(), landed, kDocs, "8800", "external");
    QCOMPARE(handed.count(), 1);
    const auto files = handed.at(0).at(0).value<QList<FileData>>();
    QCOMPARE(files.size(), 1);
    // The path must be the one reported on arrival. One put together from the folder and the
    // file's name would lack the "-1" and point to another record's file.
    QCOMPARE(files.first().filePath, landed);
    QFile::remove(landed);
}

// ------------------------------------------------------------------- e-mail

void TestFileCommands::emailShare()
{
    // A recording xdg-email first on PATH: one argument per line.
    const RecordingProgram mail(QStringLiteral("xdg-email"));
    QVERIFY(mail.isValid());

    const QString folderPath = QStringLiteral("/My Folder/My Books");
    // A shell would change this name: it has quotes, a variable and backticks. Each path must
    // reach the program as a single unaltered argument.
    const QString odd = QString::fromUtf8("Mail \"quoted\" 100% 报告 $HOME `x`.txt");
    QVERIFY(addFile("qx0000002", folderPath, odd));
    QVERIFY(addFile("qx0000002", folderPath, "Second.txt"));
    auto pane = openPane("qx0000002", TOOLBAR_MYFOLDER, Table);
    QVERIFY(pane);
    for (const QString& name : {odd, QStringLiteral("Second.txt")}) {
        const QRect r = rectOf(*pane, name);
        click(view(*pane)->viewport(), QPoint(r.left() + 20, r.center().y()));
    }
    auto* share = pane->findChild<QToolButton*>(QStringLiteral("FileShareByEmailActionButton"));
    QTest::mouseClick(share, Qt::LeftButton);
    // Every file is preceded by its own --attach, in the order of the rows and with its full path
    // on disk.
    QCOMPARE(mail.arguments(), (QStringList{"--utf8", "--attach", dir(folderPath) + "/" + odd, "--attach",
                                dir(folderPath) + "/Second.txt"}));
}

// Sharing by link needs at least one file with a cloud id and a working network. If either is
// missing the window is not masked, which the count of mask signals shows.
void TestFileCommands::linkShare()
{
    auto pane = openPane(kDocs, TOOLBAR_MYFOLDER, Table);
    QVERIFY(pane);
    QSignalSpy mask(pane.get(), &FileWidget::signalStartMask);
    auto* link = pane->findChild<QToolButton*>(QStringLiteral("FileShareByLinkActionButton"));
    // Only files that were never pushed: no cloud id, nothing to share.
    const QRect pending = rectOf(*pane, "Not uploaded yet.txt");
    click(view(*pane)->viewport(), QPoint(pending.left() + 20, pending.center().y()));
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(mask.count(), 0);
    // The dialog may be created only when first needed, so both a missing and a hidden one are
    // accepted.
    QVERIFY(!pane->findChild<ShareByLinkWidget*>() || !pane->findChild<ShareByLinkWidget*>()->isVisible());
    // With a pushed file among them the dialog opens and takes the reply.
    const QRect pushed = rectOf(*pane, "Team photo.jpg");
    // A box click adds the row, so the file without a cloud id stays checked. It must not stand in
    // the way of the pushed one.
    click(view(*pane)->viewport(), QPoint(pushed.left() + 20, pushed.center().y()));
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(mask.count(), 1);
    auto* dialog = pane->findChild<ShareByLinkWidget*>();
    QTRY_VERIFY(dialog && dialog->isVisible());
    QPixmap qr(64, 64);
    qr.fill(Qt::black);
    pane->setQRcodeAndLink(qr, QStringLiteral("https://127.0.0.1/s/abc"));
    QVERIFY(!dialog->findChildren<QLineEdit*>().isEmpty());
    QCOMPARE(dialog->findChildren<QLineEdit*>().constFirst()->text(), QStringLiteral("https://127.0.0.1/s/abc"));
    dialog->close();

    // Offline: a message, no dialog.
    SysHelper::setProbeTable({{QStringLiteral("127.0.0.1"), 1}});
    QTest::mouseClick(link, Qt::LeftButton);
    // The count is still the one from the dialog above, so the offline attempt did not mask the
    // window.
    QCOMPARE(mask.count(), 1);
}

// Clearing Recent empties the list for the rest of the run. A later case that needs a recent file
// has to add its own entry, as opening and deleteFromViews do.
void TestFileCommands::clearRecentAndSync()
{
    auto pane = openPane(QString(), TOOLBAR_RECENT, Table);
    QVERIFY(pane);
    QVERIFY(pane->model()->rowCount() > 0);
    QSignalSpy sync(pane.get(), &FileWidget::signalSysn);
    auto* syncButton = pane->findChild<QToolButton*>(QStringLiteral("FileSyncButton"));
    click(syncButton, syncButton->rect().center());
    QCOMPARE(sync.count(), 1);

    auto* clear = pane->findChild<QToolButton*>(QStringLiteral("FileClearButton"));
    QVERIFY(clear->isEnabled());
    click(clear, clear->rect().center());
    ReMindMessageBox* box = nullptr;
    QTRY_VERIFY((box = openPrompt(*pane)));
    QVERIFY(promptText(box).contains("delete the recent files?"));
    answer(box, true);
    QCOMPARE(pane->model()->rowCount(), 0);
    // Page 2 is shown in place of both views when there are no rows. With nothing left to clear
    // the button is disabled too.
    QCOMPARE(pane->findChild<QStackedWidget*>()->currentIndex(), 2);
    QVERIFY(!clear->isEnabled());
    QCOMPARE(m_lib.scalar("SELECT COUNT(*) FROM recent_file_view WHERE status = 0").toInt(), 0);
}

// ------------------------------------------------------------- mode buttons

void TestFileCommands::modeButtons()
{
    auto pane = openPane(kDocs, TOOLBAR_MYFOLDER, Table);
    QVERIFY(pane);
    auto* pages = pane->findChild<QStackedWidget*>();
    auto* icons = pane->findChild<QToolButton*>(QStringLiteral("FileIconModeButton"));
    auto* table = pane->findChild<QToolButton*>(QStringLiteral("FileTableModeButton"));
    click(icons, icons->rect().center());
    QCOMPARE(pages->currentIndex(), 0);
    QVERIFY(icons->isChecked() && !table->isChecked());
    // The choice is stored at the click, as the number from Mode. It does not reach later cases,
    // because openPane writes the setting again.
    QCOMPARE(Helper::ReadLastSettingConfIni("ShowModel", "ShowModel"), QStringLiteral("1"));
    click(table, table->rect().center());
    QCOMPARE(pages->currentIndex(), 1);
    QVERIFY(table->isChecked() && !icons->isChecked());
    QCOMPARE(Helper::ReadLastSettingConfIni("ShowModel", "ShowModel"), QStringLiteral("2"));
}

// ----------------------------------------------------------------- screens

void TestFileCommands::screens()
{
    // Pictures of the whole screen for people to look at: the rename editor
    // in both views, the context menu and the delete prompt.
    QDir().mkpath(QStringLiteral(QX_SHOT_DIR));
    // Waits until each visible window has been painted, since the grab takes the screen as it is
    // at that moment. The checks inside leave only this function, so the case goes on to its next
    // picture after a failure.
    auto shoot = [](const QString& name) {
        // The pane, its menu and its prompt are windows of their own.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible())
                QVERIFY(QxTest::waitUntilPainted(window));
        }
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(QStringLiteral(QX_SHOT_DIR "/%1.png").arg(name)));
    };
    for (Mode mode : {Icons, Table}) {
        auto pane = openPane(kDocs, TOOLBAR_MYFOLDER, mode);
        QVERIFY(pane);
        startRename(*pane, "Contract draft.pdf");
        shoot(mode == Icons ? "commands-rename-icons" : "commands-rename-table");
        const QRect r = rectOf(*pane, "Team photo.jpg");
        // The right click on another row also ends the open rename unsaved, as renameAbandoned
        // checks, so the menu picture shows no editor.
        click(view(*pane)->viewport(), r.center(), Qt::RightButton);
        auto* menu = pane->findChild<QMenu*>(QStringLiteral("FileWidgetMenu"));
        QTRY_VERIFY(menu->isVisible());
        shoot(mode == Icons ? "commands-menu-icons" : "commands-menu-table");
        QTest::mouseClick(menu->findChild<QToolButton*>(QStringLiteral("FileDeleteButtonM")), Qt::LeftButton);
        ReMindMessageBox* box = nullptr;
        QTRY_VERIFY((box = openPrompt(*pane)));
        shoot(mode == Icons ? "commands-delete-icons" : "commands-delete-table");
        // Declined, so that Team photo.jpg is still there for the second mode.
        answer(box, false);
    }
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TestFileCommands)
#include "tst_filecommands.moc"
