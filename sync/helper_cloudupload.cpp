// Uploads of file contents and signature images: one multipart request per
// record, each answered (or given up on) before the next goes out.
#include "core/helper.h"

#include "core/loghelper.h"
#include "core/nethelper.h"
#include "core/syshelper.h"
#include "library/records.h"
#include "sync/cloudrequestparts.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTimer>

#include <atomic>

using namespace CloudRequestParts;

namespace {

constexpr int kDefaultUploadWait = 120000;
std::atomic<int> uploadWaitMs{kDefaultUploadWait};

const QString kCanceledText = QStringLiteral("Operation canceled");

enum class UploadKind { File, Signature };
enum class WaitEnd { Answered, Expired, Quit };

// Waits in a nested event loop for this upload's own reply. Waits nest when
// an upload starts from inside another's wait (queued reply slots and user
// actions run in it); each is tied to its own reply and drops only its own
// connections, so one upload's answer neither ends nor cuts off another's
// wait. A failed reply leaves the wait open: the upload is given up only
// when the bound runs out.
WaitEnd awaitUpload(QNetworkReply* reply, UploadKind kind)
{
    // Nothing went out, so no answer can come.
    if (!reply)
        return WaitEnd::Expired;

    Helper* helper = Helper::getInstance();
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // Anything else that ends the loop is the application quitting (exit()
    // ends every running loop before aboutToQuit is even emitted).
    WaitEnd end = WaitEnd::Quit;
    QObject scope;

    QObject::connect(reply, &QNetworkReply::finished, &scope, [&, reply] {
        const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (code == 0 && reply->errorString() == kCanceledText) {
            if (kind == UploadKind::File) {
                QXLOG_ERROR("upload file timeout.........");
            } else {
                qCDebug(lcCloud) << "timeout";
                QXLOG_ERROR("timeout.........");
            }
        }
        if (reply->error() != QNetworkReply::NoError) {
            if (!SysHelper::SysHostNet(QString()))
                emit helper->signalInsideHttpConnect(false);
            return;
        }
        qCDebug(lcCloud).noquote() << "-----" << NetHelper::redactedUrls(reply->url().toString());
        end = WaitEnd::Answered;
        timer.stop();
        loop.quit();
    });
    QObject::connect(&timer, &QTimer::timeout, &scope, [&] {
        end = WaitEnd::Expired;
        loop.quit();
    });
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QObject::connect(app, &QCoreApplication::aboutToQuit, &scope, [&] {
            end = WaitEnd::Quit;
            timer.stop();
            loop.quit();
        });
    }
    timer.start(uploadWaitMs.load());
    loop.exec();
    return end;
}

// The part that carries the bytes: named "file", no content type.
QHttpPart contentPart(const QString& fileName, QFile* content)
{
    QHttpPart part;
    part.setRawHeader("Content-Disposition", QByteArray("form-data; name=\"file\"; filename=\"")
                                                 + headerFileName(fileName) + '"');
    part.setBodyDevice(content);
    return part;
}

QHttpPart paramsPart(const QByteArray& text)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"params\""));
    part.setBody(text);
    return part;
}

// Opens the file for streaming into a multipart that will own it; null (and
// logged) when it may not or cannot be read.
QFile* openContent(const QString& path, const QString& userFolder)
{
    // Stored paths may come from the cloud; nothing outside the user's own
    // folder is ever sent.
    if (!isFileBelow(path, userFolder)) {
        QXLOG_ERROR("file :%s is not inside the user folder", path.toUtf8().constData());
        return nullptr;
    }
    auto* file = new QFile(path);
    if (!file->open(QIODevice::ReadOnly)) {
        QXLOG_ERROR("file :%s can not be read", path.toUtf8().constData());
        delete file;
        return nullptr;
    }
    return file;
}

QNetworkReply* sendUpload(const char* path, const QString& fileName, QFile* content,
                          const QByteArray& params)
{
    auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    content->setParent(multi);
    multi->append(contentPart(fileName, content));
    multi->append(paramsPart(params));
    return Helper::HttpPostMultiPart(QLatin1String(path), multi);
}

} // namespace

void Helper::setUploadWaitTimeout(int ms)
{
    uploadWaitMs.store(ms > 0 ? ms : kDefaultUploadWait);
}

int Helper::uploadWaitTimeout()
{
    return uploadWaitMs.load();
}

void Helper::uploadFile(const QList<FileData>& files)
{
    const QString folder = userFolder();
    for (const FileData& file : files) {
        // A file deleted for good ends the batch.
        if (file.status == 2)
            return;
        const QByteArray name = file.fileName.toUtf8();
        QXLOG_INFO("uploadFile , File ID = %s , Name = %s ,  Cloud ID = %s",
                   file.fileId.toUtf8().constData(), name.constData(),
                   file.cloudFileId.toUtf8().constData());

        const QString fullPath = folder + file.filePath;
        const bool exists = QFileInfo(fullPath).isFile();
        if (!exists || file.cloudFileId.isEmpty()) {
            QXLOG_INFO("*********file :%s not exist ", name.constData());
            if (exists)
                QXLOG_ERROR("fileCloudId isEmpty");
            else
                QXLOG_ERROR("file :%s not exist", fullPath.toUtf8().constData());
            continue;
        }
        QFile* content = openContent(fullPath, folder);
        if (!content)
            continue;

        QNetworkReply* reply =
            sendUpload("dataSync/uploadFile", file.fileName, content, file.cloudFileId.toUtf8());
        const WaitEnd end = awaitUpload(reply, UploadKind::File);
        if (end == WaitEnd::Quit)
            return;
        if (end == WaitEnd::Expired) {
            // The request itself goes on: a late answer is still announced.
            QXLOG_ERROR("File path update timeout:%s", fullPath.toUtf8().constData());
            qCDebug(lcCloud) << "QTimer::timeout" << file.cloudFileId << file.fileName;
            emit getInstance()->signalInsideUpdateFileError(file.cloudFileId);
        }
    }
}

void Helper::pushSignInfo(const QList<SignInfo>& signs)
{
    const QString folder = userFolder();
    for (const SignInfo& sign : signs) {
        const QString fullPath = folder + sign.signImagePath;
        if (!QFileInfo(fullPath).isFile())
            continue;
        QFile* content = openContent(fullPath, folder);
        if (!content)
            continue;

        QJsonObject params;
        params.insert(QStringLiteral("qxId"), userId());
        params.insert(QStringLiteral("deviceId"), deviceId());
        params.insert(QStringLiteral("localSignId"), sign.id);
        params.insert(QStringLiteral("createDate"), sign.createDate);
        const QString imageName = fullPath.split(QLatin1Char('/')).last();
        QNetworkReply* reply =
            sendUpload("dataSync/pushSignInfo", imageName, content, jsonText(params).toUtf8());
        if (awaitUpload(reply, UploadKind::Signature) == WaitEnd::Quit)
            return;
    }
}
