/*
 * Shows a window in which the user picks a folder to move, copy or save to, or picks files to add.
 * The constructor builds and connects the widgets, then fills the tree from the library's records,
 * creating missing folder directories on the way. Rows below the root carry their id and path as
 * item data; OK reads these back and sends them in the signal that fits the select type. The
 * window then closes, and closeEvent sends signalClose whether or not a choice was made. Type and
 * filter steer the filling, so the rows reflect the values held when InitFolderTree last ran.
 */
#include "widgets/selectwidget.h"

#include "core/commonfunc.h"
#include "core/confighelper.h"
#include "core/helper.h"
#include "core/loghelper.h"
#include "library/records.h"
#include "library/safename.h"
#include "widgets/dialogchrome.h"
#include "widgets/floatingwindow.h"
#include "widgets/selecttreeitemdelegate.h"
#include "widgets/selecttreewidget.h"
#include "widgets/vtoolbutton.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

namespace {

// Item data of the folder trees, shared with the folder panel's tree.
enum ItemRole : int {
    // The offsets leave out 3 and 10. Renumbering would break the match with the other tree that
    // uses the same values.
    RoleViewKind = Qt::UserRole + 1, // 257
    RoleId = Qt::UserRole + 2,       // 258
    RoleParentId = Qt::UserRole + 4, // 260
    RoleCloudId = Qt::UserRole + 5,  // 261
    // Not set on the root row, where it reads as an empty string.
    RolePath = Qt::UserRole + 6,     // 262
    // Folder rows keep a resource path here, while file rows keep the scaled pixmap itself, so a
    // reader has to check RoleKind first. The same holds for the next two roles.
    RoleIcon = Qt::UserRole + 7,     // 263
    RolePressedIcon = Qt::UserRole + 8, // 264
    RoleCurrentIcon = Qt::UserRole + 9, // 265
    RoleKind = Qt::UserRole + 11,    // 267
};

// The "My Folder" view of the folder panel.
constexpr int kViewMyFolder = 1;
// An item without RoleKind also reads as 0, so it counts as a folder and is not returned as a
// file.
constexpr int kKindFolder = 0;
constexpr int kKindFile = 1;

// Top-level folders name this id as their parent. The root row itself is made in code and does not
// come from the folder records.
const char* const kRootId = "qx0000000";
const char* const kFolderIcon = ":/images/MainWindow/FolderWidget/myFolder.svg";
const char* const kFolderPressedIcon = ":/images/MainWindow/FolderWidget/myFolder_pressed.svg";

struct BuiltInFolder {
    const char* id;
    const char* text;
    const char* icon;
    const char* pressedIcon;
};

// The texts are only marked for translation here; addFolderItem passes them to tr. The context
// must stay "SelectWidget", or the lookup no longer finds them.
const BuiltInFolder kBuiltInFolders[] = {
    {"qx0000001", QT_TRANSLATE_NOOP("SelectWidget", "My Documents"),
     ":/images/MainWindow/FolderWidget/myDocuments.svg", ":/images/MainWindow/FolderWidget/myDocuments_pressed.svg"},
    {"qx0000002", QT_TRANSLATE_NOOP("SelectWidget", "My Books"), ":/images/MainWindow/FolderWidget/myBooks.svg",
     ":/images/MainWindow/FolderWidget/myBooks_pressed.svg"},
    {"qx0000003", QT_TRANSLATE_NOOP("SelectWidget", "My Scans"), ":/images/MainWindow/FolderWidget/myScans.svg",
     ":/images/MainWindow/FolderWidget/myScans_pressed.svg"},
    {"qx0000004", QT_TRANSLATE_NOOP("SelectWidget", "My Input Files"),
     ":/images/MainWindow/FolderWidget/myInput.svg", ":/images/MainWindow/FolderWidget/myInput_pressed.svg"},
    {"qx0000005", QT_TRANSLATE_NOOP("SelectWidget", "My Mobiles"), ":/images/MainWindow/FolderWidget/myDevices.svg",
     ":/images/MainWindow/FolderWidget/myDevices_pressed.svg"},
};

// Returns a pointer into the static table, which the caller must not free, or null for a folder
// that is not built in.
const BuiltInFolder* builtInFolder(const QString& id)
{
    for (const BuiltInFolder& folder : kBuiltInFolders) {
        if (id == QLatin1String(folder.id))
            return &folder;
    }
    return nullptr;
}

int s(int px)
{
    return CommonFunc::sizeScale(px);
}

// The path with the symbolic links of its existing part resolved; the part
// that does not exist yet follows as written.
QString resolvedPath(const QString& path)
{
    QString existing = QDir::cleanPath(path);
    QStringList missing;
    // Cuts names off the end until something exists. With only /data/lib on disk, /data/lib/A/B
    // collects B, then A in front of it, and stops at /data/lib.
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const int slash = existing.lastIndexOf(QLatin1Char('/'));
        // A relative path with none of its parts on disk runs out of slashes and is returned
        // merely cleaned.
        if (slash < 0)
            return QDir::cleanPath(path);
        missing.prepend(existing.mid(slash + 1));
        existing = existing.left(slash);
    }
    // An empty rest means that even the first name below / is missing, so the root directory is
    // the existing part.
    QString resolved = existing.isEmpty() ? QStringLiteral("/") : QFileInfo(existing).canonicalFilePath();
    if (resolved.isEmpty())
        return QDir::cleanPath(path);
    if (!missing.isEmpty())
        resolved += QLatin1Char('/') + missing.join(QLatin1Char('/'));
    return QDir::cleanPath(resolved);
}

