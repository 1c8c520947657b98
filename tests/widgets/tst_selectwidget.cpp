/*
 * Drives a SelectWidget over a user library that initTestCase() fills once with folder rows, file
 * rows and files on disk. chooser() replaces the widget under test and ties its signals to m_log,
 * which init() and cleanup() renew around each test; item() and fileNames() then read the tree
 * through the numbers in Role. The library is shared by the whole run, so a test that removes a
 * directory or renames a table puts it back before it ends. The checks cover tree contents,
 * created directories, the OK button, the results sent and the ways of closing.
 */
#include "core/commonfunc.h"
#include "tests/library/userlibrary.h"
#include "tests/widgets/dialogtestutil.h"
#include "widgets/selecttreeitemdelegate.h"
#include "widgets/selecttreewidget.h"
#include "widgets/selectwidget.h"
#include "widgets/vtoolbutton.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidgetItem>
#include <QtTest>

// The folder chooser on a real library: a user with the built-in folders,
// folders of their own (one that is only in the recycle bin, and two whose
// stored names would lead out of the library) and files on disk and only in
// the cloud.
namespace {

// Item data roles, which must equal the numbers the chooser stores its data under. They lie above
// Qt::UserRole, which is 256. 259 and 266 are left out, and folderItems() checks that nothing is
// stored there. Kind is 0 for a folder and 1 for a file.
enum Role : int {
    ViewKind = 257,
    Id = 258,
    ParentId = 260,
    CloudId = 261,
    Path = 262,
    Icon = 263,
    PressedIcon = 264,
    CurrentIcon = 265,
    Kind = 267,
};

int s(int px)
{
    return CommonFunc::sizeScale(px);
}

QString folderIcon(const QString& name)
{
    return QStringLiteral(":/images/MainWindow/FolderWidget/%1.svg").arg(name);
}

// Every item below `item`, depth first, in the order shown.
void collect(QTreeWidgetItem* item, QList<QTreeWidgetItem*>& out)
{
    // The item itself goes in before its children, so a parent precedes everything below it, as on
    // screen.
    out << item;
    for (int i = 0; i < item->childCount(); ++i)
        collect(item->child(i), out);
}

} // namespace

class TestSelectWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void folderItems_data();
    void folderItems();
    void treeShapeWithoutFiles();
    void namesLeadingOutAreLeftOut();
    void missingDirectoriesAreCreated();
    void addModeFilters_data();
    void addModeFilters();
    void fileItems();
    void okFollowsSelection();
    void results_data();
    void results();
    void addModeResult();
    void closingWays();
    void purposeChangesWithoutRebuild();
    void failingFolderQuery();
    void linkOutOfLibraryIsNotFollowed();
    void windowAndSizes();

private:
    void folder(const QString& id, const QString& name, const QString& parent, int order, int status = 0,
                const QString& cloudId = QString());
    void file(const QString& name, const QString& folderId, const QString& folderPath, bool onDisk);
    SelectWidget* chooser(SelectType type, const QString& filter = QString());
    QTreeWidgetItem* item(const QString& id) const;
    QStringList fileNames(const QString& folderId) const;
    QString myFolder() const { return m_lib.userFolder() + QStringLiteral("/My Folder"); }
    QPushButton* okButton() const { return m_chooser->findChild<QPushButton*>(QStringLiteral("SelectOKButton")); }
    QString title() const { return m_chooser->findChild<QLabel*>(QStringLiteral("SelectTitleLabel"))->text(); }

    UserLibrary m_lib;
    // Parent of each chooser. cleanup() deletes the chooser first, so the parent has none left to
    // delete.
    QWidget m_parent;
    SelectWidget* m_chooser = nullptr;
    // Belongs to the current chooser. chooser() sets it again each time, and it must not be used
    // once that chooser is deleted.
    SelectTreeWidget* m_tree = nullptr;
    DialogTest::SignalLog* m_log = nullptr;
    // File name to database id. The library hands out the ids when a file is added, so tests look
    // files up by name here before calling item().
    QMap<QString, QString> m_fileIds;
};

