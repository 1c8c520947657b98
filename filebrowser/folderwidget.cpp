/*
 * Builds the side panel: the button that opens the add-file menu, and a tree of four fixed views
 * with the user's folders two levels deep under My Folder. The folders are read from the
 * folder_info table and kept as data on the tree items, from which clicks, searches and later
 * refreshes work. A click, a right click or a selection made by code ends in the same slot, which
 * announces the path first and the view type and title after it. Code that selects a row must call
 * that slot itself, because moving the current item only changes the icons. The names shown are
 * translated, while the stored names stay on the items for building directories.
 */
#include "filebrowser/folderwidget.h"

#include "core/commonfunc.h"
#include "core/confighelper.h"
#include "core/helper.h"
#include "filebrowser/browserimages.h"
#include "filebrowser/viewgeometry.h"
#include "library/folderrows.h"
#include "library/libraryconnection.h"
#include "library/records.h"
#include "library/safename.h"
#include "widgets/foldertreeitemdelegate.h"
#include "widgets/foldertreewidget.h"

#include <QAction>
#include <QCloseEvent>
#include <QGraphicsDropShadowEffect>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidgetItemIterator>
#include <QPainter>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr auto s = &ViewGeometry::scaled;

// Prefix only: callers append a base name and then ".svg", or "_pressed.svg" for the selected
// look.
const QString kIcons = QStringLiteral(":/images/MainWindow/FolderWidget/");

// The id is compared with a folder's id, the name is the source text handed to tr(), and the icon
// is a base name without suffix: "myBooks" gives myBooks.svg and myBooks_pressed.svg.
struct BuiltinLook {
    const char* id;
    const char* name;
    const char* icon;
};
// Display names are translated in the FolderWidget context.
const BuiltinLook kBuiltins[] = {
    {"qx0000001", QT_TRANSLATE_NOOP("FolderWidget", "My Documents"), "myDocuments"},
    {"qx0000002", QT_TRANSLATE_NOOP("FolderWidget", "My Books"), "myBooks"},
    {"qx0000003", QT_TRANSLATE_NOOP("FolderWidget", "My Scans"), "myScans"},
    {"qx0000004", QT_TRANSLATE_NOOP("FolderWidget", "My Input Files"), "myInput"},
    {"qx0000005", QT_TRANSLATE_NOOP("FolderWidget", "My Mobiles"), "myDevices"},
};

// Null means a folder the user made; callers then keep its stored name and use the general folder
// icon. The pointer refers to the static table, so it stays valid.
const BuiltinLook* builtinLook(const QString& id)
{
    for (const BuiltinLook& look : kBuiltins) {
        if (id == QLatin1String(look.id))
            return &look;
    }
    return nullptr;
}

// The views' names; "Deleted" names the recycle bin, as in the pane's title.
const struct {
    // The entries stand in the order in which initFolderTree adds the top rows, and both are
    // matched by index: moving one without the other puts a wrong name on a view.
    const char* source;
    // Disambiguation for tr(). It has to be the same text as in the marker macro, or the
    // translation is not found.
    const char* comment;
} kTopNames[] = {QT_TRANSLATE_NOOP3("FolderWidget", "Recent", ""),
                 QT_TRANSLATE_NOOP3("FolderWidget", "My Folder", ""),
                 QT_TRANSLATE_NOOP3("FolderWidget", "Tools", ""),
                 QT_TRANSLATE_NOOP3("FolderWidget", "Deleted", "the recycle bin view")};

// The widget takes ownership of the effect and deletes the one it had before, so changing the
// colour on every hover and press does not pile effects up. The zero offset makes it a glow on all
// sides.
void setShadow(QWidget* widget, const QColor& colour)
{
    auto* shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setColor(colour);
    shadow->setBlurRadius(15);
    shadow->setOffset(0, 0);
    widget->setGraphicsEffect(shadow);
}

} // namespace

