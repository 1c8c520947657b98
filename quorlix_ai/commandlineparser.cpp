/*
 * Turns launch arguments into an account id, a language and two lists of file paths. The arguments
 * are first joined into one line, which is cut into a table of lower-cased keys, and the result is
 * then filled from that table. Listed paths are checked on disk and sorted into found and missing,
 * and the outcome depends on how many were found.
 */
#include "quorlix_ai/commandlineparser.h"

#include <QDebug>
#include <QFileInfo>

namespace {
const QString kFilesKey = QStringLiteral("filespath");
}

CommandLineParser::ParseResult CommandLineParser::parse(int argc, char** argv)
{
    if (argc <= 1)
        return ParseResult();
    QStringList parts;
    // Joining with ";" makes separate arguments such as language=CN accountid=7 read the same as
    // one argument language=CN;accountid=7.
    for (int i = 1; i < argc; ++i)
        parts << QString::fromLocal8Bit(argv[i]);
    return parseFromString(parts.join(QLatin1Char(';')));
}

QMap<QString, QString> CommandLineParser::parseKeyValues(const QString& line)
{
    QMap<QString, QString> table;
    // Everything after the file key is the file list, ";" and all.
    const int filesAt = line.indexOf(kFilesKey + QLatin1Char('='), 0, Qt::CaseInsensitive);
    // For language=CN;filespath=a;b the key is found at 12, so this part is "language=CN;" and the
    // file list starts at 12 + 9 + 1 = 22.
    const QString keyPart = filesAt < 0 ? line : line.left(filesAt);
    const QStringList pieces = keyPart.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& piece : pieces) {
        const int eq = piece.indexOf(QLatin1Char('='));
        // Drops pieces without "=" and pieces that start with it, since neither has a key.
        if (eq <= 0)
            continue;
        const QString key = piece.left(eq).trimmed().toLower();
        if (key.isEmpty())
            continue;
        // A key given twice keeps its last value.
        table.insert(key, piece.mid(eq + 1).trimmed());
    }
    if (filesAt >= 0)
        table.insert(kFilesKey, line.mid(filesAt + kFilesKey.size() + 1));
    return table;
}

CommandLineParser::ParseResult CommandLineParser::parseFromString(const QString& line)
{
    ParseResult result;
    if (line.isEmpty())
        return result;
    qDebug() << "Parsing command line:" << line;
    qDebug() << "Raw arg string:" << line.toUtf8();
    const QMap<QString, QString> table = parseKeyValues(line);
    // An accountid that is present but empty still wins over the other spelling.
    if (table.contains(QStringLiteral("accountid")))
        result.accountId = table.value(QStringLiteral("accountid"));
    else
        result.accountId = table.value(QStringLiteral("acountid"));
    qDebug() << "AccountId:" << result.accountId;
    if (table.contains(QStringLiteral("language"))) {
        result.language = table.value(QStringLiteral("language")).toUpper();
        qDebug() << "Language:" << result.language;
    }
    if (table.contains(kFilesKey)) {
        const QString raw = table.value(kFilesKey);
        qDebug() << "Raw filesPath:" << raw;
        for (const QString& piece : raw.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString path = piece.trimmed();
            qDebug() << "Checking file:" << path;
            if (!path.isEmpty() && QFileInfo::exists(path)) {
                result.filePaths << path;
                qDebug() << "File exists:" << path;
            } else {
                result.missingFiles << path;
                qDebug() << "File not found:" << path;
            }
        }
    }
    if (!result.missingFiles.isEmpty()) {
        result.errorMessage = QStringLiteral("The following files were not found:\n%1")
                                  .arg(result.missingFiles.join(QLatin1Char('\n')));
        // Success turns false only when no listed file was found; with some found it stays true,
        // although errorMessage is set.
        if (result.filePaths.isEmpty())
            result.success = false;
    }
    return result;
}

QString CommandLineParser::fixPathEncoding(const QString& path)
{
    return path;
}

bool CommandLineParser::fileExists(const QString& path)
{
    return QFileInfo::exists(path);
}