void TestSelectWidget::initTestCase()
{
    QVERIFY(m_lib.setUp(QStringLiteral("chooser_user")));
    folder(QStringLiteral("qx0000005"), QStringLiteral("My Mobiles"), QStringLiteral("qx0000000"), 1);
    // The only folder given a cloud id, so the tree can be checked both with one and without.
    folder(QStringLiteral("u-projects"), QStringLiteral("Projects"), QStringLiteral("qx0000000"), 2, 0,
           QStringLiteral("9001"));
    folder(QStringLiteral("u-2024"), QStringLiteral("2024"), QStringLiteral("u-projects"), 3);
    folder(QStringLiteral("u-q1"), QStringLiteral("Q1"), QStringLiteral("u-2024"), 4);
    // Shares its name, parent and path with the built-in qx0000001. The two must stay separate
    // items, and the icon has to follow the id, not the name.
    folder(QStringLiteral("u-lookalike"), QStringLiteral("My Documents"), QStringLiteral("qx0000000"), 5);
    // Status 1 puts the folder in the recycle bin, so it must not be offered.
    folder(QStringLiteral("u-binned"), QStringLiteral("Old"), QStringLiteral("qx0000000"), 6, 1);
    // Joined to a path, "../escape" would land beside My Folder, "a/b" would make a folder inside
    // another, and ".." would point back at the parent. None of the three may become an item or a
    // directory.
    folder(QStringLiteral("u-escape"), QStringLiteral("../escape"), QStringLiteral("qx0000000"), 7);
    folder(QStringLiteral("u-slash"), QStringLiteral("a/b"), QStringLiteral("u-projects"), 8);
    folder(QStringLiteral("u-dotdot"), QStringLiteral(".."), QStringLiteral("u-projects"), 9);

    const QString projects = QStringLiteral("/My Folder/Projects");
    // The names cover an upper-case extension, no extension at all and a trailing dot. Of these
    // five, only scan.PNG, photo.jpg and notes.txt are expected in the tree.
    for (const char* name : {"scan.PNG", "photo.jpg", "notes.txt", "README", "trail."})
        file(QLatin1String(name), QStringLiteral("u-projects"), projects, true);
    // This row has no file on disk. It must stay out of the list even where a filter such as *.png
    // matches its name.
    file(QStringLiteral("cloud.png"), QStringLiteral("u-projects"), projects, false);
    file(QStringLiteral("report.pdf"), QStringLiteral("u-q1"), projects + QStringLiteral("/2024/Q1"), true);
}

// Writes only the database row and makes no directory. The order becomes the seconds of the
// creation time, padded to two digits so that sorting as text equals sorting by number. An empty
// cloud id is stored as NULL. A failing QVERIFY returns from this helper only, and the caller goes
// on.
void TestSelectWidget::folder(const QString& id, const QString& name, const QString& parent, int order, int status,
                              const QString& cloudId)
{
    // Later than the built-in folders, in the order given.
    QVERIFY(m_lib.exec(QStringLiteral("INSERT INTO folder_info (id,folder_name,parent_id,status,sync_flag,"
                                      "create_date,cloud_folder_id,updatestatus) VALUES (?,?,?,?,0,?,?,0)"),
                       {id, name, parent, status, QStringLiteral("2099-01-01 00:00:%1").arg(order, 2, 10, QChar('0')),
                        cloudId.isEmpty() ? QVariant() : QVariant(cloudId)}));
}

// The file row is always added, but the content is written only when onDisk is set, which is how a
// file that exists only in the cloud is made.
void TestSelectWidget::file(const QString& name, const QString& folderId, const QString& folderPath, bool onDisk)
{
    const QString relative = folderPath + QLatin1Char('/') + name;
    if (onDisk)
        QVERIFY(QxTest::writeFile(m_lib.userFolder() + relative, "content"));
    FileData data = UserLibrary::file(name, folderId, relative);
    // The map grows by one with each file, so the ids run from 70 for the first to 76 for the
    // seventh without repeating.
    data.cloudFileId = QStringLiteral("7%1").arg(m_fileIds.size());
    const QString id = m_lib.add(data);
    QVERIFY2(!id.isEmpty(), qPrintable(name));
    m_fileIds.insert(name, id);
}