FolderWidget::FolderWidget(QString userId, LoginType type, QWidget* parent)
    : VWidget(parent)
    , m_userId(std::move(userId))
    , m_loginType(type)
{
    qxInitBrowserImages();
    // Registered under these names so that the enums can travel as signal arguments through queued
    // connections.
    qRegisterMetaType<MyFolderType>("MyFolderType");
    qRegisterMetaType<ToolBarType>("ToolBarType");
    m_fontFamily = ConfigHelper::getFontFamillyName();
    // The order matters: the tree rows need the widget from initUI, initText fills in rows, button
    // and menu labels that must exist by then, and the slots are connected last, so none of them
    // runs during the build.
    initUI();
    initFolderTree();
    initAddFileMenu();
    initText();
    initConnect();
    if (m_loginType == LOGIN_OFFLINE)
        m_storageArea->hide();
    // The name has to match the selector in the style sheet below, which paints the panel white
    // without passing the background on to its children.
    setObjectName(QStringLiteral("FolderWidget"));
    setFixedWidth(s(314));
    setStyleSheet(QStringLiteral("#FolderWidget{background:#FFFFFF;}"));
}

FolderWidget::~FolderWidget()
{
    m_destroying = true;
    retireAddFileJobs();
    // clear() deletes the items, so the pointer to one of them is dropped first. Clearing here,
    // not in the base destructor, also means that a change of current item it signals still meets
    // a complete panel.
    m_currentItem = nullptr;
    m_tree->clear();
}

void FolderWidget::initUI()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The account and storage areas are filled by the account panel.
    m_accountArea = new QWidget(this);
    m_accountArea->setObjectName(QStringLiteral("AccountArea"));
    layout->addWidget(m_accountArea, 0, Qt::AlignHCenter);
    layout->addSpacing(s(20));

    m_addFileButton = new QToolButton(this);
    m_addFileButton->setObjectName(QStringLiteral("AddFileButton"));
    m_addFileButton->setFixedSize(s(255), s(55));
    m_addFileButton->setFocusPolicy(Qt::NoFocus);
    // Makes Qt send the hover events that eventFilter turns into the shadow.
    m_addFileButton->setAttribute(Qt::WA_Hover);
    m_addFileButton->setStyleSheet(
        QStringLiteral("QToolButton{color:#FFFFFF;font-family:'%1';font-size:%2px;border:none;border-radius:6px;"
                       "background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 #5C9BFF,stop:1 #2473F6);}")
            .arg(m_fontFamily)
            .arg(s(22)));
    m_addFileButton->installEventFilter(this);
    layout->addWidget(m_addFileButton, 0, Qt::AlignHCenter);
    layout->addSpacing(s(12));

    m_tree = new FolderTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("FolderTree"));
    m_tree->setFixedWidth(s(255));
    m_tree->setMouseTracking(true);
    m_tree->setFocusPolicy(Qt::NoFocus);
    // With this policy a right click arrives as customContextMenuRequested, which initConnect ties
    // to the menu slot.
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The style gives the tree a transparent background. Neither the tree nor its viewport may
    // claim to paint every pixel, or Qt would skip drawing the panel behind them.
    m_tree->setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_tree->viewport()->setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_tree->setColumnCount(1);
    m_tree->header()->hide();
    m_tree->setStyleSheet(QStringLiteral("QTreeWidget{color:#424242;border:none;background:transparent;"
                                         "font-family:'%1';font-size:%2px;}"
                                         "QTreeWidget::item{height:%3px;}"
                                         "QTreeWidget::item:selected{background:transparent;}"
                                         "QTreeWidget::branch{image:none;border-image:none;}")
                              .arg(m_fontFamily)
                              .arg(s(16))
                              .arg(s(42)));
    // The only stretch factor in the column: spare height goes to the tree, while the other areas
    // keep theirs.
    layout->addWidget(m_tree, 1, Qt::AlignHCenter);

    m_storageArea = new QWidget(this);
    m_storageArea->setObjectName(QStringLiteral("StorageArea"));
    layout->addWidget(m_storageArea, 0, Qt::AlignHCenter);
}

void FolderWidget::initConnect()
{
    // itemClicked comes from the user's mouse only; setCurrentItem raises currentItemChanged but
    // not this.
    connect(m_tree, &QTreeWidget::itemClicked, this, &FolderWidget::slotTreeItemCliecked);
    connect(m_tree, &QWidget::customContextMenuRequested, this, &FolderWidget::slotTreeRightClickMenu);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &FolderWidget::onCurrentItemChanged);
    // Queued, so the import is handled from the panel's event loop after the emitter has gone on,
    // whichever thread emitted it.
    connect(this, &FolderWidget::signalFilesImported, this, &FolderWidget::slotHandleImportedFiles,
            Qt::QueuedConnection);
}

