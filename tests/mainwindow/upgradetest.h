#pragma once

// Shared by the update tests: an Ed25519 key pair made for the test run, and
// an update the stand-in cloud offers (its descriptor, package and detached
// signature in the stand-in's updates/ folder).

#include "tests/support/localcloud.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/evp.h>

namespace UpgradeTest {

// A fresh Ed25519 key pair: the Base64 public key and a signer.
struct Signer
{
    Signer()
    {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_keygen(ctx, &key);
        EVP_PKEY_CTX_free(ctx);
    }
    ~Signer() { EVP_PKEY_free(key); }
    Signer(const Signer&) = delete;
    Signer& operator=(const Signer&) = delete;

    QByteArray publicKey() const
    {
        unsigned char raw[32];
        size_t size = sizeof raw;
        EVP_PKEY_get_raw_public_key(key, raw, &size);
        return QByteArray(reinterpret_cast<char*>(raw), int(size)).toBase64();
    }
    QByteArray sign(const QByteArray& bytes) const
    {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        unsigned char sig[64];
        size_t size = sizeof sig;
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
        EVP_DigestSign(ctx, sig, &size, reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()));
        EVP_MD_CTX_free(ctx);
        return QByteArray(reinterpret_cast<char*>(sig), int(size));
    }
    EVP_PKEY* key = nullptr;
};

inline QString updatesDir(const QxTest::LocalCloud& cloud)
{
    return cloud.dataDir() + QStringLiteral("/updates");
}

// Makes the stand-in offer `version` with this package; `signature` goes
// beside it unless it is null. Anything offered before is withdrawn.
inline bool offer(const QxTest::LocalCloud& cloud, const QString& version, const QString& package,
                  const QByteArray& bytes, const QByteArray& signature)
{
    QDir dir(updatesDir(cloud));
    if (dir.exists() && !dir.removeRecursively())
        return false;
    if (!QDir().mkpath(dir.path()))
        return false;
    const QJsonObject descriptor{{QStringLiteral("versionName"), version},
                                 {QStringLiteral("package"), package},
                                 {QStringLiteral("desc"), QStringLiteral("What is new")}};
    const QString base = dir.path() + QLatin1Char('/');
    return QxTest::writeFile(base + QStringLiteral("latest.json"), QJsonDocument(descriptor).toJson())
        && QxTest::writeFile(base + package, bytes)
        && (signature.isNull() || QxTest::writeFile(base + package + QStringLiteral(".sig"), signature));
}

} // namespace UpgradeTest
