// The folder panel and the file pane on a real library (offscreen): which
// rows each view gets, switching views while a load runs, merging on a
// reload, thumbnail requests for the rows on screen only, the breadcrumb,
// the search, the offline marks, the zoom and the rename editor's checks.
#include "core/commonfunc.h"
#include "core/helper.h"
#include "core/syshelper.h"
#include "filebrowser/fileitemmodel.h"
#include "filebrowser/fileviews.h"
#include "filebrowser/imagepreview.h"
#include "filebrowser/filewidget.h"
#include "filebrowser/folderwidget.h"
#include "filebrowser/renamecheck.h"
#include "filebrowser/viewgeometry.h"
#include "sync/fileitemrole.h"
#include "tests/filebrowser/browserlibrary.h"
#include "tests/support/testsupport.h"
#include "widgets/foldertreewidget.h"
#include "widgets/vlabel.h"

#include <QBuffer>
#include <QCompleter>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QScrollBar>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTranslator>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

namespace {

// Upper bound in milliseconds for the waits below. They return as soon as their condition holds,
// so a generous value costs time only when something fails.
constexpr int kWait = 20000;
// The id of My Documents, the first child of My Folder in the tree. Files put under it use paths
// that begin with /My Folder/My Documents/.
const QString kDocs = QStringLiteral("qx0000001");

// Reads the stored name from ROLE_NAME and not the item's text: the two can differ, as
// reloadMerges shows. The list keeps the model's row order, so comparing it with an expected list
// checks the order too. Column 0 must hold an item in every row.
QStringList names(const QStandardItemModel* model)
{
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->item(row, 0)->data(ROLE_NAME).toString();
    return out;
}

using BrowserLibrary::rowNamed;

// A small progressive JPEG whose frame header declares `declared` pixels: a
// reader reports that size without the picture being there.
bool writeProgressiveJpegDeclaring(const QImage& small, QSize declared, const QString& path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    // Progressive mode makes the encoder write an FF C2 frame header. A baseline JPEG has FF C0
    // there, the search below would find nothing and the function would return false.
    writer.setProgressiveScanWrite(true);
    if (!writer.write(small))
        return false;
    // The progressive frame header: FF C2, length, precision, height, width.
    const int frame = bytes.indexOf(QByteArray::fromHex("ffc2"));
    // The last byte patched is frame + 8, so the array must hold at least frame + 9 bytes.
    if (frame < 0 || frame + 9 > bytes.size())
        return false;
    // Marker, length and precision take 2 + 2 + 1 bytes, which puts the height at offset 5 and the
    // width at 7. Both are 16 bits, high byte first: 14142 is 0x373E and goes in as 37 3E. A side
    // above 65535 would not fit.
    bytes[frame + 5] = char(declared.height() >> 8);
    bytes[frame + 6] = char(declared.height() & 0xff);
    bytes[frame + 7] = char(declared.width() >> 8);
    bytes[frame + 8] = char(declared.width() & 0xff);
    return QxTest::writeFile(path, bytes);
}

} // namespace

// Qt Test runs the private slots in the order declared here, and the tests share one library and
// one settings file. A test that adds rows therefore takes them out again, or later row counts and
// lists would no longer match. The stored ShowModel value also outlives a test, so a test that
// depends on the view mode writes it before it builds its pane. Most panes are filled through
// showView, which waits for the load to end.
class TestFileBrowser : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void iconWindow_data();
    void iconWindow();
    void tableWindow_data();
    void tableWindow();
    void zoom_data();
    void zoom();
    void renameCheck_data();
    void renameCheck();

    void folderTree();
    void folderTreeSelection();
    void folderTreeMenu();

    void views_data();
    void views();
    void offlinePane();
    void switchWhileLoading();
    void loadEndBelongsToItsLoad_data();
    void loadEndBelongsToItsLoad();
    void reloadMerges();
    void thumbnailsForVisibleRowsOnly();
    void thumbnailsWhateverTheSuffixCase_data();
    void thumbnailsWhateverTheSuffixCase();
    void viewSwitchKeepsTheWindowWidth();
    void keysReachTheEnds_data();
    void keysReachTheEnds();
    void breadcrumb();
    void search();
    void offlineMarks();
    void zoomAndModes();
    void renameEditor();
    void badInput();
    void textsInTheInterfaceLanguage();
    void imagePreview_data();
    void imagePreview();

private:
    void showView(FileWidget& pane, const QString& folderId, ToolBarType type, bool reload = false);

    // One library for the whole run, filled once in initTestCase.
    UserLibrary m_lib;
    // Ids of the sample folders and files, set by BrowserLibrary::fill. Some _data functions read
    // them; that works because Qt Test calls initTestCase before any of those.
    BrowserLibrary::Ids m_ids;
};

void TestFileBrowser::initTestCase()
{
    QVERIFY(m_lib.setUp(QStringLiteral("browse user.1")));
    QVERIFY(BrowserLibrary::fill(m_lib, m_ids));
    // A probe that always answers: the signed-in views count as online.
    QTcpServer* online = new QTcpServer(this);
    // No port is given, so the system picks a free one, and serverPort below can tell it only
    // after listen has succeeded. The test object owns the server, which keeps it listening for
    // the whole run.
    QVERIFY(online->listen(QHostAddress::LocalHost));
    SysHelper::setProbeTable({{QStringLiteral("127.0.0.1"), online->serverPort()}});
}

// Opens a folder or view in the pane and returns once its load has ended. A failed QVERIFY in here
// leaves only this helper: the failure is recorded, but the calling test goes on with its next
// line.
void TestFileBrowser::showView(FileWidget& pane, const QString& folderId, ToolBarType type, bool reload)
{
    QSignalSpy loaded(&pane, &FileWidget::signalViewLoaded);
    pane.setFolderId(folderId, type, reload);
    // wait counts only signals that come while it runs. If the load had already ended inside
    // setFolderId, wait would run to its timeout, and isLoaded then decides.
    QVERIFY(loaded.wait(kWait) || pane.isLoaded());
}

// ------------------------------------------------------------ plain tables

void TestFileBrowser::iconWindow_data()
{
    QTest::addColumn<QSize>("viewport");
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<int>("scroll");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("end");
    QTest::newRow("800x600, 200, scrolled 424") << QSize(800, 600) << 200 << 12 << 424 << 6 << 12;
    QTest::newRow("top") << QSize(800, 600) << 200 << 12 << 0 << 0 << 6;
    // One column of 212 fits into 300, so a scroll of one pitch moves on by one row, and two lines
    // give rows 1 and 2.
    QTest::newRow("one column") << QSize(300, 600) << 200 << 12 << 212 << 1 << 3;
    // No column fits into 100. The window is then empty, 0 to 0, whatever the scroll value; a
    // column count of zero must not end up as a divisor.
    QTest::newRow("narrower than a cell") << QSize(100, 600) << 200 << 12 << 500 << 0 << 0;
    // A pitch of 302 gives 4 columns in 1500 and 2 whole lines in 800, so 8 items.
    QTest::newRow("wide, 1920") << QSize(1500, 800) << 290 << 12 << 0 << 0 << 8;
}

void TestFileBrowser::iconWindow()
{
    QFETCH(QSize, viewport);
    QFETCH(int, item);
    QFETCH(int, spacing);
    QFETCH(int, scroll);
    // The cells are square here, so the item size goes in twice, as width and as height.
    const ViewGeometry::RowWindow w =
        ViewGeometry::iconWindow(scroll, viewport.width(), viewport.height(), item, item, spacing);
    QTEST(w.first, "first");
    QTEST(w.end, "end");
}

void TestFileBrowser::tableWindow_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<int>("scroll");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("end");
    // Here the scroll value is a row number, not pixels. 640 / 64 gives 10 rows and one more is
    // added for a row cut off at the edge: 5 + 11 = 16.
    QTest::newRow("640 high, 64 rows, at 5") << 640 << 64 << 5 << 5 << 16;
    QTest::newRow("top") << 640 << 64 << 0 << 0 << 11;
    // A row height of 0 cannot be divided by; the window then falls back to the one row at the
    // scroll position.
    QTest::newRow("no row height") << 640 << 0 << 3 << 3 << 4;
}

