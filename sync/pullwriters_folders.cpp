// Pull writers of the first two stages: the tool catalogue and the folders.
#include "sync/sysnthread.h"

#include "core/loghelper.h"
#include "library/librarycodes.h"
#include "library/libraryimages.h"
#include "sync/pullwriters_support.h"

#include <QDebug>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QSqlQuery>

using namespace PullWriters;

namespace {

QString defaultFolderIcon()
{
    static const QString icon = LibraryImages::pngBase64Text(LibraryImages::builtInFolderIcon());
    return icon;
}

// Images compare as the text they are stored as, which ends at a NUL byte.
QString imageText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.constData());
}

bool isBuiltInFolder(const QString& id)
{
    for (const char* builtIn : {LibraryIds::MyDocuments, LibraryIds::MyBooks, LibraryIds::MyScans,
                                LibraryIds::MyInputFiles, LibraryIds::MyMobiles}) {
        if (id == QLatin1String(builtIn))
            return true;
    }
    return false;
}

// A folder the cloud may hand us: it names itself and its parent, and its name
// can stand as a path component (folder names become folders on disk).
bool acceptableFolder(const FolderData& f)
{
    return !f.id.isEmpty() && !f.parentId.isEmpty() && f.id != f.parentId
        && f.id != QLatin1String(LibraryIds::Root) && isSafeName(f.folderName);
}

} // namespace

bool SysnThread::Insert_ToolManager(QList<VToolItemData> tools)
{
    if (!ready("Insert_ToolManager")) {
        for (int i = 0; i < tools.size(); ++i)
            recordDone(ToolStage);
        return false;
    }
    QSqlDatabase& db = *m_sql.getSqlDatabase();
    begin(db);
    const QString selectSql = QStringLiteral(
        "SELECT id, tool_name, tool_desc, tool_image_base, tool_type, sort, status, updatestatus "
        "FROM tool_manager WHERE id = ?;");
    QSqlQuery select(db);
    select.prepare(selectSql);
    QSqlQuery write(db);
    for (const VToolItemData& t : qAsConst(tools)) {
        if (runPreparedSql(select, selectSql, {t.id}, "sqlError:%s")) {
            if (select.next()) {
                const bool same = toInt(select.value(0)) == t.id && toText(select.value(1)) == t.toolName
                    && toText(select.value(2)) == t.toolDesc
                    && imageText(toText(select.value(3)).toLatin1()) == imageText(t.toolImageBase)
                    && toInt(select.value(4)) == t.toolType && toInt(select.value(6)) == t.status
                    && toInt(select.value(5)) == t.sort;
                // A row with a change of its own waiting for the push keeps it.
                const bool pending = toInt(select.value(7)) != 0;
                select.finish();
                if (!same && !pending) {
                    runSql(write,
                        QStringLiteral("UPDATE tool_manager SET id = ?, tool_name = ?, tool_desc = ?, "
                                       "tool_image_base = ?, tool_type = ?, sort = ?, status = ? WHERE id = ?;"),
                        {t.id, t.toolName, t.toolDesc, imageText(t.toolImageBase), t.toolType, t.sort, t.status,
                         t.id},
                        "sqlError:%s");
                }
            } else {
                select.finish();
                runSql(write,
                    QStringLiteral("INSERT INTO tool_manager (id, tool_name, tool_desc, tool_image_base, tool_type, "
                                   "sort, custom_sort, status, create_date, updatestatus) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0);"),
                    {t.id, t.toolName, t.toolDesc, imageText(t.toolImageBase), t.toolType, t.sort, t.sort, t.status,
                     now()},
                    "sqlError:%s");
            }
        }
        recordDone(ToolStage);
    }
    endWrite("sqlError:%s");
    return true;
}