// The added slash keeps a sibling such as "/lib/My Folder2" from passing as part of "/lib/My
// Folder". The root itself does not count as below. Both sides are resolved, so a link in the
// root's own path does not spoil the comparison.
bool liesBelow(const QString& path, const QString& root)
{
    return resolvedPath(path).startsWith(resolvedPath(root) + QLatin1Char('/'));
}

// The suffixes named by "*.suffix" patterns in a filter, in lower case.
QStringList filterSuffixes(const QString& filter)
{
    QStringList suffixes;
    if (filter.isEmpty())
        return suffixes;
    // "Images (*.PNG *.jpg)" gives png and jpg. "*.*" gives nothing, and addFileItems takes an
    // empty list as no restriction.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
    QRegularExpressionMatchIterator it = pattern.globalMatch(filter);
    while (it.hasNext())
        suffixes << it.next().captured(1).toLower();
    return suffixes;
}

} // namespace

SelectWidget::SelectWidget(QString userId, LoginType type, SelectType selectType, QWidget* parent)
    : VMoveWidget(parent)
    , m_userId(std::move(userId))
    , m_loginType(type)
    , m_selectType(selectType)
{
    // Must be read before initUI, which puts the font name into the style sheets.
    m_fontFamily = ConfigHelper::getFontFamillyName();
    DialogChrome::loadPictures();

    initUI();
    initConnect();
    initText();
    // Comes last because it needs the tree and also switches the OK button off.
    InitFolderTree();

    DialogChrome::setUpModalWindow(this, FloatingWindow::toolFlags() | Qt::FramelessWindowHint,
                                   QSize(s(530), s(460)));
}

void SelectWidget::initUI()
{
    setObjectName(QStringLiteral("SelectWidget"));
    setStyleSheet(DialogChrome::frameStyle(objectName()));

    const DialogChrome::TitleBar titleBar = DialogChrome::addTitleBar(
        this, QStringLiteral("Select"), QSize(s(510), s(46)),
        QStringLiteral("QLabel{color:#000000;font-size:%1px;font-weight:bold;font-family:'%2';}")
            .arg(s(18))
            .arg(m_fontFamily));
    titleBar.widget->layout()->setContentsMargins(s(10), 0, s(4), 0);
    m_titleLabel = titleBar.title;
    m_closeButton = titleBar.closeButton;

    m_tree = new SelectTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("SelectTreeWidget"));
    m_tree->setFixedSize(s(500), s(340));
    m_tree->setColumnCount(1);
    m_tree->setRootIsDecorated(false);
    // The delegate draws the expand arrow itself, so Qt's own branch area is removed: no root
    // decoration, no indentation and, in the style sheet, no branch image.
    m_tree->setIndentation(0);
    m_tree->setFocusPolicy(Qt::NoFocus);
    m_tree->setStyleSheet(
        QStringLiteral("QTreeWidget{border:none;border-top:1px solid #EEF0F3;border-bottom:1px solid #EEF0F3;"
                       "background:#FFFFFF;font-size:%1px;font-family:'%2';}"
                       "QTreeWidget::item{min-height:%3px;max-height:%3px;}"
                       "QTreeWidget::branch{image:none;border-image:none;}")
            .arg(s(16))
            .arg(m_fontFamily)
            .arg(s(40)));
    // Needs m_tree, and is run again by setSelectType when the type changes.
    applySelectionMode();

    m_cancelButton = DialogChrome::addPushButton(
        this, QStringLiteral("SelectCancelButton"), QSize(s(160), s(40)),
        DialogChrome::pushButtonStyle(m_fontFamily, false) + QStringLiteral("QPushButton:disabled{color:#A0A0A0;}"));
    m_okButton = DialogChrome::addPushButton(
        this, QStringLiteral("SelectOKButton"), QSize(s(160), s(40)),
        DialogChrome::pushButtonStyle(m_fontFamily, true)
            + QStringLiteral("QPushButton:disabled{background-color:#A7C7FB;color:#FFFFFF;}"));
    m_okButton->setDefault(true);
    QHBoxLayout* buttonLayout = DialogChrome::addButtonRow(m_cancelButton, m_okButton);
    buttonLayout->setContentsMargins(0, 0, s(5), 0);

    // 46 + 340 + 40 of the 460 high window are taken; the rest is spacing.
    auto* layout = new QVBoxLayout(this);
    // Before scaling, 530 less 10 at each side leaves the 510 of the title bar. In height, 426 for
    // the parts, 14 for the margins and two gaps of 10 make 460.
    layout->setContentsMargins(s(10), s(2), s(10), s(12));
    layout->setSpacing(s(10));
    layout->addWidget(titleBar.widget, 0, Qt::AlignHCenter);
    layout->addWidget(m_tree, 0, Qt::AlignHCenter);
    layout->addLayout(buttonLayout);
    layout->addStretch();
}

