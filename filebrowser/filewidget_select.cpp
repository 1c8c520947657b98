// The pane's check marks, the "Selected All" box and the header's check box,
// the toolbar that follows the checked rows, pushing a row again from its
// sync icon, and the end of an inline rename on disk and in the library.
#include "filebrowser/filewidget.h"

#include "core/helper.h"
#include "core/loghelper.h"
#include "core/syshelper.h"
#include "filebrowser/fileitemmodel.h"
#include "filebrowser/fileviews.h"
#include "filebrowser/jobs/jobdisk.h"
#include "filebrowser/jobs/librarytransfer.h"
#include "filebrowser/renamecheck.h"
#include "filebrowser/viewgeometry.h"
#include "library/safename.h"
#include "sync/fileitemrole.h"
#include "widgets/tooltipwidget.h"
#include "widgets/vheaderview.h"
#include "widgets/vtoolbutton.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QToolTip>

namespace {

bool isFolderRow(const QStandardItem* item)
{
    return item->data(ROLE_KIND).toString() == QLatin1String("Folder");
}

void setMark(QStandardItem* item, bool checked)
{
    if (checked) {
        item->setCheckable(true);
        item->setCheckState(Qt::Checked);
    } else {
        item->setCheckState(Qt::Unchecked);
        item->setCheckable(false);
    }
}

bool isMarked(const QStandardItem* item)
{
    return item->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

// Selects every row; the views select one row at a time unless the control
// key is held, so their own selectAll() would do nothing.
void selectAllRows(QAbstractItemView* view)
{
    QAbstractItemModel* model = view->model();
    if (!model || model->rowCount() == 0)
        return;
    const QItemSelection all(model->index(0, 0), model->index(model->rowCount() - 1, model->columnCount() - 1));
    view->selectionModel()->select(all, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QPoint cursorIn(const QAbstractItemView* view)
{
    return view->viewport()->mapFromGlobal(QCursor::pos());
}

} // namespace

QAbstractItemView* FileWidget::currentView() const
{
    switch (m_pages->currentIndex()) {
    case 0:
        return m_listView;
    case 1:
        return m_tableView;
    default:
        return nullptr;
    }
}

QStandardItem* FileWidget::sourceItem(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid())
        return nullptr;
    const QModelIndex source = m_proxy->mapToSource(proxyIndex.sibling(proxyIndex.row(), 0));
    return source.isValid() ? m_model->itemFromIndex(source) : nullptr;
}

// ------------------------------------------------------------------ clicks

void FileWidget::slotItemClicked(QModelIndex index)
{
    QStandardItem* item = sourceItem(index);
    if (!item)
        return;
    if (index.column() == 0 && item->isEditable()) {
        judgeNameChange(index);
        return;
    }
    if (judgeCheckBoxState(index))
        return;
    if (m_viewType != TOOLBAR_MYFOLDER)
        return;
    judgeNameChange(index);
    if (!isSignedIn() || !syncIconHit(index))
        return;
    if (item->data(ROLE_SYNC_STATE).toInt() == 0)
        return;
    pushAgain(item);
}

bool FileWidget::syncIconHit(const QModelIndex& index) const
{
    if (m_pages->currentIndex() == 0)
        return ViewGeometry::iconSyncIconHit(m_listView->visualRect(index), cursorIn(m_listView));
    if (m_pages->currentIndex() == 1)
        return index.column() == 1 && m_model->columnCount() == 5;
    return false;
}

bool FileWidget::judgeCheckBoxState(const QModelIndex& index)
{
    QStandardItem* item = sourceItem(index);
    if (!item)
        return false;
    bool hit = false;
    if (m_pages->currentIndex() == 0)
        hit = ViewGeometry::iconCheckBoxHit(m_listView->visualRect(index), cursorIn(m_listView));
    else if (m_pages->currentIndex() == 1 && index.column() == 0)
        hit = ViewGeometry::tableCheckBoxHit(m_tableView->visualRect(index), cursorIn(m_tableView));
    QAbstractItemView* view = currentView();
    const bool selected = view && view->selectionModel() && view->selectionModel()->isSelected(index);

    showAllChecked(false);

    if (hit || m_multiSelect) {
        // With the control key held the mark follows the selection: a row the
        // click has just selected keeps its mark.
        if (isMarked(item))
            setMark(item, m_multiSelect && selected);
        else
            setMark(item, true);
    } else {
        setAllChecked(false);
        setMark(item, true);
    }
    refreshChecked(Refresh::ItemClick);
    return hit;
}

void FileWidget::setAllChecked(bool checked)
{
    for (int row = 0; row < m_model->rowCount(); ++row)
        setMark(m_model->item(row, 0), checked);
}

void FileWidget::showAllChecked(bool checked)
{
    {
        const QSignalBlocker blocker(m_selectAll);
        m_selectAll->setChecked(checked);
    }
    m_selectAll->setText(checked ? tr("Unselected All") : tr("Selected All"));
    m_header->setColumnChecked(0, checked ? Qt::Checked : Qt::Unchecked);
    m_headCheckState = checked ? Qt::Checked : Qt::Unchecked;
}

void FileWidget::selectInViews(bool all)
{
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(m_listView),
                                    static_cast<QAbstractItemView*>(m_tableView)}) {
        if (all)
            selectAllRows(view);
        else
            view->clearSelection();
    }
}