// --------------------------------------------------------------------- tree

QTreeWidgetItem* FolderWidget::addItem(QTreeWidgetItem* parent, ToolBarType type, const QString& name,
                                       const QString& icon, const QString& selectedIcon)
{
    // Without a parent the item becomes a top row, placed after those already there, so the order
    // of the calls is the order on screen.
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    item->setText(0, name);
    item->setData(0, TREE_VIEW_TYPE, int(type));
    // Kept apart from the visible text, which callers may replace with a translation.
    // refreshFolderTree builds directories from this value.
    item->setData(0, TREE_NAME, name);
    item->setData(0, TREE_ICON, icon);
    item->setData(0, TREE_ICON_SELECTED, selectedIcon);
    item->setIcon(0, QIcon(icon));
    return item;
}

// Adds a row of the My Folder view and makes its directory on disk. An empty path makes no
// directory and is stored as it is, so a later click announces an empty path for this folder.
QTreeWidgetItem* FolderWidget::addFolderItem(QTreeWidgetItem* parent, const QString& id, const QString& name,
                                             const QString& parentId, const QString& cloudId, const QString& path,
                                             const QString& icon, const QString& selectedIcon)
{
    QTreeWidgetItem* item = addItem(parent, TOOLBAR_MYFOLDER, name, icon, selectedIcon);
    item->setData(0, TREE_FOLDER_ID, id);
    item->setData(0, TREE_PARENT_ID, parentId);
    item->setData(0, TREE_CLOUD_ID, cloudId);
    // A directory is made only for a name that stays one path component.
    if (!path.isEmpty())
        CommonFunc::createDir(path);
    item->setData(0, TREE_PATH, path);
    return item;
}

// The slash at the end is part of the contract: folderDirectory appends the first name directly to
// it.
QString FolderWidget::myFolderPath() const
{
    return userFolder() + QStringLiteral("/My Folder/");
}

// Gives "<My Folder>/Top" when childName is null and "<My Folder>/Top/Child" otherwise. The test
// is for null, not for empty: an empty but non-null child still has to pass the name check. One
// refused name makes the whole result empty.
QString FolderWidget::folderDirectory(const QString& myFolder, const QString& topName, const QString& childName)
{
    if (!LibraryNames::isSafeComponent(topName) || (!childName.isNull() && !LibraryNames::isSafeComponent(childName)))
        return QString();
    QString path = myFolder + topName;
    if (!childName.isNull())
        path += QLatin1Char('/') + childName;
    return path;
}

// parentName must be the stored name, not the translated one on screen, since it becomes a part of
// each child's directory.
void FolderWidget::addChildFolders(QTreeWidgetItem* parentItem, const QString& myFolder, const QString& parentName,
                                   const QList<FolderData>& children, const QString& icon, const QString& selectedIcon)
{
    for (const FolderData& child : children)
        addFolderItem(parentItem, child.id, child.folderName, child.parentId, child.cloudFolderId,
                      folderDirectory(myFolder, parentName, child.folderName), icon, selectedIcon);
}

// Both levels of the tree in one statement on one connection. The tree is
// rebuilt at the end of every round: a statement per folder, each on a
// connection of its own, cost more than the rest of the round's local work.
void FolderWidget::readTreeFolders(QList<FolderData>& topFolders, QHash<QString, QList<FolderData>>& children)
{
    const QString root = QLatin1String(BuiltinFolder::ROOT);
    LibraryConnection db;
    // The root is bound twice, for its direct children and for the inner select that finds their
    // ids. Children of a top folder whose status is not 0 are left out with it. If the statement
    // fails, both lists stay as they were and the tree shows just its four views.
    if (!db.exec(QStringLiteral("select %1 from folder_info where status = 0 and (parent_id = ? or parent_id in "
                                "(select id from folder_info where status = 0 and parent_id = ?)) "
                                "order by create_date asc;")
                     .arg(FolderRows::columns()),
                 {root, root}))
        return;
    QSqlQuery* rows = db.query();
    while (rows->next()) {
        FolderData folder;
        FolderRows::read(*rows, folder);
        // Whatever does not lie directly below the root came through the inner select, so its
        // parent is one of the top folders: a row with parent_id X lands in children[X]. Both
        // lists keep the order by creation date.
        if (folder.parentId == root)
            topFolders << folder;
        else
            children[folder.parentId] << folder;
    }
}