void TestSelectWidget::init()
{
    m_log = new DialogTest::SignalLog;
}

void TestSelectWidget::cleanup()
{
    // The chooser goes before the log that its signals write into. The pointer must then be
    // cleared, because chooser() deletes whatever m_chooser holds before it makes a new one.
    delete m_chooser;
    m_chooser = nullptr;
    delete m_log;
}

// Builds a fresh chooser and drops the previous one, so a test may call this more than once. The
// log is emptied and connected only after the tree is built, and so holds just what happens from
// then on. Entries read "move", the id and the path, separated by spaces.
SelectWidget* TestSelectWidget::chooser(SelectType type, const QString& filter)
{
    delete m_chooser;
    m_chooser = new SelectWidget(m_lib.userId(), LOGIN_ACCOUNT, type, &m_parent);
    m_tree = m_chooser->findChild<SelectTreeWidget*>(QStringLiteral("SelectTreeWidget"));
    // The constructor takes no filter and fills the tree at once. Setting a filter does not refill
    // it, so InitFolderTree() has to follow.
    if (!filter.isEmpty()) {
        m_chooser->setSelectType(type, filter);
        m_chooser->InitFolderTree();
    }
    m_log->names.clear();
    m_log->watch(m_chooser, &SelectWidget::signalClose, QStringLiteral("close"));
    connect(m_chooser, &SelectWidget::signalMove, m_log,
            [this](const QString& id, const QString& path) { m_log->names << "move " + id + " " + path; });
    connect(m_chooser, &SelectWidget::signalCopy, m_log,
            [this](const QString& id, const QString& path) { m_log->names << "copy " + id + " " + path; });
    connect(m_chooser, &SelectWidget::signalSave, m_log,
            [this](const QString& id, const QString& path) { m_log->names << "save " + id + " " + path; });
    connect(m_chooser, &SelectWidget::signalSelected, m_log, [this](const QStringList& ids, const QStringList& paths) {
        m_log->names << "selected " + ids.join(',') + " " + paths.join(',');
    });
    return m_chooser;
}

// Searches the whole tree by stored id rather than by text, since two folders are called My
// Documents. Returns null when the id is not offered, which several tests check for.
QTreeWidgetItem* TestSelectWidget::item(const QString& id) const
{
    QList<QTreeWidgetItem*> all;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        collect(m_tree->topLevelItem(i), all);
    for (QTreeWidgetItem* found : all) {
        if (found->data(0, Id).toString() == id)
            return found;
    }
    return nullptr;
}

// Lists only the files directly under the folder, sorted so that the checks do not depend on the
// order of the query. An unknown folder gives an empty list as well, so an empty result does not
// prove that the folder is there.
QStringList TestSelectWidget::fileNames(const QString& folderId) const
{
    QStringList names;
    QTreeWidgetItem* parent = item(folderId);
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        if (parent->child(i)->data(0, Kind).toInt() == 1)
            names << parent->child(i)->text(0);
    }
    names.sort();
    return names;
}

