// The file pane's own commands in the running main window of a stand-in
// account, with real clicks and keys on a 1920x1080 X server: check marks,
// rename, delete from each view, New Folder, Download of local and
// cloud-only files, e-mail through a recording xdg-email and opening
// through a recording opener. Every command that changes the library is
// followed by the check that disk and database agree, a round, and a second
// device that pulls the same library.
#include "platform/desktopopener.h"
#include "tests/mainwindow/panewindow.h"
#include "widgets/downloadwidget.h"
#include "widgets/remindmessagebox.h"
#include "widgets/selectwidget.h"

#include <QCheckBox>
#include <QCompleter>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

using namespace PaneDriver;
using namespace PaneWindow;

namespace {

// The result is lower-case hex text, so it compares directly with remoteBytesDigest() in
// download() and opening(). The file is read whole on each call, which lets a retrying check hash
// a copy again while it is still being written.
QString digestOf(const QString& path)
{
    return QString::fromLatin1(QCryptographicHash::hash(QxTest::readFile(path), QCryptographicHash::Md5).toHex());
}

// SQL cannot bind a column name as a parameter, so the column is put into the text with arg()
// while the id is bound to the question mark. Pass a literal from the code as the column, as the
// callers here do.
QVariant fileValue(const QString& db, const QString& fileId, const QString& column)
{
    return scalar(db, QStringLiteral("SELECT %1 FROM file_info WHERE id = ?;").arg(column), {fileId});
}

} // namespace

// Qt Test runs the private slots as test functions in the order declared, each once per row of its
// _data function, with init() before and cleanup() after the row. Most tests follow one path:
// prepare() the library, openWindow(), openView(), act, then compare the model, the labels, the
// database and the disk. Changes to the library or settings that the window must find at its start
// have to come between prepare() and openWindow().
class TestPaneCommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    // Qt Test calls this after a failed row too. QVERIFY and QCOMPARE leave a test function by
    // returning early, so the window is taken down here and not at the end of each test.
    void cleanup() { m_w.tearDown(); }
    void cleanupTestCase();

    void checkMarks_data();
    void checkMarks();
    void rename_data();
    void rename();
    void renameByKeyboard_data();
    void renameByKeyboard();
    void keysReachTheList_data();
    void keysReachTheList();
    void modeButtons_data();
    void modeButtons();
    void searchFollowsTheLibrary_data();
    void searchFollowsTheLibrary();
    void editMenus_data();
    void editMenus();
    void deletedTitle_data();
    void deletedTitle();
    void selectAllAfterReload();
    void deleteFromViews_data();
    void deleteFromViews();
    void newFolder();
    void download_data();
    void download();
    void emailShare();
    void opening_data();
    void opening();

private:
    // Opens the context menu on the row with a right click and clicks the entry.
    void xMenuEntry(const QString& row, const QString& entry);
    // "Move to" or "Copy to" of the checked rows into My Books, by mouse.
    void xTransfer(bool move);

    // One fixture serves the whole class: setUp() runs once in initTestCase(), while prepare() and
    // tearDown() frame the single data row.
    Fixture m_w;
    // URLs passed to the desktop opener since init(), in order. Tests compare the whole list, so a
    // second opening of the same file makes the comparison fail.
    QList<QUrl> m_opened;
};

void TestPaneCommands::initTestCase()
{
    m_w.setUp();
    // The handler takes the place of the desktop's program: it notes the URL and reports success.
    // It captures this, so it must be removed before the test object goes, which cleanupTestCase()
    // does.
    DesktopOpener::setHandler([this](const QUrl& url) {
        m_opened << url;
        return true;
    });
}

// Without this a URL opened in one data row could satisfy, or spoil, the comparison in the next.
void TestPaneCommands::init()
{
    m_opened.clear();
}

void TestPaneCommands::cleanupTestCase()
{
    // The handler is static and outlives this object, whose address it captured.
    DesktopOpener::setHandler(nullptr);
    MainWindow::setProcessExit({});
}

// ------------------------------------------------------------- check marks

void TestPaneCommands::checkMarks_data()
{
    QTest::addColumn<QStringList>("before"); // checked with the rows' boxes
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("where");      // "box" or "name"
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<bool>("download");      // the toolbar's Download afterwards
    // Two rows are checked and a third is clicked on its name: the marks of the first two go and
    // just "Gone" stays. The same click on the check box would have added it to the two.
    QTest::newRow("plain click leaves one checked")
        << QStringList{"Scans", "a.png"} << "Gone" << "name" << QStringList{"Gone"} << true;
    QTest::newRow("box click unchecks only that row")
        << QStringList{"Scans", "a.png"} << "a.png" << "box" << QStringList{"Scans"} << true;
    QTest::newRow("box click adds a row")
        << QStringList{"Scans"} << "a.png" << "box" << QStringList{"Scans", "a.png"} << true;
    QTest::newRow("plain click on a checked row")
        << QStringList{"Scans", "a.png"} << "a.png" << "name" << QStringList{"a.png"} << true;
    // The one case that ends with nothing checked, and so the one in which Download must be
    // disabled.
    QTest::newRow("box click unchecks the last row") << QStringList{"a.png"} << "a.png" << "box" << QStringList{}
                                                     << false;
}

// The marks are set up with the rows' boxes, then one click is made and the effects are compared:
// marks in the model, count label, Download button and header box.
void TestPaneCommands::checkMarks()
{
    QFETCH(QStringList, before);
    QFETCH(QString, target);
    QFETCH(QString, where);
    QFETCH(QStringList, after);
    m_w.prepare(QTest::currentDataTag());
    m_w.openWindow();
    m_w.openView(TOOLBAR_MYFOLDER, kDocs);
    for (const QString& name : before)
        m_w.check(name);
    // The lists are compared element by element, so the data rows must name the files in the order
    // checkedNames() returns: "Scans" before "a.png", as a capital S sorts before a small a.
    QCOMPARE(checkedNames(m_w.pane()->model()), before);
    const QRect r = m_w.rectOf(target);
    // The horizontal offset decides what is hit: 30 pixels from the row's left edge lies on the
    // check box, 120 on the name. For a row starting at x = 0 these are x = 30 and x = 120; a
    // change to the column layout has to be followed here.
    click(m_w.table()->viewport(), QPoint(r.left() + (where == "box" ? 30 : 120), r.center().y()));
    // Just this comparison waits. Once the marks are right, the label and the buttons are expected
    // to be right at the same moment, so the checks below do not retry.
    QTRY_COMPARE(checkedNames(m_w.pane()->model()), after);
    QCOMPARE(m_w.pane()->findChild<QLabel*>(QStringLiteral("FileCountLabel"))->text(),
             FileWidget::countText(m_w.pane()->model()->rowCount(), after.size()));
    // QTEST compares with the "download" column of the current data row.
    QTEST(m_w.pane()->findChild<QToolButton*>(QStringLiteral("FileDownLoadButton"))->isEnabled(), "download");
    // No row of the table ends with more than two checked, and the folder shows at least Scans,
    // Gone and a.png, so the box for the whole list must stay clear.
    QVERIFY(!m_w.pane()->findChild<QCheckBox*>(QStringLiteral("FileHeadCheckBox"))->isChecked());
}

// ------------------------------------------------------------------ rename