void FileWidget::refreshChecked(Refresh variant)
{
    refreshCountLabel();
    int folders = 0;
    int files = 0;
    for (const QStandardItem* item : checkedItems())
        ++(isFolderRow(item) ? folders : files);
    m_downloadButton->setEnabled(files + folders > 0);
    m_shareButton->setEnabled(files > 0);
    if (variant == Refresh::ItemClick && isSignedIn() && m_menuShareAction) {
        // The menu leaves out a hidden entry but not the widget it showed.
        m_menuShareAction->setVisible(files > 0);
        if (QWidget* holder = m_menuShare->parentWidget(); holder && holder != m_contextMenu)
            holder->setVisible(files > 0);
    }
    if (m_viewType == TOOLBAR_DELETED) {
        const bool any = files + folders > 0;
        if (any || variant != Refresh::SelectAllBox) {
            m_restoreButton->setEnabled(any);
            m_deleteSelectedButton->setEnabled(any);
        }
    }
}

void FileWidget::slot_HeadCheckBox_Change(int checked)
{
    m_selectAll->setText(checked == Qt::Checked ? tr("Unselected All") : tr("Selected All"));
    if (m_pages->currentIndex() == 0) {
        m_header->setColumnChecked(0, checked);
        if (checked == Qt::Checked || checked == Qt::Unchecked)
            selectInViews(checked == Qt::Checked);
    }
    if (m_model->rowCount() > 0) {
        if (checked == Qt::Checked || checked == Qt::Unchecked)
            setAllChecked(checked == Qt::Checked);
        m_headCheckState = checked;
    }
    refreshChecked(Refresh::SelectAllBox);
}

void FileWidget::on_columnSectionClicked(int column, int checked)
{
    if (column != 0)
        return;
    m_selectAll->setCheckState(Qt::CheckState(checked));
    m_selectAll->setText(checked == Qt::Checked ? tr("Unselected All") : tr("Selected All"));
    selectInViews(checked == Qt::Checked);
    refreshChecked(Refresh::HeaderClick);
}

// ------------------------------------------------------------- push again

void FileWidget::pushAgain(QStandardItem* item)
{
    const QString id = item->data(ROLE_ID).toString();
    const bool folder = isFolderRow(item);
    const bool online = SysHelper::SysHostNet();
    if (!online) {
        if (m_model->columnCount() == 5)
            setSysnIcon(m_model->item(item->row(), 1), 2);
        QXLOG_WARN("slotItemClicked::No Internet ......\n");
        toast(TooltipWidget::ICON_NO_INTERNET, tr("No Internet ..."), 1000);
    }
    if (folder) {
        if (BuiltinFolder::isBuiltin(id))
            return;
        if (!online) {
            Helper::Update_FolderSysnState(id, 2);
            return;
        }
        FolderData record;
        if (!Helper::Select_FolderData(id, record) || (record.updateStatus != 1 && record.updateStatus != 2))
            return;
        m_pendingFolderPushes.append(id);
        emit signalSysnWidgetShow(true);
        Helper::pushFolderInfo({record});
        return;
    }
    if (!online) {
        Helper::Update_FileSysnState(id, 2, -1);
        return;
    }
    FileData record;
    QByteArray thumbnail;
    if (!Helper::Select_FileAllData(id, record, thumbnail))
        return;
    const QString local = Helper::baseSoftwareDataPath()
        + Helper::ReadLastSettingConfIni(QStringLiteral("UserId"), QStringLiteral("UserId")) + record.filePath;
    if (!QFileInfo::exists(local)) {
        QXLOG_INFO("slotItemClicked file not exist , not be uploaded ,file: %s.", local.toUtf8().constData());
        return;
    }
    const int status = record.updateStatus;
    if (status != 1 && status != 2 && status != 5 && status != 6)
        return;
    m_pendingFilePushes.append(id);
    if (status == 1 || status == 2)
        emit signalSysnWidgetShow(true);
    Helper::pushFileInfo({record}, {thumbnail});
}

