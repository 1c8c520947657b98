#include "filebrowser/jobs/importcopy.h"

#include "core/loghelper.h"
#include "filebrowser/jobs/jobdisk.h"
#include "filebrowser/jobs/librarytransfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ImportCopy {

bool isAccepted(const QString& path)
{
    static const QStringList suffixes = {
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),  QStringLiteral("tiff"),
        QStringLiteral("tif"), QStringLiteral("bmp"),  QStringLiteral("pdf"),  QStringLiteral("txt"),
        QStringLiteral("xlsx"), QStringLiteral("xls"), QStringLiteral("docx"), QStringLiteral("doc"),
        QStringLiteral("pptx"), QStringLiteral("ppt")};
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && suffixes.contains(path.mid(dot + 1).toLower());
}

QStringList accepted(const QStringList& chosen)
{
    QStringList kept;
    for (const QString& path : chosen) {
        if (isAccepted(path))
            kept << path;
    }
    return kept;
}

Result copyInto(const QStringList& sources, const QString& targetDir, const QString& folderId,
                const QString& userFolder, const Step& step)
{
    Result result;
    // Names compare without case, as in the library: the copies made so far
    // count as taken too, "a-1.PNG" must not sit beside "a-1.png".
    QStringList taken = LibraryTransfer::namesInFolder(folderId);
    JobDisk::NameRule rule;
    rule.baseBeforeFirstDot = true;
    rule.maxLength = kMaxNameLength;
    QDir().mkpath(targetDir);

    for (int i = 0; i < sources.size(); ++i) {
        const QString source = QDir::fromNativeSeparators(sources.at(i));
        const QFileInfo info(source);
        const QString name = info.fileName();
        auto refuse = [&](Refusal why) { result.refused.append({source, why}); };
        if (name.size() > kMaxNameLength) {
            refuse(Refusal::NameTooLong);
            continue;
        }
        if (info.isDir()) {
            refuse(Refusal::Folder);
            continue;
        }
        // A file of the library itself would come back as a second record
        // of the same file.
        if (JobDisk::isStrictlyBelow(userFolder, source)) {
            refuse(Refusal::InLibrary);
            continue;
        }
        QFile probe(source);
        if (!info.isFile() || !probe.open(QIODevice::ReadOnly)) {
            refuse(Refusal::Unreadable);
            continue;
        }
        probe.close();

        const QString copyName = JobDisk::reserveFreeName(name, targetDir, taken, rule);
        const QString target = targetDir + QLatin1Char('/') + copyName;
        QString error;
        const bool copied = JobDisk::copyFile(source, target, &error);
        JobDisk::releaseName(target);
        if (!copied) {
            QXLOG_INFO("Copy failed: %s (%s)", source.toUtf8().constData(), error.toUtf8().constData());
            refuse(Refusal::CopyFailed);
            continue;
        }
        result.copies << target;
        taken << copyName;
        if (step)
            step(i, sources.size(), copyName);
    }
    return result;
}

} // namespace ImportCopy
