#pragma once

#include <QString>
#include <QStringList>

// The target folder and language the main program hands over in one
// argument, "path~<folder>;language~CN".
//
// A folder that the plain form cannot carry (a ";" in it, or characters the
// local 8-bit encoding of the arguments would lose) travels as
// "pathcoded~<folder>": the folder's UTF-8 bytes percent-encoded, everything
// but letters, digits, "-", "." and "_" escaped, so the value holds neither
// ";" nor "~" nor anything outside ASCII.
struct LaunchLine
{
    QString path;
    QString language;
    QStringList ignored; // pieces that name no known key, for the log

    // words: the arguments after the program name, already decoded.
    // documents: the folder scans go to when there is no argument at all.
    static LaunchLine parse(const QStringList& words, const QString& documents);

    // The one argument for a target folder and a language ("CN" or "EN").
    static QString compose(const QString& path, const QString& language);
};

// The program: guard, configuration, dialog, event loop. main() only
// decodes the arguments. Once the dialog is gone the process ends within a
// few seconds, whatever the teardown after it does.
int kestravineMain(int& argc, char** argv);