void TestFileBrowser::tableWindow()
{
    QFETCH(int, height);
    QFETCH(int, rowHeight);
    QFETCH(int, scroll);
    const ViewGeometry::RowWindow w = ViewGeometry::tableWindow(scroll, height, rowHeight);
    QTEST(w.first, "first");
    QTEST(w.end, "end");
}

void TestFileBrowser::zoom_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("label");
    // The range is 130 to 290, 160 steps. A stored value above it is cut to 290. Text that is no
    // number, an empty value and anything up to 130 itself give 140, which is 10 / 160, or 6%.
    // From 131 on a value in the range is kept: 210 is 80 / 160, or 50%.
    QTest::newRow("above the range") << "400" << 290 << "100%";
    QTest::newRow("not a number") << "abc" << 140 << "6%";
    QTest::newRow("below the range") << "100" << 140 << "6%";
    QTest::newRow("at the minimum") << "130" << 140 << "6%";
    QTest::newRow("missing") << "" << 140 << "6%";
    QTest::newRow("middle") << "210" << 210 << "50%";
    QTest::newRow("just above the minimum") << "131" << 131 << "1%";
}

void TestFileBrowser::zoom()
{
    QFETCH(QString, stored);
    const int value = ViewGeometry::restoredZoom(stored, 130, 290);
    QTEST(value, "value");
    QTEST(ViewGeometry::zoomPercent(value, 130, 290), "label");
    // The minimum would be 0% but reads 1%. The table above cannot reach this case, since
    // restoredZoom turns a stored 130 into 140.
    QCOMPARE(ViewGeometry::zoomPercent(130, 130, 290), QStringLiteral("1%"));
}

void TestFileBrowser::renameCheck_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("message");
    // The cursor stands where it is after the key: 4 is right behind the asterisk in rep*ort.pdf.
    // The character is taken out and the rest of the name stays as it was.
    QTest::newRow("asterisk typed") << "report.pdf" << "PDF" << "rep*ort.pdf" << 4 << "report.pdf"
                                    << int(RenameCheck::ForbiddenCharacter);
    QTest::newRow("colon typed") << "report.pdf" << "PDF" << "re:port.pdf" << 3 << "report.pdf"
                                 << int(RenameCheck::ForbiddenCharacter);
    QTest::newRow("double quote typed") << "a.txt" << "TXT" << "a\".txt" << 2 << "a.txt"
                                        << int(RenameCheck::ForbiddenCharacter);
    // The cursor is at the end, 7, and the slash lies at 1, so the whole text is searched and not
    // just the character before the cursor.
    QTest::newRow("slash in a pasted text") << "a.txt" << "TXT" << "x/y.txt" << 7 << "xy.txt"
                                            << int(RenameCheck::ForbiddenCharacter);
    // What is left, report.pd, has lost its type, so the suffix is put back and the user gets a
    // message. Compare the next row, which restores it silently.
    QTest::newRow("last letter of the suffix deleted") << "report.pdf" << "PDF" << "report.pd" << 9 << "report.pdf"
                                                       << int(RenameCheck::SuffixChanged);
    // The text no longer ends in .pdf, so .pdf is added behind it. The letters of the old suffix
    // stay as part of the name, which gives reportpdf.pdf.
    QTest::newRow("only the dot deleted") << "report.pdf" << "PDF" << "reportpdf" << 6 << "reportpdf.pdf"
                                          << int(RenameCheck::NoMessage);
    // A folder has no suffix to protect: the .b of its old name may go without a message.
    QTest::newRow("folder with a dot") << "a.b" << "Folder" << "c" << 1 << "c" << int(RenameCheck::NoMessage);
    QTest::newRow("name without suffix") << "README" << "" << "READ" << 4 << "READ" << int(RenameCheck::NoMessage);
    QTest::newRow("plain edit") << "report.pdf" << "PDF" << "report 2.pdf" << 8 << "report 2.pdf"
                                << int(RenameCheck::NoMessage);
    // The type comes back behind the cursor once the name is typed over; the
    // user who types it too gets it once.
    QTest::newRow("suffix typed before the one put back") << "report.pdf" << "PDF" << "pink.pdf.pdf" << 8
                                                          << "pink.pdf" << int(RenameCheck::NoMessage);
    // The first 8 characters are pink.PDF and .pdf follows the cursor. The two count as the same
    // suffix in spite of the letter case, and the protected spelling is the one that stays.
    QTest::newRow("suffix typed in capitals") << "report.pdf" << "PDF" << "pink.PDF.pdf" << 8 << "pink.pdf"
                                              << int(RenameCheck::NoMessage);
    // The counterpart to the two rows above: the cursor is at 9, the end of the text. Nothing
    // stands behind it that could have been put back, so the doubled suffix counts as the user's
    // own name.
    QTest::newRow("name ending in its suffix twice, cursor at the end")
        << "report.pdf" << "PDF" << "a.pdf.pdf" << 9 << "a.pdf.pdf" << int(RenameCheck::NoMessage);
}

void TestFileBrowser::renameCheck()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, typed);
    QFETCH(int, cursor);
    // The suffix to protect comes from the name before the edit and from its kind, never from the
    // typed text, which may already have lost it.
    const RenameCheck::Result r = RenameCheck::check(typed, cursor, RenameCheck::protectedSuffix(name, kind));
    QTEST(r.text, "text");
    QTEST(int(r.message), "message");
}

// ------------------------------------------------------------ folder panel

void TestFileBrowser::folderTree()
{
    // The panel fills its tree while it is built: the rows are checked with no load to wait for.
    FolderWidget panel(m_lib.userId(), LOGIN_ACCOUNT);
    QTreeWidget* tree = panel.tree();
    QCOMPARE(tree->topLevelItemCount(), 4);
    QStringList top;
    for (int i = 0; i < 4; ++i)
        top << tree->topLevelItem(i)->text(0);
    QCOMPARE(top, (QStringList{"Recent", "My Folder", "Tools", "Deleted"}));
    QTreeWidgetItem* myFolder = tree->topLevelItem(1);
    QStringList first;
    for (int i = 0; i < myFolder->childCount(); ++i)
        first << myFolder->child(i)->text(0);
    QCOMPARE(first, (QStringList{"My Documents", "My Books", "My Scans", "My Input Files", "Holiday photos"}));
    // Two levels only: Quarter 1 lies three levels down.
    QTreeWidgetItem* docs = myFolder->child(0);
    QCOMPARE(docs->childCount(), 1);
    QCOMPARE(docs->child(0)->text(0), QStringLiteral("Invoices"));
    QCOMPARE(docs->child(0)->childCount(), 0);
    QVERIFY(docs->isExpanded());
    // A new panel starts on Recent, and the current item carries the pressed version of its icon.
    QCOMPARE(tree->currentItem(), tree->topLevelItem(0));
    QCOMPARE(tree->currentItem()->data(0, TREE_ICON_SELECTED).toString(),
             QStringLiteral(":/images/MainWindow/FolderWidget/recent_pressed.svg"));
    // TREE_PATH holds the place on disk, and the check below makes sure that the folder exists
    // there and not just in the tree.
    const QString expected = Helper::baseSoftwareDataPath() + m_lib.userId() + "/My Folder/My Documents/Invoices";
    QCOMPARE(docs->child(0)->data(0, TREE_PATH).toString(), expected);
    QVERIFY(QFileInfo(expected).isDir());

    // Refreshing a first-level folder rebuilds exactly its children.
    panel.refreshFolderTree(kDocs);
    // docs is still used after the refresh: its children are rebuilt, but the item itself has to
    // stay. One child, not two, shows that the old ones went first.
    QCOMPARE(docs->childCount(), 1);
    QCOMPARE(docs->child(0)->data(0, TREE_ICON).toString(),
             QStringLiteral(":/images/MainWindow/FolderWidget/Folder_normal_36x36.svg"));
    // A refresh of My Folder itself replaces its first level, so docs must not be used from here
    // on. Rows added without removing the old ones would give 10.
    panel.refreshFolderTree(QStringLiteral("qx0000000"));
    QCOMPARE(myFolder->childCount(), 5);
}

