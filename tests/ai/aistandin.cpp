/*
 * Runs the staged quorlix-aiservice as a child process for tests and talks to it over HTTPS.
 * launch() starts the process and reads back its port, which host() hands to both call() and the
 * settings file. The scripting and log methods all go through the blocking call(), so they need a
 * successful launch first, as that creates m_network. The last part finds the assistant's question
 * row in a screenshot.
 */
#include "tests/ai/aistandin.h"

#include "tests/support/testsupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

namespace QxTest {

namespace {
constexpr int kStartMs = 30000;
constexpr int kCallMs = 20000;

// Allows 8 steps either way in each channel, so a red of 0xD1 (209) matches 201 to 217.
bool near(QRgb a, const QColor& b)
{
    return qAbs(qRed(a) - b.red()) <= 8 && qAbs(qGreen(a) - b.green()) <= 8 && qAbs(qBlue(a) - b.blue()) <= 8;
}
}

AiStandIn::AiStandIn() = default;

AiStandIn::~AiStandIn()
{
    stop();
}

bool AiStandIn::start(int heartbeatMs)
{
    stop();
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/ai standin.XXXXXX"));
    m_heartbeatMs = heartbeatMs;
    return m_dir->isValid() && launch(0);
}

bool AiStandIn::restart()
{
    // Kept aside because launch() overwrites m_port. The folder in m_dir outlives stop(), so the
    // new process gets the same data.
    const int port = m_port;
    stop();
    return launch(port);
}

void AiStandIn::stop()
{
    if (!m_process)
        return;
    m_process->terminate();
    // 15 seconds to end by itself, then a kill; the last wait lets that take effect before the
    // QProcess goes.
    if (!m_process->waitForFinished(15000))
        m_process->kill();
    m_process->waitForFinished(5000);
    m_process.reset();
}

bool AiStandIn::launch(int port)
{
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(stageDir() + QStringLiteral("/localcloud/quorlix-aiservice"));
    m_process->setArguments({QStringLiteral("--data"), m_dir->path() + QStringLiteral("/data"), QStringLiteral("--port"),
                             QString::number(port), QStringLiteral("--heartbeat-ms"), QString::number(m_heartbeatMs),
                             QStringLiteral("--exit-with-parent")});
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QIODevice::ReadOnly);
    QByteArray out;
    m_port = waitForListeningPort(*m_process, kStartMs, &out);
    if (m_port > 0) {
        // A new manager for each launch, so no connection to an earlier process is reused.
        m_network = std::make_unique<QNetworkAccessManager>();
        return true;
    }
    m_lastError = QStringLiteral("quorlix-aiservice did not start: ") + QString::fromUtf8(out);
    return false;
}

// Sends one request and spins a local event loop until it finishes. A transfer that stalls for
// kCallMs is aborted, which also ends the loop; the caller then gets what arrived, possibly
// nothing.
QByteArray AiStandIn::call(const QByteArray& verb, const QString& path, const QByteArray& body)
{
    QNetworkRequest request(QUrl(QStringLiteral("https://") + host() + path));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(caCertificates());
    request.setSslConfiguration(tls);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(kCallMs);
    QNetworkReply* reply = m_network->sendCustomRequest(request, verb, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply already done would not emit finished again, and the loop would not quit.
    if (!reply->isFinished())
        loop.exec();
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    return answer;
}

bool AiStandIn::setMode(const QString& endpoint, QJsonObject mode)
{
    mode.insert(QStringLiteral("endpoint"), endpoint);
    return call("POST", QStringLiteral("/__test/mode"), QJsonDocument(mode).toJson()).contains("true");
}

bool AiStandIn::dropChat()
{
    return call("POST", QStringLiteral("/__test/drop-chat"), QByteArray()).contains("true");
}

QJsonArray AiStandIn::log(int since)
{
    const QByteArray body = call("GET", QStringLiteral("/__test/log?since=%1").arg(since), QByteArray());
    return QJsonDocument::fromJson(body).object().value(QStringLiteral("entries")).toArray();
}

int AiStandIn::lastSeq()
{
    const QJsonArray entries = log();
    return entries.isEmpty() ? 0 : entries.last().toObject().value(QStringLiteral("seq")).toInt();
}

// Fetches the log anew each round and returns the first entry that matches; its other fields do
// not matter. An empty object means time ran out.
QJsonObject AiStandIn::waitForEntry(const QJsonObject& fields, int since, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        for (const QJsonValue& value : log(since)) {
            const QJsonObject entry = value.toObject();
            bool all = true;
            for (auto it = fields.begin(); it != fields.end() && all; ++it)
                all = entry.value(it.key()) == it.value();
            if (all)
                return entry;
        }
        QTest::qWait(50);
    }
    return QJsonObject();
}

bool pointAiSettingsAt(const AiStandIn& standIn, const QString& token)
{
    // Qt builds this path from the application and organization names, so set those before
    // calling.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/config");
    QDir().mkpath(folder);
    QSettings settings(folder + QStringLiteral("/aiservice.ini"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("AIService/Host"), standIn.host());
    settings.setValue(QStringLiteral("AIService/Token"), token);
    settings.setValue(QStringLiteral("AIService/CaFiles"), standIn.caFile());
    settings.sync();
    return settings.status() == QSettings::NoError;
}

namespace {

QRect assistantAskRow(const QRect& frame)
{
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(),
                                                                     frame.height()).toImage();
    const QColor border(0xD1, 0xD5, 0xDB);
    const int x = shot.width() * 3 / 4;
    int bottom = -1;
    for (int y = shot.height() - 1; y > shot.height() / 2; --y) {
        if (!near(shot.pixel(x, y), border))
            continue;
        if (bottom < 0)
            bottom = y;
        else if (bottom - y > 40)
            return QRect(frame.x() + x - 40, frame.y() + y, 80, bottom - y).adjusted(0, 4, 0, -4);
    }
    return QRect();
}

} // namespace

QRect waitForAssistantAskRow(const QRect& frame, int timeoutMs)
{
    QRect row;
    QDeadlineTimer deadline(timeoutMs);
    while (!(row = assistantAskRow(frame)).isValid() && !deadline.hasExpired())
        QTest::qWait(200);
    return row;
}

} // namespace QxTest
