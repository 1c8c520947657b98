// Files that already lie in the user's folder become library records, and
// the thumbnails stored with them are read and replaced.
#include "core/helper.h"

#include "core/commonfunc.h"
#include "library/libraryconnection.h"
#include "library/libraryimport.h"
#include "library/librarywrites.h"
#include "library/records.h"
#include "platform/backgroundpriority.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QImage>
#include <QSqlQuery>
#include <QThread>
#include <QThreadPool>
#include <QVector>

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Sizes are kept in kilobytes as the general number format writes them
// ("1.5", "4.88281", "1.04858e+06"): the cloud and the pull share this text.
QString sizeText(qint64 bytes)
{
    return QString::number(static_cast<double>(bytes) / 1024.0, 'g', 6);
}

// The text after the last "." of the file's own name (the whole name when it
// has none); a dot in a parent folder never makes a suffix.
QString suffixOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? name.mid(dot + 1) : name;
}

// The file's own birth time where the file system keeps one, else the time
// its metadata last changed.
QString createdText(const QFileInfo& info)
{
    QDateTime created = info.birthTime();
    if (!created.isValid())
        created = info.metadataChangeTime();
    return created.toLocalTime().toString(kDateFormat);
}

} // namespace

namespace LibraryImport {

// Rendered on QImage: imports also run on pool threads, where pixmaps must
// not be touched.
QByteArray thumbnailOf(const QString& path, const QSize& box)
{
    const QImage picture = CommonFunc::picScaleImage(path, box, false);
    if (picture.isNull()) {
        qDebug() << "pix not support.....";
        return QByteArray();
    }
    // REPORT.PDF and PHOTO.JPG are a PDF and a JPEG like their lower-case twins.
    QString format = suffixOf(path).toLower();
    if (format == QLatin1String("pdf"))
        format = QStringLiteral("jpg");
    const QByteArray encoded = CommonFunc::imagetoBase64(picture, format);
    if (encoded.isEmpty())
        qDebug() << "fileData isEmpty.....";
    return encoded;
}

QSize configuredThumbnailBox()
{
    return QSize(Helper::ReadConfIni(QStringLiteral("PicSalse"), QStringLiteral("width")).toInt(),
                 Helper::ReadConfIni(QStringLiteral("PicSalse"), QStringLiteral("height")).toInt());
}

Outcome recordFiles(const QStringList& paths, const QString& folderId, const QString& userFolder, const Step& step,
                    const Hurry& hurry, const MayStore& mayStore)
{
    const QSize box = configuredThumbnailBox();
    QList<FileData> files;
    QVector<int> indexes;
    for (int i = 0; i < paths.size(); ++i) {
        const QString& path = paths.at(i);
        const QFileInfo info(path);
        if (!info.exists())
            continue;
        FileData file;
        file.fileName = info.fileName();
        file.folderId = folderId;
        file.fileSuffix = suffixOf(path).toUpper();
        file.fileSize = sizeText(info.size());
        file.createDate = createdText(info);
        file.updateDate = info.lastModified().toString(kDateFormat);
        // Only the front: the user id may come up again further down the path.
        file.filePath = path.startsWith(userFolder + QLatin1Char('/')) ? path.mid(userFolder.size()) : path;
        file.status = 0;
        file.syncFlag = 1;
        file.updateStatus = 1;
        files.append(file);
        indexes.append(i);
    }

    QVector<QByteArray> thumbnails(files.size());
    {
        QThreadPool pictures;
        pictures.setMaxThreadCount(qMax(2, QThread::idealThreadCount()));
        for (int k = 0; k < files.size(); ++k) {
            pictures.start([&, k] {
                // These threads end with the pool; the conversion program
                // runs they start inherit the lower priority.
                static thread_local const bool lowered = lowerCurrentThreadPriority();
                Q_UNUSED(lowered)
                const int i = indexes.at(k);
                if (!hurry || !hurry())
                    thumbnails[k] = thumbnailOf(paths.at(i), box);
                if (step)
                    step(i, paths.size(), files.at(k).fileName);
            });
        }
        pictures.waitForDone();
    }

    Outcome outcome;
    if (mayStore && !mayStore()) {
        outcome.stored = false;
        return outcome;
    }
    outcome.records = files.size();
    outcome.stored = Helper::Insert_Files(files, thumbnails.toList());
    return outcome;
}

} // namespace LibraryImport

void Helper::initDBFiles(const QStringList& paths, const QString& folderId)
{
    LibraryImport::recordFiles(paths, folderId,
                               baseSoftwareDataPath()
                                   + ReadLastSettingConfIni(QStringLiteral("UserId"), QStringLiteral("UserId")));
}

bool Helper::Select_FileImage(const QString& fileId, QByteArray& thumbnail, QString& fileName)
{
    LibraryConnection db;
    if (!db.exec(QStringLiteral("SELECT file_thumb_base, file_name FROM file_info WHERE id = ?;"), {fileId}))
        return false;
    QSqlQuery rows = *db.query();
    while (rows.next()) {
        thumbnail = LibraryConnection::toText(rows.value(0)).toUtf8();
        fileName = LibraryConnection::toText(rows.value(1));
    }
    return true;
}

bool Helper::Update_FileImage(const QString& fileId, const QByteArray& thumbnail)
{
    LibraryConnection db;
    if (!db.exec(QStringLiteral("UPDATE file_info SET file_thumb_base = ?, update_date = ?, updatestatus = 6 "
                                "WHERE id = ?;"),
                 {LibraryWrites::thumbnailText(thumbnail), LibraryConnection::now(), fileId}))
        return false;
    return db.exec(QStringLiteral("UPDATE folder_2_file SET sync_flag = 1, update_date = ?, updatestatus = 2 "
                                  "WHERE file_id = ?;"),
                   {LibraryConnection::now(), fileId});
}