void TestFileBrowser::folderTreeSelection()
{
    FolderWidget panel(m_lib.userId(), LOGIN_ACCOUNT);
    QSignalSpy paths(&panel, &FolderWidget::signalPath);
    QSignalSpy types(&panel, &FolderWidget::signalType);

    // Choosing a folder by id sends signalPath once, with the type first, the folder id third and
    // a flag fourth. signalType brings the path to show as its second argument.
    panel.setFolderIdChecked(TOOLBAR_MYFOLDER, m_ids.invoices);
    QCOMPARE(paths.count(), 1);
    QCOMPARE(paths.at(0).at(0).value<ToolBarType>(), TOOLBAR_MYFOLDER);
    QCOMPARE(paths.at(0).at(2).toString(), m_ids.invoices);
    QCOMPARE(paths.at(0).at(3).toBool(), false);
    QCOMPARE(types.at(0).at(1).toString(), QStringLiteral("My Folder > My Documents > Invoices"));

    // My Folder needs an id to choose an entry: an empty one sends nothing, so the count stays at
    // 1. Deleted is found by its type alone.
    panel.setFolderIdChecked(TOOLBAR_MYFOLDER, QString());
    QCOMPARE(paths.count(), 1);
    panel.setFolderIdChecked(TOOLBAR_DELETED, QString());
    QCOMPARE(paths.count(), 2);
    QCOMPARE(panel.tree()->currentItem()->text(0), QStringLiteral("Deleted"));

    // This route opens My Input Files and sets the fourth argument to true. A click on the tree
    // afterwards must send false again, so the flag may not stick.
    panel.slotSetMyFolderType(MYFOLDER_INPUT, 3);
    QCOMPARE(paths.count(), 3);
    QCOMPARE(paths.last().at(2).toString(), QStringLiteral("qx0000004"));
    QCOMPARE(paths.last().at(3).toBool(), true);
    panel.slotTreeItemCliecked(panel.tree()->topLevelItem(0), 0);
    QCOMPARE(paths.last().at(3).toBool(), false);
}

void TestFileBrowser::folderTreeMenu()
{
    FolderWidget panel(m_lib.userId(), LOGIN_ACCOUNT);
    QTreeWidgetItem* myFolder = panel.tree()->topLevelItem(1);
    // No menu at all for Recent, a null pointer; the Invoices folder below gets a menu without
    // entries. Callers have to handle both.
    QVERIFY(!panel.contextMenuFor(panel.tree()->topLevelItem(0)));
    // The caller owns the menu it gets, hence the unique_ptr. My Documents may take a new folder;
    // Invoices, on the last level the tree shows, may not.
    std::unique_ptr<QMenu> docs(panel.contextMenuFor(myFolder->child(0)));
    QVERIFY(docs);
    QCOMPARE(docs->actions().size(), 1);
    QCOMPARE(docs->actions().first()->text(), QStringLiteral("New Folder"));
    QCOMPARE(docs->actions().first()->data().toString(), QStringLiteral("new_folder"));
    std::unique_ptr<QMenu> invoices(panel.contextMenuFor(myFolder->child(0)->child(0)));
    QVERIFY(invoices);
    QVERIFY(invoices->actions().isEmpty());
}

// --------------------------------------------------------------- file pane

void TestFileBrowser::views_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("page");
    // Modes 1 and 2 map to pages 0 and 1 of the stack, hence mode - 1. An empty folder shows page
    // 2 in either mode. My Folder views have 5 columns when signed in, the other two views 4.
    for (int mode : {1, 2}) {
        const QByteArray m = mode == 1 ? " (icons)" : " (table)";
        QTest::newRow("Recent" + m) << 0 << QString() << mode << QStringList{"Team photo.jpg"} << 4 << mode - 1;
        QTest::newRow("Deleted" + m) << 3 << QString() << mode << QStringList{"Old draft.docx"} << 4 << mode - 1;
        QTest::newRow("Invoices" + m) << 1 << m_ids.invoices << mode
                                      << QStringList{"Quarter 1", "Invoice 17.pdf"} << 5 << mode - 1;
        QTest::newRow("empty folder" + m) << 1 << m_ids.emptyFolder << mode << QStringList{} << 5 << 2;
    }
}

void TestFileBrowser::views()
{
    QFETCH(int, type);
    QFETCH(QString, folder);
    QFETCH(int, mode);
    // The pane learns its mode from this stored setting alone, so it is written before the pane
    // exists.
    Helper::WriteLastSettingConfIni("ShowModel", "ShowModel", QString::number(mode));
    FileWidget pane(m_lib.userId(), LOGIN_ACCOUNT);
    pane.resize(1100, 700);
    showView(pane, folder, ToolBarType(type));
    QTEST(names(pane.model()), "rows");
    QTEST(pane.model()->columnCount(), "columns");
    QTEST(pane.findChild<QStackedWidget*>()->currentIndex(), "page");
    const QString count = pane.findChild<QLabel*>(QStringLiteral("FileCountLabel"))->text();
    // No translator is installed here, so the source text stands and a single row reads "1 items".
    // The singular comes from the English translation, see textsInTheInterfaceLanguage.
    QCOMPARE(count, QStringLiteral("%1 items / 0 selected").arg(pane.model()->rowCount()));
    if (type == TOOLBAR_DELETED) {
        // The bin's buttons start disabled; the first row enables Empty only.
        QVERIFY(pane.findChild<QWidget*>(QStringLiteral("ToolsEmptyButton"))->isEnabled());
        QVERIFY(!pane.findChild<QWidget*>(QStringLiteral("ToolsRestoreButton"))->isEnabled());
        QVERIFY(!pane.findChild<QWidget*>(QStringLiteral("ToolsDeleteSelectedButton"))->isEnabled());
    }
}

void TestFileBrowser::offlinePane()
{
    FileWidget pane(m_lib.userId(), LOGIN_OFFLINE);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    showView(pane, kDocs, TOOLBAR_MYFOLDER);
    // Signed in, a folder here has 5 columns; offline it has one fewer.
    QCOMPARE(pane.model()->columnCount(), 4);
    // isHidden asks whether the button itself was hidden. isVisible would also be false because of
    // a hidden parent and would prove less.
    QVERIFY(pane.findChild<QWidget*>(QStringLiteral("FileSyncButton"))->isHidden());
    QVERIFY(pane.findChild<QWidget*>(QStringLiteral("FileDownLoadButton"))->isHidden());
    QVERIFY(pane.findChild<QWidget*>(QStringLiteral("FileShareButton"))->isHidden());
    QVERIFY(!pane.findChild<QWidget*>(QStringLiteral("FileNewFolderButton"))->isHidden());
    auto* menu = pane.findChild<QMenu*>(QStringLiteral("FileWidgetMenu"));
    QVERIFY(menu);
    // Move to, Copy to, a line, Rename, Delete: no Share or Download offline.
    QCOMPARE(menu->actions().size(), 5);
    QVERIFY(!menu->actions().first()->isSeparator());
    QVERIFY(menu->actions().at(2)->isSeparator());
    // These two are looked up to make sure that they do not exist at all offline, which is more
    // than being hidden.
    QVERIFY(!pane.findChild<QWidget*>(QStringLiteral("FileShareButtonM")));
    QVERIFY(!pane.findChild<QWidget*>(QStringLiteral("FileDownloadButtonM")));
    // In My Folder itself there is no New Folder button.
    showView(pane, QStringLiteral("qx0000000"), TOOLBAR_MYFOLDER);
    QVERIFY(pane.findChild<QWidget*>(QStringLiteral("FileNewFolderButton"))->isHidden());
}

void TestFileBrowser::switchWhileLoading()
{
    // A large folder keeps its loader busy; rows of it must never reach the
    // view that replaced it, also when both views have no folder id.
    QVERIFY(LoaderRows::addManyFiles(m_lib, QStringLiteral("qx0000002"), 10000, 3000));
    FileWidget pane(m_lib.userId(), LOGIN_ACCOUNT);
    for (int round = 0; round < 3; ++round) {
        pane.setFolderId(QStringLiteral("qx0000002"), TOOLBAR_MYFOLDER);
        // In the first round the switch waits until rows of the large folder have arrived, so it
        // meets a load in full swing. In later rounds the condition holds at once and the switch
        // follows with no pause.
        QTRY_VERIFY_WITH_TIMEOUT(pane.model()->rowCount() > 0 || round > 0, kWait);
        showView(pane, QString(), TOOLBAR_RECENT);
        QCOMPARE(names(pane.model()), QStringList{"Team photo.jpg"});
        // The second switch does not wait for rows at all, and it starts from a view without a
        // folder id and ends in one.
        pane.setFolderId(QStringLiteral("qx0000002"), TOOLBAR_MYFOLDER);
        showView(pane, QString(), TOOLBAR_DELETED);
        QCOMPARE(names(pane.model()), QStringList{"Old draft.docx"});
        // The replaced loaders are stopped and cut off; rows they sent
        // before that would be waiting in the queue now.
        QxTest::processPostedEvents();
        QCOMPARE(names(pane.model()), QStringList{"Old draft.docx"});
    }
    // The added files have ids from 10000 up. Their links to the folder go, so the folder shows
    // its own rows again to the tests that follow.
    QVERIFY(m_lib.exec("DELETE FROM folder_2_file WHERE folder_id = 'qx0000002' AND file_id >= 10000"));
}

