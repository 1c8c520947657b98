#pragma once

#include "image_translation/app/appexport.h"

#include <QString>
#include <QStringList>

// What the main program handed over on the launch line. Made once at start
// and never changed after.
struct QX_APP_EXPORT CommandLineArgs
{
    QString accountId;
    QString language; // upper-cased, e.g. "CN"
    QStringList filePaths; // existing files only, repaired, in the order given

    static CommandLineArgs empty() { return {}; }
    bool operator==(const CommandLineArgs& o) const
    {
        return accountId == o.accountId && language == o.language && filePaths == o.filePaths;
    }
};

// Turns the launch arguments into CommandLineArgs. The caller joins document
// paths with ";" and may quote them, and paths copied from other programs
// carry invisible direction marks and Windows separators, hence the cleaning.
class QX_APP_EXPORT CommandLineService
{
public:
    static CommandLineArgs parse(const QStringList& arguments);
    static CommandLineArgs parseFromString(const QString& line);

    static QStringList _parseKeyValuePairs(const QString& line);
    static QStringList _parseFilePathList(const QString& value);
    static QString _fixPathEncoding(const QString& path);
    static QString _removeHiddenChars(const QString& text);
    static bool _fileExists(const QString& path);
};
