/*
 * Computes the TC3 signature in stages, each feeding the next: canonical request, string to sign,
 * derived key, signature, Authorization value. The intermediate texts are returned in Signed too,
 * so a mismatch can be traced to its stage.
 */
#include "image_translation/app/tc3signer.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

namespace Tc3 {

QByteArray hmac256(const QByteArray& key, const QString& message)
{
    // The key is raw bytes and the message is hashed as UTF-8.
    return QMessageAuthenticationCode::hash(message.toUtf8(), key, QCryptographicHash::Sha256);
}

QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

Signed sign(const Request& r, const QString& secretId, const QString& secretKey)
{
    static const QString algorithm = QStringLiteral("TC3-HMAC-SHA256");
    Signed s;
    // The date must be the UTC one: shortly after midnight the local date
    // is already the next day and the service would refuse the scope.
    s.date = QDateTime::fromSecsSinceEpoch(r.timestamp, Qt::UTC).date().toString(QStringLiteral("yyyy-MM-dd"));
    // Time stamp 0 with service "tmt" gives "1970-01-01/tmt/tc3_request".
    s.credentialScope = s.date + QLatin1Char('/') + r.service + QStringLiteral("/tc3_request");

    QString canonicalHeaders = QStringLiteral("content-type:") + r.contentType + QLatin1Char('\n')
                               + QStringLiteral("host:") + r.host + QLatin1Char('\n');
    s.signedHeaders = QStringLiteral("content-type;host");
    // The names in signedHeaders must list the same headers in the same order as canonicalHeaders,
    // so both grow together here.
    if (r.signAction) {
        canonicalHeaders += QStringLiteral("x-tc-action:") + r.action.toLower() + QLatin1Char('\n');
        s.signedHeaders += QStringLiteral(";x-tc-action");
    }
    // Each canonical header already ends in a newline, so the one added after them makes an empty
    // line before the signed names.
    s.canonicalRequest = r.method + QLatin1Char('\n') + r.path + QLatin1Char('\n') + r.query + QLatin1Char('\n')
                         + canonicalHeaders + QLatin1Char('\n') + s.signedHeaders + QLatin1Char('\n')
                         + sha256Hex(r.payload);
    s.stringToSign = algorithm + QLatin1Char('\n') + QString::number(r.timestamp) + QLatin1Char('\n')
                     + s.credentialScope + QLatin1Char('\n') + sha256Hex(s.canonicalRequest.toUtf8());

    // Each digest keys the next HMAC as raw bytes; turning one into hex before the last step would
    // change the signature.
    const QByteArray kDate = hmac256((QStringLiteral("TC3") + secretKey).toUtf8(), s.date);
    const QByteArray kService = hmac256(kDate, r.service);
    const QByteArray kSigning = hmac256(kService, QStringLiteral("tc3_request"));
    s.signature = QString::fromLatin1(hmac256(kSigning, s.stringToSign).toHex());
    s.authorization = algorithm + QStringLiteral(" Credential=") + secretId + QLatin1Char('/') + s.credentialScope
                      + QStringLiteral(", SignedHeaders=") + s.signedHeaders + QStringLiteral(", Signature=")
                      + s.signature;
    return s;
}

} // namespace Tc3