void TestPaneCommands::rename_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");    // over the selected part of the name
    QTest::addColumn<QString>("stored");   // the name in the library afterwards
    QTest::addColumn<bool>("remote");      // the case needs the cloud-only file
    // Typing "a" over the selected "a" gives the old name again: the file must keep its place and
    // must not become "a-1.png".
    QTest::newRow("unchanged") << "a.png" << "a" << "a.png" << false;
    // The colon, asterisk, question mark and bar are dropped, which turns "a:b*c?d|e" into
    // "abcde"; the suffix is kept from the old name.
    QTest::newRow("illegal characters dropped") << "a.png" << "a:b*c?d|e" << "abcde.png" << false;
    // The limit applies to the part before the suffix: of 80 typed letters 60 stay, and with
    // ".png" the stored name has 64 characters.
    QTest::newRow("too long") << "a.png" << QString(80, QLatin1Char('x')) << QString(60, QLatin1Char('x')) + ".png"
                              << false;
    // Just the double quotes are dropped here. The apostrophe, the percent sign, the emoji and the
    // Chinese characters must come through unchanged, in the SQL as well as on disk.
    QTest::newRow("quotes, percent, emoji, Chinese")
        << "a.png" << QString::fromUtf8("It's 100% \"q\" \xF0\x9F\x98\x80 发票")
        << QString::fromUtf8("It's 100% q \xF0\x9F\x98\x80 发票.png") << false;
    QTest::newRow("cloud-only file") << "remote.png" << "remote renamed" << "remote renamed.png" << true;
    // "Scans" exists beside it, so the folder "Gone" gets a number appended and becomes "Scans-1".
    QTest::newRow("folder, taken name") << "Gone" << "Scans" << "Scans-1" << false;
    QTest::newRow("folder with files below") << "Scans" << QString::fromUtf8("Scans 项目")
                                             << QString::fromUtf8("Scans 项目") << false;
}

// The inline editor from the context menu, confirmed with its button: the
// name on disk, in the record and in the cloud after the next round.
void TestPaneCommands::rename()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(bool, remote);
    m_w.prepare(QTest::currentDataTag(), remote);
    m_w.openWindow();
    m_w.openView(TOOLBAR_MYFOLDER, kDocs);
    QTRY_VERIFY_WITH_TIMEOUT(m_w.row(name), kWait);
    const bool folder = m_w.row(name)->data(ROLE_KIND).toString() == QLatin1String("Folder");
    // The id is taken before the edit, because it stays the same while the name changes; the
    // database is asked by id from here on.
    const QString id = m_w.row(name)->data(ROLE_ID).toString();
    menuEntry(*m_w.pane(), m_w.table(), m_w.rectOf(name).center(), QStringLiteral("FileRenameButtonM"));
    QLineEdit* editor = nullptr;
    // The assignment stands in the retried condition, so the lookup is repeated until the editor
    // exists; the inner parentheses mark it as intended.
    QTRY_VERIFY((editor = m_w.table()->findChild<QLineEdit*>(QStringLiteral("RenameLineEdit"))));
    // For a file the editor opens with the part before the suffix selected, so the typed text
    // leaves ".png" alone. A folder's name is selected whole here, so that "Scans" replaces "Gone"
    // completely even if it has a dot.
    if (folder)
        editor->selectAll();
    typeText(editor, typed);
    // The confirming button is reached through a position worked out from the row's rectangle, so
    // the click goes to the table's viewport and not to a button widget.
    click(m_w.table()->viewport(), renameButton(m_w.rectOf(name), true, false));
    QTRY_VERIFY(!m_w.table()->findChild<QLineEdit*>(QStringLiteral("RenameLineEdit")));

    if (folder) {
        // The editor may be gone before the record is written, hence the retry. Once the new name
        // is in the record, the directory is expected to be in place and is checked without
        // waiting.
        QTRY_COMPARE(scalar(m_w.db(), "SELECT folder_name FROM folder_info WHERE id = ?", {id}).toString(), stored);
        QVERIFY(QFileInfo(m_w.path(kDocsPath + '/' + stored)).isDir());
        // Both folder cases change the name, so the old directory must be gone. In the "taken
        // name" case the old name is "Gone", not the "Scans" that was asked for.
        QVERIFY(!QFileInfo::exists(m_w.path(kDocsPath + '/' + name)));
        // The folder whose name was asked for keeps it, and its files.
        QVERIFY(QFileInfo(m_w.path(kDocsPath + "/Scans/s.png")).isFile() || name == QLatin1String("Scans"));
        // Renaming a folder also has to rewrite the stored paths of files further down. i.png lies
        // two levels below: its path must change from Scans/Inner/i.png to the new folder name
        // followed by /Inner/i.png.
        if (name == QLatin1String("Scans")) {
            QVERIFY(QFileInfo(m_w.path(kDocsPath + '/' + stored + "/Inner/i.png")).isFile());
            QCOMPARE(fileValue(m_w.db(), m_w.lib().i, "file_path").toString(),
                     kDocsPath + '/' + stored + "/Inner/i.png");
        }
    } else {
        QTRY_COMPARE(fileValue(m_w.db(), id, "file_name").toString(), stored);
        const QString storedPath = fileValue(m_w.db(), id, "file_path").toString();
        // A cloud-only file has no bytes on this disk and its file_path is a web address, so the
        // rename changes file_name and must leave an address in file_path.
        if (remote) {
            QVERIFY2(storedPath.startsWith("https://"), qPrintable(storedPath));
        } else {
            QCOMPARE(storedPath, kDocsPath + '/' + stored);
            QVERIFY(QFileInfo::exists(m_w.path(storedPath)));
            // The two sides are equal in both situations: after a real rename the old path must
            // not exist and stored == name is false; in the "unchanged" case the file must still
            // be there and both are true.
            QCOMPARE(QFileInfo::exists(m_w.path(kDocsPath + '/' + name)), stored == name);
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_w.row(stored), kWait);
    m_w.agreeAndSync();
}

void TestPaneCommands::renameByKeyboard_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("wholeName"); // the whole name selected before typing
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("ending"); // the key that ends the edit
    QTest::addColumn<QString>("stored");
    QTest::newRow("file, Return") << "a.png" << false << "holiday" << "Return" << "holiday.png";
    QTest::newRow("file, keypad Enter") << "a.png" << false << "holiday" << "KP_Enter" << "holiday.png";
    QTest::newRow("file, Escape") << "a.png" << false << "holiday" << "Escape" << "a.png";
    // With the whole name selected the typed suffix replaces the old one: the result is
    // "pink.png", not "pink.png.png".
    QTest::newRow("file, whole name typed with its suffix") << "a.png" << true << "pink.png" << "Return"
                                                           << "pink.png";
    // The text after the last typed dot must not be taken for a suffix: "v1.2" stays whole and
    // ".png" follows it.
    QTest::newRow("file, Chinese, blanks and a dot")
        << "a.png" << false << QString::fromUtf8("发票 2024 v1.2") << "Return"
        << QString::fromUtf8("发票 2024 v1.2.png");
    QTest::newRow("folder, Return") << "Gone" << true << "Holiday" << "Return" << "Holiday";
    QTest::newRow("folder, Chinese, blanks and a dot")
        << "Gone" << true << QString::fromUtf8("项目 a.b") << "KP_Enter" << QString::fromUtf8("项目 a.b");
    QTest::newRow("folder, Escape") << "Gone" << true << "Holiday" << "Escape" << "Gone";
}