void SelectWidget::initConnect()
{
    connect(m_closeButton, &VToolButton::clicked, this, &SelectWidget::btn_Close_Clicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &SelectWidget::btn_Cancel_Clicked);
    connect(m_okButton, &QPushButton::clicked, this, &SelectWidget::btn_OK_Clicked);
    // Clearing the tree keeps its model and selection model, so this connection survives a refill.
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection&) { slotSelectionChanged(selected); });
}

void SelectWidget::initText()
{
    switch (m_selectType) {
    case SELECT_COPY:
        m_titleLabel->setText(tr("Copy selected documents to ..."));
        break;
    case SELECT_SAVE:
        m_titleLabel->setText(tr("Save to ..."));
        break;
    case SELECT_ADD:
        m_titleLabel->setText(tr("Select the file or folder you want to add"));
        break;
    // An unknown type gets the wording for moving.
    case SELECT_MOVE:
    default:
        m_titleLabel->setText(tr("Move selected documents to ..."));
        break;
    }
    m_cancelButton->setText(tr("Cancel"));
    m_okButton->setText(tr("OK"));
}

// MultiSelection lets each click toggle a row without a modifier key, which suits adding several
// files. An unknown type leaves the current mode in place.
void SelectWidget::applySelectionMode()
{
    switch (m_selectType) {
    case SELECT_MOVE:
    case SELECT_COPY:
    case SELECT_SAVE:
        m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
        break;
    case SELECT_ADD:
        m_tree->setSelectionMode(QAbstractItemView::MultiSelection);
        break;
    default:
        break;
    }
}

// Updates title and selection mode but leaves the rows alone. File rows and the filter take effect
// in InitFolderTree, so that has to run afterwards for them to show.
void SelectWidget::setSelectType(SelectType selectType, QString filter)
{
    m_selectType = selectType;
    m_fileFilter = std::move(filter);
    initText();
    applySelectionMode();
}

// No separator is put before the user id, so the base path must end in a slash: "/data/" and "u1"
// give "/data/u1/My Folder".
QString SelectWidget::libraryRoot() const
{
    return Helper::baseSoftwareDataPath() + m_userId + QStringLiteral("/My Folder");
}

// Returns false when the folder must be left out of the tree. The callers then skip its whole
// subtree too, since they never descend into it.
bool SelectWidget::prepareFolderPath(const QString& folderName, const QString& path) const
{
    // Folder names come from the user and from the cloud; one that would
    // climb out of the library, or a link that points elsewhere, must not
    // make the chooser create directories outside it.
    // Without a data root the path would be taken relative to the working
    // folder.
    const QString root = libraryRoot();
    if (!QDir::isAbsolutePath(root) || !LibraryNames::isSafeComponent(folderName) || !liesBelow(path, root))
        return false;
    // Reached only after all three checks. Parents are handled before their children, so
    // directories are made from the top down.
    if (!QFileInfo::exists(path))
        CommonFunc::createDir(path);
    return true;
}

