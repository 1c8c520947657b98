#pragma once

#include "image_translation/app/appexport.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Tencent Cloud's request signature, version 3 (TC3-HMAC-SHA256), as pure
// functions: the same inputs always give the same signature, so it can be
// checked against worked examples without a clock or a network.
namespace Tc3 {

struct Request
{
    QString method = QStringLiteral("POST");
    QString path = QStringLiteral("/");
    QString query;
    QString contentType = QStringLiteral("application/json; charset=utf-8");
    QString host;
    QString action; // as sent, e.g. "ImageTranslateLLM"; lower-cased in the canonical headers
    bool signAction = true; // whether "x-tc-action" is among the signed headers
    QString service;
    QByteArray payload;
    qint64 timestamp = 0; // seconds since 1970-01-01 UTC
};

struct Signed
{
    QString date; // UTC date of the time stamp, yyyy-MM-dd
    QString credentialScope;
    QString signedHeaders;
    QString canonicalRequest;
    QString stringToSign;
    QString signature;
    QString authorization;
};

QX_APP_EXPORT QByteArray hmac256(const QByteArray& key, const QString& message);
QX_APP_EXPORT QString sha256Hex(const QByteArray& bytes);
QX_APP_EXPORT Signed sign(const Request& request, const QString& secretId, const QString& secretKey);

} // namespace Tc3
