// What the push synchroniser reports, shown in the pane without reloading
// the view: new sync states and new cloud ids of the rows on show.
#include "filebrowser/filewidget.h"

#include "core/helper.h"
#include "filebrowser/fileitemmodel.h"
#include "sync/fileitemrole.h"

#include <QStandardItem>

void FileWidget::slotUploadState(QStringList idList, QList<int> stateList, int isFolder, int isCouldId)
{
    const int role = isCouldId == 1 ? ROLE_CLOUD_ID : ROLE_ID;
    const int count = qMin(idList.size(), stateList.size());
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem* item = m_model->item(row, 0);
        if (!item)
            continue;
        const bool folderRow = item->data(ROLE_KIND).toString() == QLatin1String("Folder");
        if (folderRow != (isFolder == 1))
            continue;
        // The first occurrence of the row's key gives its state.
        const int at = idList.indexOf(item->data(role).toString());
        if (at < 0 || at >= count)
            continue;
        (folderRow ? m_pendingFolderPushes : m_pendingFilePushes).removeOne(item->data(ROLE_ID).toString());
        const int state = stateList.at(at);
        item->setData(state, ROLE_SYNC_STATE);
        // Column 1 is the state column only in the folder views; elsewhere
        // it holds a date.
        if (m_model->columnCount() == 5)
            setSysnIcon(m_model->item(row, 1), state);
    }
    if (m_pendingFolderPushes.isEmpty() && m_pendingFilePushes.isEmpty())
        emit signalSysnWidgetShow(false);
    // The storage used changes with every result.
    Helper::GetUserInfo();
}

void FileWidget::slotClouldToLocal(QString couldId, QString localId, bool /*isFolder*/)
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem* item = m_model->item(row, 0);
        if (item && item->data(ROLE_ID).toString() == localId) {
            item->setData(couldId, ROLE_CLOUD_ID);
            return;
        }
    }
}
