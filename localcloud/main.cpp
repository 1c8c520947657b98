// quorlix-localcloud: the document cloud, account, WeChat login and update
// services of Quorlix, served on this machine for the run command and tests.
#include "localcloud/certificates.h"
#include "localcloud/cloudserver.h"
#include "localcloud/cloudstore.h"
#include "localcloud/options.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <fcntl.h>
#include <malloc.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    (void)!::write(signalPipe[1], &byte, 1);
}

bool watchSignals()
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

// Is this data folder's stand-in already answering on the port? Its
// certificate must check out against our CA, so another program (or another
// data folder's stand-in) on the same port does not count.
bool ping(const Options& o, const QString& dataDir)
{
    httplib::SSLClient client(o.listen.toStdString(), o.port);
    client.set_ca_cert_path((dataDir + QStringLiteral("/ca.pem")).toStdString());
    client.enable_server_certificate_verification(true);
    client.set_connection_timeout(2);
    client.set_read_timeout(5);
    const auto result = client.Get("/localcloud/status");
    return result && result->status == 200 && result->body.find("quorlix-localcloud") != std::string::npos;
}

} // namespace

int main(int argc, char* argv[])
{
    // A library's pull answer is tens of megabytes, built, copied and sent
    // over again for every pull. Left to its defaults, the allocator hands
    // such blocks back to the system when they are freed and asks for fresh
    // pages the next time, and first touching each page costs more than
    // writing the answer itself. The service keeps its heap instead.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    QCoreApplication app(argc, argv);
    // A client that vanishes mid-answer must not take the service with it.
    std::signal(SIGPIPE, SIG_IGN);
    QTextStream out(stdout);
    QTextStream err(stderr);

    const Options options = Options::parse(app.arguments());
    if (options.help) {
        out << Options::usage();
        return 0;
    }
    if (!options.error.isEmpty()) {
        err << "quorlix-localcloud: " << options.error << "\n\n" << Options::usage();
        return 2;
    }
    if (options.exitWithParent) {
        // A test that crashes must not leave its stand-in running for ever.
        const pid_t parent = ::getppid();
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent)
            return 1;
    }
    const QString dataDir = QDir(options.dataDir).absolutePath();
    if (options.ping)
        return ping(options, dataDir) ? 0 : 1;
    if (!QDir().mkpath(dataDir)) {
        err << "quorlix-localcloud: cannot make the data folder " << dataDir << Qt::endl;
        return 1;
    }
    QString error;
    if (!Certificates::ensure(dataDir, &error)) {
        err << "quorlix-localcloud: " << error << Qt::endl;
        return 1;
    }
    CloudStore store(dataDir);
    if (!store.open(&error)) {
        err << "quorlix-localcloud: " << error << Qt::endl;
        return 1;
    }
    CloudServer server(dataDir, &store, options.testApi);
    if (!server.listen(options.listen, options.port, &error)) {
        err << "quorlix-localcloud: " << error << Qt::endl;
        return 1;
    }
    if (!watchSignals()) {
        err << "quorlix-localcloud: cannot watch for signals" << Qt::endl;
        return 1;
    }
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        char byte;
        while (::read(signalPipe[0], &byte, 1) > 0) {
        }
        notifier.setEnabled(false);
        err << "localcloud: stopping" << Qt::endl;
        server.shutdown([&app] { QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection); });
    });

    out << "listening on " << server.baseUrl() << Qt::endl;
    err << "localcloud: data in " << dataDir << (options.testApi ? ", test routes on" : "") << Qt::endl;
    if (options.readyAccount) {
        // On standard error, beside the verification codes a newcomer needs
        // for a second account.
        const QString account = QStringLiteral("newcomer@quorlix.local");
        const QString password = store.readyAccount(account, &error);
        if (password.isEmpty())
            err << "quorlix-localcloud: " << error << Qt::endl;
        else
            err << "localcloud: sign in with " << account << " and the password " << password << Qt::endl
                << "localcloud: or register another account (\"Create new account\"); its verification"
                   " code appears here" << Qt::endl;
    }
    app.exec();
    server.wait();
    return 0;
}