// Rename as a user does it: Rename in the context menu, the new name typed
// at once on the keyboard, the edit ended with a key. Nothing typed is lost
// to another widget, and the name stored is the one typed.
void TestPaneCommands::renameByKeyboard()
{
    QFETCH(QString, name);
    QFETCH(bool, wholeName);
    QFETCH(QString, typed);
    QFETCH(QString, ending);
    QFETCH(QString, stored);
    // A missing X input makes the row fail; it is not skipped.
    QVERIFY(XInput::available());
    m_w.prepare(QTest::currentDataTag());
    m_w.openWindow();
    m_w.openView(TOOLBAR_MYFOLDER, kDocs);
    QTRY_VERIFY_WITH_TIMEOUT(m_w.row(name), kWait);
    const bool folder = m_w.row(name)->data(ROLE_KIND).toString() == QLatin1String("Folder");
    const QString id = m_w.row(name)->data(ROLE_ID).toString();

    // 3 is the right mouse button in X numbering.
    QVERIFY(XInput::click(m_w.table()->viewport(), m_w.rectOf(name).center(), 3));
    auto* menu = m_w.pane()->findChild<QMenu*>(QStringLiteral("FileWidgetMenu"));
    QTRY_VERIFY(menu->isVisible());
    auto* entry = menu->findChild<QToolButton*>(QStringLiteral("FileRenameButtonM"));
    QTRY_VERIFY(entry->isVisible());
    QVERIFY(XInput::click(entry, entry->rect().center()));
    QLineEdit* editor = nullptr;
    QTRY_VERIFY((editor = m_w.table()->findChild<QLineEdit*>(QStringLiteral("RenameLineEdit"))));
    // Without Ctrl+A just the part of a file name before the suffix is selected, which the rows
    // with wholeName false rely on.
    if (wholeName)
        QVERIFY(XInput::key(QStringLiteral("ctrl+a")));
    // There is deliberately no click on the editor before this line: a click would give it the
    // focus and hide the fault this test looks for.
    QVERIFY(XInput::type(typed));
    QVERIFY(XInput::key(ending));
    // Return, keypad Enter and Escape must each close the editor; whether the name was taken over
    // is decided by the checks below.
    QTRY_VERIFY(!m_w.table()->findChild<QLineEdit*>(QStringLiteral("RenameLineEdit")));

    if (folder) {
        QTRY_COMPARE(scalar(m_w.db(), "SELECT folder_name FROM folder_info WHERE id = ?", {id}).toString(), stored);
        QVERIFY(QFileInfo(m_w.path(kDocsPath + '/' + stored)).isDir());
    } else {
        QTRY_COMPARE(fileValue(m_w.db(), id, "file_name").toString(), stored);
        QCOMPARE(fileValue(m_w.db(), id, "file_path").toString(), kDocsPath + '/' + stored);
        QVERIFY(QFileInfo::exists(m_w.path(kDocsPath + '/' + stored)));
    }
    // For the Escape rows stored equals name, so this demands that the old file or directory is
    // still there; for the others it must have gone.
    QCOMPARE(QFileInfo::exists(m_w.path(kDocsPath + '/' + name)), stored == name);
    QTRY_VERIFY_WITH_TIMEOUT(m_w.row(stored), kWait);
    QCOMPARE(m_w.row(stored)->text(), stored);
    m_w.agreeAndSync();
}

// A failing QVERIFY in this helper returns from the helper alone and the calling test runs on. The
// final wait matters to callers that type next: an open popup menu holds the keyboard, and the
// keys would go to it.
void TestPaneCommands::xMenuEntry(const QString& row, const QString& entry)
{
    QVERIFY(XInput::click(m_w.table()->viewport(), m_w.rectOf(row).center(), 3));
    auto* menu = m_w.pane()->findChild<QMenu*>(QStringLiteral("FileWidgetMenu"));
    QTRY_VERIFY(menu->isVisible());
    auto* button = menu->findChild<QToolButton*>(entry);
    QTRY_VERIFY(button->isVisible());
    QVERIFY(XInput::click(button, button->rect().center()));
    QTRY_VERIFY(!menu->isVisible());
}

// At least one row must be checked before the call, since the menu is opened on the first checked
// one. It returns after the job has ended, or early on a failed check, as in xMenuEntry().
void TestPaneCommands::xTransfer(bool move)
{
    xMenuEntry(checkedNames(m_w.pane()->model()).value(0),
               move ? QStringLiteral("FileMoveToButtonM") : QStringLiteral("FileCopyToButtonM"));
    SelectWidget* chooser = nullptr;
    QTRY_VERIFY((chooser = m_w.pane()->findChild<SelectWidget*>()) && chooser->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(chooser));
    auto* tree = chooser->findChild<QTreeWidget*>(QStringLiteral("SelectTreeWidget"));
    QTreeWidgetItem* target = nullptr;
    // The folder id is kept in the item's data under Qt::UserRole + 2. Searching by id and not by
    // text keeps the helper independent of the names shown.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole + 2).toString() == kBooks)
            target = *it;
    }
    QVERIFY(target);
    // visualItemRect() gives a useful position just for an item inside the viewport, so the item
    // is scrolled into view first.
    tree->scrollToItem(target);
    QVERIFY(XInput::click(tree->viewport(), tree->visualItemRect(target).center()));
    auto* ok = chooser->findChild<QPushButton*>(QStringLiteral("SelectOKButton"));
    QTRY_VERIFY(ok->isEnabled());
    // The spy has to exist before OK is clicked: a short job could end before a spy made
    // afterwards is connected, and the wait below would then run out.
    QSignalSpy ended(m_w.pane(), &FileWidget::signalProcesEnd);
    QVERIFY(XInput::click(ok, ok->rect().center()));
    QTRY_VERIFY(!chooser->isVisible());
    m_w.waitForJobEnd(ended);
}

void TestPaneCommands::keysReachTheList_data()
{
    QTest::addColumn<QString>("before");
    QTest::newRow("after a rename by the editor's button") << "rename";
    QTest::newRow("after a rename by keyboard") << "rename by keyboard";
    QTest::newRow("after a search") << "search";
    QTest::newRow("after a move") << "move";
    QTest::newRow("after a copy") << "copy";
    QTest::newRow("after choosing the folder in the tree") << "tree";
}