void SelectWidget::InitFolderTree()
{
    m_tree->clear();
    const QStringList suffixes = filterSuffixes(m_fileFilter);

    auto* root = new QTreeWidgetItem(m_tree);
    root->setText(0, tr("My Folder"));
    root->setIcon(0, QIcon(QLatin1String(kFolderIcon)));
    root->setData(0, RoleViewKind, kViewMyFolder);
    root->setData(0, RoleId, QLatin1String(kRootId));
    root->setData(0, RoleIcon, QLatin1String(kFolderIcon));
    root->setData(0, RolePressedIcon, QLatin1String(kFolderPressedIcon));
    root->setData(0, RoleCurrentIcon, QLatin1String(kFolderIcon));
    root->setData(0, RoleKind, kKindFolder);

    QList<FolderData> folders;
    Helper::Select_FolderInfo(folders);
    // One list serves the whole fill, so a folder met in one branch is not added again as a
    // subfolder in another.
    QStringList visited;
    const QString base = libraryRoot() + QLatin1Char('/');
    for (const FolderData& folder : folders) {
        // Deeper folders are skipped here because addSubFolders fetches them through their parent.
        if (folder.parentId != QLatin1String(kRootId))
            continue;
        const QString path = base + folder.folderName;
        if (!prepareFolderPath(folder.folderName, path)) {
            QXLOG_WARN("folder chooser: folder %s left out, its name leads out of the library",
                       qUtf8Printable(folder.id));
            continue;
        }
        // Noted before descending, so that a descendant naming this folder as its child finds it
        // already listed.
        visited << folder.id;
        QTreeWidgetItem* item = addFolderItem(root, folder, path, builtInFolder(folder.id) != nullptr);
        if (m_selectType == SELECT_ADD)
            addFileItems(item, folder.id, path, suffixes);
        addSubFolders(item, folder.id, path, suffixes, visited);
    }

    // Clearing the tree dropped the selection, so OK stays off until slotSelectionChanged sees a
    // usable row.
    m_okButton->setEnabled(false);
    m_tree->expandAll();
    // The cast fails for Qt's default delegate, so the first fill installs ours and later fills
    // keep it. The tree owns it as its parent.
    if (!qobject_cast<SelectTreeItemDelegate*>(m_tree->itemDelegate()))
        m_tree->setItemDelegate(new SelectTreeItemDelegate(m_tree));
}

QTreeWidgetItem* SelectWidget::addFolderItem(QTreeWidgetItem* parent, const FolderData& folder,
                                             const QString& path, bool builtIn)
{
    // Only top-level folders may take the built-in look; addSubFolders passes false, so a nested
    // folder keeps its own name and the plain icon.
    const BuiltInFolder* known = builtIn ? builtInFolder(folder.id) : nullptr;
    const QString icon = QLatin1String(known ? known->icon : kFolderIcon);
    const QString pressedIcon = QLatin1String(known ? known->pressedIcon : kFolderPressedIcon);

    auto* item = new QTreeWidgetItem(parent);
    // Only the shown text is translated. The path still uses the recorded folder name, so changing
    // the language does not move directories.
    item->setText(0, known ? tr(known->text) : folder.folderName);
    item->setIcon(0, QIcon(icon));
    item->setData(0, RoleViewKind, kViewMyFolder);
    item->setData(0, RoleId, folder.id);
    item->setData(0, RoleParentId, folder.parentId);
    item->setData(0, RoleCloudId, folder.cloudFolderId);
    item->setData(0, RolePath, path);
    item->setData(0, RoleIcon, icon);
    item->setData(0, RolePressedIcon, pressedIcon);
    item->setData(0, RoleCurrentIcon, icon);
    item->setData(0, RoleKind, kKindFolder);
    return item;
}