void TestSelectWidget::folderItems_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("path"); // below "My Folder"; null: no path
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("cloudId");

    QTest::newRow("root") << "qx0000000" << "My Folder" << QString() << QString() << "myFolder" << QString();
    QTest::newRow("documents") << "qx0000001" << "My Documents" << "qx0000000" << "/My Documents"
                               << "myDocuments" << "qx0000001";
    QTest::newRow("books") << "qx0000002" << "My Books" << "qx0000000" << "/My Books" << "myBooks" << "qx0000002";
    QTest::newRow("scans") << "qx0000003" << "My Scans" << "qx0000000" << "/My Scans" << "myScans" << "qx0000003";
    QTest::newRow("input") << "qx0000004" << "My Input Files" << "qx0000000" << "/My Input Files" << "myInput"
                           << "qx0000004";
    // This folder was inserted without a cloud id, so an empty text is expected, unlike the four
    // built-in ones above, whose cloud id equals their own id.
    QTest::newRow("mobiles") << "qx0000005" << "My Mobiles" << "qx0000000" << "/My Mobiles" << "myDevices" << "";
    QTest::newRow("user folder") << "u-projects" << "Projects" << "qx0000000" << "/Projects" << "myFolder"
                                 << "9001";
    QTest::newRow("third level") << "u-q1" << "Q1" << "u-2024" << "/Projects/2024/Q1" << "myFolder" << "";
    // The path equals that of the built-in folder, yet the icon is the plain one.
    QTest::newRow("built-in name, other id") << "u-lookalike" << "My Documents" << "qx0000000"
                                             << "/My Documents" << "myFolder" << "";
}

void TestSelectWidget::folderItems()
{
    QFETCH(QString, id);
    QFETCH(QString, text);
    QFETCH(QString, parent);
    QFETCH(QString, path);
    QFETCH(QString, icon);
    QFETCH(QString, cloudId);

    chooser(SELECT_MOVE);
    QTreeWidgetItem* found = item(id);
    QVERIFY(found);
    QCOMPARE(found->text(0), text);
    QVERIFY(!found->icon(0).isNull());
    QCOMPARE(found->data(0, ViewKind).toInt(), 1);
    QCOMPARE(found->data(0, Kind).toInt(), 0);
    QCOMPARE(found->data(0, Icon).toString(), folderIcon(icon));
    QCOMPARE(found->data(0, CurrentIcon).toString(), folderIcon(icon));
    QCOMPARE(found->data(0, PressedIcon).toString(), folderIcon(icon + QStringLiteral("_pressed")));
    QVERIFY(!QPixmap(found->data(0, PressedIcon).toString()).isNull());
    // No data may be stored under the two numbers missing from Role.
    QVERIFY(!found->data(0, 259).isValid());
    QVERIFY(!found->data(0, 266).isValid());
    // The root is only a heading with text and icons. It has no parent, cloud id or path, so the
    // remaining checks do not apply to it.
    if (path.isNull()) {
        QVERIFY(!found->data(0, ParentId).isValid());
        QVERIFY(!found->data(0, CloudId).isValid());
        QVERIFY(!found->data(0, Path).isValid());
        return;
    }
    QCOMPARE(found->data(0, ParentId).toString(), parent);
    QCOMPARE(found->data(0, Path).toString(), myFolder() + path);
    // Filling the tree must leave a real directory behind each folder item; the rows written by
    // folder() create none.
    QVERIFY(QFileInfo(myFolder() + path).isDir());
    QCOMPARE(found->data(0, CloudId).toString(), cloudId);
}

void TestSelectWidget::treeShapeWithoutFiles()
{
    chooser(SELECT_COPY);
    QCOMPARE(m_tree->topLevelItemCount(), 1);
    QList<QTreeWidgetItem*> all;
    collect(m_tree->topLevelItem(0), all);
    QStringList shown;
    for (QTreeWidgetItem* it : all) {
        int depth = 0;
        // Counts the steps up to the root and writes one dash for each. u-q1 lies below u-2024,
        // u-projects and the root, so it reads "---u-q1".
        for (QTreeWidgetItem* up = it->parent(); up; up = up->parent())
            ++depth;
        shown << QString(depth, QLatin1Char('-')) + it->data(0, Id).toString();
        // The tree has to open fully expanded; an item without children has nothing to expand.
        QVERIFY(it->isExpanded() || it->childCount() == 0);
    }
    // By creation date; the folder in the recycle bin and files are not offered.
    QCOMPARE(shown, QStringList({"qx0000000", "-qx0000001", "-qx0000002", "-qx0000003", "-qx0000004",
                                 "-qx0000005", "-u-projects", "--u-2024", "---u-q1", "-u-lookalike"}));
    QVERIFY(qobject_cast<SelectTreeItemDelegate*>(m_tree->itemDelegate()));
}