void TestFileBrowser::loadEndBelongsToItsLoad_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("a folder") << int(TOOLBAR_MYFOLDER) << m_ids.invoices
                              << QStringList{"Quarter 1", "Invoice 17.pdf"};
    // No folder id either: only the load tells the two apart.
    QTest::newRow("the recycle bin") << int(TOOLBAR_DELETED) << QString() << QStringList{"Old draft.docx"};
}

// Holds the user's choice of another view until the first load has sent its
// first results: they, and what follows them in the queue (its end among
// them), are then on their way while the chosen view loads.
class ChooseWhileLoading : public QObject
{
public:
    ChooseWhileLoading(FileWidget& pane, std::function<void()> choose)
        : m_pane(pane)
        , m_choose(std::move(choose))
    {
        // The filter sees the pane's events before the pane does. The pane is held by reference
        // and must outlive this object; where both are locals, the pane is declared first.
        pane.installEventFilter(this);
    }
    bool chosen() const { return m_chosen; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A MetaCall event is how Qt delivers a queued call, such as a signal from a loader's
        // thread. The first one to reach the pane is the first load's news.
        if (watched == &m_pane && event->type() == QEvent::MetaCall && !m_chosen) {
            // Set before the call: choosing a view may deliver further events to the pane, and the
            // filter would otherwise choose again from within.
            m_chosen = true;
            m_choose();
        }
        // The event still goes to the pane, so the old load's result arrives right after the
        // switch. That is the case under test; returning true would swallow it.
        return false;
    }

private:
    FileWidget& m_pane;
    std::function<void()> m_choose;
    bool m_chosen = false;
};

void TestFileBrowser::loadEndBelongsToItsLoad()
{
    QFETCH(int, type);
    QFETCH(QString, folder);
    QFETCH(QStringList, rows);
    // How far the first load gets before the switch varies from run to run, so the race is played
    // three times with a fresh pane.
    for (int attempt = 0; attempt < 3; ++attempt) {
        FileWidget pane(m_lib.userId(), LOGIN_ACCOUNT);
        QList<QStringList> atNotice;
        // Records the rows present at the moment of each notice. A notice sent too early, by the
        // replaced load, would show up here with the wrong or too few rows.
        connect(&pane, &FileWidget::signalViewLoaded, &pane, [&] { atNotice << names(pane.model()); });
        // Installed before the first load starts, so that its first event cannot be missed.
        ChooseWhileLoading user(pane, [&] { pane.setFolderId(folder, ToolBarType(type)); });
        pane.setFolderId(QString(), TOOLBAR_RECENT);
        QTRY_VERIFY_WITH_TIMEOUT(user.chosen() && !atNotice.isEmpty(), kWait);
        // The first notice is the chosen view's own, with all its rows.
        QCOMPARE(atNotice.first(), rows);
        QVERIFY(pane.isLoaded());
        // Whatever the replaced load had queued has no say any more.
        QxTest::processPostedEvents();
        // Still one: the end of the replaced load must not be announced as a second notice.
        QCOMPARE(atNotice.size(), 1);
        QCOMPARE(names(pane.model()), rows);
    }
}

void TestFileBrowser::reloadMerges()
{
    FileWidget pane(m_lib.userId(), LOGIN_ACCOUNT);
    showView(pane, m_ids.invoices, TOOLBAR_MYFOLDER);
    // The same folder again, with reload set. The rows that come in a second time are merged into
    // those present, so there are still two of them in the same order.
    showView(pane, m_ids.invoices, TOOLBAR_MYFOLDER, true);
    QCOMPARE(names(pane.model()), (QStringList{"Quarter 1", "Invoice 17.pdf"}));

    // A late duplicate of a row: same id and kind, another update date and
    // name. It adds no row; the row takes the new data but keeps its text.
    QStandardItem* row = rowNamed(pane.model(), "Invoice 17.pdf");
    // Marks the picture as loaded, so that the check below can see the mark being taken back.
    row->setData(1, ROLE_THUMB_LOADED);
    auto* again = new QStandardItem;
    again->setData(row->data(ROLE_ID), ROLE_ID);
    again->setData(row->data(ROLE_CLOUD_ID), ROLE_CLOUD_ID);
    again->setData(row->data(ROLE_KIND), ROLE_KIND);
    again->setData(QStringLiteral("Invoice 18.pdf"), ROLE_NAME);
    again->setData(QStringLiteral("2025-01-01 00:00:00"), ROLE_UPDATE_DATE);
    again->setData(2, ROLE_SYNC_STATE);
    // The slot is called by name, the way a late result would reach it. The second argument names
    // the folder the row was loaded for; the stray row below is refused because it names another.
    QVERIFY(QMetaObject::invokeMethod(&pane, "slotAddModelitem", Q_ARG(QStandardItem*, again),
                                      Q_ARG(QString, m_ids.invoices)));
    QCOMPARE(pane.model()->rowCount(), 2);
    QCOMPARE(row->text(), QStringLiteral("Invoice 17.pdf"));
    QCOMPARE(row->data(ROLE_NAME).toString(), QStringLiteral("Invoice 18.pdf"));
    // The update date has changed, so the old picture no longer counts: the loaded mark drops to 0
    // and the row waits for a new one.
    QCOMPARE(row->data(ROLE_THUMB_LOADED).toInt(), 0);
    QCOMPARE(row->data(ROLE_THUMB_PENDING).toInt(), 1);
    QCOMPARE(row->data(ROLE_SYNC_STATE).toInt(), 2);

    // A row of another folder is dropped.
    auto* stray = new QStandardItem;
    stray->setData(QStringLiteral("777"), ROLE_ID);
    QVERIFY(QMetaObject::invokeMethod(&pane, "slotAddModelitem", Q_ARG(QStandardItem*, stray),
                                      Q_ARG(QString, kDocs)));
    QCOMPARE(pane.model()->rowCount(), 2);
}

void TestFileBrowser::thumbnailsForVisibleRowsOnly()
{
    QVERIFY(LoaderRows::addManyFiles(m_lib, QStringLiteral("qx0000003"), 20000, 400, "jpg",
                                     BrowserLibrary::thumbnail(Qt::darkCyan)));
    Helper::WriteLastSettingConfIni("ShowModel", "ShowModel", "2");
    FileWidget pane(m_lib.userId(), LOGIN_ACCOUNT);
    pane.resize(1100, 700);
    pane.show();
    // Which rows are on screen depends on the viewport's real size, so the window has to be up
    // before the load starts.
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QSignalSpy requests(&pane, &FileWidget::signalPic1);
    showView(pane, QStringLiteral("qx0000003"), TOOLBAR_MYFOLDER);
    QVERIFY(!requests.isEmpty());
    const QList<QVariant> last = requests.last();
    // The first argument lists the ids of the files whose pictures are wanted; the fourth is the
    // number of rows in the model.
    const QStringList ids = last.at(0).value<QList<QString>>();
    QCOMPARE(last.at(3).toInt(), pane.model()->rowCount());
    // A loose bound: more than none, and far fewer than the 400 files added.
    QVERIFY2(ids.size() > 0 && ids.size() < 40, qPrintable(QString::number(ids.size())));
    // The visible rows get their pictures; rows far below do not.
    QTRY_VERIFY_WITH_TIMEOUT(rowNamed(pane.model(), "f020000.jpg")->data(ROLE_THUMB_LOADED).toInt() == 1, kWait);
    QCOMPARE(rowNamed(pane.model(), "f020390.jpg")->data(ROLE_THUMB_LOADED).toInt(), 0);

    // Scrolling asks for the rows now on screen.
    auto* table = pane.findChild<FileTableView*>();
    // The table's scroll bar counts rows, so 200 brings the files numbered about 20200 into sight.
    table->verticalScrollBar()->setValue(200);
    // No wait here: the request has to be sent while the scroll bar changes.
    QVERIFY(requests.last().at(0).value<QList<QString>>().contains(QStringLiteral("20200")));
    QTRY_VERIFY_WITH_TIMEOUT(rowNamed(pane.model(), "f020201.jpg")->data(ROLE_THUMB_LOADED).toInt() == 1, kWait);
    QVERIFY(m_lib.exec("DELETE FROM folder_2_file WHERE folder_id = 'qx0000003' AND file_id >= 20000"));
}

