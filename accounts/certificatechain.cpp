/*
 * Checks a server's certificate chain with OpenSSL against the given roots alone. Qt certificates
 * are converted through DER, the roots go into a store, the rest of the chain serves as material
 * for building a path, and the host is set before the single verification. Any failed step that
 * matters to the result gives false.
 */
#include "accounts/certificatechain.h"

#include <QHostAddress>

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

// Gives null for a certificate that cannot be parsed. d2i_X509 moves the pointer it is given,
// hence the separate variable.
X509Ptr toX509(const QSslCertificate& certificate)
{
    const QByteArray der = certificate.toDer();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(der.constData());
    return X509Ptr(d2i_X509(nullptr, &bytes, der.size()));
}

} // namespace

namespace CertificateChain {

bool isTrusted(const QList<QSslCertificate>& chain, const QString& host, const QList<QSslCertificate>& roots)
{
    if (chain.isEmpty() || host.isEmpty() || roots.isEmpty())
        return false;
    X509Ptr leaf = toX509(chain.first());
    if (!leaf)
        return false;
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), &X509_STORE_free);
    std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509)*)> untrusted(
        sk_X509_new_null(), [](STACK_OF(X509)* s) { sk_X509_pop_free(s, X509_free); });
    // Declared last so that it is destroyed first: it refers to the leaf, the store and the stack
    // without owning them.
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> context(X509_STORE_CTX_new(),
                                                                            &X509_STORE_CTX_free);
    if (!store || !untrusted || !context)
        return false;
    for (const QSslCertificate& root : roots) {
        X509Ptr x = toX509(root);
        if (x)
            X509_STORE_add_cert(store.get(), x.get()); // takes its own reference
    }
    for (int i = 1; i < chain.size(); ++i) {
        X509Ptr x = toX509(chain.at(i));
        // The stack takes the pointer over only when the push succeeds; otherwise x still frees
        // it.
        if (x && sk_X509_push(untrusted.get(), x.get()) > 0)
            x.release();
    }
    if (X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), untrusted.get()) != 1)
        return false;
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context.get());
    X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
    const QByteArray hostBytes = host.toUtf8();
    const bool named = QHostAddress(host).isNull()
        ? X509_VERIFY_PARAM_set1_host(param, hostBytes.constData(), size_t(hostBytes.size())) == 1
        : X509_VERIFY_PARAM_set1_ip_asc(param, hostBytes.constData()) == 1;
    // Without the test of named, a host that could not be set would leave the chain verified for
    // no host at all.
    return named && X509_verify_cert(context.get()) == 1;
}

} // namespace CertificateChain
