/*
 * Runs xdg-email and waits for it, folding a failed start, a timeout and a bad exit into one
 * result.
 */
#include "platform/mailcomposer.h"

#include <QProcess>

namespace MailComposer {

QString program()
{
    return QStringLiteral("xdg-email");
}

QStringList arguments(const QStringList& attachments)
{
    QStringList args{QStringLiteral("--utf8")};
    // Paths a and b give --utf8 --attach a --attach b; an empty list leaves only --utf8.
    for (const QString& path : attachments)
        args << QStringLiteral("--attach") << path;
    return args;
}

bool compose(const QStringList& attachments, int timeoutMs, QString* error)
{
    QProcess process;
    process.setProgram(program());
    process.setArguments(arguments(attachments));
    process.start(QIODevice::ReadWrite);
    const bool finished = process.waitForStarted(timeoutMs) && process.waitForFinished(timeoutMs);
    const bool ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok && error) {
        // What the program printed says more than Qt's general text, which serves when nothing was
        // printed.
        const QString output = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        *error = output.isEmpty() ? process.errorString() : output;
    }
    if (!finished) {
        process.kill();
        process.waitForFinished(1000);
    }
    return ok;
}

} // namespace MailComposer
