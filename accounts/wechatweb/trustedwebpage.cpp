/*
 * Settles two questions the browser engine puts to the page: whether to go on despite a
 * certificate error, and whether to follow a navigation.
 */
#include "accounts/wechatweb/trustedwebpage.h"

#include "accounts/certificatechain.h"

#include <QDebug>
#include <QWebEngineCertificateError>

TrustedWebPage::TrustedWebPage(QWebEngineProfile* profile, const QList<QSslCertificate>& roots, QObject* parent)
    : QWebEnginePage(profile, parent)
    , roots(roots)
{
}

bool TrustedWebPage::certificateError(const QWebEngineCertificateError& error)
{
    // The tests run left to right, so an error of another kind, such as an expired certificate, is
    // refused without its chain being examined.
    const bool trusted = error.error() == QWebEngineCertificateError::CertificateAuthorityInvalid
                         && error.isOverridable()
                         && CertificateChain::isTrusted(error.certificateChain(), error.url().host(), roots);
    if (!trusted)
        qWarning() << "web page certificate refused for host" << error.url().host() << error.errorDescription();
    // True makes the engine carry on loading despite the error; false rejects the certificate.
    return trusted;
}

// Frames are held to the same schemes as the main page; plain http matches none of the three and
// is refused too.
bool TrustedWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // The page shows pages from the web and nothing from this computer.
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("data")
        && url.scheme() != QLatin1String("about"))
        return false;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}
