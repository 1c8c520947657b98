/*
 * Turns the argument list into an Options value and holds the help text. parse() reads the
 * arguments from left to right and returns at the first one it cannot accept, with the reason in
 * error; checks that need the whole command line, the data folder and the listen address, run
 * after the loop. It prints nothing and never exits: main() looks at help first, then at error,
 * and acts on the other fields only when both are unset.
 */
#include "localcloud/options.h"

#include <QHostAddress>

namespace {

// Only the loopback interface: the stand-in holds accounts and libraries
// without any credential worth the name, so nothing else may reach it.
bool isLoopback(const QString& address)
{
    if (address == QLatin1String("localhost"))
        return true;
    // setAddress() parses numeric addresses and looks up no names, which is why localhost is
    // accepted by name above.
    QHostAddress host;
    return host.setAddress(address) && host.isLoopback();
}

} // namespace

Options Options::parse(const QStringList& arguments)
{
    Options o;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        // Moves i on to the value, so the loop does not read it again as an option. The next
        // argument is taken whatever it looks like: --data --ping makes "--ping" the folder.
        auto value = [&](QString* out) {
            if (i + 1 >= arguments.size()) {
                o.error = arg + QStringLiteral(" needs a value");
                return false;
            }
            *out = arguments.at(++i);
            return true;
        };
        QString v;
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            o.help = true;
        } else if (arg == QLatin1String("--test-api")) {
            o.testApi = true;
        } else if (arg == QLatin1String("--ping")) {
            o.ping = true;
        } else if (arg == QLatin1String("--exit-with-parent")) {
            o.exitWithParent = true;
        } else if (arg == QLatin1String("--ready-account")) {
            o.readyAccount = true;
        } else if (arg == QLatin1String("--data")) {
            if (!value(&o.dataDir))
                return o;
        } else if (arg == QLatin1String("--port")) {
            if (!value(&v))
                return o;
            bool ok = false;
            o.port = v.toInt(&ok);
            // toInt() gives 0 on failure, and 0 is a valid port here, so only ok tells "abc" from
            // "0".
            if (!ok || o.port < 0 || o.port > 65535) {
                o.error = QStringLiteral("--port wants a number from 0 to 65535, not ") + v;
                return o;
            }
        } else if (arg == QLatin1String("--listen")) {
            if (!value(&o.listen))
                return o;
        } else {
            o.error = QStringLiteral("unknown option ") + arg;
            return o;
        }
    }
    // Help needs no data folder, so this comes before the required checks.
    if (o.help)
        return o;
    // Holds for --ping too, since the CA certificate it checks against lies in that folder. An
    // empty value after --data ends here as well.
    if (o.dataDir.isEmpty()) {
        o.error = QStringLiteral("--data <folder> is required");
        return o;
    }
    // Tested after the loop, so the default and a given address pass through the same check.
    if (!isLoopback(o.listen)) {
        o.error = QStringLiteral("refusing to listen on %1: only loopback addresses "
                                 "(127.0.0.0/8, ::1) are allowed")
                      .arg(o.listen);
        return o;
    }
    // From here on listen is a numeric address.
    if (o.listen == QLatin1String("localhost"))
        o.listen = QStringLiteral("127.0.0.1");
    return o;
}

QString Options::usage()
{
    return QStringLiteral(
        "Usage: quorlix-localcloud --data <folder> [--port <n>] [--listen <address>] [--test-api]\n"
        "                          [--ready-account]\n"
        "       quorlix-localcloud --data <folder> [--port <n>] [--listen <address>] --ping\n"
        "       quorlix-localcloud --help\n"
        "\n"
        "Serves the document cloud, the account service, the WeChat login pages and the\n"
        "update service of Quorlix over HTTPS on this machine only.\n"
        "\n"
        "  --data <folder>     state, certificates, stored files and updates/ (created if missing)\n"
        "  --port <n>          port to listen on (default 18443; 0 picks a free one)\n"
        "  --listen <address>  loopback address to listen on (default 127.0.0.1; anything\n"
        "                      outside 127.0.0.0/8 and ::1 is refused)\n"
        "  --test-api          turn on the /__test/ routes (request log, failure injection,\n"
        "                      verification codes, reset, quota, WeChat scans)\n"
        "  --ping              exit 0 when this data folder's stand-in already answers on the\n"
        "                      port (its certificate checked against <folder>/ca.pem), 1 if not\n"
        "  --exit-with-parent  stop when the program that started it ends (test fixtures)\n"
        "  --ready-account     make sure the account newcomer@quorlix.local exists, give it a\n"
        "                      fresh password and print both on standard error (the\n"
        "                      run command's sign-in)\n"
        "  --help              this text\n"
        "\n"
        "Once listening it prints one line: listening on https://127.0.0.1:<port>/\n"
        "Verification codes sent to phones and e-mail addresses are printed on standard error.\n");
}
