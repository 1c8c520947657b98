// The pane's commands: New Folder, Download to a folder, Clear Recent, the
// shares, the sync button and the recycle-bin prompts; opening a row and
// finishing the work behind a cloud download; the context menu, the keys
// and moving rows to the recycle bin.
#include "filebrowser/filewidget.h"

#include "core/commonfunc.h"
#include "core/helper.h"
#include "core/loghelper.h"
#include "core/syshelper.h"
#include "filebrowser/copyoutjob.h"
#include "filebrowser/fileitemmodel.h"
#include "filebrowser/fileviews.h"
#include "filebrowser/jobs/jobdisk.h"
#include "filebrowser/movetobinjob.h"
#include "filebrowser/renamecheck.h"
#include "filebrowser/viewgeometry.h"
#include "library/safename.h"
#include "platform/desktopopener.h"
#include "platform/mailcomposer.h"
#include "sync/filedatebasethread.h"
#include "sync/fileitemrole.h"
#include "widgets/downloadwidget.h"
#include "widgets/loadingwidget.h"
#include "widgets/remindmessagebox.h"
#include "widgets/sharebylinkwidget.h"
#include "widgets/floatingwindow.h"
#include "widgets/tooltipwidget.h"
#include "widgets/vheaderview.h"
#include "widgets/vtoolbutton.h"

#include <QCheckBox>
#include <QCursor>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

namespace {

// The value ROLE_KIND holds for a folder row. Comparisons with it are case-sensitive, except in
// slotItemDoubleClicked, which upper-cases the kind and compares it with its own "FOLDER", so a
// change here has to be made there too.
const QString kFolderKind = QStringLiteral("Folder");

// ROLE_PATH doubles as a state: while it holds an https address the file still has to be fetched,
// and that address is what requestDownload passes on as the url. Any other value, an empty one
// included, counts as a local file.
bool isCloudOnly(const QString& path)
{
    return path.startsWith(QLatin1String("https://"));
}

bool isImage(const QString& path)
{
    static const QSet<QString> suffixes{QStringLiteral("JPG"), QStringLiteral("JPEG"), QStringLiteral("BMP"),
                                        QStringLiteral("PNG"), QStringLiteral("TIF"), QStringLiteral("TIFF")};
    // Only the part after the last dot counts, in any case: "scan.old.Jpeg" gives "JPEG" and
    // matches, while a name without a dot gives an empty suffix and does not.
    return suffixes.contains(QFileInfo(path).suffix().toUpper());
}

// A file handed on to the main window: its ids and where it lies on disk.
FileData handedFile(const QString& id, const QString& folderId, const QString& cloudId, const QString& path)
{
    FileData file;
    file.fileId = id;
    file.folderId = folderId;
    file.cloudFileId = cloudId;
    file.filePath = path;
    return file;
}

// A file the user has just worked with, for the recent files.
RencentInfo recentRecord(const QString& fileId)
{
    RencentInfo info;
    // The recent files are keyed by a number, while the rows carry their ids as text; text that is
    // not a number would turn into 0.
    info.fileId = fileId.toInt();
    info.updateStatus = 1;
    return info;
}

} // namespace

// ---------------------------------------------------------------- helpers

QList<QStandardItem*> FileWidget::checkedItems() const
{
    // Walks the proxy rather than the model, so the result follows the order on screen and leaves
    // out rows the proxy does not show. The items still belong to the model: the pointers are good
    // only until their rows are removed.
    QList<QStandardItem*> items;
    for (int row = 0; row < m_proxy->rowCount(); ++row) {
        QStandardItem* item = sourceItem(m_proxy->index(row, 0));
        if (item && item->data(Qt::CheckStateRole).toInt() == Qt::Checked)
            items << item;
    }
    return items;
}

// Turns a folder id into its directory on disk. An empty result means the folder could not be
// looked up or does not lie under "/My Folder"; callers have to test for it before adding a file
// name, or they would build a path from the root of the disk. In that case *relative is left
// untouched.
QString FileWidget::folderDirectory(const QString& folderId, QString* relative) const
{
    QString path;
    if (!Helper::SelectFolderRelativePath(folderId, path) || !path.startsWith(QLatin1String("/My Folder")))
        return QString();
    if (relative)
        *relative = path;
    // The parts are joined as they are, and only path is known here to begin with a slash: for
    // user "7" and path "/My Folder/Work" the result ends in "7/My Folder/Work".
    return Helper::baseSoftwareDataPath() + m_userId + path;
}

void FileWidget::showBusy()
{
    // Made on first use and again after each hideBusy, which forgets the widget. Calling this
    // while the overlay is already up just shows the same one again.
    if (!m_busy)
        m_busy = new LoadingWidget(this);
    m_busy->setTitle(m_downloadingText);
    m_busy->show();
}

void FileWidget::hideBusy()
{
    if (!m_busy)
        return;
    m_busy->hide();
    // Clearing the pointer makes a second hideBusy do nothing, which matters because several
    // download paths end in this call without knowing whether another has already been here.
    m_busy = nullptr;
}

void FileWidget::toast(int icon, const QString& text, int msec, bool parented)
{
    // Without a parent the tip is a window of its own; with one it is a child of the pane and is
    // destroyed along with it.
    auto* tip = new TooltipWidget(parented ? this : nullptr);
    tip->setObjectName(QStringLiteral("FilePaneToast"));
    FloatingWindow::openOver(tip, this);
    tip->setIcon(TooltipWidget::IconSet(icon));
    tip->setTextColor(TooltipWidget::COLOR_WHITE, text, false);
    tip->show();
    tip->setCloseTime(msec);
}