void SelectWidget::addFileItems(QTreeWidgetItem* folderItem, const QString& folderId,
                                const QString& folderPath, const QStringList& suffixes)
{
    QList<FileData> files;
    Helper::Select_Folder_files(folderId, files);
    const QSize iconSize(s(100), s(100));
    for (const FileData& file : files) {
        const int dot = file.fileName.lastIndexOf(QLatin1Char('.'));
        // Skips names without a suffix: "scan" has no dot, and in "scan." the dot at 4 is the last
        // of 5 characters. "a.b.PDF" goes on with "pdf", which matches the lower-case filter list.
        if (dot < 0 || dot == file.fileName.size() - 1)
            continue;
        const QString suffix = file.fileName.mid(dot + 1).toLower();
        if (!suffixes.isEmpty() && !suffixes.contains(suffix))
            continue;
        // Checked before the name is joined to the folder path, so an unsafe name is never looked
        // up on disk.
        if (!LibraryNames::isSafeComponent(file.fileName))
            continue;
        const QString path = folderPath + QLatin1Char('/') + file.fileName;
        // A recorded file that is missing on disk gets no row, unlike a folder, whose directory is
        // created.
        if (!QFileInfo::exists(path))
            continue;

        QPixmap icon;
        CommonFunc::picIconScale(icon, path, iconSize);
        auto* item = new QTreeWidgetItem(folderItem);
        item->setText(0, file.fileName);
        item->setIcon(0, QIcon(icon));
        item->setData(0, RoleViewKind, kViewMyFolder);
        item->setData(0, RoleId, file.fileId);
        item->setData(0, RoleParentId, folderId);
        item->setData(0, RoleCloudId, file.cloudFileId);
        item->setData(0, RolePath, path);
        item->setData(0, RoleIcon, icon);
        item->setData(0, RolePressedIcon, icon);
        item->setData(0, RoleCurrentIcon, icon);
        item->setData(0, RoleKind, kKindFile);
    }
}

// Adds the subfolders depth first, each with its files in SELECT_ADD mode. If A holds B and B
// lists A again, A is already in visited when B is read, and the descent ends there.
void SelectWidget::addSubFolders(QTreeWidgetItem* folderItem, const QString& folderId,
                                 const QString& folderPath, const QStringList& suffixes, QStringList& visited)
{
    QList<FolderData> children;
    Helper::Select_Folder_ChildernFolders(folderId, children);
    for (const FolderData& child : children) {
        // A parent chain that loops back would otherwise never end.
        if (visited.contains(child.id))
            continue;
        // Built from the parent's path, so nesting in the tree matches nesting on disk.
        const QString path = folderPath + QLatin1Char('/') + child.folderName;
        if (!prepareFolderPath(child.folderName, path)) {
            QXLOG_WARN("folder chooser: folder %s left out, its name leads out of the library",
                       qUtf8Printable(child.id));
            continue;
        }
        visited << child.id;
        QTreeWidgetItem* item = addFolderItem(folderItem, child, path, false);
        if (m_selectType == SELECT_ADD)
            addFileItems(item, child.id, path, suffixes);
        addSubFolders(item, child.id, path, suffixes, visited);
    }
}

void SelectWidget::slotSelectionChanged(const QItemSelection& selected)
{
    for (const QModelIndex& index : selected.indexes()) {
        if (index.column() != 0)
            continue;
        // The root row has no path to hand out, so it cannot be confirmed as a target.
        m_okButton->setEnabled(index.data(RoleId).toString() != QLatin1String(kRootId));
    }
}

void SelectWidget::btn_Close_Clicked()
{
    close();
}

// Sends no choice; the receiver only gets signalClose from closeEvent.
void SelectWidget::btn_Cancel_Clicked()
{
    close();
}

void SelectWidget::btn_OK_Clicked()
{
    switch (m_selectType) {
    case SELECT_MOVE:
    case SELECT_COPY:
    case SELECT_SAVE: {
        // Without a current row no choice is sent, but the window still closes.
        const QTreeWidgetItem* item = m_tree->currentItem();
        if (!item)
            break;
        const QString id = item->data(0, RoleId).toString();
        const QString path = item->data(0, RolePath).toString();
        if (m_selectType == SELECT_MOVE)
            emit signalMove(id, path);
        else if (m_selectType == SELECT_COPY)
            emit signalCopy(id, path);
        else
            emit signalSave(id, path);
        break;
    }
    case SELECT_ADD: {
        QStringList ids;
        QStringList paths;
        // Ids and paths are appended together, so equal positions belong to the same file.
        // Selected folders are passed over, and both lists can be empty when only folders were
        // selected.
        for (const QModelIndex& index : m_tree->selectionModel()->selectedIndexes()) {
            if (index.data(RoleKind).toInt() != kKindFile)
                continue;
            ids << index.data(RoleId).toString();
            paths << index.data(RolePath).toString();
        }
        emit signalSelected(ids, paths);
        break;
    }
    default:
        break;
    }
    // Comes after the emits, so the choice is sent before signalClose.
    close();
}

// Runs for OK, Cancel, the title bar button and a close by the window system alike, so signalClose
// alone does not mean that the user cancelled.
void SelectWidget::closeEvent(QCloseEvent* event)
{
    emit signalClose();
    event->accept();
}
