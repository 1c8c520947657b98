#pragma once

// The TC3-HMAC-SHA256 signature worked out straight from the vendor's
// published steps with OpenSSL, on bytes. The stand-in checks requests
// with it; the client's tests take their expected values from it. It shares
// no code with the client's own signer, so a mistake on either side shows.
#include <QByteArray>
#include <QDateTime>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

namespace Tc3Reference {

inline QByteArray hmacSha256(const QByteArray& key, const QByteArray& message)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.constData(), key.size(), reinterpret_cast<const unsigned char*>(message.constData()),
         size_t(message.size()), out, &length);
    return QByteArray(reinterpret_cast<const char*>(out), int(length));
}

inline QByteArray sha256Hex(const QByteArray& bytes)
{
    unsigned char out[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()), out);
    return QByteArray(reinterpret_cast<const char*>(out), SHA256_DIGEST_LENGTH).toHex();
}

struct Input
{
    QByteArray method = "POST";
    QByteArray path = "/";
    QByteArray query;
    QByteArray contentType;
    QByteArray host;
    QByteArray action; // empty: "x-tc-action" is not signed
    QByteArray service;
    QByteArray payload;
    qint64 timestamp = 0;
};

struct Output
{
    QByteArray date; // UTC date of the time stamp
    QByteArray signedHeaders;
    QByteArray canonicalRequestHash;
    QByteArray signature; // lower-case hex
};

inline Output sign(const Input& in, const QByteArray& secretKey)
{
    Output out;
    out.date = QDateTime::fromSecsSinceEpoch(in.timestamp, Qt::UTC).date().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    QByteArray headers = "content-type:" + in.contentType + "\nhost:" + in.host + "\n";
    out.signedHeaders = "content-type;host";
    if (!in.action.isEmpty()) {
        headers += "x-tc-action:" + in.action.toLower() + "\n";
        out.signedHeaders += ";x-tc-action";
    }
    const QByteArray canonical = in.method + "\n" + in.path + "\n" + in.query + "\n" + headers + "\n"
                                 + out.signedHeaders + "\n" + sha256Hex(in.payload);
    out.canonicalRequestHash = sha256Hex(canonical);
    const QByteArray scope = out.date + "/" + in.service + "/tc3_request";
    const QByteArray toSign =
        "TC3-HMAC-SHA256\n" + QByteArray::number(in.timestamp) + "\n" + scope + "\n" + out.canonicalRequestHash;
    const QByteArray kDate = hmacSha256("TC3" + secretKey, out.date);
    out.signature = hmacSha256(hmacSha256(hmacSha256(kDate, in.service), "tc3_request"), toSign).toHex();
    return out;
}

} // namespace Tc3Reference
