#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

namespace CertificateChain {

// The chain, leaf first, checked against the roots for the host (a name or
// an address) at the current time, for a TLS server.
bool isTrusted(const QList<QSslCertificate>& chain, const QString& host, const QList<QSslCertificate>& roots);

} // namespace CertificateChain
