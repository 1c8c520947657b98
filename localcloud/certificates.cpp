/*
 * Keeps an EC certificate authority and a loopback server certificate signed by it as PEM files.
 * ensure loads each pair, tests it and makes a new one if a test fails, the authority first,
 * because a new authority also makes the old server certificate useless. A new pair passes from
 * key to signed certificate to PEM in memory to temporary files renamed into place. Helpers report
 * failure as null or false, and ensure turns that into the error text.
 */
#include "localcloud/certificates.h"

#include <QByteArray>
#include <QFile>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

template <typename T, void (*Free)(T*)>
struct Deleter
{
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

constexpr long kDay = 24L * 60 * 60;
constexpr long kValidity = 3650L * kDay;

KeyPtr makeKey()
{
    std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>> ctx(
        EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr));
    // The curve can be set only after keygen_init and must be set before keygen. OpenSSL may
    // return negative values as well as 0 on failure, hence <= 0.
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) <= 0
        || EVP_PKEY_CTX_set_ec_paramgen_curve_nid(ctx.get(), NID_X9_62_prime256v1) <= 0)
        return nullptr;
    EVP_PKEY* key = nullptr;
    if (EVP_PKEY_keygen(ctx.get(), &key) <= 0)
        return nullptr;
    return KeyPtr(key);
}

// The context tells OpenSSL which certificates a value refers to: "hash" is taken from the
// subject's public key, "keyid" from the issuer's key identifier. X509_add_ext adds a copy, so ext
// is freed here on success and failure alike.
bool addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

bool setRandomSerial(X509* cert)
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return false;
    bytes[0] &= 0x7f; // a positive serial
    BIGNUM* bn = BN_bin2bn(bytes, sizeof bytes, nullptr);
    if (!bn)
        return false;
    const bool ok = BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert)) != nullptr;
    BN_free(bn);
    return ok;
}

// Without an issuer and issuerKey the certificate names and signs itself, as the authority does;
// give both or leave both null, or the issuer name would not fit the signature.
CertPtr makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey,
                        bool authority)
{
    CertPtr cert(X509_new());
    if (!cert || X509_set_version(cert.get(), 2) != 1 || !setRandomSerial(cert.get()))
        return nullptr;
    // Starts a day in the past, so a client whose clock runs somewhat behind accepts it at once.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -kDay);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidity);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Quorlix local cloud"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509* signer = issuer ? issuer : cert.get();
    if (X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)) != 1
        || X509_set_pubkey(cert.get(), key) != 1)
        return nullptr;
    // Needs the public key set above. The identifier an authority gets here is what
    // authority_key_identifier later copies into a server certificate.
    bool ok = addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    if (authority) {
        ok = ok && addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE")
             && addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        ok = ok && addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always")
             && addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE")
             && addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyAgreement")
             && addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth")
             && addExtension(cert.get(), signer, NID_subject_alt_name,
                             "IP:127.0.0.1,IP:::1,DNS:localhost");
    }
    // Signing comes last because the signature covers the fields and extensions set above.
    // X509_sign returns the signature's size, so success is above 0.
    if (!ok || X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) <= 0)
        return nullptr;
    return cert;
}

// The data pointer belongs to the BIO; the QByteArray copies the bytes and may outlive it.
QByteArray bioBytes(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(size));
}

// Written beside the target and renamed over it, so a crash never leaves
// half a key; private keys are readable by their owner only.
bool writeAtomically(const QString& path, const QByteArray& bytes, bool secret)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temp = target + ".part";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                          secret ? 0600 : 0644);
    if (fd < 0)
        return false;
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0) {
            ::close(fd);
            ::unlink(temp.constData());
            return false;
        }
        done += n;
    }
    // The bytes must be on disk before the rename; otherwise a power cut could leave the final
    // name on an incomplete file.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced || ::rename(temp.constData(), target.constData()) != 0) {
        ::unlink(temp.constData());
        return false;
    }
    return true;
}

bool saveCertificate(const QString& path, X509* cert)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    return bio && PEM_write_bio_X509(bio.get(), cert) == 1
           && writeAtomically(path, bioBytes(bio.get()), false);
}

bool saveKey(const QString& path, EVP_PKEY* key)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    // No cipher is given, so loadKey can read the PEM back without a passphrase.
    return bio && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1
           && writeAtomically(path, bioBytes(bio.get()), true);
}

// A missing file and one that is not PEM both give null, which ensure takes as a reason to make a
// new pair.
CertPtr loadCertificate(const QString& path)
{
    BioPtr bio(BIO_new_file(QFile::encodeName(path).constData(), "r"));
    return CertPtr(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

KeyPtr loadKey(const QString& path)
{
    BioPtr bio(BIO_new_file(QFile::encodeName(path).constData(), "r"));
    return KeyPtr(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

bool stillValid(X509* cert)
{
    // Valid for at least another day.
    time_t soon = time(nullptr) + kDay;
    // X509_cmp_time gives 0 for a time it cannot read, so that counts as expired too. A
    // certificate with five hours left fails and is replaced.
    return X509_cmp_time(X509_get0_notAfter(cert), &soon) > 0;
}

bool pairMatches(X509* cert, EVP_PKEY* key)
{
    return X509_check_private_key(cert, key) == 1;
}

} // namespace

namespace Certificates {

bool ensure(const QString& dataDir, QString* error)
{
    const QString caPem = dataDir + QStringLiteral("/ca.pem");
    const QString caKeyPath = dataDir + QStringLiteral("/ca.key");
    const QString serverPem = dataDir + QStringLiteral("/server.pem");
    const QString serverKeyPath = dataDir + QStringLiteral("/server.key");

    CertPtr ca = loadCertificate(caPem);
    KeyPtr caKey = loadKey(caKeyPath);
    bool newAuthority = false;
    if (!ca || !caKey || !pairMatches(ca.get(), caKey.get()) || !stillValid(ca.get())) {
        caKey = makeKey();
        ca = caKey ? makeCertificate(caKey.get(), "Quorlix local cloud CA", nullptr, nullptr, true)
                   : nullptr;
        // The key goes first. A stop between the two files leaves a new key beside the old
        // certificate; the next start sees that in pairMatches and makes the pair again.
        if (!ca || !saveKey(caKeyPath, caKey.get()) || !saveCertificate(caPem, ca.get())) {
            *error = QStringLiteral("cannot make the certificate authority in ") + dataDir;
            return false;
        }
        newAuthority = true;
    }

    CertPtr server = loadCertificate(serverPem);
    KeyPtr serverKey = loadKey(serverKeyPath);
    EVP_PKEY* caPublic = X509_get0_pubkey(ca.get());
    // X509_verify checks the signature alone, so the dates need their own test.
    const bool usable = !newAuthority && server && serverKey && pairMatches(server.get(), serverKey.get())
                        && X509_verify(server.get(), caPublic) == 1 && stillValid(server.get());
    if (usable)
        return true;
    serverKey = makeKey();
    server = serverKey ? makeCertificate(serverKey.get(), "127.0.0.1", ca.get(), caKey.get(), false)
                       : nullptr;
    if (!server || !saveKey(serverKeyPath, serverKey.get()) || !saveCertificate(serverPem, server.get())) {
        *error = QStringLiteral("cannot make the server certificate in ") + dataDir;
        return false;
    }
    return true;
}

} // namespace Certificates