void TestSelectWidget::namesLeadingOutAreLeftOut()
{
    chooser(SELECT_ADD);
    for (const char* id : {"u-escape", "u-slash", "u-dotdot"})
        QVERIFY2(!item(QLatin1String(id)), id);
    // These are the places the rejected names would have reached, so their absence shows that no
    // directory was made before the name was turned down.
    QVERIFY(!QFileInfo::exists(m_lib.userFolder() + QStringLiteral("/escape")));
    QVERIFY(!QFileInfo::exists(myFolder() + QStringLiteral("/Projects/a")));
    // A folder that is left out is reported in the log by its id.
    QVERIFY(m_lib.logText().contains(QStringLiteral("u-escape")));
}

void TestSelectWidget::missingDirectoriesAreCreated()
{
    chooser(SELECT_MOVE);
    const QString year = myFolder() + QStringLiteral("/Projects/2024");
    // Takes Q1 and report.pdf away with it, so two levels have to be created again.
    QVERIFY(QDir(year).removeRecursively());
    // Only the next filling looks at the disk again.
    m_chooser->setSelectType(SELECT_MOVE, QString());
    QVERIFY(!QFileInfo::exists(year));
    m_chooser->InitFolderTree();
    QVERIFY(QFileInfo(year + QStringLiteral("/Q1")).isDir());
    QVERIFY(item(QStringLiteral("u-q1")));
    // The file that lived there is gone for good; the chooser creates folders only.
    QVERIFY(!QFileInfo::exists(year + QStringLiteral("/Q1/report.pdf")));
    // Put back because fileItems() runs later and expects report.pdf on disk.
    QVERIFY(QxTest::writeFile(year + QStringLiteral("/Q1/report.pdf"), "content"));
}

void TestSelectWidget::addModeFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("projects");

    // README and "trail." have no extension and cloud.png has no file on disk, so these three are
    // missing even without a filter.
    const QStringList all({"notes.txt", "photo.jpg", "scan.PNG"});
    QTest::newRow("no filter") << QString() << all;
    // Matching ignores case in both directions: *.PNG and *.png both find scan.PNG, and *.JPG
    // finds photo.jpg.
    QTest::newRow("png and jpg") << "*.PNG;*.jpg" << QStringList({"photo.jpg", "scan.PNG"});
    QTest::newRow("dialog style") << "Images (*.png *.JPG)" << QStringList({"photo.jpg", "scan.PNG"});
    // Projects itself holds no PDF; report.pdf lies two levels down in Q1 and is not counted here.
    QTest::newRow("nothing matches") << "*.pdf" << QStringList();
    // A text in which no pattern of the form *.ext is found counts as no filter, so everything is
    // listed rather than nothing. The same goes for ".txt" in the next row.
    QTest::newRow("no patterns") << "just words" << all;
    QTest::newRow("dot without star") << ".txt" << all;
}

void TestSelectWidget::addModeFilters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, projects);

    chooser(SELECT_ADD, filter);
    QCOMPARE(fileNames(QStringLiteral("u-projects")), projects);
}