// Whatever the user did before, with no editor open the keys of the list
// reach it: Delete asks about the ticked row, Ctrl+A ticks every row and the
// count says so, as do the commands.
void TestPaneCommands::keysReachTheList()
{
    QFETCH(QString, before);
    QVERIFY(XInput::available());
    m_w.prepare(QTest::currentDataTag());
    // letter.pdf is the file the search branch finds with "lett", and it keeps the folder well
    // filled when a.png is moved away.
    QVERIFY(importFile(m_w.client(), kDocs, kDocsPath, QStringLiteral("letter.pdf"), 17).size() > 0);
    m_w.openWindow();
    m_w.openView(TOOLBAR_MYFOLDER, kDocs);
    QTRY_VERIFY_WITH_TIMEOUT(m_w.row("a.png"), kWait);
    // Clicks the row's check box, 20 pixels from its left edge, and waits for the mark. Its checks
    // return from the lambda alone, so a failure is picked up further down by currentTestFailed().
    const auto tick = [this](const QString& name) {
        const QRect r = m_w.rectOf(name);
        QVERIFY(XInput::click(m_w.table()->viewport(), QPoint(r.left() + 20, r.center().y())));
        QTRY_VERIFY(checkedNames(m_w.pane()->model()).contains(name));
    };
    // The folder the pane must still show at the end. Just the tree branch changes it.
    QString folder = kDocs;
    // "rename" and "rename by keyboard" share this branch and differ in how the edit is ended.
    if (before.startsWith(QLatin1String("rename"))) {
        // Read before the rename, so that an earlier round cannot be mistaken for the one awaited:
        // with round 4 noted here, the wait below needs a number of at least 5 and no round
        // running.
        const int round = m_w.window()->rounds()->round();
        xMenuEntry("a.png", QStringLiteral("FileRenameButtonM"));
        QTRY_VERIFY(m_w.table()->findChild<QLineEdit*>(QStringLiteral("RenameLineEdit")));
        QVERIFY(XInput::type(QStringLiteral("b")));
        if (before == QLatin1String("rename"))
            QVERIFY(XInput::click(m_w.table()->viewport(), renameButton(m_w.rectOf("a.png"), true, false)));
        else
            QVERIFY(XInput::key(QStringLiteral("Return")));
        QTRY_COMPARE(fileValue(m_w.db(), m_w.lib().a, "file_name").toString(), QStringLiteral("b.png"));
        // The round the rename starts reloads the view at its end.
        QTRY_VERIFY_WITH_TIMEOUT(m_w.window()->rounds()->round() > round && !m_w.window()->rounds()->roundRunning(),
                                 kWait);
    } else if (before == QLatin1String("search")) {
        // This mark is set before the search so that, if it survives, Delete has a row to ask
        // about in the second half.
        tick(QStringLiteral("Scans"));
        auto* search = m_w.pane()->findChild<QLineEdit*>(QStringLiteral("FileSelectLineEdit"));
        QVERIFY(XInput::click(search, search->rect().center()));
        QVERIFY(XInput::type(QStringLiteral("lett")));
        // The suggestions are in the completer's popup, which is separate from the pane's own list
        // and has its own viewport to click.
        QAbstractItemView* popup = search->completer()->popup();
        QTRY_VERIFY(popup->isVisible());
        QVERIFY(XInput::click(popup->viewport(), popup->visualRect(popup->model()->index(0, 0)).center()));
        QTRY_COMPARE_WITH_TIMEOUT(m_opened, QList<QUrl>{QUrl::fromLocalFile(m_w.path(kDocsPath + "/letter.pdf"))},
                                  kWait);
        // Popup closed and box emptied mean the search is over. Keys sent earlier could still be
        // meant for the popup.
        QTRY_VERIFY(!popup->isVisible());
        QTRY_VERIFY(search->text().isEmpty());
    } else if (before == QLatin1String("move") || before == QLatin1String("copy")) {
        tick(QStringLiteral("a.png"));
        xTransfer(before == QLatin1String("move"));
    } else if (before == QLatin1String("tree")) {
        QTreeWidget* tree = m_w.window()->folderPanel()->tree();
        // The item is found by view type and folder id, then clicked with the mouse, so the focus
        // starts out in the tree and not in the list.
        QTreeWidgetItem* item = QxTest::treeItemFor(tree, TOOLBAR_MYFOLDER, kBooks);
        QVERIFY(item);
        QVERIFY(XInput::click(tree->viewport(), tree->visualItemRect(item).center()));
        folder = kBooks;
        QTRY_COMPARE_WITH_TIMEOUT(m_w.pane()->currentFolderId(), folder, kWait);
    }
    // The checks inside tick() and xTransfer() end just those helpers. Without this line a failed
    // preparation would go on into the key tests and report misleading follow-up errors.
    if (QTest::currentTestFailed())
        return;
    // The preceding step may have reloaded the view, so the rows are awaited. More than one is
    // required, as Ctrl+A on a single row could not be told from an ordinary tick.
    QTRY_VERIFY_WITH_TIMEOUT(m_w.pane()->isLoaded() && m_w.pane()->model()->rowCount() > 1, kWait);

    // From here on the hands stay off the list: its keys must reach it.
    ReMindMessageBox* box = nullptr;
    // A preparation may leave no row ticked, for instance when a reload has cleared the marks. The
    // first Delete is then left out and Ctrl+A is the first key to reach the list.
    const QStringList ticked = checkedNames(m_w.pane()->model());
    if (!ticked.isEmpty()) {
        QVERIFY(XInput::key(QStringLiteral("Delete")));
        QTRY_VERIFY2_WITH_TIMEOUT((box = openPrompt(*m_w.pane())), "Delete did not reach the list", kWait);
        // Answering no leaves the file in place, so the same row can be counted again below.
        answer(box, false);
        QTRY_VERIFY(!openPrompt(*m_w.pane()));
        // A window manager gives the keyboard back to the main window once
        // the box has gone, in its own time: a user's next key comes after
        // that. (Without one the keys go where the pointer is.)
        if (!qEnvironmentVariableIsEmpty("QX_XVFB_WM_RUNNING"))
            QTRY_VERIFY_WITH_TIMEOUT(m_w.window()->isActiveWindow(), kWait);
    }
    // Ctrl+A checks every row; the count and the commands go with the marks.
    QVERIFY(XInput::key(QStringLiteral("ctrl+a")));
    // The expected marks are built from the model itself and sorted, because checkedNames() is
    // compared element by element and the view may show the rows in another order.
    const int rows = m_w.pane()->model()->rowCount();
    QStringList all;
    for (int row = 0; row < rows; ++row)
        all << m_w.pane()->model()->item(row, 0)->data(ROLE_NAME).toString();
    all.sort();
    QTRY_COMPARE_WITH_TIMEOUT(checkedNames(m_w.pane()->model()), all, kWait);
    QCOMPARE(m_w.pane()->findChild<QLabel*>(QStringLiteral("FileCountLabel"))->text(),
             FileWidget::countText(rows, rows));
    QVERIFY(m_w.pane()->findChild<QToolButton*>(QStringLiteral("FileDownLoadButton"))->isEnabled());
    // The second Delete follows with every row ticked; the wording of the prompt must now speak of
    // several files.
    QVERIFY(XInput::key(QStringLiteral("Delete")));
    QTRY_VERIFY2_WITH_TIMEOUT((box = openPrompt(*m_w.pane())), "Delete did not reach the list", kWait);
    QVERIFY(promptText(box).contains(QStringLiteral("the selected files?")));
    answer(box, false);
    QTRY_VERIFY(!openPrompt(*m_w.pane()));
    // Declining must leave both the folder and the marks as they were.
    QCOMPARE(m_w.pane()->currentFolderId(), folder);
    QCOMPARE(checkedNames(m_w.pane()->model()), all);
}

// ------------------------------------------------------------ mode buttons

void TestPaneCommands::modeButtons_data()
{
    QTest::addColumn<int>("pictures"); // in a new folder of My Books
    QTest::addColumn<int>("from");     // the display mode at the start
    // Stored as text, as it is written to the settings file unchanged.
    QTest::addColumn<QString>("zoom"); // the stored icon size
    QTest::addColumn<int>("page");     // the page afterwards
    // The stack's pages are 0 for the icon view, 1 for the table and 2 for the empty folder.
    QTest::newRow("30 pictures, table to icons") << 30 << int(SHOW_TABLE) << "140" << 0;
    QTest::newRow("30 pictures, large icons to table") << 30 << int(SHOW_LIST) << "290" << 1;
    QTest::newRow("empty folder") << 0 << int(SHOW_TABLE) << "140" << 2;
}