// A view switch never asks the window for more room than a view needs once
// it has settled (with its title, as after a language switch): a window as
// wide as the widest view keeps its width through every switch.
void TestFileBrowser::thumbnailsWhateverTheSuffixCase_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("table") << int(SHOW_TABLE);
    QTest::newRow("icons") << int(SHOW_LIST);
}

// Files that differ only in the letter case of their names, with the same
// stored thumbnail: each shows it, in either view.
void TestFileBrowser::thumbnailsWhateverTheSuffixCase()
{
    QFETCH(int, mode);
    // A folder of its own, so that the row count below is exactly the seven names.
    QVERIFY(LoaderRows::addFolder(m_lib, BrowserLibrary::folder("qxSuffixCase", "Suffix case", kDocs)));
    const QStringList names{"photo.jpg", "PHOTO.JPG", "Photo.Jpeg", "scan.png", "SCAN.PNG", "paper.pdf", "PAPER.PDF"};
    // Stored as an import stores them: a picture's in its own format, a
    // PDF's as JPEG.
    const QImage picture = CommonFunc::base64toImage(BrowserLibrary::thumbnail(Qt::darkMagenta), "jpg");
    for (int i = 0; i < names.size(); ++i) {
        LoaderRows::File file;
        file.id = 31000 + i;
        file.name = names.at(i);
        file.folderId = QStringLiteral("qxSuffixCase");
        file.path = QStringLiteral("/My Folder/My Documents/Suffix case/") + file.name;
        // The lower-case suffix serves as the image format: PHOTO.JPG is stored as jpg, Photo.Jpeg
        // as jpeg and SCAN.PNG as png.
        const QString suffix = QFileInfo(file.name).suffix().toLower();
        file.thumbnail = CommonFunc::imagetoBase64(picture, suffix == QLatin1String("pdf") ? "jpg" : suffix);
        QVERIFY(LoaderRows::addFile(m_lib, file));
    }
    // Runs on every way out, also after a failed check. The second data row adds the same ids,
    // 31000 to 31006, and the same folder again and needs them gone.
    const auto dropRows = qScopeGuard([this] {
        m_lib.exec("DELETE FROM folder_2_file WHERE folder_id = 'qxSuffixCase'");
        m_lib.exec("DELETE FROM file_info WHERE id >= 31000 AND id < 31100");
        m_lib.exec("DELETE FROM folder_info WHERE id = 'qxSuffixCase'");
    });
    Helper::WriteLastSettingConfIni("ShowModel", "ShowModel", QString::number(mode));
    FileWidget pane(m_lib.userId(), LOGIN_ACCOUNT);
    pane.resize(1100, 700);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    showView(pane, QStringLiteral("qxSuffixCase"), TOOLBAR_MYFOLDER);
    QCOMPARE(pane.model()->rowCount(), names.size());
    const QSize expected = picture.size();
    for (const QString& name : names) {
        QStandardItem* row = rowNamed(pane.model(), name);
        QTRY_VERIFY2_WITH_TIMEOUT(row->data(ROLE_THUMB_LOADED).toInt() == 1, qPrintable(name), kWait);
        // The picture shown is the stored one (scaled), not the type's icon.
        const QImage shown = row->icon().pixmap(expected).toImage();
        const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() * 3 / 4);
        const QColor wanted(Qt::darkMagenta);
        // The differences of the three channels are added up, with room for JPEG loss and scaling.
        // Dark magenta is 128, 0, 128; a pixel of 120, 6, 131 is 8 + 6 + 3 = 17 away and passes.
        QVERIFY2(qAbs(middle.red() - wanted.red()) + qAbs(middle.green() - wanted.green())
                         + qAbs(middle.blue() - wanted.blue())
                     < 48,
                 qPrintable(name + QLatin1Char(' ') + middle.name()));
    }
    // Leaves the table as the stored mode for the tests that follow.
    Helper::WriteLastSettingConfIni("ShowModel", "ShowModel", "2");
}

// Works in two passes. The first opens the views one after the other and notes the largest minimum
// width; the second gives the window exactly that width and goes through every ordered pair of
// views, 5 * 4 = 20 switches. With no room to spare, a view that asks for more even once makes the
// window grow.
void TestFileBrowser::viewSwitchKeepsTheWindowWidth()
{
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* pane = new FileWidget(m_lib.userId(), LOGIN_ACCOUNT, &host);
    layout->addWidget(pane);
    host.resize(400, 700);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    const QList<QPair<ToolBarType, QString>> views{{TOOLBAR_RECENT, QString()},
                                                   {TOOLBAR_MYFOLDER, kDocs},
                                                   {TOOLBAR_MYFOLDER, m_ids.invoices},
                                                   {TOOLBAR_MYFOLDER, QStringLiteral("qx0000000")},
                                                   {TOOLBAR_DELETED, QString()}};
    const auto open = [&](const QPair<ToolBarType, QString>& view) {
        showView(*pane, view.second, view.first);
        // What the main window does next: the recycle bin shows no path.
        pane->setTitle(QStringLiteral("Recent"), view.first, view.first != TOOLBAR_DELETED);
    };
    int widest = 0;
    for (const auto& view : views) {
        open(view);
        // Recomputes the layout now and not at the next event, so that the size hint read below
        // belongs to the view just opened.
        layout->activate();
        widest = qMax(widest, host.minimumSizeHint().width());
        // Sets the texts again, as a language change does. The width needed can differ afterwards,
        // so it is measured a second time.
        pane->initText();
        layout->activate();
        widest = qMax(widest, host.minimumSizeHint().width());
    }
    host.resize(widest, 700);
    QCOMPARE(host.width(), widest);
    for (const auto& from : views) {
        for (const auto& to : views) {
            // Compares type and folder id together: three of the views are My Folder and differ
            // only in the id.
            if (from == to)
                continue;
            open(from);
            open(to);
            QVERIFY2(host.width() == widest, qPrintable(QStringLiteral("%1 -> %2: %3 wide, not %4")
                                                             .arg(from.second, to.second)
                                                             .arg(host.width())
                                                             .arg(widest)));
        }
    }
}

void TestFileBrowser::keysReachTheEnds_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("toLast");
    // Two views with four keys each, eight rows. toLast says which end the key goes to; the test
    // starts from the other one.
    for (const int mode : {int(SHOW_TABLE), int(SHOW_LIST)}) {
        const QString view = mode == SHOW_TABLE ? QStringLiteral("table") : QStringLiteral("icons");
        const auto row = [&](const char* keys, Qt::Key key, Qt::KeyboardModifiers modifiers, bool toLast) {
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(view, QLatin1String(keys))))
                << mode << int(key) << int(modifiers) << toLast;
        };
        row("Ctrl+End", Qt::Key_End, Qt::ControlModifier, true);
        row("End", Qt::Key_End, Qt::NoModifier, true);
        row("Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, false);
        row("Home", Qt::Key_Home, Qt::NoModifier, false);
    }
}

