#pragma once

#include <QList>
#include <QSslCertificate>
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
    TrustedWebPage(QWebEngineProfile* profile, const QList<QSslCertificate>& roots, QObject* parent = nullptr);

protected:
    bool certificateError(const QWebEngineCertificateError& error) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    const QList<QSslCertificate> roots;
};
