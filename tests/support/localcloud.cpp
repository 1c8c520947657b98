#include "tests/support/localcloud.h"

#include "tests/support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QTimer>
#include <QUrlQuery>

namespace QxTest {

namespace {

// Generous bounds: the first start makes keys and certificates, and CI
// machines can be slow. They only keep a broken run from hanging.
constexpr int kStartTimeoutMs = 30000;
// Bounds a single call twice: as the transfer timeout in request() and, one second longer, as the
// guard in send().
constexpr int kCallTimeoutMs = 120000;
// stop() may wait this long twice, once after terminate() and once after kill().
constexpr int kStopTimeoutMs = 15000;

// Anything that is not an array is sent as an object, so a bare string, number or null becomes {}.
QByteArray compactJson(const QJsonValue& value)
{
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// Sets key=value in the group of an INI text, keeping every other line
// (comments included) as it stands; adds the group or the key when missing.
QString setIniValue(const QString& text, const QString& group, const QString& key,
                    const QString& value)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    const QString header = QLatin1Char('[') + group + QLatin1Char(']');
    // groupLine stays -1 until the header is found. insertAt is the line after the last non-empty
    // line of the group, where a missing key goes.
    int groupLine = -1;
    int insertAt = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString trimmed = lines.at(i).trimmed();
        if (trimmed.startsWith(QLatin1Char('['))) {
            // The next header ends the group, so a second group of the same name further down is
            // not looked at.
            if (groupLine >= 0)
                break;
            if (trimmed == header) {
                groupLine = i;
                insertAt = i + 1;
            }
            continue;
        }
        if (groupLine < 0)
            continue;
        // Blank lines at the end of a group stay behind the new key. With the lines [NetSet], A=1,
        // a blank one and [Update], insertAt ends at 2, between A=1 and the blank line.
        if (!trimmed.isEmpty())
            insertAt = i + 1;
        const int eq = trimmed.indexOf(QLatin1Char('='));
        // A commented-out line such as "; Com=x" does not match, since the text before its equals
        // sign is "; Com".
        if (eq > 0 && trimmed.left(eq).trimmed() == key) {
            lines[i] = key + QLatin1Char('=') + value;
            return lines.join(QLatin1Char('\n'));
        }
    }
    if (groupLine < 0) {
        // Text that ends in a line break already has an empty last element after the split. Either
        // way one blank line separates the new group from what comes before.
        if (!lines.isEmpty() && !lines.last().isEmpty())
            lines << QString();
        lines << header << key + QLatin1Char('=') + value;
        return lines.join(QLatin1Char('\n'));
    }
    lines.insert(insertAt, key + QLatin1Char('=') + value);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

LocalCloud::LocalCloud() = default;

// The program is ended before the members are destroyed, so the temporary folder is removed after
// its last writer is gone.
LocalCloud::~LocalCloud()
{
    stop();
}

QString LocalCloud::programPath() const
{
    return stageDir() + QStringLiteral("/localcloud/quorlix-localcloud");
}

bool LocalCloud::start(const QStringList& extraArguments)
{
    // A program still running is ended first, because replacing m_root deletes the folder it works
    // in.
    stop();
    m_root = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/localcloud-XXXXXX"));
    if (!m_root->isValid()) {
        m_lastError = QStringLiteral("cannot make a temporary folder: ") + m_root->errorString();
        return false;
    }
    // The data folder is just named here, not created. The log lies beside it, outside the folder
    // the program is given.
    m_dataDir = m_root->path() + QStringLiteral("/data");
    m_logFile = m_root->path() + QStringLiteral("/localcloud.log");
    // Kept so that restart() can pass the same arguments again.
    m_extraArguments = extraArguments;
    return launch(0, m_extraArguments);
}

bool LocalCloud::restart()
{
    // Without an earlier start() there is no data folder to go back to.
    if (m_dataDir.isEmpty())
        return false;
    // Taken before stop(), which sets m_port to 0.
    const int oldPort = m_port;
    stop();
    if (oldPort > 0 && launch(oldPort, m_extraArguments))
        return true;
    // The old port may be taken by now, so any free one will do. baseUrl() then differs from
    // before, and an install set up by configureInstall() has to be set up again.
    return launch(0, m_extraArguments);
}

bool LocalCloud::launch(int port, const QStringList& extraArguments)
{
    m_port = 0;
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(programPath());
    m_process->setArguments(QStringList{QStringLiteral("--data"), m_dataDir, QStringLiteral("--port"),
                                        QString::number(port), QStringLiteral("--test-api"),
                                        QStringLiteral("--exit-with-parent")}
                            + extraArguments);
    // Appending keeps the output of earlier runs in the same folder, so log() still shows it after
    // restart(). Standard output stays on the pipe, where the listening line is read.
    m_process->setStandardErrorFile(m_logFile, QIODevice::Append);
    m_process->start(QIODevice::ReadOnly);
    if (!m_process->waitForStarted(kStartTimeoutMs)) {
        m_lastError = QStringLiteral("cannot start ") + programPath() + QStringLiteral(": ")
                      + m_process->errorString();
        m_process.reset();
        return false;
    }
    QByteArray out;
    // The port comes from what the program reports, since a request for port 0 leaves the choice
    // to it.
    m_port = waitForListeningPort(*m_process, kStartTimeoutMs, &out);
    if (m_port > 0) {
        // A new manager for each launch, so no open connection to an earlier process is used
        // again.
        m_network = std::make_unique<QNetworkAccessManager>();
        return true;
    }
    // The message is put together while the process and its log are at hand; stop() then ends a
    // program that runs but did not report in time.
    m_lastError = QStringLiteral("the stand-in did not report listening; output: ")
                  + QString::fromUtf8(out) + QLatin1Char('\n') + log();
    stop();
    return false;
}

int LocalCloud::stop()
{
    m_port = 0;
    // The manager goes first and takes its connections with it, before the program is asked to
    // end.
    m_network.reset();
    if (!m_process)
        return -1;
    // Stays -1 unless the program exits by itself. A program that dies of the SIGTERM instead of
    // handling it counts as crashed and gives -1 too.
    int code = -1;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(kStopTimeoutMs)) {
            m_process->kill();
            m_process->waitForFinished(kStopTimeoutMs);
        } else if (m_process->exitStatus() == QProcess::NormalExit) {
            code = m_process->exitCode();
        }
    } else if (m_process->exitStatus() == QProcess::NormalExit) {
        // The program had ended before stop() was called, and its own exit code is still reported.
        code = m_process->exitCode();
    }
    m_process.reset();
    return code;
}