// Throws the whole tree away and builds it again, which also moves the selection back to Recent.
// Pointers to tree items held elsewhere do not survive this call.
void FolderWidget::initFolderTree()
{
    m_currentItem = nullptr;
    m_tree->clear();
    m_tree->setIconSize(QSize(s(16), s(16)));
    QTreeWidgetItem* recent = addItem(nullptr, TOOLBAR_RECENT, QStringLiteral("Recent"),
                                      kIcons + QStringLiteral("recent.svg"),
                                      kIcons + QStringLiteral("recent_pressed.svg"));
    QTreeWidgetItem* myFolder = addItem(nullptr, TOOLBAR_MYFOLDER, QStringLiteral("My Folder"),
                                        kIcons + QStringLiteral("myFolder.svg"),
                                        kIcons + QStringLiteral("myFolder_pressed.svg"));
    // Of the four top rows only this one carries a folder id. The others answer with an empty one,
    // which the lookups by id have to allow for.
    myFolder->setData(0, TREE_FOLDER_ID, QLatin1String(BuiltinFolder::ROOT));

    QList<FolderData> topFolders;
    QHash<QString, QList<FolderData>> childFolders;
    readTreeFolders(topFolders, childFolders);
    // Where the folders lie comes from the settings file, read once here
    // rather than twice per folder.
    const QString myFolderDir = myFolderPath();
    for (const FolderData& folder : qAsConst(topFolders)) {
        const BuiltinLook* look = builtinLook(folder.id);
        const QString icon = look ? kIcons + QLatin1String(look->icon) : kIcons + QStringLiteral("myFolder");
        QTreeWidgetItem* item =
            addFolderItem(myFolder, folder.id, folder.folderName, folder.parentId, folder.cloudFolderId,
                          folderDirectory(myFolderDir, folder.folderName), icon + QStringLiteral(".svg"),
                          icon + QStringLiteral("_pressed.svg"));
        item->setData(0, TREE_NAME, folder.folderName);
        // Only the visible text is translated; the directory and TREE_NAME keep the stored name.
        if (look)
            item->setText(0, tr(look->name));
        // Each rebuild starts this at 0 again, until setMobileType sets it.
        if (folder.id == QLatin1String(BuiltinFolder::MOBILES))
            item->setData(0, TREE_MOBILE_LINK, 0);
        // value() gives an empty list for a folder without children, so nothing is added for it.
        addChildFolders(item, myFolderDir, folder.folderName, childFolders.value(folder.id),
                        kIcons + QStringLiteral("myFolder.svg"), kIcons + QStringLiteral("myFolder_pressed.svg"));
    }
    addItem(nullptr, TOOLBAR_TOOLS, QStringLiteral("Tools"), kIcons + QStringLiteral("tools.svg"),
            kIcons + QStringLiteral("tools_pressed.svg"));
    addItem(nullptr, TOOLBAR_DELETED, QStringLiteral("Deleted"), kIcons + QStringLiteral("deleted.svg"),
            kIcons + QStringLiteral("deleted_pressed.svg"));
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        m_tree->topLevelItem(i)->setText(0, tr(kTopNames[i].source, kTopNames[i].comment));

    m_tree->expandAll();
    {
        // The signal is held back and its work done by hand below: icon and m_currentItem. No path
        // is announced either, so a rebuild does not by itself switch the view.
        const QSignalBlocker blocker(m_tree);
        m_tree->setCurrentItem(recent);
    }
    showIcon(recent, true);
    m_currentItem = recent;
    // The delegate outlives clear(), so only the first build installs one.
    if (!qobject_cast<FolderTreeItemDelegate*>(m_tree->itemDelegate()))
        m_tree->setItemDelegate(new FolderTreeItemDelegate(m_tree));
}

