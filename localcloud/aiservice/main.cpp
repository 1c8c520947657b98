// quorlix-aiservice: the AI chat service of Quorlix_AI (chat WebSocket and
// upload) served on this machine, with verified TLS, for the run command and
// tests.
#include "localcloud/aiservice/aiservice.h"
#include "localcloud/certificates.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTextStream>

#include <sys/prctl.h>
#include <csignal>
#include <unistd.h>

namespace {

// An unreadable file gives the same empty array as an empty one; main notices either when the
// certificate or key parsed from it is null.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString usage()
{
    return QStringLiteral(
        "usage: quorlix-aiservice --data <folder> [--port <n>] [--heartbeat-ms <n>] [--exit-with-parent]\n"
        "  --data          certificates (ca.pem is what clients trust)\n"
        "  --port          default 18444; 0 picks a free port\n"
        "  --heartbeat-ms  interval of the service's heartbeats, default 10000; 0 sends none\n");
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Writing to a pipe or socket whose other end is gone then returns an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString dataDir;
    int port = 18444;
    AiService::Settings settings;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString arg = args.at(i);
        // An option that needs a value but stands last matches none of its branches and falls to
        // the usage text with exit code 2.
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--data") && hasValue) {
            dataDir = args.at(++i);
        } else if (arg == QLatin1String("--port") && hasValue) {
            port = args.at(++i).toInt();
        } else if (arg == QLatin1String("--heartbeat-ms") && hasValue) {
            settings.heartbeatMs = args.at(++i).toInt();
        } else if (arg == QLatin1String("--exit-with-parent")) {
            // The death signal covers only a parent that dies after prctl, so the parent is noted
            // first and compared again: a changed id means it died in between and no signal would
            // come.
            const pid_t parent = ::getppid();
            if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent)
                return 1;
        } else {
            err << usage();
            return arg == QLatin1String("--help") ? 0 : 2;
        }
    }
    if (dataDir.isEmpty()) {
        err << usage();
        return 2;
    }
    dataDir = QDir(dataDir).absolutePath();
    QString error;
    if (!QDir().mkpath(dataDir) || !Certificates::ensure(dataDir, &error)) {
        err << "quorlix-aiservice: " << (error.isEmpty() ? QStringLiteral("cannot make ") + dataDir : error) << Qt::endl;
        return 1;
    }
    settings.certificate = QSslCertificate(readAll(dataDir + QStringLiteral("/server.pem")));
    // The algorithm has to be named to match the file; Certificates::ensure makes EC keys.
    settings.key = QSslKey(readAll(dataDir + QStringLiteral("/server.key")), QSsl::Ec);
    if (settings.certificate.isNull() || settings.key.isNull()) {
        err << "quorlix-aiservice: cannot read the server certificate in " << dataDir << Qt::endl;
        return 1;
    }
    AiService service(settings);
    if (!service.listen(QHostAddress::LocalHost, static_cast<quint16>(port))) {
        err << "quorlix-aiservice: " << service.errorString() << Qt::endl;
        return 1;
    }
    // Asks the service for its port, since with --port 0 the system has chosen it; endl flushes,
    // so a reader on a pipe gets the line at once.
    out << "listening on https://127.0.0.1:" << service.serverPort() << "/" << Qt::endl;
    return app.exec();
}