// Tells the user itself when there is no connection, so a caller only has to return on false.
// logLine decides about the log entry alone; the toast appears either way.
bool FileWidget::networkUp(bool logLine)
{
    if (SysHelper::SysHostNet())
        return true;
    if (logLine)
        QXLOG_WARN("No Internet ......\n");
    toast(TooltipWidget::ICON_NO_INTERNET, tr("No Internet ..."), 1000);
    return false;
}

void FileWidget::closeShareMenus()
{
    m_contextMenu->close();
    m_shareMenu->close();
    m_contextShareMenu->close();
}

// Shows a confirm box without blocking: the function returns at once, and confirmed runs later, if
// at all. Anything the callback needs must therefore still hold at that time, which is why the
// callers read the checked rows inside it or in what it calls.
void FileWidget::ask(const QString& question, const QString& explanation, std::function<void()> confirmed)
{
    auto* box = new ReMindMessageBox(this);
    box->setObjectName(QStringLiteral("FilePanePrompt"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTitle(tr("Remind"));
    box->setReMindType(ReMindMessageBox::REMIND_CONFIRM);
    box->setReMindIcon(ReMindMessageBox::REMIND_ICON_ERROR);
    box->setTextColor(question, true, false, ReMindMessageBox::REMIND_BLACK);
    box->setTextColor(explanation, false, false, ReMindMessageBox::REMIND_BLACK);
    connect(box, &ReMindMessageBox::signalCancel, this, &FileWidget::signalCloseMask);
    connect(box, &ReMindMessageBox::signalClose, this, &FileWidget::signalCloseMask);
    // Only cancel and close lift the mask here. After a confirm that is left to the callback,
    // directly as in Clear Recent or at the end of its work as in moveCheckedToBin; a callback
    // that forgets it leaves the window masked.
    connect(box, &ReMindMessageBox::signalConfirm, this, std::move(confirmed));
    emit signalStartMask();
    box->show();
}

// ------------------------------------------------------------- New Folder

void FileWidget::btn_NewFolderButton_Clicked()
{
    // Swallows further clicks for half a second, so a double click makes one folder, not two. The
    // button is also the timer's context, so nothing runs if it is destroyed first.
    m_newFolderButton->blockSignals(true);
    QTimer::singleShot(500, m_newFolderButton, [button = m_newFolderButton] { button->blockSignals(false); });

    FolderData current;
    // A new folder may only be made inside a folder that lies directly under the root, which keeps
    // user folders from nesting any deeper.
    if (!Helper::Select_FolderData(m_currentFolderId, current)
        || current.parentId != QLatin1String(BuiltinFolder::ROOT))
        return;
    const QString parentDir = folderDirectory(m_currentFolderId);
    if (parentDir.isEmpty())
        return;
    const QString base = tr("New Folder");
    QString dir = parentDir + QLatin1Char('/') + base;
    // Tries the plain name first, then counts up until nothing of that name exists: with "New
    // Folder" and "New Folder-1" present, n reaches 2 and the result is "New Folder-2". Files
    // count as well as directories.
    for (int n = 1; QFileInfo::exists(dir); ++n)
        dir = parentDir + QLatin1Char('/') + base + QStringLiteral("-%1").arg(n);
    const bool created = CommonFunc::createDir(dir);

    FolderData record;
    record.id = Helper::buildFolderId();
    // Taken from the directory actually chosen, so that the record carries the "-2" too and folder
    // name and disk stay in step.
    record.folderName = QFileInfo(dir).fileName();
    record.parentId = m_currentFolderId;
    record.createDate = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    record.syncFlag = 1;
    record.updateStatus = 1;
    QString newId;
    // The directory comes first and the record second, so no record is written for a directory
    // that could not be made. The row below takes newId, filled in by Insert_Folder, and not
    // record.id.
    if (created && Helper::Insert_Folder(record, newId)) {
        auto* item = new QStandardItem;
        item->setData(newId, ROLE_ID);
        item->setData(QString(), ROLE_CLOUD_ID);
        item->setData(m_currentFolderId, ROLE_PARENT_ID);
        item->setData(record.folderName, ROLE_NAME);
        item->setData(record.createDate, ROLE_CREATE_DATE);
        item->setData(QString(), ROLE_UPDATE_DATE);
        item->setData(kFolderKind, ROLE_KIND);
        item->setData(QString(), ROLE_SIZE_TEXT);
        item->setData(0, ROLE_STATUS);
        item->setData(1, ROLE_SYNC_STATE);
        item->setData(1, ROLE_THUMB_PENDING);
        item->setData(0, ROLE_THUMB_LOADED);
        item->setIcon(QIcon(QPixmap(QStringLiteral(":/images/FileType/folder.png"))
                                .scaled(200, 200, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        slotAddModelitem(item, m_currentFolderId);
    } else if (created) {
        // The record was refused, so the directory just made is taken away again; otherwise it
        // would stay on disk unknown to the library and push the next attempt to "New Folder-1".
        CommonFunc::deleteDirectory(dir);
    }
    emit signalFolder(m_viewType, m_currentFolderId);
}

// --------------------------------------------------------------- Download

void FileWidget::btn_DownLoadButton_Clicked()
{
    // Built and connected once, then reused. Connecting on every click would make
    // slotSeletedDownload run several times for one chosen path.
    if (!m_downloadDialog) {
        m_downloadDialog = new DownLoadWidget(this);
        connect(m_downloadDialog, &DownLoadWidget::signalClose, this, &FileWidget::signalCloseMask);
        connect(m_downloadDialog, &DownLoadWidget::signalDownLoadPath, this, &FileWidget::slotSeletedDownload);
    }
    const QList<QStandardItem*> checked = checkedItems();
    // names.first() below needs at least one entry, and the mask must not go up when no dialog
    // follows.
    if (checked.isEmpty())
        return;
    QStringList names;
    for (const QStandardItem* item : checked)
        names << item->data(ROLE_NAME).toString();
    m_downloadDialog->SetPixAndText(names.first(), names.join(QLatin1Char(';')));
    emit signalStartMask();
    m_downloadDialog->show();
}

// Runs when the dialog reports a destination. The checked rows are read again here, not carried
// over from the opening of the dialog, and are split three ways: folders and local files go to one
// CopyOutJob, cloud-only files to requestDownload.
void FileWidget::slotSeletedDownload(QString path)
{
    if (!JobDisk::isWritableFolder(path)) {
        toast(TooltipWidget::ICON_ERROR, tr("Cannot save into %1").arg(path), 2000);
        return;
    }
    showBusy();
    // Files only the cloud has are fetched first; everything else is copied
    // off the window thread, and the cloud-only files of a checked folder
    // follow once the folder has been made there.
    QList<CopyOutJob::Item> copies;
    for (const QStandardItem* item : checkedItems()) {
        const QString id = item->data(ROLE_ID).toString();
        const QString name = item->data(ROLE_NAME).toString();
        const QString folderId = item->data(ROLE_PARENT_ID).toString();
        const QString stored = item->data(ROLE_PATH).toString();
        // The name is about to become part of a path, both below the library and below the
        // destination, so one that is not a single plain component is left out.
        if (!LibraryNames::isSafeComponent(name))
            continue;
        if (item->data(ROLE_KIND).toString() == kFolderKind) {
            // The third field sets folders apart: it carries the folder's id, while files leave it
            // empty.
            copies << CopyOutJob::Item{folderDirectory(id), name, id};
            continue;
        }
        if (isCloudOnly(stored)) {
            // Entered before the request goes out, because slotOnFileDownloaded copies a file only
            // if its id is found here. The entry is also what keeps the overlay up until the file
            // arrives or fails.
            m_downloadTargets.insert(id, CopyOutJob::freeTarget(path, name));
            requestDownload(folderId, item->data(ROLE_CLOUD_ID).toString(), id, name, stored,
                            QStringLiteral("right_click"));
            continue;
        }
        const QString dir = folderDirectory(folderId);
        // If the folder cannot be resolved the source is left empty instead of being cut down to
        // "/name", which would point at the root of the disk.
        copies << CopyOutJob::Item{dir.isEmpty() ? QString() : dir + QLatin1Char('/') + name, name, QString()};
    }
    if (copies.isEmpty()) {
        // There is nothing for a job to do. The overlay stays only if downloads are still awaited;
        // they take it down themselves.
        if (m_downloadTargets.isEmpty())
            hideBusy();
        return;
    }
    auto* job = new CopyOutJob(path, copies, m_copyOutStop);
    // The job works on a pool thread, but with the pane as context this handler runs on the pane's
    // thread, so it may touch widgets and m_downloadTargets.
    connect(job, &CopyOutJob::finished, this,
            [this](const QStringList& folderIds, const QStringList& folderTargets, int failed) {
                // The two lists run side by side: folderTargets.at(i) is the directory made for
                // folderIds.at(i).
                for (int i = 0; i < folderIds.size(); ++i) {
                    QList<FileData> files;
                    Helper::Select_Folder_files(folderIds.at(i), files);
                    for (const FileData& file : qAsConst(files)) {
                        if (!LibraryNames::isSafeComponent(file.fileName) || !isCloudOnly(file.filePath))
                            continue;
                        // The file goes into the copied folder itself: for target "/out/Work" and
                        // file "a.pdf" it is "/out/Work/a.pdf". Should that name be taken by the
                        // time the file arrives, finishRightClickDownload picks a free one.
                        m_downloadTargets.insert(file.fileId, folderTargets.at(i) + QLatin1Char('/') + file.fileName);
                        requestDownload(file.folderId, file.cloudFileId, file.fileId, file.fileName, file.filePath,
                                        QStringLiteral("right_click"));
                    }
                }
                if (m_downloadTargets.isEmpty())
                    hideBusy();
                if (failed > 0)
                    toast(TooltipWidget::ICON_ERROR, m_downloadFailedText, 2000);
            });
    QThreadPool::globalInstance()->start(job);
}

void FileWidget::stopCopiesOut()
{
    // Every CopyOutJob started by slotSeletedDownload is handed this same flag, so one store
    // reaches them all. It is a request: the call does not wait for a job to end.
    m_copyOutStop->store(true);
}

// ----------------------------------------------------------- Clear Recent

void FileWidget::btn_ClearButton_Clicked()
{
    ask(QObject::tr("Are you sure you want to delete the recent files?"),
        QObject::tr("These items will be deleted immdiately. You can't undo this action."), [this] {
            if (Helper::Delete_Recent_Allfiles()) {
                // From the last row to the first, so that removing a row does not shift the ones
                // still to come. The view is emptied only after the stored list has been deleted.
                for (int row = m_model->rowCount() - 1; row >= 0; --row)
                    m_model->removeRow(row);
                if (m_model->rowCount() == 0)
                    resetEmptyView();
            }
            m_clearButton->setEnabled(false);
            emit signalCloseMask();
        });
}

void FileWidget::resetEmptyView()
{
    // Callers come here once m_model has no rows left. The select-all mark is taken back as well,
    // since it would otherwise claim rows that no longer exist.
    showAllChecked(false);
    m_tableView->horizontalHeader()->hide();
    setCurrentStackedWidget(2);
}

// ------------------------------------------------------------------ shares

QList<FileData> FileWidget::getcurrentSelectedFilesData(bool)
{
    // Returns only the checked files that are on disk now and starts downloads for the cloud-only
    // ones. Those are added to m_externalFiles as they arrive, and the whole batch goes out
    // through signalExternalDownLoadFile once m_externalTargets is empty. The list starts afresh
    // here, so files from an earlier call are not sent again.
    m_externalFiles.clear();
    QList<FileData> result;
    QList<RencentInfo> recent;
    for (const QStandardItem* item : checkedItems()) {
        if (item->data(ROLE_KIND).toString() == kFolderKind)
            continue;
        const QString id = item->data(ROLE_ID).toString();
        const QString name = item->data(ROLE_NAME).toString();
        const QString folderId = item->data(ROLE_PARENT_ID).toString();
        const QString cloudId = item->data(ROLE_CLOUD_ID).toString();
        const QString stored = item->data(ROLE_PATH).toString();
        const QString dir = folderDirectory(folderId);
        if (dir.isEmpty() || !LibraryNames::isSafeComponent(name))
            continue;
        const QString absolute = dir + QLatin1Char('/') + name;
        if (isCloudOnly(stored)) {
            m_externalTargets.insert(id, absolute);
            // The "external" trigger leads the answer back to this batch. With two local files and
            // one cloud file checked, result holds two now and the signal later carries three.
            requestDownload(folderId, cloudId, id, name, stored, QStringLiteral("external"));
            continue;
        }
        const FileData file = handedFile(id, folderId, cloudId, absolute);
        // Kept in both lists: result serves the caller at once, m_externalFiles the signal that
        // follows when downloads were needed.
        m_externalFiles << file;
        result << file;
        if (m_viewType == TOOLBAR_MYFOLDER)
            recent << recentRecord(id);
    }
    if (m_viewType == TOOLBAR_MYFOLDER && !recent.isEmpty())
        Helper::Insert_Recent_files(recent);
    return result;
}

void FileWidget::btn_ShareByEmailActionButton_Clicked()
{
    closeShareMenus();
    if (!networkUp(true))
        return;
    openMailApp_Mac(getcurrentSelectedFilesData(false));
}

bool FileWidget::openMailApp_Mac(const QList<FileData>& dateList)
{
    QStringList attachments;
    for (const FileData& file : dateList) {
        // Goes by what is on disk now, so a file that has disappeared since it was listed is left
        // out rather than failing the whole mail.
        if (!file.filePath.isEmpty() && QFileInfo(file.filePath).isFile())
            attachments << QFileInfo(file.filePath).absoluteFilePath();
    }
    QString error;
    if (MailComposer::compose(attachments, 5000, &error))
        return true;
    qWarning().noquote() << "Mail composer failed:" << error;
    toast(TooltipWidget::ICON_ERROR, tr("The mail program could not be opened."), 2000);
    return false;
}

void FileWidget::btn_ShareByLinkActionButton_Clicked()
{
    closeShareMenus();
    if (!networkUp(false))
        return;
    if (!m_shareDialog) {
        m_shareDialog = new ShareByLinkWidget(this);
        connect(m_shareDialog, &ShareByLinkWidget::signalClose, this, &FileWidget::signalCloseMask);
    }
    QString firstName;
    QStringList names;
    QList<QString> cloudIds;
    QList<QString> ids;
    for (const QStandardItem* item : checkedItems()) {
        if (item->data(ROLE_KIND).toString() == kFolderKind)
            continue;
        if (firstName.isEmpty())
            firstName = item->data(ROLE_NAME).toString();
        const QString cloudId = item->data(ROLE_CLOUD_ID).toString();
        // A link is made from cloud ids, so a file without one cannot be part of it. Names, cloud
        // ids and ids are appended together below and keep matching positions.
        if (cloudId.isEmpty())
            continue;
        names << item->data(ROLE_NAME).toString();
        cloudIds << cloudId;
        ids << item->data(ROLE_ID).toString();
    }
    // Leaves before the mask goes up; with no dialog shown, nothing would take it down again.
    if (cloudIds.isEmpty())
        return;
    m_shareDialog->SetPixAndText(firstName, names.join(QLatin1Char(';')));
    emit signalStartMask();
    Helper::getFileShareLink(cloudIds, ids);
    m_shareDialog->show();
}

void FileWidget::setQRcodeAndLink(QPixmap qr, QString link)
{
    // The dialog exists only after the first share by link, so a result that comes without one is
    // dropped.
    if (m_shareDialog)
        m_shareDialog->setQRcodeAndLink(qr, link);
}

void FileWidget::slotBtnSyncClicked()
{
    emit signalSysn();
}

void FileWidget::slotBtnRestoreClicked()
{
    ask(QObject::tr("Are you sure you want to restore the selected files?"),
        QObject::tr("These items will be restore immdiately. You can't undo this action."),
        [this] { slotRestoreFile(); });
}

void FileWidget::slotBtnDeleteSelectedClicked()
{
    ask(QObject::tr("Are you sure you want to delete the selected files?"),
        QObject::tr("These items will be deleted immdiately. You can't undo this action."),
        [this] { slotDeleteSelectedFile(); });
}

void FileWidget::slotBtnEmptyClicked()
{
    ask(QObject::tr("Are you sure you want to empty the trash?"),
        QObject::tr("This item will be deleted immdiately. You can't undo this action."),
        [this] { slotEmptyFile(); });
}

// ----------------------------------------------------------------- opening

void FileWidget::slotItemDoubleClicked(QModelIndex index)
{
    const QStandardItem* item = sourceItem(index);
    // An editable item is one being renamed, as slotMenuRenameFile makes it so; a double click
    // there belongs to the editor and must not open the file.
    if (!item || (m_viewType != TOOLBAR_RECENT && m_viewType != TOOLBAR_MYFOLDER) || item->isEditable())
        return;
    const QString kind = item->data(ROLE_KIND).toString().toUpper();
    const QString name = item->data(ROLE_NAME).toString();
    const QString id = item->data(ROLE_ID).toString();
    const QString cloudId = item->data(ROLE_CLOUD_ID).toString();
    const QString folderId = item->data(ROLE_PARENT_ID).toString();
    const QString stored = item->data(ROLE_PATH).toString();
    if (kind == QLatin1String("FOLDER")) {
        // Folders are entered only from My Folder; in Recent a double click on one does nothing.
        if (m_viewType == TOOLBAR_MYFOLDER)
            emit signalSetFolder(TOOLBAR_MYFOLDER, id);
        return;
    }
    if (isCloudOnly(stored)) {
        openCloudFile(id, folderId, cloudId, name, stored);
        return;
    }
    const QString dir = folderDirectory(folderId);
    // An unresolved folder is passed on as an empty path, which ends in the "File does not exist"
    // message there.
    slotProcessDoubleClickedFile(id, dir.isEmpty() ? QString() : dir + QLatin1Char('/') + name, folderId, cloudId);
}

void FileWidget::slotProcessDoubleClickedFile(QString fileId, QString localFilePath, QString folderId,
                                              QString fileCloudId)
{
    // Both a local double click and a finished "double_click" download end here. The second has
    // the overlay up from openCloudFile, so it is taken down before anything is opened or
    // reported.
    hideBusy();
    if (localFilePath.isEmpty() || !QFileInfo(localFilePath).isFile()) {
        toast(TooltipWidget::ICON_ERROR, tr("File does not exist: %1").arg(QFileInfo(localFilePath).fileName()), 2000);
        return;
    }
    // Images go to the main window by signal, everything else to the desktop's own program for the
    // type.
    if (isImage(localFilePath)) {
        emit signalStartImageToolApp(25, localFilePath, fileId, folderId, fileCloudId);
    } else if (!DesktopOpener::open(QUrl::fromLocalFile(localFilePath))) {
        toast(TooltipWidget::ICON_ERROR, tr("This type of file does not support editing."), 1000);
    }
    if (m_viewType == TOOLBAR_MYFOLDER)
        Helper::Insert_Recent_files({recentRecord(fileId)});
}

void FileWidget::finishRightClickDownload(const QString& fileId, const QString& localFilePath)
{
    // take() also removes the entry, and the caller relies on that when it tests m_downloadTargets
    // for the last file. The id must be known to be in there, or target would be empty.
    const QString target = m_downloadTargets.take(fileId);
    // A name that appeared in the meantime is kept: the copy takes the next
    // free one.
    const QFileInfo info(target);
    // The destination was chosen before the download began; its directory is made again in case it
    // has gone since.
    QDir().mkpath(info.absolutePath());
    const QString free = CopyOutJob::freeTarget(info.absolutePath(), info.fileName());
    // QFile::copy never overwrites: if the name is taken after all it returns false, and the toast
    // reports a failure.
    downloadToast(free, QFile::copy(localFilePath, free), 2, true);
}

void FileWidget::downloadToast(const QString& path, bool ok, int share, bool centred)
{
    auto* tip = new TooltipWidget(this);
    tip->setObjectName(QStringLiteral("FilePaneToast"));
    // The file name gets only a share of the tip so that the outcome behind it stays readable: at
    // a width of 300 and share 3, a longer name is cut in its middle to 100 pixels, which keeps
    // the suffix in sight.
    const QString name = tip->fontMetrics().elidedText(QFileInfo(path).fileName() + QStringLiteral("   "),
                                                       Qt::ElideMiddle, tip->width() / share);
    tip->setIcon(ok ? TooltipWidget::ICON_COMPLETE : TooltipWidget::ICON_ERROR);
    tip->setTextColor(TooltipWidget::COLOR_WHITE, name + (ok ? m_downloadedText : m_downloadFailedText), false);
    if (centred) {
        if (QScreen* screen = QGuiApplication::primaryScreen())
            tip->move(screen->geometry().center() - tip->rect().center());
    }
    tip->show();
    tip->setCloseTime(1000);
}

void FileWidget::openCloudFile(const QString& id, const QString& folderId, const QString& cloudId,
                               const QString& name, const QString& url)
{
    // One download per file: a second double click while it is on its way
    // would open the file twice when it arrives.
    if (m_openingIds.contains(id))
        return;
    // Must be set before the request: slotOnFileDownloaded opens a file only if its id is found
    // here. Both arrival and failure take the id out, so the file can be opened again afterwards.
    m_openingIds << id;
    showBusy();
    requestDownload(folderId, cloudId, id, name, url, QStringLiteral("double_click"));
}

void FileWidget::ensureDownloads()
{
    // The loader and its watch timer are made together on the first request, so the connections
    // below exist exactly once and either pointer being set implies the other once this returns.
    if (m_downloads)
        return;
    m_downloads = new FileDatebaseThread();
    m_downloads->setParent(this);
    connect(this, &FileWidget::signalDownLoadFile, m_downloads, &FileDatebaseThread::slotDownLoadFile);
    connect(m_downloads, &FileDatebaseThread::signalFileDownloaded, this, &FileWidget::slotOnFileDownloaded);
    connect(m_downloads, &FileDatebaseThread::signalFileDownloadFailed, this,
            [this](const QString& id, const QString&, const QString&, const QString& trigger) {
                downloadFailed(id, trigger);
            });
    connect(m_downloads, &FileDatebaseThread::signalDownloadActive, this, &FileWidget::downloadsMoving);
    m_downloadWatch = new QTimer(this);
    m_downloadWatch->setSingleShot(true);
    // Nothing heard of the downloads for the whole wait: every command
    // still waiting ends with a message, whatever is left of the queue.
    connect(m_downloadWatch, &QTimer::timeout, this, [this] {
        // A copy of the keys, because each downloadFailed takes its entry out of
        // m_pendingDownloads while the loop is running.
        const auto waiting = m_pendingDownloads.keys();
        for (const auto& [trigger, id] : waiting)
            downloadFailed(id, trigger);
    });
}

// The one way to start a download. The trigger, "double_click", "right_click" or "external", comes
// back with the answer and decides what happens to the file, so a new one needs its branch in both
// downloadFailed and slotOnFileDownloaded.
void FileWidget::requestDownload(const QString& folderId, const QString& cloudId, const QString& id,
                                 const QString& name, const QString& url, const QString& trigger)
{
    ensureDownloads();
    // Keyed by trigger and id together, so the same file can be awaited by a double click and a
    // share at once and each gets its own answer. The name is kept for the failure message. The
    // entry has to be in place before the signal, since an answer is matched against it.
    m_pendingDownloads.insert({trigger, id}, name);
    m_downloadWatch->start(m_downloadWaitMs);
    emit signalDownLoadFile(folderId, cloudId, id, name, url, trigger);
}

void FileWidget::downloadsMoving()
{
    if (!m_downloadWatch)
        return;
    // The wait measures silence, not total time: with a wait of 30 seconds, say, a download heard
    // from every 20 seconds runs on, and only 30 seconds without any news ends it. With nothing
    // pending the timer must stop.
    if (m_pendingDownloads.isEmpty())
        m_downloadWatch->stop();
    else
        m_downloadWatch->start(m_downloadWaitMs);
}

void FileWidget::downloadFailed(const QString& id, const QString& trigger)
{
    const QPair<QString, QString> key(trigger, id);
    // An entry that is gone has already been answered, so a failure reported twice, or after the
    // wait ran out, shows only one message.
    if (!m_pendingDownloads.contains(key))
        return;
    const QString name = m_pendingDownloads.take(key);
    // After the take, so that the last failure finds the list empty and stops the timer instead of
    // starting it again.
    downloadsMoving();
    // A download that will not arrive must not keep the overlay up or the
    // command waiting: it ends as failed, and what did arrive goes on.
    bool waited = false;
    if (trigger == QLatin1String("double_click"))
        waited = m_openingIds.removeAll(id) > 0;
    else if (trigger == QLatin1String("right_click"))
        waited = m_downloadTargets.remove(id) > 0;
    else if (trigger == QLatin1String("external"))
        waited = m_externalTargets.remove(id) > 0;
    // The command has stopped waiting for this file, so there is nothing to end and nothing to
    // tell the user.
    if (!waited)
        return;
    hideBusy();
    toast(TooltipWidget::ICON_ERROR, name + QStringLiteral("   ") + m_downloadFailedText, 2000);
    // A failure can be the last answer of a batch. Of three requested files, two may have arrived
    // before the third failed; the signal then goes out with those two and any local ones, where
    // otherwise the batch would never be handed over.
    if (trigger == QLatin1String("external") && m_externalTargets.isEmpty())
        emit signalExternalDownLoadFile(m_externalFiles);
}

void FileWidget::slotOnFileDownloaded(QString fileId, QString localFilePath, QString folderId, QString fileCloudId,
                                      QString triggerType)
{
    // Before downloadsMoving, which looks at what is left to choose between stopping the timer and
    // starting a new wait.
    m_pendingDownloads.remove({triggerType, fileId});
    downloadsMoving();
    if (triggerType == QLatin1String("double_click")) {
        // Opened only while it is waited for: once the wait has ended with
        // a message, a late arrival opens nothing out of the blue.
        if (m_openingIds.removeAll(fileId) > 0)
            slotProcessDoubleClickedFile(fileId, localFilePath, folderId, fileCloudId);
        else
            hideBusy();
        return;
    }
    if (triggerType == QLatin1String("right_click")) {
        // A download that has already been reported as failed has lost its target, so a late
        // arrival is not copied anywhere.
        if (m_downloadTargets.contains(fileId))
            finishRightClickDownload(fileId, localFilePath);
        hideBusy();
        // The shown folder is reloaded once, after the last awaited file, and only if that file
        // belongs to it; its rows can then show the file as local.
        if (m_downloadTargets.isEmpty() && folderId == m_currentFolderId)
            setFolderId(m_currentFolderId, m_viewType, true);
        return;
    }
    if (triggerType != QLatin1String("external"))
        return;
    if (m_externalTargets.contains(fileId)) {
        m_externalTargets.remove(fileId);
        // Where the loader wrote it: a name taken by another record (one in
        // the bin, say) sends the file to a free name beside it, and the
        // tool must get this file, not the other one.
        downloadToast(localFilePath, QFileInfo(localFilePath).isFile(), 3, false);
        m_externalFiles << handedFile(fileId, folderId, fileCloudId, localFilePath);
    }
    hideBusy();
    // The batch is handed over only when no file is awaited any more, so the receiver gets one
    // complete list instead of one signal per file.
    if (m_externalTargets.isEmpty()) {
        emit signalExternalDownLoadFile(m_externalFiles);
        if (folderId == m_currentFolderId)
            setFolderId(m_currentFolderId, m_viewType, true);
    }
}

// ------------------------------------------------------------ context menu

void FileWidget::slotContextMenu(QPoint)
{
    QAbstractItemView* view = currentView();
    const QModelIndex index = view ? view->currentIndex() : QModelIndex();
    QStandardItem* item = sourceItem(index);
    // The menu's commands work on the checked rows, so the row under the click has to be checked
    // first. Rows already checked stay so, and the commands then cover them all.
    if (item && item->data(Qt::CheckStateRole).toInt() != Qt::Checked) {
        item->setCheckable(true);
        item->setCheckState(Qt::Checked);
        refreshChecked(Refresh::ItemClick);
    }
    closeShareMenus();
    // Other views still get the row checked above, but no menu.
    if (m_viewType != TOOLBAR_RECENT && m_viewType != TOOLBAR_MYFOLDER)
        return;
    endRenames(true);
    if (!item)
        return;
    // Built-in folders can be neither renamed nor moved to the bin, so they get no menu at all.
    if (item->data(ROLE_KIND).toString() == kFolderKind && BuiltinFolder::isBuiltin(item->data(ROLE_ID).toString()))
        return;
    m_contextMenu->popup(QCursor::pos());
}

void FileWidget::slotMenuShareFile()
{
    const int width = ViewGeometry::scaled(
        Helper::ReadUIConfIni(QStringLiteral("FileShareButtonM"), QStringLiteral("width")).toInt());
    // Opens beside the context menu at the height of the cursor: with the menu at x 400 and a
    // scaled width of 160 it starts at 560. The context menu must still be in place, as its x is
    // read here.
    m_contextShareMenu->popup(QPoint(m_contextMenu->x() + width, QCursor::pos().y()));
}

void FileWidget::slotMenuDownloadFile()
{
    m_contextMenu->hide();
    btn_DownLoadButton_Clicked();
}

void FileWidget::slotMenuRenameFile()
{
    m_contextMenu->hide();
    QAbstractItemView* view = currentView();
    if (!view)
        return;
    const QModelIndex index = view->currentIndex();
    QStandardItem* item = sourceItem(index);
    // The same rule for built-in folders as in slotContextMenu, checked again because this slot
    // acts on the current row and not on what the menu was opened for.
    if (!item || (item->data(ROLE_KIND).toString() == kFolderKind
                  && BuiltinFolder::isBuiltin(item->data(ROLE_ID).toString())))
        return;
    item->setEditable(true);
    // The name is edited in column 0, whichever column of the row is current.
    const QModelIndex nameIndex = index.sibling(index.row(), 0);
    view->openPersistentEditor(nameIndex);
    auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(nameIndex));
    if (!editor) {
        view->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The view selects the editor's whole text when it opens it; the name
    // without its type is what the user means to type over.
    const QString name = editor->text();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // For "report.final.pdf" the last dot is at 12, so "report.final" is selected and typing keeps
    // ".pdf". A name like ".profile" has its dot at 0 and stays selected whole, as does a folder
    // name, where a dot starts no type.
    if (item->data(ROLE_KIND).toString() != kFolderKind && dot > 0)
        editor->setSelection(0, dot);
    // What is typed next is the new name: the editor has the keys, and
    // Return, Enter and Escape end the edit (eventFilter).
    m_renameEditor = editor;
    m_renameIndex = nameIndex;
    editor->installEventFilter(this);
    editor->setFocus(Qt::OtherFocusReason);
}

bool FileWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_searchEdit && event->type() == QEvent::FocusIn) {
        // The search list is refreshed when the user enters the field. m_libraryChanged is
        // optional: without it the list is rebuilt on each entry, with it only when it reports a
        // change.
        if (!m_libraryChanged || m_libraryChanged())
            rebuildSearchList();
        return VWidget::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress)
        return VWidget::eventFilter(watched, event);
    // The views would take Ctrl+A for a selection of their own, leaving the
    // marks, the count and the commands behind: it is the pane's.
    if ((watched == m_listView || watched == m_tableView)
        && static_cast<QKeyEvent*>(event)->matches(QKeySequence::SelectAll)) {
        // A held Ctrl+A is still swallowed below, but its repeats do not mark every row over
        // again.
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
            checkAllRows();
        return true;
    }
    if (watched != m_renameEditor)
        return VWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Everything else is ordinary typing and goes on to the editor.
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape)
        return VWidget::eventFilter(watched, event);
    // An item view places its editors on its viewport, so the view is the editor's grandparent.
    auto* view = qobject_cast<QAbstractItemView*>(m_renameEditor->parentWidget()
                                                      ? m_renameEditor->parentWidget()->parentWidget()
                                                      : nullptr);
    const QModelIndex index = m_renameIndex;
    // Forgotten before the edit ends, so that later events are no longer taken for this editor's.
    // The index was copied first because endRename still needs it.
    m_renameEditor = nullptr;
    if (view && index.isValid() && RenameEditor::isRenaming(index))
        endRename(view, index, key != Qt::Key_Escape);
    // Consumed, so that the Return or Escape does not reach the editor or the view as well.
    return true;
}

void FileWidget::slotMenuDeleteFile()
{
    m_contextMenu->hide();
    const int checked = checkedItems().size();
    // Nothing checked means nothing to delete, not everything in the view.
    if (checked == 0)
        return;
    const bool plural = checked > 1;
    // The count is used only for the wording. What gets moved is read from the checked rows when
    // the user confirms.
    ask(plural ? QObject::tr("Are you sure you want to delete the selected files?")
               : QObject::tr("Are you sure you want to delete the selected file?"),
        plural ? QObject::tr("These items will be deleted immdiately. You can't undo this action.")
               : QObject::tr("The item will be deleted immdiately. You can't undo this action."),
        [this] { moveCheckedToBin(); });
}

void FileWidget::moveCheckedToBin()
{
    QStringList folderIds;
    QStringList fileIds;
    QStringList fileFolderIds;
    bool folderRemoved = false;
    // Rows are removed during the walk, so it runs from the bottom: taking out row 5 leaves rows 0
    // to 4 where they were.
    for (int row = m_proxy->rowCount() - 1; row >= 0; --row) {
        const QStandardItem* item = sourceItem(m_proxy->index(row, 0));
        if (!item || item->data(Qt::CheckStateRole).toInt() != Qt::Checked)
            continue;
        const QString id = item->data(ROLE_ID).toString();
        if (item->data(ROLE_KIND).toString() == kFolderKind) {
            if (BuiltinFolder::isBuiltin(id))
                continue;
            folderIds << id;
            folderRemoved = true;
        } else {
            // Each row's own folder: in Recent the view has none of its own.
            fileIds << id;
            // fileIds and fileFolderIds grow together, so that entry i of one belongs to entry i
            // of the other.
            fileFolderIds << item->data(ROLE_PARENT_ID).toString();
        }
        // Last for each row: removing it destroys the item, so its ids must have been read by now.
        // The rows leave the view before the job has moved anything.
        m_proxy->removeRow(row);
    }
    auto* job = new MoveToBinJob(folderIds, fileIds, fileFolderIds, folderRemoved);
    connect(job, &MoveToBinJob::signalProcessing, this, &FileWidget::signalProcessing);
    connect(job, &MoveToBinJob::finished, this, [this](bool removedFolder, bool ok) {
        if (!ok)
            toast(TooltipWidget::ICON_ERROR, tr("Some items could not be moved to the Trash."), 2000);
        // The rows are already gone from the view, so after a failure the folder is loaded again
        // to bring back what was not moved. Removed folders call for the same signal.
        if (removedFolder || !ok)
            emit signalFolder(m_viewType, m_currentFolderId);
        emit signalProcesEnd();
        // The mask raised by ask stays up for as long as the job runs, and is lifted here whether
        // it succeeded or not.
        emit signalCloseMask();
    });
    QThreadPool::globalInstance()->start(job);

    m_downloadButton->setEnabled(false);
    m_shareButton->setEnabled(false);
    refreshCountLabel();
    // Asks the model, not the proxy: a filter that hides the remaining rows does not make the
    // folder empty.
    if (m_model->rowCount() == 0)
        resetEmptyView();
}

// -------------------------------------------------------------------- keys

void FileWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->isAutoRepeat())
        return;
    // Ctrl+A reaches this handler when the focus is on neither view; for the views eventFilter
    // catches it first. Both end in checkAllRows.
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_A) {
        checkAllRows();
        event->accept();
        return;
    }
    // The recycle bin has its own Delete Selected; the key does not put its
    // rows into the bin a second time.
    if (event->key() == Qt::Key_Delete && (m_viewType == TOOLBAR_RECENT || m_viewType == TOOLBAR_MYFOLDER))
        slotMenuDeleteFile();
    // The views select one row at a time until Ctrl is held; keyReleaseEvent undoes this.
    if (event->modifiers() == Qt::ControlModifier) {
        m_listView->setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_multiSelect = true;
    }
    VWidget::keyPressEvent(event);
}

void FileWidget::checkAllRows()
{
    const int rows = m_model->rowCount();
    // Without rows the last index below would be row -1, and there would be nothing to mark.
    if (rows == 0)
        return;
    setAllChecked(true);
    // One change for the whole block instead of one per row: with 5 rows and 3 columns it runs
    // from (0, 0) to (4, 2).
    emit m_model->dataChanged(m_model->index(0, 0), m_model->index(rows - 1, m_model->columnCount() - 1));
    if (QAbstractItemView* view = currentView())
        view->viewport()->update();
    showAllChecked(true);
    selectInViews(true);
    refreshChecked(Refresh::SelectAllBox);
}

void FileWidget::keyReleaseEvent(QKeyEvent* event)
{
    if (event->isAutoRepeat())
        return;
    // Looks at the modifiers that remain: letting go of another key while Ctrl is still down keeps
    // the extended selection, and letting go of Ctrl ends it.
    if (event->modifiers() != Qt::ControlModifier) {
        m_listView->setSelectionMode(QAbstractItemView::SingleSelection);
        m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
        m_multiSelect = false;
    }
    VWidget::keyReleaseEvent(event);
}