bool LocalCloud::isRunning() const
{
    // The port is part of the test, so a process that has started but not yet reported listening
    // does not count as running.
    return m_process && m_process->state() == QProcess::Running && m_port > 0;
}

QString LocalCloud::baseUrl() const
{
    // The address ends in a slash, so relative names are given without one in front, as in
    // "__test/reset".
    return QStringLiteral("https://127.0.0.1:%1/").arg(m_port);
}

QUrl LocalCloud::url(const QString& relative) const
{
    return QUrl(baseUrl() + relative);
}

QString LocalCloud::caFile() const
{
    // Just composed, not checked: before start() the data folder is empty and this gives
    // "/ca.pem".
    return m_dataDir + QStringLiteral("/ca.pem");
}

int LocalCloud::port() const
{
    return m_port;
}

QString LocalCloud::dataDir() const
{
    return m_dataDir;
}

QString LocalCloud::log() const
{
    return QString::fromUtf8(readFile(m_logFile));
}

QSslConfiguration LocalCloud::sslConfiguration() const
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    // Replaces the system's list instead of adding to it, so connections are accepted from this CA
    // alone. The file is read again on every call.
    config.setCaCertificates(QSslCertificate::fromPath(caFile()));
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return config;
}

QNetworkRequest LocalCloud::request(const QString& relative) const
{
    QNetworkRequest request(url(relative));
    request.setSslConfiguration(sslConfiguration());
    request.setTransferTimeout(kCallTimeoutMs);
    return request;
}

LocalCloud::Reply LocalCloud::send(const QByteArray& verb, const QString& relative,
                                   const QByteArray& body, const QByteArray& contentType)
{
    Reply result;
    // The default Reply has status 0 but also NoError, so callers should judge by httpStatus.
    if (!m_network)
        return result;
    QNetworkRequest req = request(relative);
    if (!contentType.isEmpty())
        req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // The body is ignored for GET.
    QNetworkReply* reply = verb == "GET" ? m_network->get(req)
                                         : m_network->sendCustomRequest(req, verb, body);
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // abort() makes the reply emit finished, so the guard ends the loop by the same way as a
    // normal answer.
    QObject::connect(&guard, &QTimer::timeout, reply, &QNetworkReply::abort);
    // The transfer timeout counts time without progress; the guard bounds the whole call, at 121
    // seconds.
    guard.start(kCallTimeoutMs + 1000);
    // A reply that has finished already does not signal again, and the loop would wait for
    // nothing.
    if (!reply->isFinished())
        loop.exec();
    // Without an HTTP answer the attribute is missing and this gives 0. For a status such as 404
    // error is set as well, and the body is still read.
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.error = reply->error();
    result.body = reply->readAll();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(result.body, &error);
    // A body that is not JSON leaves json undefined. object() is then empty, and the test routes
    // below come out as false, 0 or empty.
    if (error.error == QJsonParseError::NoError)
        result.json = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    reply->deleteLater();
    return result;
}