void TestSelectWidget::fileItems()
{
    chooser(SELECT_ADD);
    // Under a folder its files come first, then its folders.
    QTreeWidgetItem* projects = item(QStringLiteral("u-projects"));
    QVERIFY(projects);
    // Three listed files and the folder 2024 make four. The folders named "a/b" and ".." are in
    // the database but not in the tree.
    QCOMPARE(projects->childCount(), 4);
    QCOMPARE(projects->child(3)->data(0, Id).toString(), QStringLiteral("u-2024"));

    QTreeWidgetItem* report = item(m_fileIds.value(QStringLiteral("report.pdf")));
    QVERIFY(report);
    QCOMPARE(report->text(0), QStringLiteral("report.pdf"));
    QCOMPARE(report->data(0, Kind).toInt(), 1);
    QCOMPARE(report->data(0, ViewKind).toInt(), 1);
    QCOMPARE(report->data(0, ParentId).toString(), QStringLiteral("u-q1"));
    QCOMPARE(report->data(0, Path).toString(), myFolder() + QStringLiteral("/Projects/2024/Q1/report.pdf"));
    QVERIFY(!report->data(0, CloudId).toString().isEmpty());
    // A file stores pixmaps under the icon roles, while a folder stores resource paths. Code that
    // reads these roles has to tell the two apart by Kind.
    const QPixmap icon = report->data(0, Icon).value<QPixmap>();
    QVERIFY(!icon.isNull());
    QVERIFY(icon.width() <= s(100) && icon.height() <= s(100));
    QCOMPARE(report->data(0, PressedIcon).value<QPixmap>().toImage(), icon.toImage());
    QCOMPARE(report->data(0, CurrentIcon).value<QPixmap>().toImage(), icon.toImage());
}

void TestSelectWidget::okFollowsSelection()
{
    chooser(SELECT_ADD);
    QVERIFY(!okButton()->isEnabled());
    // visualItemRect() gives viewport coordinates, so the item must be scrolled into view first or
    // the click would miss it.
    const auto click = [this](QTreeWidgetItem* target) {
        m_tree->scrollToItem(target);
        QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          m_tree->visualItemRect(target).center());
    };
    m_chooser->show();
    // In this mode a click toggles an item and leaves the others selected. Only a click that
    // selects sets the button: off for the root, on for a file. The root therefore stays selected
    // through the two clicks on scan.PNG and has to be clicked twice more to be selected again.
    click(m_tree->topLevelItem(0));
    QVERIFY(!okButton()->isEnabled());
    click(item(m_fileIds.value(QStringLiteral("scan.PNG"))));
    QVERIFY(okButton()->isEnabled());
    click(item(m_fileIds.value(QStringLiteral("scan.PNG")))); // unselects: no change
    QVERIFY(okButton()->isEnabled());
    click(m_tree->topLevelItem(0)); // unselects the root
    QVERIFY(okButton()->isEnabled());
    click(m_tree->topLevelItem(0));
    QVERIFY(!okButton()->isEnabled());

    chooser(SELECT_MOVE);
    m_chooser->show();
    // With single selection a click replaces the earlier choice, so going from a folder to the
    // root switches the button off again.
    click(item(QStringLiteral("qx0000003")));
    QVERIFY(okButton()->isEnabled());
    click(m_tree->topLevelItem(0));
    QVERIFY(!okButton()->isEnabled());
}

void TestSelectWidget::results_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("signal"); // empty: none

    QTest::newRow("move") << 1 << "Move selected documents to ..." << "move";
    QTest::newRow("copy") << 2 << "Copy selected documents to ..." << "copy";
    QTest::newRow("save") << 3 << "Save to ..." << "save";
    // An unknown type falls back to the move title but sends no result; pressing OK then only
    // closes the window.
    QTest::newRow("unknown") << 9 << "Move selected documents to ..." << QString();
}

void TestSelectWidget::results()
{
    QFETCH(int, type);
    QFETCH(QString, title);
    QFETCH(QString, signal);

    chooser(static_cast<SelectType>(type));
    // The fetched title hides the member function of the same name, hence the explicit this.
    QCOMPARE(this->title(), title);
    m_chooser->show();
    m_tree->setCurrentItem(item(QStringLiteral("u-2024")));
    QVERIFY(okButton()->isEnabled());
    QTest::mouseClick(okButton(), Qt::LeftButton);

    QStringList expected;
    if (!signal.isEmpty())
        expected << signal + QStringLiteral(" u-2024 ") + myFolder() + QStringLiteral("/Projects/2024");
    expected << QStringLiteral("close");
    // Comparing the complete list fixes the order too: the result is sent before the close signal,
    // and each comes once.
    QCOMPARE(m_log->names, expected);
    QVERIFY(!m_chooser->isVisible());
}