// A key that goes to the first or the last file, from the other end of a
// long folder: that file alone is selected and scrolled into sight, in the
// table with its name.
void TestFileBrowser::keysReachTheEnds()
{
    QFETCH(int, mode);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, toLast);
    QVERIFY(LoaderRows::addManyFiles(m_lib, QStringLiteral("qx0000003"), 30000, 300));
    // The eight data rows add the same 300 files in turn, so the links and the file records must
    // both go in between. badInput uses ids 30001 to 30003 again later and relies on this too.
    const auto dropRows = qScopeGuard([this] {
        m_lib.exec("DELETE FROM folder_2_file WHERE folder_id = 'qx0000003' AND file_id >= 30000");
        m_lib.exec("DELETE FROM file_info WHERE id >= 30000");
    });
    Helper::WriteLastSettingConfIni("ShowModel", "ShowModel", QString::number(mode));
    FileWidget pane(m_lib.userId(), LOGIN_ACCOUNT);
    pane.resize(1100, 700);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    showView(pane, QStringLiteral("qx0000003"), TOOLBAR_MYFOLDER);
    // The two views are different classes, so one side is cast to give the conditional a common
    // type.
    QAbstractItemView* view = mode == SHOW_TABLE ? static_cast<QAbstractItemView*>(pane.findChild<FileTableView*>())
                                                 : pane.findChild<FileListView*>();
    QVERIFY(view->isVisible());
    const int rows = view->model()->rowCount();
    QVERIFY(rows >= 300);
    // The keyboard in the view, on a file at the other end.
    const QModelIndex start = view->model()->index(toLast ? 0 : rows - 1, 0);
    view->setFocus();
    view->setCurrentIndex(start);
    view->scrollTo(start);
    // Kept to show after the key that the view has really scrolled.
    const int scrolled = view->verticalScrollBar()->value();

    QTest::keyClick(view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    const QModelIndex target = view->model()->index(toLast ? rows - 1 : 0, 0);
    QCOMPARE(view->currentIndex(), target);
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    QVERIFY(!selected.isEmpty());
    // A selected table row can bring one index per column, so the rows are compared and not the
    // number of indexes.
    for (const QModelIndex& index : selected)
        QCOMPARE(index.row(), target.row());
    QVERIFY(view->verticalScrollBar()->value() != scrolled);
    // The cell must lie wholly inside the viewport. Column 0 is used because it holds the name.
    QVERIFY(view->viewport()->rect().contains(view->visualRect(target)));
}

void TestFileBrowser::breadcrumb()
{
    FileWidget pane(m_lib.userId(), LOGIN_ACCOUNT);
    showView(pane, m_ids.emptyFolder, TOOLBAR_MYFOLDER);
    pane.setTitle(QString(), TOOLBAR_MYFOLDER, true);
    // Three labels hold the path, and setTitle fills them anew: the pointers found here are used
    // again below after another folder has been opened.
    const QList<VLabel*> crumbs = pane.findChildren<VLabel*>(QStringLiteral("FileTitleLabel"));
    QCOMPARE(crumbs.size(), 3);
    QCOMPARE(crumbs[0]->text(), QStringLiteral("My Folder > "));
    QCOMPARE(crumbs[1]->text(), QStringLiteral("My Scans > "));
    QCOMPARE(crumbs[2]->text(), QStringLiteral("Nothing here"));
    QSignalSpy opened(&pane, &FileWidget::signalSetFolder);
    // A click on a folder along the path asks to open it, with its id as the second argument. The
    // last label is the folder already open, and a click on it sends nothing, so the count stays
    // at 1.
    QTest::mouseClick(crumbs[1], Qt::LeftButton);
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.at(0).at(1).toString(), QStringLiteral("qx0000003"));
    QTest::mouseClick(crumbs[2], Qt::LeftButton);
    QCOMPARE(opened.count(), 1);

    showView(pane, QStringLiteral("qx0000000"), TOOLBAR_MYFOLDER);
    pane.setTitle(QString(), TOOLBAR_MYFOLDER, true);
    // At the root one label is in use. It has no " > " behind it, since nothing follows, and the
    // second one is emptied.
    QCOMPARE(crumbs[0]->text(), QStringLiteral("My Folder"));
    QVERIFY(crumbs[1]->text().isEmpty());
    // In the root the built-in folders show their names; a user folder keeps its own.
    QVERIFY(rowNamed(pane.model(), "Holiday photos"));
    QCOMPARE(rowNamed(pane.model(), "Holiday photos")->text(), QStringLiteral("Holiday photos"));
    // The row found as My Input Files reads My Input files, with a small f: the text of a built-in
    // folder is a label of its own and not the stored name.
    QCOMPARE(rowNamed(pane.model(), "My Input Files")->text(), QStringLiteral("My Input files"));
    pane.setTitle(QString(), TOOLBAR_TOOLS, false);
    QVERIFY(crumbs[0]->isHidden());
}

void TestFileBrowser::search()
{
    FileWidget pane(m_lib.userId(), LOGIN_ACCOUNT);
    auto* completer = pane.findChild<QLineEdit*>(QStringLiteral("FileSelectLineEdit"))->completer();
    QVERIFY(completer);
    // The search matches inside a name and not just at its start: photo finds Team photo.jpg.
    completer->setCompletionPrefix(QStringLiteral("photo"));
    QVERIFY(completer->completionCount() >= 1);
    QCOMPARE(completer->currentIndex().data(ROLE_NAME).toString(), QStringLiteral("Team photo.jpg"));

    QSignalSpy downloads(&pane, &FileWidget::signalDownLoadFile);
    completer->setCompletionPrefix(QStringLiteral("only in the"));
    // The index belongs to the completer and not to a view, so it can be used again after the view
    // has changed.
    const QModelIndex cloud = completer->currentIndex();
    showView(pane, QString(), TOOLBAR_DELETED);
    // In the recycle bin a search hit that exists only in the cloud starts no download. The same
    // hit opened from My Documents starts one.
    pane.slotOpenSearchFile(cloud);
    QCOMPARE(downloads.count(), 0);
    showView(pane, kDocs, TOOLBAR_MYFOLDER);
    pane.slotOpenSearchFile(cloud);
    QCOMPARE(downloads.count(), 1);
    QCOMPARE(downloads.at(0).at(4).toString(), QStringLiteral("https://127.0.0.1/files/only.pdf"));
    QCOMPARE(downloads.at(0).at(5).toString(), QStringLiteral("double_click"));
}

void TestFileBrowser::offlineMarks()
{
    FileWidget pane(m_lib.userId(), LOGIN_ACCOUNT);
    showView(pane, kDocs, TOOLBAR_MYFOLDER);
    QCOMPARE(rowNamed(pane.model(), "Only in the cloud.pdf")->data(ROLE_SYNC_STATE).toInt(), 3);

    // Opening a server and closing it again yields a local port on which nobody listens, so the
    // probe finds no connection without leaving this computer.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    const QVector<SysHelper::ProbeEndpoint> before = SysHelper::probeTable();
    SysHelper::setProbeTable({{QStringLiteral("127.0.0.1"), port}});
    pane.setNoInterNetShow();
    // The probe table is shared by the whole program. It is put back before the first check, since
    // a failed check leaves the test at once and would leave the dead port to the tests after it.
    SysHelper::setProbeTable(before);

    auto syncOf = [this](int id) {
        return m_lib.scalar("SELECT sync_flag FROM folder_2_file WHERE file_id = ?", {id}).toInt();
    };
    // The file waiting for its upload has gone from 1 to 2 in the database. The cloud-only file
    // keeps its 3, as it had nothing to upload.
    QCOMPARE(syncOf(m_ids.unsynced), 2);
    QCOMPARE(syncOf(m_ids.cloudOnly), 3);
    // The State cell (column 1) shows the failed icon for the row that
    // waited for its upload; the cloud-only row keeps its own.
    const auto stateIcon = [&pane](const QString& name) {
        return pane.model()->item(rowNamed(pane.model(), name)->row(), 1)->icon().pixmap(20, 20).toImage();
    };
    const auto picture = [](const char* resource) { return QIcon(QLatin1String(resource)).pixmap(20, 20).toImage(); };
    QCOMPARE(stateIcon("Not uploaded yet.txt"), picture(":/images/Custom/Sync_exception.svg"));
    QCOMPARE(stateIcon("Only in the cloud.pdf"), picture(":/images/Custom/Sync_noDownLoaded1.svg"));
    // Puts the flag back to 1, the state from before the connection was lost.
    QVERIFY(m_lib.exec("UPDATE folder_2_file SET sync_flag = 1 WHERE file_id = ?", {m_ids.unsynced}));
}