LocalCloud::Reply LocalCloud::get(const QString& relative)
{
    return send("GET", relative, QByteArray(), QByteArray());
}

LocalCloud::Reply LocalCloud::post(const QString& relative, const QByteArray& body,
                                   const QByteArray& contentType)
{
    return send("POST", relative, body, contentType);
}

LocalCloud::Reply LocalCloud::postJson(const QString& relative, const QJsonValue& body)
{
    return send("POST", relative, compactJson(body), "application/json");
}

QJsonArray LocalCloud::requests(int since)
{
    // A failed call gives an empty array, the same as no requests at all; where that matters,
    // check the call itself with get().
    return get(QStringLiteral("__test/requests?since=%1").arg(since))
        .object()
        .value(QStringLiteral("requests"))
        .toArray();
}

int LocalCloud::lastRequestSeq()
{
    // Reads the number that comes with the list, not the list. A failed call reads as 0.
    return get(QStringLiteral("__test/requests?since=-1")).object().value(QStringLiteral("last")).toInt();
}

bool LocalCloud::clearRequests()
{
    return postJson(QStringLiteral("__test/clear-requests"), QJsonObject())
        .object()
        .value(QStringLiteral("ok"))
        .toBool();
}

bool LocalCloud::fail(const QJsonObject& rule)
{
    // The rule is passed on as it stands. True means the answer held "ok": true; a failed call or
    // any other value is false.
    return postJson(QStringLiteral("__test/fail"), rule).object().value(QStringLiteral("ok")).toBool();
}

bool LocalCloud::clearFailures()
{
    return postJson(QStringLiteral("__test/clear-failures"), QJsonObject())
        .object()
        .value(QStringLiteral("ok"))
        .toBool();
}

QString LocalCloud::verificationCode(const QString& voucher, int type)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("voucher"), voucher);
    // A negative type is left out of the query altogether.
    if (type >= 0)
        query.addQueryItem(QStringLiteral("type"), QString::number(type));
    // Encoded because the text becomes part of an address: a space in the voucher is sent as %20.
    return get(QStringLiteral("__test/code?") + query.toString(QUrl::FullyEncoded))
        .object()
        .value(QStringLiteral("code"))
        .toString();
}

bool LocalCloud::reset()
{
    return postJson(QStringLiteral("__test/reset"), QJsonObject()).object().value(QStringLiteral("ok")).toBool();
}

bool LocalCloud::setQuota(const QString& qxId, qint64 bytes)
{
    // The size travels as a double, which holds whole numbers exactly up to 2 to the power of 53.
    return postJson(QStringLiteral("__test/quota"),
                    QJsonObject{{QStringLiteral("qxId"), qxId}, {QStringLiteral("bytes"), double(bytes)}})
        .object()
        .value(QStringLiteral("ok"))
        .toBool();
}

QJsonObject LocalCloud::wechatScan(const QString& sessionKey, const QString& openid,
                                   const QString& nickname)
{
    QJsonObject body{{QStringLiteral("sessionKey"), sessionKey}};
    // Empty values are left out instead of being sent as empty strings.
    if (!openid.isEmpty())
        body.insert(QStringLiteral("openid"), openid);
    if (!nickname.isEmpty())
        body.insert(QStringLiteral("nickname"), nickname);
    return postJson(QStringLiteral("__test/wechat-scan"), body).object();
}

bool LocalCloud::configureInstall(const QString& installDir) const
{
    if (m_port <= 0)
        return false;
    const QString path = installDir + QStringLiteral("/configuration/conf.ini");
    // A missing file reads as empty text; setIniValue then builds the groups from nothing and
    // writeFile makes the folder.
    QString text = QString::fromUtf8(readFile(path));
    const QString group = QStringLiteral("NetSet");
    text = setIniValue(text, group, QStringLiteral("Com"), baseUrl());
    text = setIniValue(text, group, QStringLiteral("CaFiles"),
                       QLatin1Char('"') + caFile() + QLatin1Char('"'));
    text = setIniValue(text, group, QStringLiteral("ProbeTable"),
                       QStringLiteral("\"127.0.0.1:%1\"").arg(m_port));
    text = setIniValue(text, QStringLiteral("Update"), QStringLiteral("BaseUrl"), baseUrl());
    // All four values are set in memory first and written in one go.
    return writeFile(path, text.toUtf8());
}

} // namespace QxTest
