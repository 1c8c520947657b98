#pragma once

#include <QString>
#include <QStringList>

// The target folder and language the main program hands over in one
// argument, "path~<folder>;language~CN".
struct LaunchLine
{
    QString path;
    QString language;
    QStringList ignored; // pieces that name no known key, for the log

    // words: the arguments after the program name, already decoded.
    // documents: the folder scans go to when there is no argument at all.
    static LaunchLine parse(const QStringList& words, const QString& documents);
};

// The program: guard, configuration, dialog, event loop. main() only
// decodes the arguments; tests run the same code in-process.
int kestravineMain(int& argc, char** argv);