void TestFileBrowser::zoomAndModes()
{
    FileWidget pane(m_lib.userId(), LOGIN_ACCOUNT);
    auto* slider = pane.findChild<QSlider*>(QStringLiteral("FileZoomSlider"));
    QVERIFY(slider);
    // The slider's value is the side of the square items, and moving it stores that value as
    // IconSize at once.
    slider->setValue(slider->maximum());
    QCOMPARE(pane.itemSize(), QSize(slider->maximum(), slider->maximum()));
    QCOMPARE(Helper::ReadLastSettingConfIni("ShowModel", "IconSize"), QString::number(slider->maximum()));

    pane.setShowModel(SHOW_TABLE);
    QCOMPARE(Helper::ReadLastSettingConfIni("ShowModel", "ShowModel"), QStringLiteral("2"));
    QCOMPARE(pane.findChild<QStackedWidget*>()->currentIndex(), 1);
    // A mode that is neither icons nor table is stored as it comes, but the page on show stays the
    // table's.
    pane.setShowModel(ShowModel(5));
    QCOMPARE(Helper::ReadLastSettingConfIni("ShowModel", "ShowModel"), QStringLiteral("5"));
    QCOMPARE(pane.findChild<QStackedWidget*>()->currentIndex(), 1);
    // Page 2 is the one for an empty folder, as views_data shows. The table button has no use
    // there and is disabled until a page with files returns.
    pane.setCurrentStackedWidget(2);
    QVERIFY(!pane.findChild<QWidget*>(QStringLiteral("FileTableModeButton"))->isEnabled());
    pane.setCurrentStackedWidget(0);
    QVERIFY(pane.findChild<QWidget*>(QStringLiteral("FileTableModeButton"))->isEnabled());
    // The 5 stored above must not be left behind for the next pane.
    Helper::WriteLastSettingConfIni("ShowModel", "ShowModel", "2");
}

void TestFileBrowser::renameEditor()
{
    Helper::WriteLastSettingConfIni("ShowModel", "ShowModel", "2");
    FileWidget pane(m_lib.userId(), LOGIN_ACCOUNT);
    pane.resize(1100, 700);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    showView(pane, m_ids.invoices, TOOLBAR_MYFOLDER);
    auto* table = pane.findChild<FileTableView*>();
    QStandardItem* row = rowNamed(pane.model(), "Invoice 17.pdf");
    row->setEditable(true);
    const QModelIndex index = table->model()->index(row->row(), 0);
    {
        // Made without a parent, so the unique_ptr has to delete it. The name is selected without
        // its suffix, so typing replaces Invoice 17 and keeps .pdf.
        std::unique_ptr<QLineEdit> fresh(RenameEditor::create(nullptr, index));
        QVERIFY(fresh);
        QCOMPARE(fresh->selectedText(), QStringLiteral("Invoice 17"));
        QCOMPARE(fresh->maxLength(), 64);
    }
    table->openPersistentEditor(index);
    auto* editor = table->findChild<QLineEdit*>(QStringLiteral("RenameLineEdit"));
    QVERIFY(editor);
    // Position 7 is right behind the word Invoice. The asterisk is refused there and the text
    // stays as it was.
    editor->setCursorPosition(7);
    QTest::keyClick(editor, Qt::Key_Asterisk);
    QCOMPARE(editor->text(), QStringLiteral("Invoice 17.pdf"));
    editor->setCursorPosition(editor->text().size());
    // Deletes the f at the end. The suffix is put back at once, as in renameCheck_data's row for
    // the last letter.
    QTest::keyClick(editor, Qt::Key_Backspace);
    QCOMPARE(editor->text(), QStringLiteral("Invoice 17.pdf"));
    table->closePersistentEditor(index);
}

void TestFileBrowser::badInput()
{
    // Two folders that name each other as parent, a name of 255 characters,
    // a thumbnail that is no picture, and a file that is not on disk.
    using LoaderRows::File;
    QVERIFY(LoaderRows::addFolder(m_lib, BrowserLibrary::folder("qxLoopA", "Loop A", "qxLoopB")));
    QVERIFY(LoaderRows::addFolder(m_lib, BrowserLibrary::folder("qxLoopB", "Loop B", "qxLoopA")));
    File longName;
    longName.id = 30001;
    // 251 letters and the four characters of .jpg make 255.
    longName.name = QString(251, QLatin1Char('n')) + QStringLiteral(".jpg");
    longName.folderId = QStringLiteral("qxLoopA");
    longName.path = QStringLiteral("/My Folder/Loop A/") + longName.name;
    longName.thumbnail = QByteArray("!!this is no picture!!");
    QVERIFY(LoaderRows::addFile(m_lib, longName));
    // A picture after it: the thumbnail loader takes the rows in order.
    File after;
    after.id = 30003;
    after.name = QStringLiteral("after.jpg");
    after.folderId = QStringLiteral("qxLoopA");
    after.path = QStringLiteral("/My Folder/Loop A/after.jpg");
    after.created = QStringLiteral("2024-06-01 00:00:00");
    after.thumbnail = BrowserLibrary::thumbnail(Qt::darkGreen);
    QVERIFY(LoaderRows::addFile(m_lib, after));
    File vanished;
    vanished.id = 30002;
    vanished.name = QStringLiteral("Gone.png");
    vanished.folderId = kDocs;
    vanished.path = QStringLiteral("/My Folder/My Documents/Gone.png");
    QVERIFY(LoaderRows::addFile(m_lib, vanished));

    for (const char* mode : {"1", "2"}) {
        Helper::WriteLastSettingConfIni("ShowModel", "ShowModel", QLatin1String(mode));
        FileWidget pane(m_lib.userId(), LOGIN_ACCOUNT);
        pane.resize(1100, 700);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        showView(pane, QStringLiteral("qxLoopA"), TOOLBAR_MYFOLDER);
        // Loop B, the file with the long name and after.jpg.
        QCOMPARE(pane.model()->rowCount(), 3);
        pane.setTitle(QString(), TOOLBAR_MYFOLDER, true);
        // Collecting the path by way of the parents would go round for ever between the two
        // folders; it has to stop, and the last label still names the folder shown.
        QCOMPARE(pane.findChildren<VLabel*>(QStringLiteral("FileTitleLabel")).at(2)->text(), QStringLiteral("Loop A"));
        QStandardItem* row = rowNamed(pane.model(), longName.name);
        QVERIFY(row);
        QVERIFY(!row->icon().isNull());
        // The cache key changes when an icon is replaced, so an equal key later shows that the
        // type icon is still the same one.
        const qint64 typeIcon = row->icon().cacheKey();
        // The garbage thumbnail has been tried once the picture after it
        // has come; it leaves the type icon in place.
        QTRY_VERIFY_WITH_TIMEOUT(rowNamed(pane.model(), after.name)->data(ROLE_THUMB_LOADED).toInt() == 1, kWait);
        QCOMPARE(row->data(ROLE_THUMB_LOADED).toInt(), 0);
        QCOMPARE(row->icon().cacheKey(), typeIcon);
        // And the view paints that icon where the thumbnail goes.
        QAbstractItemView* view = *mode == '1' ? static_cast<QAbstractItemView*>(pane.findChild<FileListView*>())
                                               : pane.findChild<FileTableView*>();
        const QRect cell = view->visualRect(view->model()->index(row->row(), 0));
        // The box where the picture goes comes from the same geometry functions as the view uses:
        // the thumbnail area of an icon cell, or the icon box of a name cell.
        const QRect box = *mode == '1' ? ViewGeometry::iconItem(cell).thumbnail
                                       : ViewGeometry::nameCell(cell, true).iconBox;
        const QImage painted = view->viewport()->grab(box).toImage();
        // Counts the pixels that differ from the corner pixel, taken as background. More than a
        // twentieth of the box must differ: for a box of 40 x 40 that is more than 80 of 1600. A
        // box left blank gives 0.
        int inked = 0;
        for (int y = 0; y < painted.height(); ++y) {
            for (int x = 0; x < painted.width(); ++x)
                inked += painted.pixel(x, y) != painted.pixel(0, 0) ? 1 : 0;
        }
        QVERIFY2(inked > painted.width() * painted.height() / 20, qPrintable(QString::number(inked)));
        QVERIFY(ImagePreview::html(ImagePreview::localPath(m_lib.userId(), row->index()), 400).isEmpty());

        showView(pane, kDocs, TOOLBAR_MYFOLDER);
        QStandardItem* gone = rowNamed(pane.model(), "Gone.png");
        QVERIFY(gone);
        // The path is worked out from the row alone and does not depend on the file being there.
        // The preview then has nothing to read and comes back empty.
        QVERIFY(ImagePreview::localPath(m_lib.userId(), gone->index()).endsWith("/My Documents/Gone.png"));
        QVERIFY(ImagePreview::html(ImagePreview::localPath(m_lib.userId(), gone->index()), 400).isEmpty());
    }
    Helper::WriteLastSettingConfIni("ShowModel", "ShowModel", "2");
    // Takes out the links and the two looped folders, so that My Documents has its own rows again.
    QVERIFY(m_lib.exec("DELETE FROM folder_2_file WHERE file_id IN (30001, 30002, 30003)"));
    QVERIFY(m_lib.exec("DELETE FROM folder_info WHERE id IN ('qxLoopA', 'qxLoopB')"));
}

