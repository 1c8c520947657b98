/*
 * Draws test PDFs with QPdfWriter and runs programs as child processes, gathering each outcome
 * into one Run value. Both ways of starting a child end in the same bounded wait, so a timeout, a
 * signal and a plain exit are told apart in one place and put into words by fault. The colour PDFs
 * leave the right half of a page bare, so a test can tell paint from paper by sampling two pixels.
 */
#include "tests/papyrant/papyrantfixtures.h"

#include "tests/support/testsupport.h"

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QProcess>

#include <cstdlib>

namespace PapyrantFixture {

namespace {

Run finish(QProcess& proc, int timeoutMs)
{
    Run r;
    if (!proc.waitForStarted(10000))
        return r;
    // A child that reads standard input now sees its end instead of waiting until the timeout.
    proc.closeWriteChannel();
    r.finished = proc.waitForFinished(timeoutMs);
    if (!r.finished) {
        proc.kill();
        proc.waitForFinished(5000);
    }
    r.out = proc.readAllStandardOutput();
    r.err = proc.readAllStandardError();
    r.crashed = proc.exitStatus() == QProcess::CrashExit;
    r.exitCode = proc.exitCode();
    return r;
}

} // namespace

QString Run::fault(int status) const
{
    // Checked first because finish kills a run that takes too long, which also sets crashed; a
    // timeout would otherwise be reported as a signal.
    if (!finished)
        return QStringLiteral("did not end on its own");
    if (crashed)
        return QStringLiteral("ended by signal %1").arg(exitCode);
    if (exitCode != status)
        return QStringLiteral("ended with status %1, not %2").arg(exitCode).arg(status);
    return QString();
}

QString stagedProgram()
{
    return QxTest::stageDir() + QStringLiteral("/Papyrant/Papyrant");
}

Run run(const QString& program, const QStringList& args, int timeoutMs, const QString& workDir,
        const QProcessEnvironment& env)
{
    QProcess proc;
    proc.setProcessEnvironment(env);
    if (!workDir.isEmpty())
        proc.setWorkingDirectory(workDir);
    proc.start(program, args);
    return finish(proc, timeoutMs);
}

Run runWithoutStdout(const QString& program, const QStringList& args, int timeoutMs)
{
    QProcess proc;
    // The shell takes the program as $0 and the rest as $@, quoted so that spaces survive. exec
    // puts the program in the shell's place, so the status or signal read is its own.
    proc.start(QStringLiteral("/bin/sh"),
               QStringList{QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$@\" >&-"), program}
                   + args);
    return finish(proc, timeoutMs);
}

bool writeColourPdf(const QString& path, const QList<QColor>& pages, const QSizeF& inches)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(inches, QPageSize::Inch, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p;
    for (int i = 0; i < pages.size(); ++i) {
        if (i == 0) {
            if (!p.begin(&writer))
                return false;
        } else {
            writer.newPage();
        }
        // At 72 units per inch, width times 36 is half the page: 2 by 3 inches gives a box 72 of
        // 144 wide and 216 high.
        p.fillRect(QRectF(0, 0, inches.width() * 36, inches.height() * 72), pages.at(i));
    }
    // With an empty page list begin is never called, and end reports false.
    return p.end();
}

bool writeRichPdf(const QString& path)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A6));
    QImage photo(120, 80, QImage::Format_RGB32);
    {
        QPainter ip(&photo);
        QLinearGradient g(0, 0, 120, 80);
        g.setColorAt(0, Qt::yellow);
        g.setColorAt(1, Qt::darkCyan);
        ip.fillRect(photo.rect(), g);
        ip.setPen(Qt::red);
        ip.drawEllipse(10, 10, 60, 40);
    }
    QPainter p;
    if (!p.begin(&writer))
        return false;
    for (int page = 0; page < 2; ++page) {
        if (page > 0)
            writer.newPage();
        p.setFont(QFont(QStringLiteral("Sans"), 12));
        p.drawText(QPointF(20, 30), QStringLiteral("Page %1: Quarterly report, grüße").arg(page + 1));
        p.drawImage(QRectF(20, 50, 120, 80), photo);
        QPainterPath path;
        path.moveTo(20, 200);
        path.cubicTo(80, 140, 140, 260, 200, 180);
        p.setPen(QPen(Qt::darkBlue, 3));
        p.setBrush(QColor(0, 128, 0, 100));
        p.drawPath(path);
    }
    return p.end();
}

bool lockPdf(const QString& from, const QString& to)
{
    return QProcess::execute(QStringLiteral("qpdf"),
                             {QStringLiteral("--encrypt"), QStringLiteral("user-secret"),
                              QStringLiteral("owner-secret"), QStringLiteral("256"),
                              QStringLiteral("--"), from, to})
        == 0;
}

// Each channel must be within the tolerance by itself; alpha is ignored.
bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace PapyrantFixture
