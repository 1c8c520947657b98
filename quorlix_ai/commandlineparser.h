/*
 * Declares a parser that keeps nothing between calls: everything it learns from a launch line is
 * returned in one ParseResult.
 */
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The launch line the main program hands over:
// language=CN;accountid=<id>;filespath=<path1>;<path2>;
class CommandLineParser
{
public:
    struct ParseResult
    {
        QString accountId;
        QString language;
        QStringList filePaths;
        QStringList missingFiles;
        // Can be true while errorMessage is filled, when some files were found and others were
        // not.
        bool success = true;
        QString errorMessage;
    };

    CommandLineParser() = default;

    ParseResult parse(int argc, char** argv);
    ParseResult parseFromString(const QString& line);
    QMap<QString, QString> parseKeyValues(const QString& line);
    QString fixPathEncoding(const QString& path);
    bool fileExists(const QString& path);
};
