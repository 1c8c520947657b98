#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QProcessEnvironment>
#include <QSizeF>
#include <QString>
#include <QStringList>

// Files and runs shared by the Papyrant tests: PDFs drawn at test time, the
// program started as a child process with a bounded wait.
namespace PapyrantFixture {

struct Run
{
    QByteArray out;
    QByteArray err;
    int exitCode = -1;
    bool finished = false; // ended on its own within the time allowed
    bool crashed = false;  // ended by a signal

    // What was wrong with how the run ended: empty when it ended on its own,
    // without a signal, with this status.
    QString fault(int status = 0) const;
};

// The program of the installed layout.
QString stagedProgram();

Run run(const QString& program, const QStringList& args, int timeoutMs = 60000,
        const QString& workDir = QString(),
        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
// The same with standard output closed before the program starts.
Run runWithoutStdout(const QString& program, const QStringList& args, int timeoutMs = 60000);

// One page per colour, each of the given size in inches, painted over its
// left half only; the right half is left without any paint.
bool writeColourPdf(const QString& path, const QList<QColor>& pages,
                    const QSizeF& inches = QSizeF(2, 3));
// A two-page PDF with text in an embedded font, a photo and vector shapes:
// many kinds of object for damaged copies to break.
bool writeRichPdf(const QString& path);
// A copy that opens only with a user password.
bool lockPdf(const QString& from, const QString& to);

bool near(const QColor& a, const QColor& b, int tolerance = 24);

} // namespace PapyrantFixture