// Reads one folder's children again without touching the rest of the tree. Only folders right
// below My Folder are refreshed. The root's own id ends the search at once, and so does an empty
// id, because it equals the missing id of Recent.
void FolderWidget::refreshFolderTree(QString folderId)
{
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = m_tree->topLevelItem(i);
        if (top->data(0, TREE_FOLDER_ID).toString() == folderId)
            return;
        for (int c = 0; c < top->childCount(); ++c) {
            QTreeWidgetItem* child = top->child(c);
            if (child->data(0, TREE_FOLDER_ID).toString() != folderId)
                continue;
            // takeChild hands the item over, so it must be deleted here. Going from the last to
            // the first keeps the remaining indexes valid.
            for (int g = child->childCount() - 1; g >= 0; --g)
                delete child->takeChild(g);
            QList<FolderData> children;
            Helper::Select_Folder_ChildernFolders(folderId, children);
            addChildFolders(child, myFolderPath(), child->data(0, TREE_NAME).toString(), children,
                            kIcons + QStringLiteral("Folder_normal_36x36.svg"),
                            kIcons + QStringLiteral("Folder_pressed_36x36.svg"));
            child->setExpanded(true);
            break;
        }
    }
}

// Puts the normal icon back on the item and everything below it; a null item is accepted, unlike
// in showIcon.
void FolderWidget::traverseNodeSetIcon(QTreeWidgetItem* item)
{
    if (!item)
        return;
    item->setIcon(0, QIcon(item->data(0, TREE_ICON).toString()));
    for (int i = 0; i < item->childCount(); ++i)
        traverseNodeSetIcon(item->child(i));
}

void FolderWidget::showIcon(QTreeWidgetItem* item, bool selected)
{
    item->setIcon(0, QIcon(item->data(0, selected ? TREE_ICON_SELECTED : TREE_ICON).toString()));
}

// --------------------------------------------------------------- selection

void FolderWidget::onCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    // Either side can be null: there is no previous item at the first selection and no current one
    // when the tree is emptied, and then m_currentItem becomes null too.
    if (previous && previous != current)
        showIcon(previous, false);
    if (current)
        showIcon(current, true);
    m_currentItem = current;
}

// Every selection that should reach the rest of the program passes through here, whether from the
// mouse, the context menu or code.
void FolderWidget::slotTreeItemCliecked(QTreeWidgetItem* item, int col)
{
    if (!item)
        return;
    // The title is joined from the visible texts by walking up to the top row, so it follows the
    // interface language: Novels in My Books gives "My Folder > My Books > Novels".
    QString title = item->text(0);
    for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
        title = up->text(0) + QStringLiteral(" > ") + title;
    if (col == 0) {
        const ToolBarType type = ToolBarType(item->data(0, TREE_VIEW_TYPE).toInt());
        emit signalPath(type, item->data(0, TREE_PATH).toString(), item->data(0, TREE_FOLDER_ID).toString(),
                        m_refresh);
        emit signalType(type, title);
    }
    // The refresh mark counts for one selection only; left standing, it would turn the next
    // ordinary click into a reload.
    m_refresh = false;
    // Clicking the row that is already current raises no currentItemChanged, so the selected icon
    // is set here.
    if (item == m_currentItem)
        showIcon(item, true);
}

void FolderWidget::setFolderIdChecked(ToolBarType type, QString folderId)
{
    // The id alone is not enough: Recent, Tools and Deleted all have an empty one. With an empty
    // id and TOOLBAR_DELETED, the type is what passes over Recent and finds Deleted.
    auto matches = [&](QTreeWidgetItem* item) {
        return item->data(0, TREE_FOLDER_ID).toString() == folderId
            && item->data(0, TREE_VIEW_TYPE).toInt() == int(type);
    };
    QTreeWidgetItem* found = nullptr;
    for (int i = 0; i < m_tree->topLevelItemCount() && !found; ++i) {
        QTreeWidgetItem* top = m_tree->topLevelItem(i);
        if (matches(top)) {
            found = top;
            break;
        }
        for (int c = 0; c < top->childCount() && !found; ++c) {
            QTreeWidgetItem* child = top->child(c);
            if (matches(child)) {
                found = child;
                break;
            }
            for (int g = 0; g < child->childCount() && !found; ++g) {
                if (matches(child->child(g)))
                    found = child->child(g);
            }
        }
    }
    // An unknown folder leaves the selection alone and announces nothing.
    if (!found)
        return;
    // This changes the icons and m_currentItem; the click slot has to be called separately to
    // announce the folder.
    m_tree->setCurrentItem(found);
    slotTreeItemCliecked(found, 0);
}

