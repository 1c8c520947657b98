// Requests that fetch the library, the account and file links. Each builds
// its query or body and sends it; the replies come back through
// Helper::signalExternalHttpData (and, as text, signalExternalHttp).
#include "core/helper.h"

#include "library/records.h"
#include "sync/cloudrequestparts.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>

using namespace CloudRequestParts;

namespace {

// The six pull requests differ only in their path.
void postPullRequest(const char* path)
{
    QJsonObject body;
    body.insert(QStringLiteral("qxId"), userId());
    body.insert(QStringLiteral("deviceId"), deviceId());
    Helper::NetHttpPost(QLatin1String(path), jsonText(body));
}

} // namespace

void Helper::GetToolsInfo()
{
    postPullRequest("dataSync/pullToolInfo");
}

void Helper::GetFoldersInfo()
{
    postPullRequest("dataSync/pullFolderInfo");
}

void Helper::GetFilesInfo()
{
    postPullRequest("dataSync/pullFileInfo");
}

void Helper::GetRecentInfo()
{
    postPullRequest("dataSync/pullRecentInfo");
}

void Helper::GetRecycleInfo()
{
    postPullRequest("dataSync/pullRecycleInfo");
}

void Helper::GetSignInfo()
{
    postPullRequest("dataSync/pullSignInfo");
}

void Helper::GetUserInfo()
{
    NetHttpGet(QStringLiteral("user/queryUserInfo?account=%1").arg(queryValue(userId())));
}

void Helper::getCode(const QString& voucher, int type)
{
    // One arg() call for both: a second call would also replace the "%2"
    // of an encoded "+" in the first value.
    NetHttpGet(QStringLiteral("user/getCode?voucher=%1&type=%2")
                   .arg(queryValue(voucher), QString::number(type)));
}

void Helper::bindMobileOrEmail(const QString& mobile, const QString& email, const QString& authCode)
{
    QJsonObject body;
    body.insert(QStringLiteral("qxId"), userId());
    body.insert(QStringLiteral("mobile"), mobile);
    body.insert(QStringLiteral("email"), email);
    body.insert(QStringLiteral("authCode"), authCode);
    NetHttpPost(QStringLiteral("user/bindMobileOrEmail"), jsonText(body));
}

void Helper::getFileShareLink(const QList<QString>& cloudFileIds, const QList<QString>& localIds)
{
    const QString user = userId();
    if (cloudFileIds.isEmpty())
        return;
    // The first list governs; a shorter second list leaves empty places.
    QList<QString> locals;
    for (int i = 0; i < cloudFileIds.size(); ++i)
        locals << localIds.value(i);
    QJsonObject body;
    body.insert(QStringLiteral("qxId"), user);
    body.insert(QStringLiteral("cloudFileIdStr"), commaList(cloudFileIds));
    body.insert(QStringLiteral("localFolderIdStr"), commaList(locals));
    NetHttpPost(QStringLiteral("file/getFileShareLink"), jsonText(body));
}

void Helper::getFileUrlList(const QStringList& cloudFileIds)
{
    const QString user = userId();
    if (cloudFileIds.isEmpty())
        return;
    QJsonObject body;
    body.insert(QStringLiteral("qxId"), user);
    body.insert(QStringLiteral("cloudFileIdStr"), commaList(cloudFileIds));
    NetHttpPost(QStringLiteral("file/getFileUrlList"), jsonText(body));
}

void Helper::moveFileInfo(const QList<FileData>& files, const QList<QString>& oldFolderIds)
{
    const QString user = userId();
    if (files.isEmpty())
        return;
    QJsonArray body;
    for (int i = 0; i < files.size(); ++i) {
        const FileData& file = files.at(i);
        QJsonObject item;
        item.insert(QStringLiteral("cloudFileId"), file.cloudFileId);
        item.insert(QStringLiteral("localFolderId"), file.folderId);
        item.insert(QStringLiteral("oldLocalFolderId"), oldFolderIds.value(i));
        item.insert(QStringLiteral("status"), file.status);
        item.insert(QStringLiteral("createDate"), file.createDate);
        item.insert(QStringLiteral("qxId"), user);
        item.insert(QStringLiteral("deviceId"), deviceId());
        body.append(item);
    }
    const QString text = jsonText(body);
    qCInfo(lcCloud).noquote() << text;
    NetHttpPost(QStringLiteral("dataSync/moveFileInfo"), text);
}

void Helper::deleteFileInfo(const QList<FileData>& files)
{
    const QString user = userId();
    if (files.isEmpty())
        return;
    QJsonArray body;
    for (const FileData& file : files) {
        QJsonObject item;
        // The cloud's id, as every other request names a file under this
        // key: a local id here would name some other cloud file.
        item.insert(QStringLiteral("cloudFileId"), file.cloudFileId);
        item.insert(QStringLiteral("localFolderId"), file.folderId);
        item.insert(QStringLiteral("status"), file.status);
        item.insert(QStringLiteral("qxId"), user);
        item.insert(QStringLiteral("deviceId"), deviceId());
        body.append(item);
    }
    NetHttpPost(QStringLiteral("dataSync/deleteFileInfo"), jsonText(body));
}
