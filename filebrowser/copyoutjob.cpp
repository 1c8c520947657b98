/*
 * Walks the chosen items one by one on a pool thread, giving each a free name in the destination
 * and copying it there. Failures are logged and counted without ending the loop, while a raised
 * stop flag ends it. Either way one closing signal reports the folders made and the failures.
 */
#include "filebrowser/copyoutjob.h"

#include "core/commonfunc.h"
#include "core/loghelper.h"
#include "filebrowser/jobs/jobdisk.h"

#include <QFileInfo>

CopyOutJob::CopyOutJob(QString destination, QList<Item> items, std::shared_ptr<std::atomic<bool>> stop)
    : m_destination(std::move(destination))
    , m_items(std::move(items))
    , m_stop(std::move(stop))
{
    // The pool would otherwise delete the job on the worker thread once run() returns; deleteLater
    // leaves that to the owning thread, which needs a running event loop.
    setAutoDelete(false);
    connect(this, &CopyOutJob::finished, this, &QObject::deleteLater, Qt::QueuedConnection);
}

// Only the last suffix is split off: with "a.tar.gz" taken, the next try is "a.tar-1.gz".
QString CopyOutJob::freeTarget(const QString& dir, const QString& name)
{
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString candidate = name;
    for (int n = 1; QFileInfo::exists(dir + QLatin1Char('/') + candidate); ++n)
        candidate = QStringLiteral("%1-%2%3").arg(base).arg(n).arg(suffix);
    return dir + QLatin1Char('/') + candidate;
}

void CopyOutJob::run()
{
    const auto stop = [this] { return m_stop->load(); };
    QStringList folderIds;
    QStringList folderTargets;
    int failed = 0;
    // Links inside the library are not followed: they would bring along
    // what lies outside it.
    for (const Item& item : qAsConst(m_items)) {
        if (stop())
            break;
        QString error;
        const QString target = freeTarget(m_destination, item.name);
        if (item.folderId.isEmpty()) {
            if (item.source.isEmpty() || !JobDisk::copyTreeOut(item.source, target, &error, stop)) {
                QXLOG_ERROR("文件下载复制失败, %s", item.source.toUtf8().constData());
                ++failed;
            }
            continue;
        }
        // Everything local below the folder, sub-folders included, into a
        // new folder; a folder only the cloud has gets an empty one.
        const QFileInfo source(item.source);
        // isDir() is false for a link whose target is gone, so isSymLink() sends that to
        // copyTreeOut too.
        const bool made = source.isDir() || source.isSymLink()
            ? JobDisk::copyTreeOut(item.source, target, &error, stop)
            : !item.source.isEmpty() && CommonFunc::createDir(target);
        if (!made) {
            QXLOG_ERROR("%s 文件夹复制失败: %s", item.source.toUtf8().constData(), error.toUtf8().constData());
            ++failed;
            continue;
        }
        folderIds << item.folderId;
        folderTargets << target;
    }
    // Items left out by a stop are in neither the lists nor the count.
    emit finished(folderIds, folderTargets, failed);
}
