// The network half of Helper: the shared manager's settings and the one
// place every reply of that manager ends up.
#include "core/helper.h"

#include "core/commonfunc.h"
#include "core/helperglobals.h"
#include "core/loghelper.h"

#include <QDir>
#include <QNetworkReply>
#include <QPointer>
#include <QQueue>

NetHelper m_NetHelper;

namespace {

bool handlingReply = false;
// Replies that finished while an earlier one was being handled (a receiver
// ran a nested event loop). They are handled right after it, in order.
QQueue<QPointer<QNetworkReply>> waitingReplies;

QStringList caFilesFromSetting(const QString& value)
{
    const QString base = CommonFunc::getTheSoftPath();
    QStringList paths;
    const QStringList entries = value.split(QLatin1Char(';'));
    for (const QString& raw : entries) {
        const QString entry = raw.trimmed();
        if (entry.isEmpty())
            continue;
        paths << QDir::cleanPath(QDir::isAbsolutePath(entry) ? entry
                                                             : base + QLatin1Char('/') + entry);
    }
    return paths;
}

int nonBlankEntries(const QString& value)
{
    int count = 0;
    const QStringList entries = value.split(QLatin1Char(';'));
    for (const QString& entry : entries)
        count += entry.trimmed().isEmpty() ? 0 : 1;
    return count;
}

void handleReply(QNetworkReply* reply)
{
    const QString url = reply->request().url().toString();
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool failed = reply->error() != QNetworkReply::NoError;
    const QString text = failed ? reply->errorString() : QString::fromUtf8(reply->readAll());

    Helper* helper = Helper::getInstance();
    emit helper->signalInsideHttp(url, code, text);
    reply->deleteLater();

    if (failed && !SysHelper::SysHostNet(QString()))
        emit helper->signalInsideHttpConnect(false);
}

} // namespace

bool Helper::ReadNetConfIni()
{
    const QString group = QStringLiteral("NetSet");
    NetHelper::clearTrustedCaFiles();
    NetHelper::addTrustedCaFiles(caFilesFromSetting(ReadConfIni(group, QStringLiteral("CaFiles"))));

    const QString probeSetting = ReadConfIni(group, QStringLiteral("ProbeTable"));
    const QVector<SysHelper::ProbeEndpoint> table = SysHelper::parseProbeTable(probeSetting);
    if (table.isEmpty())
        QXLOG_WARN("Probe table is empty: the network counts as unreachable");
    else if (table.size() != nonBlankEntries(probeSetting))
        QXLOG_WARN("Probe table entries dropped:%s", probeSetting.toUtf8().constData());
    SysHelper::setProbeTable(table);

    m_NetHelper.init(&Helper::NetHttpReceiveReply);
    return true;
}

void Helper::NetHttpReceiveReply(QNetworkReply* reply)
{
    if (!reply)
        return;
    if (handlingReply) {
        QXLOG_INFO("NetHttpReceiveReply reentrant call, queued. url=%s",
                   reply->request().url().toString().toUtf8().constData());
        waitingReplies.enqueue(reply);
        return;
    }
    handlingReply = true;
    handleReply(reply);
    while (!waitingReplies.isEmpty()) {
        const QPointer<QNetworkReply> next = waitingReplies.dequeue();
        if (next)
            handleReply(next);
    }
    handlingReply = false;
}