void FolderWidget::slotSetMyFolderType(MyFolderType type, int num)
{
    // Set before the checks below, so the mark stays for the next selection even if this call
    // selects nothing.
    if (num > 0)
        m_refresh = true;
    // Indexed by the enum's value, so 2 means "My Scans". These are stored names, looked up below
    // the root, and must not be translated. The range check keeps other values away from the
    // array.
    static const char* const names[] = {"My Documents", "My Books", "My Scans", "My Input Files"};
    if (int(type) < 0 || int(type) > 3)
        return;
    QString id;
    if (!Helper::Select_FolderId(QLatin1String(names[int(type)]), QLatin1String(BuiltinFolder::ROOT), id)
        || id.isEmpty())
        return;
    // The folder may be in the database and not yet in the tree; then the loop ends without
    // selecting anything.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if ((*it)->data(0, TREE_FOLDER_ID).toString() == id) {
            m_tree->setCurrentItem(*it);
            slotTreeItemCliecked(*it, 0);
            return;
        }
    }
}

// ------------------------------------------------------------ context menu

QMenu* FolderWidget::contextMenuFor(QTreeWidgetItem* item)
{
    // The four top rows have no menu. Otherwise the caller gets a new menu and has to release it:
    // as a child of the panel it would else stay until the panel goes.
    if (!item || !item->parent())
        return nullptr;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("FolderTreeMenu"));
    menu->setMinimumWidth(160);
    menu->setStyleSheet(QStringLiteral("QMenu{background:#FFFFFF;border:1px solid #C6C6C6;}"
                                       "QMenu::item{height:40px;padding:0 %1px;font-size:%2px;font-family:'%3';"
                                       "color:#000000;background:#FFFFFF;}"
                                       "QMenu::item:selected{color:#FFFFFF;background:#518DF7;}")
                            .arg(s(160) / 6)
                            .arg(s(18))
                            .arg(m_fontFamily));
    // Only a folder right below My Folder can take a new folder: the tree
    // shows two levels.
    if (!item->parent()->parent()) {
        QAction* action = menu->addAction(tr("New Folder"));
        // The choice is recognised by this key and not by its text, which changes with the
        // language.
        action->setData(QStringLiteral("new_folder"));
    }
    return menu;
}

void FolderWidget::slotTreeRightClickMenu(QPoint pos)
{
    QTreeWidgetItem* item = m_tree->itemAt(pos);
    if (!item)
        return;
    const int column = m_tree->columnAt(pos.x());
    // The row is opened before the menu appears, because the menu's signals carry no folder: they
    // act on whatever is selected. To the right of the last column columnAt gives -1, which is
    // taken as column 0 so that the path is still announced.
    slotTreeItemCliecked(item, column < 0 ? 0 : column);
    QMenu* menu = contextMenuFor(item);
    if (!menu)
        return;
    // exec runs an event loop of its own, in which the tree can be rebuilt and the item deleted,
    // so the item must not be used after this line. The actions belong to the menu: the key is
    // read before the menu is released. A dismissed menu gives an empty key, which dispatches
    // nothing.
    QAction* chosen = menu->exec(m_tree->viewport()->mapToGlobal(pos));
    const QString key = chosen ? chosen->data().toString() : QString();
    menu->deleteLater();
    dispatchMenuChoice(key);
}

void FolderWidget::dispatchMenuChoice(const QString& key)
{
    if (key == QLatin1String("new_folder"))
        emit signalNewFolder();
    else if (key == QLatin1String("delete"))
        emit signalDelete();
    else if (key == QLatin1String("download"))
        emit signalDownload();
    else if (key == QLatin1String("move"))
        emit signalMove();
    else if (key == QLatin1String("copy"))
        emit signalCopy();
}