// ------------------------------------------------------------------ rename

void FileWidget::endRenames(bool restoreNames)
{
    QAbstractItemView* view = currentView();
    if (!view)
        return;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem* item = m_model->item(row, 0);
        if (restoreNames && item->isEditable() && !item->data(ROLE_NAME).toString().isEmpty())
            item->setText(item->data(ROLE_NAME).toString());
        item->setEditable(false);
        view->closePersistentEditor(m_proxy->mapFromSource(item->index()));
    }
}

void FileWidget::cancelRename(QStandardItem* item, QAbstractItemView* view, const QModelIndex& index)
{
    item->setText(item->data(ROLE_NAME).toString());
    item->setEditable(false);
    view->closePersistentEditor(index);
    view->setFocus(Qt::OtherFocusReason);
}

bool FileWidget::judgeNameChange(const QModelIndex& index)
{
    QStandardItem* item = sourceItem(index);
    QAbstractItemView* view = currentView();
    if (!item)
        return false;
    if (index.column() != 0) {
        const QModelIndex nameIndex = index.sibling(index.row(), 0);
        if (view)
            view->closePersistentEditor(nameIndex);
        if (!item->data(ROLE_NAME).toString().isEmpty())
            item->setText(item->data(ROLE_NAME).toString());
        item->setEditable(false);
        return false;
    }
    if (!item->isEditable()) {
        endRenames(true);
        return false;
    }
    if (!view)
        return true;

    const QRect rect = view->visualRect(index);
    const QPoint mouse = cursorIn(view);
    const bool cancel = view == m_listView ? ViewGeometry::iconRenameCancels(rect, mouse)
                                           : ViewGeometry::tableRenameCancels(rect, mouse);
    endRename(view, index, !cancel);
    return true;
}

void FileWidget::endRename(QAbstractItemView* view, const QModelIndex& index, bool confirm)
{
    QStandardItem* item = sourceItem(index);
    if (!item || !view)
        return;
    // The editor hands its text to the row when it loses the focus; read it
    // from the editor itself so an end that keeps the focus loses nothing.
    QString typed = item->text();
    if (auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(index)))
        typed = editor->text();
    if (!confirm) {
        cancelRename(item, view, index);
        return;
    }
    item->setEditable(false);
    view->closePersistentEditor(index);
    view->setFocus(Qt::OtherFocusReason);

    const QString oldName = item->data(ROLE_NAME).toString();
    const QString newName = typed.trimmed();
    // Nothing to do for an unchanged name: renaming a thing onto itself
    // would only move it to a numbered name.
    if (newName.isEmpty() || newName == oldName) {
        item->setText(oldName);
        return;
    }
    const QString kind = item->data(ROLE_KIND).toString();
    const RenameCheck::Result checked =
        RenameCheck::check(newName, newName.size(), RenameCheck::protectedSuffix(oldName, kind));
    if (checked.text != newName || newName.size() > RenameEditor::MAX_LENGTH
        || !LibraryNames::isSafeComponent(newName)) {
        renameRefused(item, oldName, tr("This name cannot be used: %1").arg(newName));
        return;
    }
    if (isFolderRow(item))
        renameFolder(item, oldName, newName);
    else
        renameFile(item, oldName, newName);
}