// The display-mode buttons, clicked: the other view shows the thumbnails of
// every row it shows, also rows the first view never had on screen; an
// empty folder keeps its empty page.
void TestPaneCommands::modeButtons()
{
    QFETCH(int, pictures);
    QFETCH(int, from);
    QFETCH(QString, zoom);
    QFETCH(int, page);
    QVERIFY(XInput::available());
    m_w.prepare(QTest::currentDataTag());
    const QString many = addFolder(QStringLiteral("Many"), kBooks);
    QVERIFY(!many.isEmpty());
    // addFolder() is followed by making the directory, so that the imported pictures have a place
    // on disk to go to.
    QVERIFY(QDir().mkpath(m_w.path(kBooksPath + "/Many")));
    // The number is padded to two digits, giving p00.png to p29.png, and the last argument differs
    // for each file, from 30 to 59.
    for (int i = 0; i < pictures; ++i)
        QVERIFY(!importFile(m_w.client(), many, kBooksPath + "/Many", QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0')),
                            30 + i)
                     .isEmpty());
    // Both settings are written before openWindow(), so that the window starts in the wanted mode
    // and icon size.
    Helper::WriteLastSettingConfIni(QStringLiteral("ShowModel"), QStringLiteral("ShowModel"), QString::number(from));
    Helper::WriteLastSettingConfIni(QStringLiteral("ShowModel"), QStringLiteral("IconSize"), zoom);
    m_w.openWindow();
    m_w.openView(TOOLBAR_MYFOLDER, many);
    QCOMPARE(m_w.pane()->model()->rowCount(), pictures);
    auto* pages = m_w.pane()->findChild<QStackedWidget*>();
    // The page number is the mode less one: mode 1 starts on page 0. An empty folder shows page 2
    // whatever the mode is.
    QCOMPARE(pages->currentIndex(), pictures == 0 ? 2 : from - 1);
    // Collects the rows whose rectangle meets the viewport, including rows cut off at its edge. It
    // takes the view as a parameter, so it serves the icon view and the table alike.
    const auto onScreen = [](QAbstractItemView* view) {
        QSet<int> rows;
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            if (view->viewport()->rect().intersects(view->visualRect(view->model()->index(row, 0))))
                rows << row;
        }
        return rows;
    };
    QSet<int> withoutPicture;
    for (int row = 0; row < pictures; ++row) {
        if (m_w.pane()->model()->item(row, 0)->data(ROLE_THUMB_LOADED).toInt() != 1)
            withoutPicture << row;
    }
    // The button of the mode that is not active is the one to click.
    auto* button = m_w.pane()->findChild<QToolButton*>(from == SHOW_TABLE ? QStringLiteral("FileIconModeButton")
                                                                         : QStringLiteral("FileTableModeButton"));
    QVERIFY(XInput::click(button, button->rect().center()));
    QTRY_COMPARE(pages->currentIndex(), page);
    // For an empty folder the page stays at 2 and the button is disabled. There are no rows whose
    // thumbnails could be checked, so the case ends here.
    if (page == 2) {
        QVERIFY(!button->isEnabled());
        return;
    }
    // The two branches have different pointer types; the cast gives the conditional expression a
    // common one.
    QAbstractItemView* view = page == 0 ? static_cast<QAbstractItemView*>(m_w.pane()->findChild<FileListView*>())
                                        : m_w.table();
    // Evaluated anew on each retry, so rows that come on screen late are counted too. It returns
    // names and not a number, so a failure message tells which pictures are missing.
    const auto unloaded = [&] {
        QStringList out;
        for (int row : onScreen(view)) {
            const QStandardItem* item = m_w.pane()->model()->item(row, 0);
            if (item->data(ROLE_THUMB_LOADED).toInt() != 1)
                out << item->data(ROLE_NAME).toString();
        }
        return out;
    };
    QTRY_COMPARE_WITH_TIMEOUT(unloaded(), QStringList(), kWait);
    // Rows that had no picture at the click are among them.
    QVERIFY(onScreen(view).intersects(withoutPicture));
}

// ------------------------------------------------------------------ search

void TestPaneCommands::searchFollowsTheLibrary_data()
{
    // For the two cases that start from the bin this value is also the object name of the button
    // to click, and its "Tools" prefix is what fromBin tests.
    QTest::addColumn<QString>("change");
    QTest::newRow("renamed in the pane") << "rename";
    QTest::newRow("moved to the bin") << "bin";
    QTest::newRow("deleted completely") << "ToolsDeleteSelectedButton";
    QTest::newRow("restored") << "ToolsRestoreButton";
    QTest::newRow("added by another part of the program") << "import";
}

// The suggestions the search box offers are the library's live files as
// they are when the user turns to the box, each once, whoever changed the
// library and whether a round has run since or not.
void TestPaneCommands::searchFollowsTheLibrary()
{
    QFETCH(QString, change);
    QVERIFY(XInput::available());
    m_w.prepare(QTest::currentDataTag());
    const bool fromBin = change.startsWith(QLatin1String("Tools"));
    // A file to restore was in the bin when the list was built; one to
    // delete completely was live then.
    if (change == QLatin1String("ToolsRestoreButton"))
        QVERIFY(trashFile(m_w.lib().a, kDocs));
    m_w.openWindow();
    if (change == QLatin1String("ToolsDeleteSelectedButton"))
        QVERIFY(trashFile(m_w.lib().a, kDocs));
    // The Deleted view belongs to no folder, so it gets an empty folder id.
    m_w.openView(fromBin ? TOOLBAR_DELETED : TOOLBAR_MYFOLDER, fromBin ? QString() : kDocs);
    QTRY_VERIFY_WITH_TIMEOUT(m_w.row("a.png"), kWait);
    // Connected before the change is made, so that the end of a quick job is not missed.
    QSignalSpy ended(m_w.pane(), &FileWidget::signalProcesEnd);
    if (change == QLatin1String("rename")) {
        xMenuEntry("a.png", QStringLiteral("FileRenameButtonM"));
        QTRY_VERIFY(m_w.table()->findChild<QLineEdit*>(QStringLiteral("RenameLineEdit")));
        QVERIFY(XInput::type(QStringLiteral("renamed")));
        QVERIFY(XInput::key(QStringLiteral("Return")));
        QTRY_COMPARE(fileValue(m_w.db(), m_w.lib().a, "file_name").toString(), QStringLiteral("renamed.png"));
    } else if (change == QLatin1String("import")) {
        // The import goes through the client and not through the pane, so the window gets no
        // command of its own from which it could learn about the new file.
        QVERIFY(!importFile(m_w.client(), kDocs, kDocsPath, QStringLiteral("fresh.png"), 23).isEmpty());
    } else {
        const QRect r = m_w.rectOf("a.png");
        QVERIFY(XInput::click(m_w.table()->viewport(), QPoint(r.left() + 20, r.center().y())));
        QTRY_COMPARE(checkedNames(m_w.pane()->model()), QStringList{"a.png"});
        // In the Deleted view the toolbar button named by the data row does the work; in My Folder
        // it is the Delete key. Both lead to a prompt, which is accepted below.
        if (fromBin) {
            auto* button = m_w.pane()->findChild<QToolButton*>(change);
            QTRY_VERIFY(button->isEnabled());
            QVERIFY(XInput::click(button, button->rect().center()));
        } else {
            QVERIFY(XInput::key(QStringLiteral("Delete")));
        }
        ReMindMessageBox* box = nullptr;
        QTRY_VERIFY((box = openPrompt(*m_w.pane())));
        answer(box, true);
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() > 0, kWait);
        // The end signal alone is not relied on: jobs still in hand are waited for too, so the
        // database is at rest before it is read.
        if (FileJobs* jobs = m_w.pane()->findChild<FileJobs*>())
            QVERIFY(jobs->waitForJobs(kWait));
        // While the mask covers the window a click on the search box would not reach it.
        QTRY_VERIFY_WITH_TIMEOUT(!m_w.window()->mask()->isVisible() && m_w.pane()->isLoaded(), kWait);
    }

    // What the library holds now, by id.
    QStringList live;
    // Each entry is the id, a blank and the name. Two files with the same name thus stay distinct,
    // and a stale name under a known id shows up as a difference. Status 0 selects live files, so
    // a binned a.png must be missing from the suggestions.
    for (const QVariantList& row :
         rows(m_w.db(), QStringLiteral("SELECT b.id || ' ' || b.file_name FROM folder_2_file a JOIN file_info b "
                                       "ON b.id = a.file_id WHERE a.status = 0 AND b.file_name LIKE '%png%';")))
        live << row.at(0).toString();
    live.sort();
    auto* search = m_w.pane()->findChild<QLineEdit*>(QStringLiteral("FileSelectLineEdit"));
    QVERIFY(XInput::click(search, search->rect().center()));
    QVERIFY(XInput::type(QStringLiteral("png")));
    QAbstractItemView* popup = search->completer()->popup();
    QTRY_VERIFY(popup->isVisible());
    // Built in the same form as the database list, from the popup's own model, so that the two can
    // be compared as sorted lists.
    QStringList offered;
    for (int row = 0; row < popup->model()->rowCount(); ++row) {
        const QModelIndex index = popup->model()->index(row, 0);
        offered << index.data(ROLE_ID).toString() + QLatin1Char(' ') + index.data(ROLE_NAME).toString();
    }
    offered.sort();
    // Comparing whole lists also catches a file offered twice: the list of suggestions would be
    // longer than the list of live files.
    QCOMPARE(offered, live);
    QVERIFY(XInput::key(QStringLiteral("Escape")));
    QTRY_VERIFY(!popup->isVisible());
}