void TestSelectWidget::addModeResult()
{
    chooser(SELECT_ADD);
    QCOMPARE(m_tree->selectionMode(), QAbstractItemView::MultiSelection);
    QCOMPARE(title(), QStringLiteral("Select the file or folder you want to add"));
    m_chooser->show();
    const QStringList picks({"report.pdf", "u-2024", "photo.jpg"});
    for (const QString& pick : picks)
        item(m_fileIds.value(pick, pick))->setSelected(true);

    QStringList ids;
    QStringList paths;
    // The expected lists are built from the selection model, because the chooser answers in
    // selection order and not in the order of the tree. The folder is selected too but is not a
    // file, so three picks give two entries.
    for (const QModelIndex& index : m_tree->selectionModel()->selectedIndexes()) {
        if (index.data(Kind).toInt() == 1) {
            ids << index.data(Id).toString();
            paths << index.data(Path).toString();
        }
    }
    QCOMPARE(ids.size(), 2);
    QVERIFY(paths.contains(myFolder() + QStringLiteral("/Projects/photo.jpg")));
    QTest::mouseClick(okButton(), Qt::LeftButton);
    QCOMPARE(m_log->names,
             QStringList({"selected " + ids.join(',') + " " + paths.join(','), QStringLiteral("close")}));

    // Nothing chosen: still an answer, with two empty lists.
    chooser(SELECT_ADD);
    m_chooser->show();
    // The slot is called directly because OK is disabled while nothing has been chosen. The
    // expected text ends in two spaces: one after "selected" and one between the two empty lists.
    m_chooser->btn_OK_Clicked();
    QCOMPARE(m_log->names, QStringList({"selected  ", "close"}));
}

void TestSelectWidget::closingWays()
{
    chooser(SELECT_MOVE);
    m_chooser->show();
    QTest::mouseClick(m_chooser->findChild<QPushButton*>(QStringLiteral("SelectCancelButton")), Qt::LeftButton);
    // Showing the same object again works because closing only hides it. Each of the three ways
    // must add exactly one "close".
    m_chooser->show();
    QTest::mouseClick(m_chooser->findChild<VToolButton*>(QStringLiteral("SelectCloseButton")), Qt::LeftButton);
    m_chooser->show();
    m_chooser->close();
    QCOMPARE(m_log->names, QStringList({"close", "close", "close"}));
    QVERIFY(!m_chooser->testAttribute(Qt::WA_DeleteOnClose));
}

void TestSelectWidget::purposeChangesWithoutRebuild()
{
    chooser(SELECT_MOVE);
    QCOMPARE(m_tree->selectionMode(), QAbstractItemView::SingleSelection);
    const QTreeWidgetItem* before = item(QStringLiteral("u-projects"));

    m_chooser->setSelectType(SELECT_ADD, QStringLiteral("*.png"));
    QCOMPARE(title(), QStringLiteral("Select the file or folder you want to add"));
    QCOMPARE(m_tree->selectionMode(), QAbstractItemView::MultiSelection);
    // The same item address as before shows that setSelectType() changed title and selection mode
    // but did not build the tree again. The files are therefore still missing, as the move mode
    // lists none.
    QCOMPARE(item(QStringLiteral("u-projects")), before);
    QVERIFY(fileNames(QStringLiteral("u-projects")).isEmpty());

    // An unknown purpose keeps the selection mode and shows the move title.
    m_chooser->setSelectType(static_cast<SelectType>(0), QString());
    QCOMPARE(title(), QStringLiteral("Move selected documents to ..."));
    QCOMPARE(m_tree->selectionMode(), QAbstractItemView::MultiSelection);

    m_chooser->setSelectType(SELECT_ADD, QStringLiteral("*.png"));
    m_chooser->InitFolderTree();
    // After the refill both the new purpose and the filter apply. cloud.png matches *.png as well
    // but has no file on disk.
    QCOMPARE(fileNames(QStringLiteral("u-projects")), QStringList({"scan.PNG"}));
}

