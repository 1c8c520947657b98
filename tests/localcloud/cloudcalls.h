/*
 * Sends requests to a running local cloud and judges the replies by exact JSON type, so that a
 * test can name what is wrong instead of only failing. The checks build on each other: the type
 * comparison serves the envelope check, which serves the success check, which in turn guards each
 * step of registering an account. The calls keep no state of their own; the server passed in holds
 * accounts and files, so what a pull returns depends on the pushes before it. JSON calls go
 * through the server object, while uploads and downloads run their own network manager and block
 * until the reply ends or a time limit passes.
 */
#pragma once

#include "localcloud/jsonfields.h"

// Calls and checks shared by the stand-in's tests.

#include "tests/support/localcloud.h"

#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

namespace CloudCalls {

inline QString jsonType(const QJsonValue& v)
{
    return jsonTypeName(v);
}

// Member name -> JSON type, as the client's parsers expect them.
inline QString typeMismatch(const QJsonObject& o, const QList<QPair<QString, QString>>& types)
{
    // Stops at the first member that differs and ignores members the list does not name. A missing
    // member is looked up as an undefined value, so it is reported as a mismatch too, provided the
    // expected type is a real one.
    for (const auto& t : types) {
        if (jsonType(o.value(t.first)) != t.second)
            return QStringLiteral("%1 is %2, expected %3").arg(t.first, jsonType(o.value(t.first)), t.second);
    }
    return QString();
}

// The reply envelope: HTTP 200, a boolean "status", "code" a string of
// digits, "msg" a string. Returns "" when it holds, else what is wrong.
inline QString envelopeProblem(const QxTest::LocalCloud::Reply& r)
{
    if (r.httpStatus != 200)
        return QStringLiteral("HTTP %1").arg(r.httpStatus);
    const QJsonObject o = r.object();
    const QString wrong = typeMismatch(o, {{QStringLiteral("status"), QStringLiteral("bool")},
                                           {QStringLiteral("code"), QStringLiteral("string")},
                                           {QStringLiteral("msg"), QStringLiteral("string")}});
    if (!wrong.isEmpty())
        return wrong + QStringLiteral(" in ") + QString::fromUtf8(r.body);
    // Compiled once and reused by later calls. An empty code fails as well, because at least one
    // digit is required.
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    if (!digits.match(o.value(QStringLiteral("code")).toString()).hasMatch())
        return QStringLiteral("code is not digits: ") + QString::fromUtf8(r.body);
    return QString();
}

inline bool succeeded(const QxTest::LocalCloud::Reply& r)
{
    return envelopeProblem(r).isEmpty() && r.object().value(QStringLiteral("status")).toBool();
}

// Percent-encodes the values, so a nickname or address with a space or CJK characters still makes
// a valid request line: "a b" becomes "a%20b".
inline QString query(const QList<QPair<QString, QString>>& items)
{
    QUrlQuery q;
    for (const auto& i : items)
        q.addQueryItem(i.first, i.second);
    return q.toString(QUrl::FullyEncoded);
}

// Registers an account through the code, check and register calls and logs
// in; returns the login reply's data object (empty on any failure).
inline QJsonObject registerAndLogin(QxTest::LocalCloud& cloud, const QString& account, const QString& password,
                                    const QString& nickName)
{
    if (!succeeded(cloud.get(QStringLiteral("user/getCode?") + query({{"voucher", account}, {"type", "0"}}))))
        return {};
    // The code is read from the server object, which stands in for the message a user would
    // receive. It must be asked for after getCode, since that call creates it.
    const QString code = cloud.verificationCode(account);
    const auto check = cloud.get(QStringLiteral("user/checkCode?")
                                 + query({{"voucher", account}, {"authCode", code}, {"type", "0"}}));
    if (!succeeded(check))
        return {};
    // Registration takes the token from the checkCode reply, not the code itself, so the three
    // calls only work in this order.
    const QString token = check.object().value(QStringLiteral("data")).toObject().value(QStringLiteral("token")).toString();
    if (!succeeded(cloud.postJson(QStringLiteral("user/register"),
                                  QJsonObject{{"account", account}, {"password", password}, {"token", token},
                                              {"nickName", nickName}})))
        return {};
    const auto login = cloud.postJson(QStringLiteral("user/login"),
                                      QJsonObject{{"account", account}, {"password", password}, {"loginType", 0}});
    return succeeded(login) ? login.object().value(QStringLiteral("data")).toObject() : QJsonObject();
}

inline QJsonObject pullBody(const QString& qxId)
{
    return QJsonObject{{"qxId", qxId}, {"deviceId", "device-A"}};
}

// A refused pull has no array under "data" and comes back empty, just like a pull of an empty
// library. Use the reply itself where the difference matters.
inline QJsonArray pullData(QxTest::LocalCloud& cloud, const QString& endpoint, const QString& qxId)
{
    return cloud.postJson(QStringLiteral("dataSync/") + endpoint, pullBody(qxId))
        .object()
        .value(QStringLiteral("data"))
        .toArray();
}

// One element of a file record push, as the client builds it.
inline QJsonObject fileElement(const QString& qxId, const QString& cloudId, const QString& localId,
                               const QString& folderId, const QString& name, const QString& sizeKb)
{
    // The suffix is the text after the last dot, "a.b.pdf" giving "pdf"; a name without a dot
    // gives the whole name. The size is passed as text and sent unchanged.
    return QJsonObject{{"cloudFileId", cloudId}, {"localFileId", localId}, {"localFolderId", folderId},
                       {"fileThumbBase", "aGk="}, {"fileName", name}, {"filePath", "/My Folder/" + name},
                       {"fileSize", sizeKb}, {"fileSuffix", name.section('.', -1)}, {"fileMd5", ""},
                       {"status", 0}, {"createDate", "2024-05-06 07:08:09"}, {"qxId", qxId},
                       {"deviceId", "device-A"}};
}

// A multipart upload built the way the client builds it: a "file" part with
// the raw UTF-8 name and no content type, then a text "params" part.
inline QxTest::LocalCloud::Reply upload(QxTest::LocalCloud& cloud, const QString& path, const QByteArray& fileName,
                                        const QByteArray& content, const QByteArray& params)
{
    auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart file;
    file.setRawHeader("Content-Disposition", "form-data; name=\"file\"; filename=\"" + fileName + "\"");
    file.setBody(content);
    QHttpPart text;
    text.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
    text.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"params\""));
    text.setBody(params);
    multi->append(file);
    multi->append(text);
    QNetworkAccessManager network;
    QNetworkReply* reply = network.post(cloud.request(path), multi);
    // The body is read while the request runs, so it has to live as long as the reply; as its
    // child it is freed by the delete below.
    multi->setParent(reply);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // The spy counts only signals sent after it was made, so a reply that is already finished
    // would otherwise cost the full wait.
    if (!reply->isFinished())
        finished.wait(30000);
    QxTest::LocalCloud::Reply result;
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.error = reply->error();
    result.body = reply->readAll();
    result.json = QJsonDocument::fromJson(result.body).object();
    delete reply;
    return result;
}

// A plain download of a content address over verified TLS.
inline QxTest::LocalCloud::Reply download(QxTest::LocalCloud& cloud, const QString& url)
{
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    request.setSslConfiguration(cloud.sslConfiguration());
    // Shorter than the 35 seconds waited below, so a stalled transfer ends with an error in the
    // reply before the wait gives up.
    request.setTransferTimeout(30000);
    QNetworkReply* reply = network.get(request);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        finished.wait(35000);
    // Only status, error and body are filled in here; the json member stays unset, as content and
    // pages are compared as bytes.
    QxTest::LocalCloud::Reply result;
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.error = reply->error();
    result.body = reply->readAll();
    delete reply;
    return result;
}

} // namespace CloudCalls