// -------------------------------------------------------------- edit menus

void TestPaneCommands::editMenus_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("selectAll"); // the menu's entry that selects the whole text
    // Two fields in two languages make four data rows.
    for (const char* field : {"search box", "rename editor"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, English").arg(field))) << field << "EN.qm" << "Select All";
        QTest::newRow(qPrintable(QStringLiteral("%1, Chinese").arg(field))) << field << "CN.qm" << QString::fromUtf8("全选");
    }
}

// The menu of a text field's right button is readable: light, with dark
// entries in the window's language, and its entries work.
void TestPaneCommands::editMenus()
{
    QFETCH(QString, field);
    QFETCH(QString, language);
    QFETCH(QString, selectAll);
    QVERIFY(XInput::available());
    m_w.prepare(QTest::currentDataTag());
    Helper::WriteUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language"), language);
    // The language setting outlasts this test. The guard puts English back also when a check
    // returns early; otherwise later tests that look for English texts, such as the "OK" button in
    // download(), would fail as well.
    const auto english = qScopeGuard(
        [] { Helper::WriteUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language"), "EN.qm"); });
    m_w.openWindow();
    m_w.openView(TOOLBAR_MYFOLDER, kDocs);
    QLineEdit* edit = nullptr;
    // The search box gets some text first, because in an empty field there would be nothing to
    // select. The rename editor already holds the file's name.
    if (field == QLatin1String("search box")) {
        edit = m_w.pane()->findChild<QLineEdit*>(QStringLiteral("FileSelectLineEdit"));
        QVERIFY(XInput::click(edit, edit->rect().center()));
        QVERIFY(XInput::type(QStringLiteral("zzz")));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(m_w.row("a.png"), kWait);
        xMenuEntry("a.png", QStringLiteral("FileRenameButtonM"));
        QTRY_VERIFY((edit = m_w.table()->findChild<QLineEdit*>(QStringLiteral("RenameLineEdit"))));
    }
    QVERIFY(XInput::click(edit, edit->rect().center(), 3));
    // Qt may delete the menu when it closes. QPointer then turns null, which the wait after the
    // click tests before it touches the menu.
    QPointer<QMenu> menu;
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
    // The picture is taken from the screen, so the menu must be exposed and painted; a grab made
    // too early would show what lay beneath it.
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QVERIFY(QxTest::waitUntilPainted(menu));
    const QRect area(menu->mapToGlobal(QPoint(0, 0)), menu->size());
    // Window id 0 stands for the whole screen, so the area has to be given in global coordinates.
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    int light = 0;
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            // qGray() runs from 0 to 255. Values from 110 to 200 count as neither light nor dark,
            // which leaves out the blurred edges of letters.
            const int v = qGray(shot.pixel(x, y));
            light += v > 200 ? 1 : 0;
            dark += v < 110 ? 1 : 0;
        }
    }
    const int all = shot.width() * shot.height();
    // In a menu of 200 by 100 pixels, which is 20000, more than 12000 must be light and more than
    // 100 dark. The second limit is low because text covers little of the area, yet it fails when
    // the entries are pale or missing.
    QVERIFY2(light > all * 6 / 10, qPrintable(QStringLiteral("%1 of %2 pixels light").arg(light).arg(all)));
    QVERIFY2(dark > all / 200, qPrintable(QStringLiteral("%1 of %2 pixels dark").arg(dark).arg(all)));
    QAction* entry = nullptr;
    for (QAction* action : menu->actions()) {
        // Qt marks the shortcut letter with an ampersand, which is removed before comparing. The
        // text may go on with a key such as Ctrl+A after the label, hence startsWith().
        if (action->text().remove(QLatin1Char('&')).startsWith(selectAll))
            entry = action;
    }
    QVERIFY2(entry, qPrintable(QStringLiteral("no entry %1").arg(selectAll)));
    const QPoint at = menu->actionGeometry(entry).center();
    QVERIFY(XInput::click(menu, at));
    QTRY_VERIFY(!menu || !menu->isVisible());
    // Without this an empty field would pass the next comparison, as an empty selection equals an
    // empty text.
    QVERIFY(!edit->text().isEmpty());
    QCOMPARE(edit->selectedText(), edit->text());
}

// ------------------------------------------------------ titles, select all

void TestPaneCommands::deletedTitle_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    QTest::newRow("English") << "EN.qm" << "Deleted";
    QTest::newRow("Chinese") << "CN.qm" << QString::fromUtf8("回收站");
}