void TestFileBrowser::imagePreview_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("fallback");
    // side is the width and height of the preview box, 60 more than the picture's longer side:
    // 1200 is scaled to 400 and gives 460. 0 stands for no preview, and fallback then tells
    // whether the ordinary tool tip shows instead.
    QTest::newRow("large PNG, icon view") << "big.png" << QSize(1200, 800) << 400 << 460 << false;
    QTest::newRow("large PNG, table") << "big.png" << QSize(1200, 800) << 300 << 360 << false;
    // 120 is below the limit of 400. The picture is not enlarged, and the box is 120 + 60 = 180.
    QTest::newRow("small JPEG kept at its size") << "small.jpg" << QSize(120, 90) << 400 << 180 << false;
    QTest::newRow("GIF: ordinary tool tip") << "moving.gif" << QSize(100, 100) << 400 << 0 << true;
    // No picture at all, so there is neither a preview nor the fallback.
    QTest::newRow("PDF: none") << "paper.pdf" << QSize(100, 100) << 400 << 0 << false;
    // Readers that decode the whole picture are not asked to above a bound:
    // a big scan would cost hundreds of megabytes on the window thread.
    QTest::newRow("huge PNG: ordinary tool tip") << "scan.png" << QSize(8000, 6000) << 400 << 0 << true;
    QTest::newRow("huge BMP: ordinary tool tip") << "scan.bmp" << QSize(8000, 6000) << 400 << 0 << true;
    QTest::newRow("huge TIFF: ordinary tool tip") << "scan.tif" << QSize(8000, 6000) << 400 << 0 << true;
    QTest::newRow("huge JPEG: ordinary tool tip") << "scan.jpg" << QSize(8000, 6000) << 400 << 0 << true;
    // Only its header is written: a progressive JPEG of that size would hold
    // every coefficient of the picture while it decodes.
    QTest::newRow("200-megapixel progressive JPEG: ordinary tool tip")
        << "scan.jpg" << QSize(14142, 14142) << 400 << 0 << true;
    QTest::newRow("large JPEG decoded at the size shown") << "photo.jpg" << QSize(4000, 3000) << 400 << 460 << false;
}

void TestFileBrowser::imagePreview()
{
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFETCH(int, limit);
    QFETCH(int, side);
    QTemporaryDir dir;
    const QString path = dir.filePath(file);
    // A big picture in one bit per pixel (grey for JPEG, which has no such
    // form) keeps the test's own memory small; the reader reports its size.
    const qint64 pixels = qint64(size.width()) * size.height();
    // 1200 x 800 is 960,000 pixels and stays in full colour. 8000 x 6000 is 48 million: 6 MB at
    // one bit per pixel, where 32 bits would take 192 MB.
    const bool huge = pixels > 4000000;
    const bool jpeg = file.endsWith(QLatin1String(".jpg"));
    // Only the 14142 x 14142 row, about 200 million pixels, gets here. A 16 x 16 picture is made
    // for it, and its header is then changed to declare the full size.
    const bool headerOnly = pixels > 100000000;
    QImage image(headerOnly ? QSize(16, 16) : size,
                 huge ? (jpeg ? QImage::Format_Grayscale8 : QImage::Format_Mono) : QImage::Format_RGB32);
    // In the compact formats fill takes a raw pixel value, so 0 is used there and a colour only
    // for RGB32.
    if (huge)
        image.fill(0);
    else
        image.fill(Qt::darkCyan);
    const QByteArray format = QFileInfo(file).suffix().toUpper().toLatin1();
    if (format == "PDF")
        QVERIFY(QxTest::writeFile(path, "%PDF-1.4 nothing"));
    else if (format == "GIF") // Qt reads GIF but does not write it: a 1 x 1 picture by hand
        QVERIFY(QxTest::writeFile(path, QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000"
                                                            "002c00000000010001000002024401003b")));
    else if (headerOnly)
        QVERIFY(writeProgressiveJpegDeclaring(image, size, path) && QImageReader(path).size() == size);
    else
        QVERIFY(image.save(path, format.constData()));
    bool fallback = false;
    const QString html = ImagePreview::html(path, limit, &fallback);
    QTEST(fallback, "fallback");
    if (side == 0) {
        QVERIFY(html.isEmpty());
        return;
    }
    QVERIFY(html.contains(QStringLiteral("width='%1' height='%1'").arg(side)));
    // previewSize shrinks to the limit and never enlarges: 1200 becomes 400, 120 stays 120.
    // Comparing the width is enough because no picture here is higher than wide.
    QCOMPARE(ImagePreview::previewSize(size, limit).width(), qMin(size.width(), limit));
}

// The kind column and the count read in the interface's language, also after
// a switch while the view shows.
void TestFileBrowser::textsInTheInterfaceLanguage()
{
    Helper::WriteLastSettingConfIni("ShowModel", "ShowModel", QString::number(SHOW_TABLE));
    QTranslator chinese;
    QTranslator english;
    QVERIFY(chinese.load(QxTest::stageDir() + QStringLiteral("/CN.qm")));
    QVERIFY(english.load(QxTest::stageDir() + QStringLiteral("/EN.qm")));
    // Installed before the pane is built, so that its texts are Chinese from the start.
    QCoreApplication::installTranslator(&chinese);
    // Takes both translators off on every way out, also after a failed check, so that the tests
    // after this one compare untranslated texts again. Removing one that is not installed does
    // nothing.
    auto removeTranslators = qScopeGuard([&] {
        QCoreApplication::removeTranslator(&chinese);
        QCoreApplication::removeTranslator(&english);
    });

    FileWidget pane(m_lib.userId(), LOGIN_ACCOUNT);
    pane.resize(1100, 700);
    showView(pane, m_ids.invoices, TOOLBAR_MYFOLDER);
    const auto kindOf = [&](const QString& name) {
        const QList<QStandardItem*> found = pane.model()->findItems(name);
        // The kind is in the last column, whose number depends on the view: 4 or 5 columns. An
        // unknown name gives an empty text, which fails the comparison without touching a missing
        // row.
        return found.isEmpty() ? QString()
                               : pane.model()->item(found.first()->row(), pane.model()->columnCount() - 1)->text();
    };
    QCOMPARE(kindOf(QStringLiteral("Quarter 1")), QStringLiteral("文件夹"));
    QCOMPARE(kindOf(QStringLiteral("Invoice 17.pdf")), QStringLiteral("PDF"));

    QCoreApplication::removeTranslator(&chinese);
    QCoreApplication::installTranslator(&english);
    // Renews the texts of the rows already in the model. The folder is not loaded again, so the
    // kind column has to change in place.
    pane.initText();
    QCOMPARE(kindOf(QStringLiteral("Quarter 1")), QStringLiteral("Folder"));

    // One row is one item.
    showView(pane, QString(), TOOLBAR_RECENT);
    QCOMPARE(pane.model()->rowCount(), 1);
    // The English translation has a singular form. Without a translator the same count reads "1
    // items", which is what views expects.
    QCOMPARE(pane.findChild<QLabel*>(QStringLiteral("FileCountLabel"))->text(), QStringLiteral("1 item / 0 selected"));
}

// Supplies main with an application object for the widgets. The moc output is included below
// because the test class is declared in a source file and not in a header.
QTEST_MAIN(TestFileBrowser)
#include "tst_filebrowser.moc"

