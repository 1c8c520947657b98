// Requests that carry local changes to the cloud as one JSON array each.
#include "core/helper.h"

#include "core/loghelper.h"
#include "library/records.h"
#include "library/toolcatalogue.h"
#include "sync/cloudrequestparts.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMetaType>

using namespace CloudRequestParts;

namespace {

// Recent-file rows travel between threads in queued signals as lists.
void registerRecentInfoTypes()
{
    // A queued connection copies its arguments by type name, so the element and the list are each
    // registered under the name a signal would spell.
    qRegisterMetaType<RencentInfo>("RencentInfo");
    qRegisterMetaType<QList<RencentInfo>>("QList<RencentInfo>");
}
// Runs during static initialisation, before main() when linked into the program, so the types are
// known before a queued signal can need them.
Q_CONSTRUCTOR_FUNCTION(registerRecentInfoTypes)

// Adds the members every pushed object ends with.
QJsonObject withIdentity(QJsonObject item, const QString& user)
{
    // The item is taken by value, so the caller's object stays as it was and the completed copy is
    // returned. insert() replaces a member that already has one of these two names.
    item.insert(QStringLiteral("qxId"), user);
    item.insert(QStringLiteral("deviceId"), deviceId());
    return item;
}

// The common end of the list pushes. They may build their array without checking their input
// first: an empty one stops here and no request is sent.
void postArray(const char* path, const QJsonArray& body)
{
    if (body.isEmpty())
        return;
    Helper::NetHttpPost(QLatin1String(path), jsonText(body));
}

} // namespace

void Helper::pushFolderInfo(const QList<FolderData>& folders)
{
    // Asked for once, ahead of the loop, so that all objects of one request carry the same
    // account. The other list pushes do likewise.
    const QString user = userId();
    QJsonArray body;
    for (const FolderData& folder : folders) {
        QJsonObject item;
        item.insert(QStringLiteral("localFolderId"), folder.id);
        item.insert(QStringLiteral("folderName"), folder.folderName);
        item.insert(QStringLiteral("localParentId"), folder.parentId);
        item.insert(QStringLiteral("status"), folder.status);
        item.insert(QStringLiteral("createDate"), folder.createDate);
        body.append(withIdentity(item, user));
    }
    postArray("dataSync/pushFolderInfo", body);
}

// Files and thumbnails belong together by position. The file list governs: surplus thumbnails are
// ignored, and files beyond the end of the thumbnail list are still sent.
void Helper::pushFileInfo(const QList<FileData>& files, const QList<QByteArray>& thumbnails)
{
    const QString user = userId();
    QJsonArray body;
    for (int i = 0; i < files.size(); ++i) {
        const FileData& file = files.at(i);
        QJsonObject item;
        item.insert(QStringLiteral("cloudFileId"), file.cloudFileId);
        item.insert(QStringLiteral("localFileId"), file.fileId);
        item.insert(QStringLiteral("localFolderId"), file.folderId);
        // value(i) gives an empty array past the end where at(i) would not be allowed: with three
        // files and one thumbnail, the second and third go out with empty text. The bytes must
        // already be text, since raw image data would not survive the decoding from UTF-8.
        item.insert(QStringLiteral("fileThumbBase"), QString::fromUtf8(thumbnails.value(i)));
        item.insert(QStringLiteral("fileName"), file.fileName);
        item.insert(QStringLiteral("filePath"), file.filePath);
        item.insert(QStringLiteral("fileSize"), file.fileSize);
        item.insert(QStringLiteral("fileSuffix"), file.fileSuffix);
        item.insert(QStringLiteral("fileMd5"), QString(QLatin1String("")));
        item.insert(QStringLiteral("status"), file.status);
        item.insert(QStringLiteral("createDate"), file.createDate);
        body.append(withIdentity(item, user));
    }
    postArray("dataSync/pushFileInfo", body);
}

// Carries just the id and the sort value of each tool; its other fields, if changed, do not reach
// the cloud this way.
void Helper::pushToolInfo(const QList<VToolItemData>& tools)
{
    const QString user = userId();
    QJsonArray body;
    for (const VToolItemData& tool : tools) {
        QJsonObject item;
        item.insert(QStringLiteral("id"), tool.id);
        item.insert(QStringLiteral("sort"), tool.sort);
        body.append(withIdentity(item, user));
    }
    postArray("dataSync/pushToolInfo", body);
}

