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
#include <QJsonDocument>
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
enum class WaitEnd { Answered, Refused, Expired, Unreachable, Quit };

struct WaitResult {
    WaitEnd end = WaitEnd::Quit;
    QString reason; // why the cloud refused it, for the user
};

// Why the cloud did not take an upload, read from its announced answer;
// empty when it took it.
QString refusalOf(const QNetworkReply* reply, int code, const QByteArray& body)
{
    // An answer cut off for its size says why.
    const QString cutOff = NetHelper::refusedReason(reply);
    if (!cutOff.isEmpty())
        return cutOff;
    if (reply->error() != QNetworkReply::NoError || code != 200) {
        if (code != 0 && code != 200) {
            const QString phrase =
                reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().simplified();
            const QString answer = phrase.isEmpty() ? QString::number(code) : QStringLiteral("%1 %2").arg(code).arg(phrase);
            return Helper::tr("the cloud answered %1").arg(answer);
        }
        if (reply->error() == QNetworkReply::OperationCanceledError)
            return Helper::tr("the cloud stopped answering");
        return Helper::tr("the connection to the cloud broke off");
    }
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue status = document.object().value(QStringLiteral("status"));
    if (!document.isObject() || !status.isBool())
        return Helper::tr("the cloud's answer could not be read");
    if (status.toBool())
        return QString();
    const QString msg = document.object().value(QStringLiteral("msg")).toString().simplified();
    if (!msg.isEmpty())
        return Helper::tr("the cloud refused it: %1").arg(msg);
    return Helper::tr("the cloud refused it (code %1)")
        .arg(document.object().value(QStringLiteral("code")).toVariant().toString());
}

// Waits in a nested event loop for this upload's own answer. Waits nest when
// an upload starts from inside another's wait (queued reply slots and user
// actions run in it); each is tied to its own reply and drops only its own
// connections, so one upload's answer neither ends nor cuts off another's
// wait. Any answer ends the wait as soon as it is announced, a refusal too:
// a file the cloud will not take must not hold the ones after it. Only an
// upload that is never answered waits out the bound.
WaitResult awaitUpload(QNetworkReply* reply, UploadKind kind)
{
    // Nothing went out, so no answer can come.
    if (!reply)
        return {WaitEnd::Expired, QString()};

    Helper* helper = Helper::getInstance();
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // Anything else that ends the loop is the application quitting (exit()
    // ends every running loop before aboutToQuit is even emitted).
    WaitResult result;
    bool announced = false;
    bool networkGone = false;
    QObject scope;

    // The answer as the reply handler announces it, body and all: only then
    // has the push synchroniser been handed it too.
    const auto settle = [&](int code, const QByteArray& body) {
        announced = true;
        const QString reason = refusalOf(reply, code, body);
        result = {reason.isEmpty() ? WaitEnd::Answered : WaitEnd::Refused, reason};
        qCDebug(lcCloud).noquote() << "-----" << NetHelper::redactedUrls(reply->url().toString());
        timer.stop();
        loop.quit();
    };
    QObject::connect(helper, &Helper::signalExternalHttpData, &scope, [&, reply](QString, int code, QByteArray body) {
        if (!announced && Helper::replyInHand() == reply)
            settle(code, body);
    });
    QObject::connect(helper, &Helper::signalExternalHttpFile, &scope, [&, reply](QString, int code, ReplyFile body) {
        if (!announced && Helper::replyInHand() == reply)
            settle(code, NetHelper::wholeBody(body));
    });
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
        // With the network gone every further upload would fail the same
        // way: the batch stops here.
        if (reply->error() != QNetworkReply::NoError && !SysHelper::SysHostNet(QString())) {
            networkGone = true;
            emit helper->signalInsideHttpConnect(false);
            timer.stop();
            loop.quit();
        }
    });
    QObject::connect(&timer, &QTimer::timeout, &scope, [&] {
        result = {WaitEnd::Expired, QString()};
        loop.quit();
    });
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QObject::connect(app, &QCoreApplication::aboutToQuit, &scope, [&] {
            result = {WaitEnd::Quit, QString()};
            timer.stop();
            loop.quit();
        });
    }
    timer.start(uploadWaitMs.load());
    loop.exec();
    if (networkGone)
        return {WaitEnd::Unreachable, QString()};
    return result;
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

// Every record handed over ends once: answered, refused, given up, or not
// sent at all; the push synchroniser counts the contents still out by it.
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
            // Gone since it was handed over (or never had what it needs):
            // nothing will answer for it.
            emit getInstance()->signalInsideUpdateFileError(file.cloudFileId);
            continue;
        }
        QFile* content = openContent(fullPath, folder);
        if (!content) {
            emit getInstance()->signalInsideUpdateFileError(file.cloudFileId);
            continue;
        }

        QNetworkReply* reply =
            sendUpload("dataSync/uploadFile", file.fileName, content, file.cloudFileId.toUtf8());
        const WaitResult result = awaitUpload(reply, UploadKind::File);
        switch (result.end) {
        case WaitEnd::Quit:
        case WaitEnd::Unreachable:
            return;
        case WaitEnd::Expired:
            // The request itself goes on: a late answer is still announced.
            QXLOG_ERROR("File path update timeout:%s", fullPath.toUtf8().constData());
            qCDebug(lcCloud) << "QTimer::timeout" << file.cloudFileId << file.fileName;
            emit getInstance()->signalInsideUpdateFileError(file.cloudFileId);
            break;
        case WaitEnd::Refused:
            QXLOG_ERROR("uploadFile refused, Name = %s , Cloud ID = %s : %s", name.constData(),
                        file.cloudFileId.toUtf8().constData(), NetHelper::redactedUrls(result.reason).toUtf8().constData());
            emit getInstance()->signalExternalUploadRefused(file.cloudFileId, file.fileName, result.reason, false);
            break;
        case WaitEnd::Answered:
            break;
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
        const WaitResult result = awaitUpload(reply, UploadKind::Signature);
        if (result.end == WaitEnd::Quit || result.end == WaitEnd::Unreachable)
            return;
        if (result.end == WaitEnd::Refused) {
            QXLOG_ERROR("pushSignInfo refused, Name = %s : %s", imageName.toUtf8().constData(),
                        NetHelper::redactedUrls(result.reason).toUtf8().constData());
            emit getInstance()->signalExternalUploadRefused(QString(), imageName, result.reason, true);
        }
    }
}
