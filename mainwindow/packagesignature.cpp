/*
 * Checks a package file against the detached Ed25519 signature beside it, using OpenSSL. The key
 * is decoded first, then the signature file, then the package is opened, and the first step that
 * fails decides the result. So a missing key is reported even when both files are absent too. Key
 * and signature go through the same decoder, which tells raw bytes from Base64 by length.
 */
#include "mainwindow/packagesignature.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>

namespace {

constexpr int kKeyBytes = 32;
constexpr int kSignatureBytes = 64;
// A signature file is a few dozen bytes; anything far larger is not one.
constexpr qint64 kMaxSignatureFile = 4096;

// The raw bytes, or the Base64 text of them, of exactly `size` bytes.
QByteArray rawOrBase64(const QByteArray& given, int size)
{
    // Tested before trimming, since raw bytes may begin or end with a value that counts as a
    // blank. Base64 text cannot be mistaken for raw bytes: 32 bytes take 44 characters with
    // padding, 64 take 88.
    if (given.size() == size)
        return given;
    const QByteArray text = given.trimmed();
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (decoded && decoded.decoded.size() == size)
        return decoded.decoded;
    // Empty means neither form fitted; callers test for that, which works because both expected
    // sizes are above zero.
    return QByteArray();
}

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

} // namespace

QString PackageSignature::signaturePath(const QString& packagePath)
{
    return packagePath + QStringLiteral(".sig");
}

PackageSignature::Result PackageSignature::verify(const QString& packagePath, const QByteArray& publicKey)
{
    const QByteArray keyBytes = rawOrBase64(publicKey, kKeyBytes);
    if (keyBytes.isEmpty())
        return NoKey;
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(keyBytes.constData()),
        size_t(keyBytes.size())));
    if (!key)
        return NoKey;

    QFile signatureFile(signaturePath(packagePath));
    if (!signatureFile.open(QIODevice::ReadOnly))
        return NoSignature;
    // Checked before readAll, so an oversized file is never loaded.
    if (signatureFile.size() > kMaxSignatureFile)
        return BadSignatureFile;
    const QByteArray signature = rawOrBase64(signatureFile.readAll(), kSignatureBytes);
    if (signature.isEmpty())
        return BadSignatureFile;

    QFile package(packagePath);
    if (!package.open(QIODevice::ReadOnly))
        return NoPackage;
    // Ed25519 signs the whole message at once; mapping the file spares a
    // copy of a large package in memory.
    const qint64 size = package.size();
    // Declared out here because bytes may point into it until the verify call; a mapping likewise
    // lasts only while package lives.
    QByteArray smallCopy;
    const uchar* bytes = nullptr;
    if (size > 0) {
        bytes = package.map(0, size);
        if (!bytes) {
            smallCopy = package.readAll();
            if (smallCopy.size() != size)
                return NoPackage;
            bytes = reinterpret_cast<const uchar*>(smallCopy.constData());
        }
    } else {
        // An empty package has nothing to map, so a non-null pointer goes with length 0.
        bytes = reinterpret_cast<const uchar*>("");
    }

    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    // No digest is named: Ed25519 does its own hashing.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return NoKey;
    const int ok = EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                                    size_t(signature.size()), bytes, size_t(size));
    // Errors can come back negative, so only exactly 1 counts as valid.
    return ok == 1 ? Valid : Mismatch;
}

const char* PackageSignature::describe(Result result)
{
    switch (result) {
    case Valid:
        return "valid signature";
    case NoKey:
        return "no usable public key in the settings";
    case NoPackage:
        return "package cannot be read";
    case NoSignature:
        return "no signature file";
    case BadSignatureFile:
        return "signature file holds no signature";
    case Mismatch:
        return "signature does not match the package";
    }
    return "unknown";
}
