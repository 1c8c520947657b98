#include "core/netutils.h"

#include "core/loghelper.h"
#include "core/nethelper.h"

#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>
#include <QUrl>

namespace {

struct Download {
    bool ok = false;
    QByteArray body;
    QString errorText;
    int statusCode = 0;
};

// One GET on a manager of the calling thread, waited for in a local event
// loop. The transfer time-out ends a server that stops answering.
Download fetch(const QString& url)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    request.setSslConfiguration(NetHelper::tlsConfiguration());
    request.setTransferTimeout(NetHelper::transferTimeout());

    QEventLoop loop;
    QObject::connect(&manager, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
    QNetworkReply* reply = manager.get(request);
    if (!reply->isFinished())
        loop.exec();

    Download result;
    result.statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError) {
        result.errorText = reply->errorString();
    } else {
        result.ok = true;
        result.body = reply->readAll();
    }
    // Deleted here rather than later: a worker thread that calls this may
    // never run an event loop again to carry out a deferred delete.
    delete reply;
    return result;
}

} // namespace

void NetUtils::loadNetPic(QPixmap& pixmap, const QString& url)
{
    const Download d = fetch(url);
    if (!d.ok) {
        QXLOG_ERROR("loadNetPic reply error:%s", NetHelper::redactedUrls(d.errorText).toUtf8().constData());
        QXLOG_ERROR("loadNetPic reply status_code:%d", d.statusCode);
        return;
    }
    // Decoded as an image first: it may run on any thread, and bytes that
    // are no picture leave a null pixmap.
    QImage image;
    image.loadFromData(d.body);
    pixmap = QPixmap::fromImage(image);
}

void NetUtils::loadNetFile(QFile& file, const QString& url)
{
    const Download d = fetch(url);
    if (!d.ok) {
        QXLOG_INFO("loadNetFile reply error:%s", NetHelper::redactedUrls(d.errorText).toUtf8().constData());
        QXLOG_INFO("loadNetFile reply status_code:%d", d.statusCode);
        return;
    }
    file.write(d.body);
}