void TestSelectWidget::failingFolderQuery()
{
    QVERIFY(m_lib.exec(QStringLiteral("ALTER TABLE folder_info RENAME TO folder_info_away")));
    chooser(SELECT_MOVE);
    // The table gets its name back before the first check, since a failing check would leave the
    // function and take the folders away from the tests that follow.
    QVERIFY(m_lib.exec(QStringLiteral("ALTER TABLE folder_info_away RENAME TO folder_info")));

    // The root does not depend on the query, so a failed one leaves a usable but empty tree in
    // which nothing can be confirmed.
    QCOMPARE(m_tree->topLevelItemCount(), 1);
    QCOMPARE(m_tree->topLevelItem(0)->childCount(), 0);
    m_tree->setCurrentItem(m_tree->topLevelItem(0));
    QVERIFY(!okButton()->isEnabled());
}

void TestSelectWidget::linkOutOfLibraryIsNotFollowed()
{
    // The directory of a folder is a link to somewhere else: nothing may be
    // created through it, and the folder is not offered as a target.
    QTemporaryDir outside;
    const QString year = myFolder() + QStringLiteral("/Projects/2024");
    // The directory has to go first, because a link cannot be made where something already exists.
    QVERIFY(QDir(year).removeRecursively());
    QVERIFY(QFile::link(outside.path(), year));

    chooser(SELECT_MOVE);
    // Q1 is the child of the linked folder, so it is the first thing that would appear outside if
    // the link were followed.
    QVERIFY(!QFileInfo::exists(outside.filePath(QStringLiteral("Q1"))));
    QVERIFY(!item(QStringLiteral("u-2024")));
    // A folder that is turned down takes its subfolders with it, while its parent stays available.
    QVERIFY(!item(QStringLiteral("u-q1")));
    QVERIFY(item(QStringLiteral("u-projects")));

    // Removes the link and leaves its target alone. The next chooser then creates 2024 and Q1 as
    // real directories, and the file lost above is written back.
    QVERIFY(QFile::remove(year));
    chooser(SELECT_MOVE);
    QVERIFY(QxTest::writeFile(year + QStringLiteral("/Q1/report.pdf"), "content"));
}

void TestSelectWidget::windowAndSizes()
{
    chooser(SELECT_SAVE);
    QCOMPARE(m_chooser->objectName(), QStringLiteral("SelectWidget"));
    QCOMPARE(m_chooser->windowType(), Qt::Tool);
    QVERIFY(m_chooser->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(!m_chooser->windowFlags().testFlag(Qt::X11BypassWindowManagerHint));
    QVERIFY(!m_chooser->windowFlags().testFlag(Qt::BypassWindowManagerHint));
    QCOMPARE(m_chooser->windowModality(), Qt::WindowModal);
    QVERIFY(m_chooser->testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(m_chooser->focusPolicy() != Qt::NoFocus);

    QCOMPARE(m_chooser->size(), QSize(s(530), s(460)));
    QCOMPARE(m_tree->size(), QSize(s(500), s(340)));
    QVERIFY(m_tree->isHeaderHidden());
    QCOMPARE(m_chooser->findChild<VToolButton*>(QStringLiteral("SelectCloseButton"))->size(), QSize(s(18), s(18)));
    for (const char* name : {"SelectCancelButton", "SelectOKButton"})
        QCOMPARE(m_chooser->findChild<QPushButton*>(QLatin1String(name))->size(), QSize(s(160), s(40)));
    m_chooser->show();
    // The row height is read only after show(), when the tree has been laid out at its final size.
    QCOMPARE(m_tree->visualItemRect(item(QStringLiteral("qx0000001"))).height(), s(40));
    QCOMPARE(m_tree->font().pixelSize(), s(16));
    QLabel* titleLabel = m_chooser->findChild<QLabel*>(QStringLiteral("SelectTitleLabel"));
    QCOMPARE(titleLabel->font().pixelSize(), s(18));
    QVERIFY(titleLabel->font().bold());
}

QTEST_MAIN(TestSelectWidget)
#include "tst_selectwidget.moc"