void FileWidget::renameFile(QStandardItem* item, const QString& oldName, const QString& newName)
{
    const QString id = item->data(ROLE_ID).toString();
    const QString folderId = item->data(ROLE_PARENT_ID).toString();
    const QString storedPath = item->data(ROLE_PATH).toString();
    const bool cloudOnly = storedPath.startsWith(QLatin1String("https://"));
    QString relative;
    const QString dir = folderDirectory(folderId, &relative);
    if (dir.isEmpty()) {
        renameRefused(item, oldName, tr("The folder of %1 cannot be found.").arg(oldName));
        return;
    }

    // The free name is found before anything moves, among the folder's
    // records and the entries on disk, so that name and path always agree.
    QList<FileData> taken = Helper::Select_LikeFileNameByFolderID(folderId, newName);
    const QFileInfo wanted(newName);
    const QStringList onDisk = QDir(dir).entryList({wanted.completeBaseName() + QLatin1Char('*')},
                                                   QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& entry : onDisk) {
        FileData entryData;
        entryData.fileName = entry;
        taken.append(entryData);
    }
    const QString name = Helper::ProcessSameFileName(taken, newName);

    QString path = storedPath;
    const QString from = dir + QLatin1Char('/') + oldName;
    const QString to = dir + QLatin1Char('/') + name;
    if (!cloudOnly) {
        if (!QFileInfo::exists(from)) {
            renameRefused(item, oldName, tr("File does not exist: %1").arg(oldName));
            return;
        }
        if (!QFile::rename(from, to)) {
            renameRefused(item, oldName, tr("%1 could not be renamed.").arg(oldName));
            return;
        }
        path = relative + QLatin1Char('/') + name;
    }
    if (!Helper::Update_FileName(id, name, path)) {
        if (!cloudOnly)
            QFile::rename(to, from);
        renameRefused(item, oldName, name + tr(" already exists"));
        return;
    }
    renameDone(item, name);
}

void FileWidget::renameFolder(QStandardItem* item, const QString& oldName, const QString& newName)
{
    const QString id = item->data(ROLE_ID).toString();
    if (BuiltinFolder::isBuiltin(id)) {
        item->setText(oldName);
        return;
    }
    const QString parentDir = folderDirectory(item->data(ROLE_PARENT_ID).toString());
    if (parentDir.isEmpty()) {
        renameRefused(item, oldName, tr("The folder of %1 cannot be found.").arg(oldName));
        return;
    }
    // Free among the siblings' records as well as on the disk: a sibling
    // made on another device may have no directory here yet, and two
    // folders must never share one.
    JobDisk::NameRule wholeName;
    wholeName.keepSuffix = false;
    const QString name = JobDisk::reserveFreeName(
        newName, parentDir, LibraryTransfer::namesInFolder(item->data(ROLE_PARENT_ID).toString(), id), wholeName);
    const auto release = qScopeGuard([&] { JobDisk::releaseName(parentDir + QLatin1Char('/') + name); });

    // Disk first: the library only follows a rename that happened, and a
    // library that refuses puts the directory back.
    const QString from = parentDir + QLatin1Char('/') + oldName;
    const QString to = parentDir + QLatin1Char('/') + name;
    const bool onDisk = QFileInfo(from).isDir();
    if (onDisk && !QDir().rename(from, to)) {
        renameRefused(item, oldName, tr("%1 could not be renamed.").arg(oldName));
        return;
    }
    if (!Helper::Update_FolderName(id, name)) {
        if (onDisk)
            QDir().rename(to, from);
        renameRefused(item, oldName, tr("%1 could not be renamed.").arg(oldName));
        return;
    }
    qInfo().noquote() << from << "rename " << to;
    renameDone(item, name);
}

void FileWidget::renameDone(QStandardItem* item, const QString& name)
{
    item->setData(name, ROLE_NAME);
    item->setText(name);
    item->setToolTip(name);
    if (isSignedIn()) {
        item->setData(1, ROLE_SYNC_STATE);
        if (m_model->columnCount() == 5)
            setSysnIcon(m_model->item(item->row(), 1), 1);
    }
    // The click that confirmed is still being handled by the view, which
    // reads its index after the handler returns: set the model up again
    // once it is done.
    QMetaObject::invokeMethod(
        this,
        [this] {
            emit signalFolder(m_viewType, m_currentFolderId);
            InitModel();
            emit signalSysn();
        },
        Qt::QueuedConnection);
}

void FileWidget::renameRefused(QStandardItem* item, const QString& oldName, const QString& message)
{
    item->setData(oldName, ROLE_NAME);
    item->setText(oldName);
    endRenames(false);
    if (QAbstractItemView* view = currentView())
        view->viewport()->update();
    QToolTip::showText(QCursor::pos(), message, this);
}