bool SysnThread::Insert_Folder(QList<FolderData> folders)
{
    if (folders.isEmpty())
        return false;
    // Whatever happens below, this stage's records are settled when the merge
    // returns: a counter left raised would keep the pass from ever ending.
    const auto settle = qScopeGuard([this] { m_pending[FolderStage] = 0; });
    if (!ready("Insert_Folder"))
        return false;
    QSqlDatabase& db = *m_sql.getSqlDatabase();
    if (!begin(db))
        return false;

    // Local folders: by pushed cloud id, by id, and, for those that never got
    // a cloud id (built-in folders carry their own id there), by name.
    QList<FolderData> local;
    QHash<QString, int> byCloudId;
    QHash<QString, int> byId;
    QHash<QString, QList<int>> unpushedByName;
    {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT id, folder_name, parent_id, status, sync_flag, create_date, update_date, "
                                  "cloud_folder_id, updatestatus FROM folder_info;"))) {
            while (q.next()) {
                FolderData f;
                f.id = toText(q.value(0));
                f.folderName = toText(q.value(1));
                f.parentId = toText(q.value(2));
                f.status = toInt(q.value(3));
                f.syncFlag = toInt(q.value(4));
                f.createDate = toText(q.value(5));
                f.updateDate = toText(q.value(6));
                f.cloudFolderId = toText(q.value(7));
                f.updateStatus = toInt(q.value(8));
                const int index = local.size();
                local.append(f);
                byId.insert(f.id, index);
                if (isCloudId(f.cloudFolderId))
                    byCloudId.insert(f.cloudFolderId, index);
                else
                    unpushedByName[f.folderName].append(index);
            }
        } else {
            QXLOG_ERROR("sql Error:%s ", "SELECT ... FROM folder_info;");
        }
    }

    QHash<QString, FolderData> updates; // local id -> the cloud folder it becomes
    QHash<QString, QString> renamedIds; // local id -> cloud id of the same folder, where they differ
    QSet<int> claimed;
    QSet<QString> seen;
    QList<FolderData> fresh;
    auto claim = [&](int index, const FolderData& cloud) {
        claimed.insert(index);
        const FolderData& l = local.at(index);
        if (l.id != cloud.id)
            renamedIds.insert(l.id, cloud.id);
        if (l.id != cloud.id || l.folderName != cloud.folderName || l.parentId != cloud.parentId
            || l.status != cloud.status || l.cloudFolderId != cloud.cloudFolderId)
            updates.insert(l.id, cloud);
    };

    for (const FolderData& c : qAsConst(folders)) {
        if (!acceptableFolder(c)) {
            QXLOG_ERROR("pullFolderInfo: folder refused, id:%s name:%s", c.id.toUtf8().constData(),
                        c.folderName.toUtf8().constData());
            continue;
        }
        if (seen.contains(c.id))
            continue;
        seen.insert(c.id);
        int index = isCloudId(c.cloudFolderId) ? byCloudId.value(c.cloudFolderId, -1) : -1;
        const int sameId = byId.value(c.id, -1);
        if (index < 0 && sameId >= 0 && !isCloudId(local.at(sameId).cloudFolderId))
            index = sameId; // our own folder whose cloud id never reached us
        // A cloud folder may not take an id that another local folder holds.
        const bool idTaken = sameId >= 0 && sameId != index;
        if (idTaken || (index >= 0 && claimed.contains(index))) {
            QXLOG_ERROR("pullFolderInfo: folder %s conflicts with a local folder, skipped",
                        c.id.toUtf8().constData());
            continue;
        }
        if (index >= 0)
            claim(index, c);
        else
            fresh.append(c);
    }

    // New cloud folders that a never-pushed local folder of the same name in
    // the same parent already stands for: that folder becomes the cloud's.
    // Parents are compared after their own adoption, so nested folders made
    // on both sides join up in one merge.
    for (bool progress = true; progress;) {
        progress = false;
        for (auto it = fresh.begin(); it != fresh.end();) {
            int match = -1;
            for (int index : unpushedByName.value(it->folderName)) {
                const FolderData& l = local.at(index);
                if (!claimed.contains(index) && !isBuiltInFolder(l.id)
                    && renamedIds.value(l.parentId, l.parentId) == it->parentId) {
                    match = index;
                    break;
                }
            }
            if (match < 0) {
                ++it;
                continue;
            }
            claim(match, *it);
            it = fresh.erase(it);
            progress = true;
        }
    }

    bool ok = true;
    if (!fresh.isEmpty())
        ok = insertFoldersToDB(fresh);
    if (!updates.isEmpty())
        ok = updateFoldersInDB(updates) && ok;
    if (ok) {
        endWrite("sqlError:%s");
    } else {
        m_sql.rollback();
        qInfo() << "Transaction failed, rolled back.";
    }
    return true;
}

