// Runs of the conversion program, a command line's output, stopping a
// companion program.
#include "core/commonfunc.h"
#include "core/companionprogram.h"

#include "platform/processcontrol.h"
#include "platform/spawnedoutput.h"

#include <QAtomicInt>
#include <QDeadlineTimer>
#include <QDebug>
#include <QFileInfo>
#include <QProcess>

namespace {

constexpr int kBoundedWaitMs = 30000;
// Rendering every page of a long document takes a while, but a program that
// hangs must not block the print job for ever.
constexpr int kPageImagesWaitMs = 10 * 60 * 1000;
// Far more than any run writes (a Base64 thumbnail, a list of paths); a child
// that keeps writing is cut off here instead of filling the memory.
constexpr qint64 kMaxOutputBytes = 64 * 1024 * 1024;
constexpr int kStopGraceMs = 2000;

// The CancelScope of the calling thread, if any.
thread_local CompanionProgram::Cancelled scopeCancelled;

QAtomicInt boundedWaitOverride(0);
QAtomicInt pageImagesWaitOverride(0);

int boundedWait()
{
    const int v = boundedWaitOverride.loadRelaxed();
    return v > 0 ? v : kBoundedWaitMs;
}

int pageImagesWait()
{
    const int v = pageImagesWaitOverride.loadRelaxed();
    return v > 0 ? v : kPageImagesWaitMs;
}

// Standard error is thrown away, the exit status is not looked at, and a
// program that cannot be started yields nothing (see spawnedOutput).
QByteArray runForOutput(const QString& program, const QStringList& arguments, int finishMs,
                        const CompanionProgram::Cancelled& cancelled = {})
{
    return spawnedOutput(program, arguments, finishMs, kMaxOutputBytes, cancelled);
}

// The text of an output, up to the first NUL byte.
QString utf8Text(const QByteArray& bytes)
{
    const int nul = bytes.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
}

QByteArray runConversion(const QStringList& arguments, int finishMs, const CompanionProgram::Cancelled& cancelled = {})
{
    return runForOutput(CompanionProgram::conversionProgramPath(), arguments, finishMs,
                        cancelled ? cancelled : scopeCancelled);
}

} // namespace

namespace CompanionProgram {

QString installedPath(const QString& name)
{
    return CommonFunc::getTheSoftPath() + QLatin1Char('/') + name + QLatin1Char('/') + name;
}

QString conversionProgramPath()
{
    const QString name = QStringLiteral("Papyrant");
    const QString installed = installedPath(name);
    if (QFileInfo::exists(installed))
        return installed;
    return CommonFunc::getTheSoftPath() + QStringLiteral("/../") + name + QLatin1Char('/') + name;
}

CancelScope::CancelScope(Cancelled cancelled) : m_outer(std::move(scopeCancelled))
{
    scopeCancelled = std::move(cancelled);
}

CancelScope::~CancelScope()
{
    scopeCancelled = std::move(m_outer);
}

void setConversionWaitsForTests(int boundedMs, int pageImagesMs)
{
    boundedWaitOverride.storeRelaxed(qMax(0, boundedMs));
    pageImagesWaitOverride.storeRelaxed(qMax(0, pageImagesMs));
}

QByteArray conversionThumbnail(const QString& pdfPath)
{
    return runConversion({QStringLiteral("path=") + pdfPath, QStringLiteral("type=0")},
                         boundedWait());
}

QStringList conversionPageImages(const QString& pdfPath, const QString& outputDir, int waitMs,
                                 const Cancelled& cancelled)
{
    const QByteArray output = runConversion({QStringLiteral("path=") + pdfPath,
                                             QStringLiteral("type=1"),
                                             QStringLiteral("directory=") + outputDir},
                                            waitMs, cancelled);
    // Nothing is trimmed: a piece holding only a line break names no file.
    QStringList paths = utf8Text(output).split(QLatin1Char(';'), Qt::KeepEmptyParts);
    for (int i = paths.size() - 1; i >= 0; --i) {
        if (paths.at(i).isEmpty() || !QFileInfo(paths.at(i)).isFile())
            paths.removeAt(i);
    }
    return paths;
}

int conversionPageCount(const QString& pdfPath, const Cancelled& cancelled)
{
    const QByteArray output = runConversion({QStringLiteral("path=") + pdfPath,
                                             QStringLiteral("type=3")},
                                            boundedWait(), cancelled);
    // A count that could not be read is as good as no pages.
    bool ok = false;
    const int pages = utf8Text(output).toInt(&ok, 10);
    return ok ? pages : 0;
}

} // namespace CompanionProgram

QStringList CommonFunc::getPdfImagePathList(const QString& pdfPath, const QString& outputDir)
{
    return CompanionProgram::conversionPageImages(pdfPath, outputDir, pageImagesWait());
}

int CommonFunc::getPdfPage(const QString& pdfPath)
{
    return CompanionProgram::conversionPageCount(pdfPath);
}

int CommonFunc::imagesToPdf(const QString& imagesFolder, const QString& outputPdf)
{
    const QByteArray output = runConversion({QStringLiteral("imgsFolderPath=") + imagesFolder,
                                             QStringLiteral("type=5"),
                                             QStringLiteral("outputPath=") + outputPdf},
                                            boundedWait());
    // 0 means the PDF was written; a missing or crashed program printed no
    // number and must not read as success.
    bool ok = false;
    const int status = utf8Text(output).toInt(&ok, 10);
    return ok ? status : -1;
}

QString CommonFunc::getProcessResult(const QString& command)
{
    // The command line is split like a shell would split words (white space,
    // double quotes), but no shell ever sees it.
    QStringList words = QProcess::splitCommand(command);
    if (words.isEmpty())
        return {};
    const QString program = words.takeFirst();
    const QByteArray output = runForOutput(program, words, kBoundedWaitMs);
    const int nul = output.indexOf('\0');
    return QString::fromLatin1(nul < 0 ? output : output.left(nul));
}

int CommonFunc::existProcess(const QString& name)
{
    // Only the companion installed under that name is stopped, never a
    // program elsewhere that happens to share the name.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".")
        || name == QLatin1String(".."))
        return 0;
    const int stopped = ProcessControl::stopByExecutable(CompanionProgram::installedPath(name),
                                                         kStopGraceMs);
    qDebug().noquote() << "existProcess" << name << "stopped" << stopped;
    // The result counts the name in the stopping command's output; stopping
    // here prints nothing, so it is 0 whether or not a program ran.
    return 0;
}