// --------------------------------------------------------- texts and state

void FolderWidget::initText()
{
    // Changes texts in place, so a language switch keeps the selection and the expanded rows. The
    // limit of 4 is the size of kTopNames.
    for (int i = 0; i < m_tree->topLevelItemCount() && i < 4; ++i)
        m_tree->topLevelItem(i)->setText(0, tr(kTopNames[i].source, kTopNames[i].comment));
    // My Folder is the second top row. Below it only built-in folders are renamed; a folder the
    // user made keeps its own name.
    if (QTreeWidgetItem* myFolder = m_tree->topLevelItem(1)) {
        for (int c = 0; c < myFolder->childCount(); ++c) {
            QTreeWidgetItem* child = myFolder->child(c);
            if (const BuiltinLook* look = builtinLook(child->data(0, TREE_FOLDER_ID).toString()))
                child->setText(0, tr(look->name));
        }
    }
    m_addFileButton->setText(tr("Create New File + "));
    if (m_addFileMenu) {
        const struct {
            const char* name;
            const char* text;
        } labels[] = {{"menu_lbl_camera", QT_TR_NOOP("Create from document camera")},
                      {"menu_lbl_scanner", QT_TR_NOOP("Create from scanner")},
                      {"menu_lbl_import", QT_TR_NOOP("Import the files")}};
        // The labels are found by object name; one that is not there is passed over. The texts are
        // only marked for translation in the table, and tr() looks them up at this moment.
        for (const auto& label : labels) {
            if (auto* widget = m_addFileMenu->findChild<QLabel*>(QLatin1String(label.name)))
                widget->setText(tr(label.text));
        }
    }
}

void FolderWidget::setMobileType(int type)
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        // The folder sought lies right below My Folder, so rows one level deeper are skipped.
        if ((*it)->parent() && (*it)->parent()->parent())
            continue;
        if ((*it)->data(0, TREE_FOLDER_ID).toString() == QLatin1String(BuiltinFolder::MOBILES)) {
            (*it)->setData(0, TREE_MOBILE_LINK, type);
            m_tree->viewport()->update();
            return;
        }
    }
}

bool FolderWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_addFileButton) {
        switch (event->type()) {
        case QEvent::HoverEnter:
            setShadow(m_addFileButton, QColor(81, 147, 247));
            break;
        case QEvent::MouseButtonPress: {
            setShadow(m_addFileButton, QColor(58, 91, 187));
            auto* press = static_cast<QMouseEvent*>(event);
            if (press->button() == Qt::LeftButton && m_addFileMenu) {
                // popup returns at once, unlike exec. The point is right of the button: at a width
                // of 255 the top right corner is x 254, so the menu opens at (264, 10) in the
                // button's coordinates, unless Qt moves it to fit the screen.
                m_addFileMenu->popup(m_addFileButton->mapToGlobal(m_addFileButton->rect().topRight())
                                     + QPoint(10, 10));
                // The press is consumed, so the button neither sinks in nor emits clicked. Other
                // mouse buttons only change the shadow and go on to the button.
                return true;
            }
            break;
        }
        case QEvent::HoverLeave:
        case QEvent::MouseButtonRelease:
            // Removing the effect also deletes it. After a release the shadow is gone even with
            // the pointer still over the button, until the next hover or press.
            m_addFileButton->setGraphicsEffect(nullptr);
            break;
        default:
            break;
        }
    }
    return VWidget::eventFilter(watched, event);
}

void FolderWidget::closeEvent(QCloseEvent* event)
{
    // Accepts the close directly, without calling VWidget's handler.
    event->accept();
}

// ------------------------------------------------------------ small helpers

ClickActionFilter::ClickActionFilter(QAction* action, QObject* parent)
    : QObject(parent)
    , m_action(action)
{
}

ClickActionFilter::~ClickActionFilter()
{
    // The filter owns the action it was given: nobody may use the action once the filter is gone.
    // A null action does no harm here or in eventFilter.
    delete m_action;
}

// Makes a widget without a click signal act as a button. A press of any mouse button counts, and
// it is consumed even without an action, so the watched widget never sees it.
bool ClickActionFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (m_action)
            m_action->trigger();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