bool SysnThread::insertFoldersToDB(const QList<FolderData>& folders)
{
    if (!ready("insertFoldersToDB"))
        return false;
    const QString sql = QStringLiteral(
        "INSERT INTO folder_info (id, folder_name, parent_id, status, sync_flag, create_date, update_date, "
        "folder_icon, cloud_folder_id, updatestatus) VALUES (?, ?, ?, ?, 0, ?, ?, ?, ?, 0);");
    QSqlQuery q(*m_sql.getSqlDatabase());
    q.prepare(sql);
    for (const FolderData& f : folders) {
        for (const QVariant& v : QVariantList{f.id, f.folderName, f.parentId, f.status, f.createDate,
                                              toText(f.updateDate), defaultFolderIcon(), f.cloudFolderId})
            q.addBindValue(v);
        if (!q.exec()) {
            qInfo().noquote() << "insert sql error:" << sql;
            return false;
        }
    }
    return true;
}

bool SysnThread::updateFoldersInDB(const QHash<QString, FolderData>& folders)
{
    if (!ready("updateFoldersInDB"))
        return false;
    for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
        if (!applyFolderUpdate(it.key(), it.value()))
            return false;
    }
    return true;
}

bool SysnThread::applyFolderUpdate(const QString& localId, const FolderData& c)
{
    QSqlDatabase& db = *m_sql.getSqlDatabase();
    QSqlQuery q(db);
    // The cloud's identity always comes over; its values only onto a row that
    // holds no change of its own still waiting for the push.
    const QString folderSql = QStringLiteral(
        "UPDATE folder_info SET id = ?, cloud_folder_id = ?, "
        "folder_name = CASE WHEN updatestatus = 0 THEN ? ELSE folder_name END, "
        "parent_id = CASE WHEN updatestatus = 0 THEN ? ELSE parent_id END, "
        "status = CASE WHEN updatestatus = 0 THEN ? ELSE status END, "
        "create_date = CASE WHEN updatestatus = 0 THEN ? ELSE create_date END, "
        "update_date = CASE WHEN updatestatus = 0 THEN ? ELSE update_date END, "
        "folder_icon = CASE WHEN updatestatus = 0 THEN ? ELSE folder_icon END "
        "WHERE id = ?;");
    if (!runSql(q, folderSql,
             {c.id, c.cloudFolderId, c.folderName, c.parentId, c.status, c.createDate, toText(c.updateDate),
              defaultFolderIcon(), localId},
             "sqlError:%s")) {
        qInfo() << "update folder faild";
        return false;
    }
    if (!runSql(q, QStringLiteral("UPDATE folder_2_file SET folder_id = ?, update_date = ? WHERE folder_id = ?;"),
             {c.id, now(), localId}, "sqlError:%s")) {
        qInfo() << "update folder-2-file faild";
        return false;
    }
    if (!runSql(q, QStringLiteral("UPDATE delete_file_view SET folder_id = ? WHERE folder_id = ?;"), {c.id, localId},
             "sqlError:%s")) {
        qInfo() << "update sqlRecyclebin faild";
        return false;
    }
    // Child folders follow a folder whose id changed, or they would hang
    // below a parent that no longer exists.
    if (c.id != localId
        && !runSql(q, QStringLiteral("UPDATE folder_info SET parent_id = ? WHERE parent_id = ?;"), {c.id, localId},
                "sqlError:%s")) {
        qInfo() << "update folder faild";
        return false;
    }
    return true;
}
