#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QWebEnginePage>

class QWebEngineProfile;

// A web page that trusts, beside the browser's own roots, the certificate
// authorities the network layer trusts (conf.ini [NetSet] CaFiles): a
// certificate the browser does not know the issuer of is accepted only when
// its chain leads to one of those roots, is valid now and names the host.
// Every other certificate error stands.
class TrustedWebPage : public QWebEnginePage
{
    Q_OBJECT
public:
    TrustedWebPage(QWebEngineProfile* profile, QObject* parent = nullptr);

    // The chain, leaf first, checked against the roots for the host (a name
    // or an address) at the current time, for a TLS server.
    static bool chainIsTrusted(const QList<QSslCertificate>& chain, const QString& host,
                               const QList<QSslCertificate>& roots);

protected:
    bool certificateError(const QWebEngineCertificateError& error) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};