// The recycle bin chosen in the folder tree is named in the pane's title,
// as every other view is.
void TestPaneCommands::deletedTitle()
{
    QFETCH(QString, language);
    QFETCH(QString, title);
    QVERIFY(XInput::available());
    m_w.prepare(QTest::currentDataTag());
    Helper::WriteUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language"), language);
    // Puts English back on early returns too, as in editMenus().
    const auto english = qScopeGuard(
        [] { Helper::WriteUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language"), "EN.qm"); });
    m_w.openWindow();
    QTreeWidget* tree = m_w.window()->folderPanel()->tree();
    QTreeWidgetItem* bin = QxTest::treeItemFor(tree, TOOLBAR_DELETED, QString());
    QVERIFY(bin);
    QVERIFY(XInput::click(tree->viewport(), tree->visualItemRect(bin).center()));
    QTRY_COMPARE_WITH_TIMEOUT(m_w.pane()->viewType(), TOOLBAR_DELETED, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(m_w.pane()->isLoaded(), kWait);
    const QList<QLabel*> crumbs = m_w.pane()->findChildren<QLabel*>(QStringLiteral("FileTitleLabel"));
    // The three labels share one object name and are told apart by their position in the list. The
    // bin has a title of one part, so just the first is shown.
    QCOMPARE(crumbs.size(), 3);
    QVERIFY(crumbs.at(0)->isVisible());
    QCOMPARE(crumbs.at(0)->text(), title);
    QVERIFY(crumbs.at(1)->isHidden() && crumbs.at(2)->isHidden());
}

// After a reload the rows come back unchecked: "Selected All" says so, as
// the count does.
void TestPaneCommands::selectAllAfterReload()
{
    QVERIFY(XInput::available());
    m_w.prepare(QStringLiteral("select all"));
    // Mode 1 is page 0 of the stack, the icon view, as modeButtons() shows.
    Helper::WriteLastSettingConfIni(QStringLiteral("ShowModel"), QStringLiteral("ShowModel"), QStringLiteral("1"));
    m_w.openWindow();
    m_w.openView(TOOLBAR_MYFOLDER, kDocs);
    auto* box = m_w.pane()->findChild<QCheckBox*>(QStringLiteral("FileHeadCheckBox"));
    QVERIFY(box->isVisible());
    // The click goes to the square at the left end of the box: with a height of 20 pixels that is
    // the point (10, 10). The middle of the widget would fall on its text.
    QVERIFY(XInput::click(box, QPoint(box->height() / 2, box->height() / 2)));
    QTRY_VERIFY(box->isChecked());
    QCOMPARE(box->text(), QStringLiteral("Unselected All"));
    // Kept for the comparison after the reload, which must bring back the same number of rows.
    const int rows = m_w.pane()->model()->rowCount();
    QCOMPARE(checkedNames(m_w.pane()->model()).size(), rows);
    auto* label = m_w.pane()->findChild<QLabel*>(QStringLiteral("FileCountLabel"));
    QCOMPARE(label->text(), FileWidget::countText(rows, rows));

    // The sync button's round reloads the view at its end.
    const int round = m_w.window()->rounds()->round();
    auto* sync = m_w.pane()->findChild<QToolButton*>(QStringLiteral("FileSyncButton"));
    QVERIFY(XInput::click(sync, sync->rect().center()));
    QTRY_VERIFY_WITH_TIMEOUT(m_w.window()->rounds()->round() > round && !m_w.window()->rounds()->roundRunning(),
                             kWait);
    // A finished round does not yet mean a filled view. Waiting for the full row count keeps the
    // next check from passing on a model that is still empty, where nothing could be checked.
    QTRY_VERIFY_WITH_TIMEOUT(m_w.pane()->isLoaded() && m_w.pane()->model()->rowCount() == rows, kWait);
    QCOMPARE(checkedNames(m_w.pane()->model()), QStringList());
    QCOMPARE(label->text(), FileWidget::countText(rows, 0));
    // The box's state and its text are checked separately, since the text changes with the state
    // and could be left behind.
    QVERIFY(!box->isChecked());
    QCOMPARE(box->text(), QStringLiteral("Selected All"));
}

// ------------------------------------------------------------------ delete

void TestPaneCommands::deleteFromViews_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("how"); // "key" or "menu"
    QTest::newRow("My Folder, Delete key") << int(TOOLBAR_MYFOLDER) << "key";
    QTest::newRow("My Folder, menu") << int(TOOLBAR_MYFOLDER) << "menu";
    QTest::newRow("Recent, menu") << int(TOOLBAR_RECENT) << "menu";
    QTest::newRow("Recent, Delete key") << int(TOOLBAR_RECENT) << "key";
}

// a.png and s.png (in a sub-folder, opened recently) go to the bin: their
// rows leave, the bytes stay, the Deleted view lists them.
void TestPaneCommands::deleteFromViews()
{
    QFETCH(int, view);
    QFETCH(QString, how);
    m_w.prepare(QTest::currentDataTag());
    // Puts both files among the recent ones before the window opens, so the Recent view has rows
    // for them.
    QVERIFY(openRecent(m_w.lib().a));
    QVERIFY(openRecent(m_w.lib().s));
    m_w.openWindow();
    m_w.openView(ToolBarType(view), view == TOOLBAR_RECENT ? QString() : kDocs);
    // s.png lies in Scans, so the listing of its parent folder has no row for it. Just the Recent
    // view shows both files side by side.
    QStringList names{"a.png"};
    if (view == TOOLBAR_RECENT)
        names << "s.png";
    for (const QString& name : names)
        m_w.check(name);
    // This key event is sent straight to the pane, so it does not depend on the keyboard focus;
    // keysReachTheList() covers that side.
    if (how == QLatin1String("key"))
        QTest::keyClick(m_w.pane(), Qt::Key_Delete);
    else
        menuEntry(*m_w.pane(), m_w.table(), m_w.rectOf("a.png").center(), QStringLiteral("FileDeleteButtonM"));
    ReMindMessageBox* box = nullptr;
    QTRY_VERIFY((box = openPrompt(*m_w.pane())));
    QVERIFY(m_w.window()->mask()->isVisible());
    // Connected before the prompt is answered, as the answer starts the job.
    QSignalSpy ended(m_w.pane(), &FileWidget::signalProcesEnd);
    answer(box, true);
    // There is no retry here: the rows must have left the view by the time the answer has been
    // handled, before the job reports its end.
    for (const QString& name : names)
        QVERIFY(!m_w.row(name));
    QTRY_VERIFY_WITH_TIMEOUT(ended.count() > 0, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!m_w.window()->mask()->isVisible(), kWait);
    QCOMPARE(fileStatus(m_w.db(), m_w.lib().a), int(RecordStatus::InBin));
    // In the My Folder cases s.png was not chosen and must keep status 0, live. In the Recent
    // cases it goes to the bin with a.png.
    QCOMPARE(fileStatus(m_w.db(), m_w.lib().s), view == TOOLBAR_RECENT ? int(RecordStatus::InBin) : 0);
    // Moving to the bin changes the record and leaves the file where it was, which is what makes
    // restoring possible.
    QVERIFY(QFileInfo::exists(m_w.path(kDocsPath + "/a.png")));
    m_w.openView(TOOLBAR_DELETED, QString());
    for (const QString& name : names)
        QTRY_VERIFY_WITH_TIMEOUT(m_w.row(name), kWait);
    // Nothing is checked in the view just opened, whatever was before.
    QCOMPARE(m_w.pane()->findChild<QLabel*>(QStringLiteral("FileCountLabel"))->text(),
             FileWidget::countText(m_w.pane()->model()->rowCount(), 0));
    m_w.agreeAndSync();
}

// -------------------------------------------------------------- New Folder

void TestPaneCommands::newFolder()
{
    m_w.prepare(QStringLiteral("new folder"));
    // A directory on disk with no record in the database, so a check of the database alone would
    // take the name as free.
    QVERIFY(QDir().mkpath(m_w.path(kDocsPath + "/New Folder")));
    m_w.openWindow();
    m_w.openView(TOOLBAR_MYFOLDER, kDocs);
    auto* button = m_w.pane()->findChild<QToolButton*>(QStringLiteral("FileNewFolderButton"));
    click(button, button->rect().center());
    // The name a stray directory holds is not taken over.
    QTRY_VERIFY(!liveFolder(m_w.db(), "New Folder-1", kDocs).isEmpty());
    QVERIFY(QFileInfo(m_w.path(kDocsPath + "/New Folder-1")).isDir());
    // rmdir() removes just an empty directory, so its success also shows that nothing was put
    // there. The stray directory has to go before agreeAndSync(), because the database knows
    // nothing of it.
    QVERIFY(QDir(m_w.path(kDocsPath)).rmdir(QStringLiteral("New Folder")));
    QTRY_VERIFY_WITH_TIMEOUT(m_w.row("New Folder-1"), kWait);
    m_w.agreeAndSync();
}

// --------------------------------------------------------------- download

void TestPaneCommands::download_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("taken");     // the download folder has a file of that name
    QTest::addColumn<QString>("landed"); // where the copy lands
    QTest::newRow("local file") << "a.png" << false << "a.png";
    // The number goes before the suffix: "a.png" becomes "a-1.png".
    QTest::newRow("local file, name taken") << "a.png" << true << "a-1.png";
    QTest::newRow("cloud-only file") << "remote.png" << false << "remote.png";
    QTest::newRow("cloud-only file, name taken") << "remote.png" << true << "remote-1.png";
}

// Download from the toolbar into the download folder the dialog offers: a
// cloud-only file comes from the stand-in first; nothing there is replaced.
void TestPaneCommands::download()
{
    QFETCH(QString, name);
    QFETCH(bool, taken);
    QFETCH(QString, landed);
    const bool remote = name == QLatin1String("remote.png");
    m_w.prepare(QTest::currentDataTag(), remote);
    const QString downloads = CommonFunc::getDownloadLocation();
    QVERIFY(QDir().mkpath(downloads));
    // Clears both names first, as a file left by an earlier run would change where the copy lands.
    // For rows in which the two names are equal the second removal simply finds nothing.
    for (const QString& file : {name, landed})
        QFile::remove(downloads + '/' + file);
    if (taken)
        QVERIFY(QxTest::writeFile(downloads + '/' + name, "the user's own"));
    m_w.openWindow();
    m_w.openView(TOOLBAR_MYFOLDER, kDocs);
    QTRY_VERIFY_WITH_TIMEOUT(m_w.row(name), kWait);
    const QString id = m_w.row(name)->data(ROLE_ID).toString();
    m_w.check(name);
    auto* button = m_w.pane()->findChild<QToolButton*>(QStringLiteral("FileDownLoadButton"));
    click(button, button->rect().center());
    DownLoadWidget* dialog = nullptr;
    QTRY_VERIFY((dialog = m_w.pane()->findChild<DownLoadWidget*>()) && dialog->isVisible());
    // The button is found by its text; the first button is the fallback if none reads "OK".
    auto* ok = dialog->findChildren<QPushButton*>().value(0);
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        if (b->text() == QLatin1String("OK"))
            ok = b;
    }
    click(ok, ok->rect().center());
    // The file can exist before its contents are complete, so its existence is awaited first and
    // the digest is then retried on its own.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(downloads + '/' + landed), kWait);
    // A local file is compared with the path in its record. A cloud-only file has no local source,
    // so the digest of the bytes served for it is used.
    const QString expected =
        remote ? m_w.remoteBytesDigest() : digestOf(m_w.path(fileValue(m_w.db(), id, "file_path").toString()));
    QTRY_COMPARE_WITH_TIMEOUT(digestOf(downloads + '/' + landed), expected, kWait);
    if (taken)
        QCOMPARE(QxTest::readFile(downloads + '/' + name), QByteArray("the user's own"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_w.window()->mask()->isVisible(), kWait);
    for (const QString& file : {name, landed})
        QFile::remove(downloads + '/' + file);
    m_w.agreeAndSync();
}

// ------------------------------------------------------------------ e-mail

// The Share menu's e-mail entry hands the checked files to xdg-email as a
// list of arguments, whatever their names hold.
void TestPaneCommands::emailShare()
{
    // Has to live until the end of the test, as the program is started and its arguments are read
    // through it.
    const RecordingProgram mail(QStringLiteral("xdg-email"));
    QVERIFY(mail.isValid());

    m_w.prepare(QStringLiteral("e-mail"));
    // Quotes, a dollar sign, backquotes and blanks would be altered or split if the name went
    // through a shell. Handed over as one argument it arrives unchanged.
    const QString odd = QString::fromUtf8("Mail \"q\" 100% 报告 $HOME `x`.png");
    // The library is changed before the window opens, so the view shows the odd name from its
    // first loading.
    QVERIFY(renameFile(m_w.client(), m_w.lib().a, odd));
    QVERIFY(importFile(m_w.client(), kDocs, kDocsPath, QStringLiteral("second.png"), 21).size() > 0);
    m_w.openWindow();
    m_w.openView(TOOLBAR_MYFOLDER, kDocs);
    m_w.check(odd);
    m_w.check(QStringLiteral("second.png"));
    auto* share = m_w.pane()->findChild<QToolButton*>(QStringLiteral("FileShareButton"));
    auto* entry = m_w.pane()->findChild<QToolButton*>(QStringLiteral("FileShareByEmailActionButton"));
    // The Share button's menu runs its own event loop until an entry is
    // chosen: the entry is clicked from inside it, once it shows.
    QTimer chooser;
    connect(&chooser, &QTimer::timeout, this, [&] {
        if (!entry->isVisible())
            return;
        chooser.stop();
        click(entry, entry->rect().center());
    });
    // The timer must be running before the click below, because that call does not return while
    // the menu is open. It looks every 20 milliseconds whether the entry has appeared.
    chooser.start(20);
    click(share, share->rect().center());
    // The timer stops itself when it clicks, so a timer still active means the entry did not show.
    QTRY_VERIFY_WITH_TIMEOUT(!chooser.isActive(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(mail.started(), kWait);
    // The whole list is compared, so each path must be one argument after its own --attach, in the
    // order given here.
    QCOMPARE(mail.arguments(), (QStringList{"--utf8", "--attach", m_w.path(kDocsPath + '/' + odd), "--attach",
                                m_w.path(kDocsPath + "/second.png")}));
}

// ----------------------------------------------------------------- opening

void TestPaneCommands::opening_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("outcome"); // "opener" or "image tool"
    QTest::newRow("local document") << "letter.pdf" << "opener";
    QTest::newRow("local picture") << "a.png" << "image tool";
    QTest::newRow("cloud-only picture") << "remote.png" << "image tool";
}

// A double click opens a document in the desktop's program and a picture in
// the image tool; a cloud-only one is fetched from the stand-in first, and
// two double clicks while it travels open it once.
void TestPaneCommands::opening()
{
    QFETCH(QString, name);
    QFETCH(QString, outcome);
    const bool remote = name == QLatin1String("remote.png");
    m_w.prepare(QTest::currentDataTag(), remote);
    QVERIFY(importFile(m_w.client(), kDocs, kDocsPath, QStringLiteral("letter.pdf"), 17).size() > 0);
    m_w.openWindow();
    m_w.openView(TOOLBAR_MYFOLDER, kDocs);
    QTRY_VERIFY_WITH_TIMEOUT(m_w.row(name), kWait);
    QSignalSpy imageTool(m_w.pane(), &FileWidget::signalStartImageToolApp);
    doubleClick(m_w.table()->viewport(), m_w.rectOf(name).center());
    // Sent at once after the first, while the file is still being fetched; the count of 1 below
    // shows that the two were joined.
    if (remote)
        doubleClick(m_w.table()->viewport(), m_w.rectOf(name).center());
    const QString path = m_w.path(kDocsPath + '/' + name);
    if (outcome == QLatin1String("opener")) {
        // Comparing the list and not just its last entry also makes sure the document was opened
        // once.
        QTRY_COMPARE_WITH_TIMEOUT(m_opened, QList<QUrl>{QUrl::fromLocalFile(path)}, kWait);
        QCOMPARE(imageTool.count(), 0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(imageTool.count(), 1, kWait);
        // The signal's second argument is the path of the picture. For the cloud-only file it must
        // be the local place it was fetched to, not a web address.
        QCOMPARE(imageTool.at(0).at(1).toString(), path);
        QVERIFY(m_opened.isEmpty());
        // Checked without a retry, so the download must be complete by the time the image tool is
        // told to start.
        if (remote)
            QCOMPARE(digestOf(path), m_w.remoteBytesDigest());
    }
    // Opened files head the recent ones.
    m_w.openView(TOOLBAR_RECENT, QString());
    QTRY_VERIFY_WITH_TIMEOUT(m_w.row(name), kWait);
    // Counted again after the change of view, to catch a second start that came late.
    QCOMPARE(imageTool.count(), outcome == QLatin1String("opener") ? 0 : 1);
    m_w.agreeAndSync();
}

// Generates main() for this test class. As the class is declared in a .cpp file, the generated moc
// code has to be included at the end, where the class is known.
QTEST_MAIN(TestPaneCommands)
#include "tst_panecommands.moc"
