// The pane's side of the background jobs: "Move to" and "Copy to" through
// the folder chooser, and the recycle bin's Restore, Delete Selected and
// Empty. The rows leave the view at once; the jobs (filebrowser/jobs) do the
// disk and library work on the thread pool and report back here, queued, so
// that the pane's members are only ever read on the GUI thread.
#include "filebrowser/filewidget.h"

#include "filebrowser/fileitemmodel.h"
#include "filebrowser/jobs/filejobs.h"
#include "sync/fileitemrole.h"
#include "widgets/selectwidget.h"
#include "widgets/tooltipwidget.h"
#include "widgets/vtoolbutton.h"

#include <QMenu>
#include <QSortFilterProxyModel>

namespace {

const QString kFolderKind = QStringLiteral("Folder");

// How long the list of entries a job left as they were stays on screen.
constexpr int kJobMessageMs = 5000;

} // namespace

void FileWidget::initJobs()
{
    m_jobs = new FileJobs(m_userId, this);
    connect(m_jobs, &FileJobs::signalProcessing, this, &FileWidget::signalProcessing);
    connect(m_jobs, &FileJobs::signalCloseMask, this, &FileWidget::signalCloseMask);
    connect(m_jobs, &FileJobs::folderChanged, this,
            [this](const QString& folderId) { emit signalFolder(m_viewType, folderId); });
    connect(m_jobs, &FileJobs::currentFolderChanged, this,
            [this] { emit signalFolder(m_viewType, m_currentFolderId); });
    connect(m_jobs, &FileJobs::jobMessage, this, [this](const QString& text) { m_jobMessages << text; });
    connect(m_jobs, &FileJobs::signalProcesEnd, this, [this] {
        emit signalProcesEnd();
        if (m_jobMessages.isEmpty())
            return;
        // One notice for the whole job, however many entries it left.
        // The names in it come from the user and the cloud: shown as text.
        toast(TooltipWidget::ICON_ERROR, m_jobMessages.join(QLatin1Char(' ')).toHtmlEscaped(), kJobMessageMs);
        m_jobMessages.clear();
    });
}

// ------------------------------------------------------------ move and copy

void FileWidget::slotMenuMoveToFile()
{
    openChooser(SELECT_MOVE);
}

void FileWidget::slotMenuCopyToFile()
{
    openChooser(SELECT_COPY);
}

void FileWidget::openChooser(int selectType)
{
    m_contextMenu->hide();
    emit signalStartMask();
    if (!m_chooser) {
        m_chooser = new SelectWidget(m_userId, m_loginType, SelectType(selectType), this);
        // A move or copy it started keeps the window covered until the job
        // ends: the folders it writes into cannot be renamed, moved or
        // put in the bin under it meanwhile.
        connect(m_chooser, &SelectWidget::signalClose, this, [this] {
            if (m_jobs->runningJobs() == 0)
                emit signalCloseMask();
        });
        connect(m_chooser, &SelectWidget::signalMove, this, &FileWidget::slotSeletedMove);
        connect(m_chooser, &SelectWidget::signalCopy, this, &FileWidget::slotSeletedCopy);
    }
    m_chooser->setSelectType(SelectType(selectType), QString());
    m_chooser->InitFolderTree();
    m_chooser->show();
}

void FileWidget::slotSeletedMove(QString folderId, QString path)
{
    transferChecked(folderId, path, true);
}

void FileWidget::slotSeletedCopy(QString folderId, QString path)
{
    transferChecked(folderId, path, false);
}

void FileWidget::transferChecked(const QString& folderId, const QString& path, bool move)
{
    const bool anyChecked = !checkedItems().isEmpty();
    // A move needs a choice; a copy of nothing chosen copies the whole view.
    if (move && !anyChecked)
        return;
    TransferInput input;
    input.targetFolderId = folderId;
    input.targetPath = path;
    QList<int> taken;
    for (int row = 0; row < m_proxy->rowCount(); ++row) {
        const QStandardItem* item = sourceItem(m_proxy->index(row, 0));
        if (!item || (anyChecked && item->data(Qt::CheckStateRole).toInt() != Qt::Checked))
            continue;
        const QString id = item->data(ROLE_ID).toString();
        const QString name = item->data(ROLE_NAME).toString();
        if (item->data(ROLE_KIND).toString() == kFolderKind) {
            if (BuiltinFolder::isBuiltin(id) || id == folderId)
                continue;
            input.folderIds << id;
            input.folderNames << name;
        } else {
            input.fileIds << id;
            input.fileNames << name;
            input.fileFolderIds << item->data(ROLE_PARENT_ID).toString();
        }
        taken.prepend(row);
    }
    if (move) {
        for (int row : qAsConst(taken))
            m_proxy->removeRow(row);
    }
    if (move)
        m_jobs->startMove(input);
    else
        m_jobs->startCopy(input);
    if (move) {
        refreshCountLabel();
        rowsChanged(false);
    }
}

// ------------------------------------------------------------ recycle bin

FileWidget::TakenRows FileWidget::takeBinRows(bool everyRow)
{
    TakenRows taken;
    const int rows = everyRow ? m_model->rowCount() : m_proxy->rowCount();
    // From the bottom up, so that removing a row leaves the ones still to
    // be read where they were; the topmost taken row is met last.
    for (int row = rows - 1; row >= 0; --row) {
        const QStandardItem* item = everyRow ? m_model->item(row, 0) : sourceItem(m_proxy->index(row, 0));
        if (!item || (!everyRow && item->data(Qt::CheckStateRole).toInt() != Qt::Checked))
            continue;
        const QString parentId = item->data(ROLE_PARENT_ID).toString();
        taken.firstParentId = parentId;
        if (item->data(ROLE_KIND).toString() == kFolderKind) {
            taken.folderIds << item->data(ROLE_ID).toString();
            taken.folderNames << item->data(ROLE_NAME).toString();
        } else {
            taken.fileIds << item->data(ROLE_ID).toString();
            taken.fileFolderIds << parentId;
            taken.fileNames << item->data(ROLE_NAME).toString();
        }
        if (everyRow)
            m_model->removeRow(row);
        else
            m_proxy->removeRow(row);
    }
    return taken;
}

void FileWidget::afterBinRowsTaken()
{
    m_restoreButton->setEnabled(false);
    m_deleteSelectedButton->setEnabled(false);
    refreshCountLabel();
    if (m_model->rowCount() == 0) {
        resetEmptyView();
        m_emptyButton->setEnabled(false);
    }
}

void FileWidget::slotRestoreFile()
{
    const TakenRows taken = takeBinRows(false);
    RestoreInput input;
    input.folderIds = taken.folderIds;
    input.folderNames = taken.folderNames;
    input.fileIds = taken.fileIds;
    input.fileFolderIds = taken.fileFolderIds;
    input.fileNames = taken.fileNames;
    input.hadFolder = !taken.folderIds.isEmpty();
    input.rememberedFolderId = taken.firstParentId;
    m_jobs->startRestore(input);
    afterBinRowsTaken();
    rowsChanged(false);
}

void FileWidget::slotDeleteSelectedFile()
{
    const TakenRows taken = takeBinRows(false);
    m_jobs->startDeleteCompletely({taken.folderIds, taken.fileIds, taken.fileFolderIds, taken.fileNames});
    afterBinRowsTaken();
    rowsChanged(false);
}

void FileWidget::slotEmptyFile()
{
    const TakenRows taken = takeBinRows(true);
    m_jobs->startDeleteCompletely({taken.folderIds, taken.fileIds, taken.fileFolderIds, taken.fileNames});
    afterBinRowsTaken();
}
