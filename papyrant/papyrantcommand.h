#pragma once

#include <QString>
#include <QStringList>

namespace Papyrant {

// One run's parameters, with the values that hold when a word is missing.
struct Command
{
    int type = 0;
    QString path;
    QString directory;
    int page = 0;
    int resolution = 300;
    QString pixname = QStringLiteral("test.jpg");
    QString imgsFolderPath;
    QString outputPath;
};

// Reads key=value words (the program's own path may be among them).
Command parseArguments(const QStringList& words);

// Carries out the command and returns the process's exit status: 0, or 255
// when standard output cannot be opened for writing.
int run(const Command& command);

// To be called first thing in main, before anything opens a file: when the
// process was started without a writable standard output, keeps descriptor 1
// from being handed to some unrelated file and makes every later attempt to
// open standard output fail.
void reserveStandardOutput();

} // namespace Papyrant