void Helper::pushRecentInfo(const QList<RencentInfo>& recents)
{
    const QString user = userId();
    QJsonArray body;
    for (const RencentInfo& recent : recents) {
        QJsonObject item;
        item.insert(QStringLiteral("cloudRecentFileId"), recent.cloudRecentFileId);
        // The record's own id goes out as the local one, beside the id the cloud uses for the same
        // entry.
        item.insert(QStringLiteral("localRecentFileId"), recent.id);
        item.insert(QStringLiteral("cloudFileId"), recent.cloudFileId);
        item.insert(QStringLiteral("status"), recent.status);
        item.insert(QStringLiteral("createDate"), recent.createDate);
        body.append(withIdentity(item, user));
    }
    // Keeps an empty array out of the log; postArray makes its own check before sending.
    if (!body.isEmpty())
        qCInfo(lcCloud).noquote() << jsonText(body);
    postArray("dataSync/pushRecentInfo", body);
}

void Helper::pushRecycleInfo(const QList<DeleteInfo>& infos)
{
    const QString user = userId();
    QJsonArray body;
    for (const DeleteInfo& info : infos) {
        QJsonObject item;
        item.insert(QStringLiteral("cloudDeleteFileId"), info.cloudDeleteFileId);
        item.insert(QStringLiteral("localDeleteFileId"), info.id);
        item.insert(QStringLiteral("localFolderId"), info.folderId);
        item.insert(QStringLiteral("cloudFileId"), info.cloudFileId);
        item.insert(QStringLiteral("type"), info.type);
        item.insert(QStringLiteral("status"), info.status);
        item.insert(QStringLiteral("createDate"), info.createDate);
        body.append(withIdentity(item, user));
    }
    postArray("dataSync/pushRecycleInfo", body);
}

void Helper::deleteSignInfo(const QList<SignInfo>& signs)
{
    const QString user = userId();
    QJsonArray body;
    // Signatures that never reached the cloud have nothing to delete there.
    for (const SignInfo& sign : signs) {
        // A cloud id of zero or less marks such a signature. Ids 0, 12 and 0 give an array with
        // the single object for 12; if none is positive the array stays empty and postArray sends
        // nothing.
        if (sign.cloudSignId <= 0)
            continue;
        QJsonObject item;
        item.insert(QStringLiteral("cloudSignId"), sign.cloudSignId);
        body.append(withIdentity(item, user));
    }
    postArray("dataSync/deleteSignInfo", body);
}

// The single-row pushes send nothing for a row that is not there: an empty
// record would reach the cloud as a new folder, file or entry without ids.
void Helper::pushSingleFileInfo(const QString& fileId)
{
    FileData file;
    QByteArray thumbnail;
    if (!Select_FileAllData(fileId, file, thumbnail)) {
        QXLOG_ERROR("pushSingleFileInfo no such file:%s", fileId.toUtf8().constData());
        return;
    }
    // One-element lists keep the file and its thumbnail at the same index 0, as pushFileInfo pairs
    // them.
    pushFileInfo({file}, {thumbnail});
}

void Helper::pushSingleFolderInfo(const QString& folderId)
{
    FolderData folder;
    if (!Select_FolderData(folderId, folder)) {
        QXLOG_ERROR("pushSingleFolderInfo no such folder:%s", folderId.toUtf8().constData());
        return;
    }
    // Goes through the list push, so a single folder has the same members as one sent among many.
    pushFolderInfo({folder});
}

void Helper::pushSingleRecycleInfo(const QString& folderId, const QString& fileId)
{
    DeleteInfo info;
    // The order matters: the id is looked at only after the lookup succeeded. Success alone is not
    // taken as proof of an entry; an id that is not positive is refused as well.
    if (!Select_Deleted_Info(folderId, fileId, info) || info.id <= 0) {
        QXLOG_ERROR("pushSingleRecycleInfo no such entry:%s %s", folderId.toUtf8().constData(),
                    fileId.toUtf8().constData());
        return;
    }
    pushRecycleInfo({info});
}
