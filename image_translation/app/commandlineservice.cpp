/*
 * Turns launch arguments such as language=zh;filespath=a.png;b.png into a CommandLineArgs. The
 * arguments are joined into one line, stripped of invisible characters and split at semicolons
 * into key=value items. A file list is itself separated by semicolons, so its key takes the whole
 * rest of the line, which is split again into paths; each path is normalised and kept only if the
 * file exists. Other keys must therefore come before the file list.
 */
#include "image_translation/app/commandlineservice.h"

#include "image_translation/app/diagnostics.h"

#include <QFileInfo>

#include <algorithm>

CommandLineArgs CommandLineService::parse(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return CommandLineArgs::empty();
    const QString line = arguments.join(QLatin1Char(';'));
    diagnostic(QStringLiteral("Parsing command line: ") + line);
    return parseFromString(line);
}

CommandLineArgs CommandLineService::parseFromString(const QString& rawLine)
{
    const QString line = _removeHiddenChars(rawLine);
    CommandLineArgs result;
    bool anyMissing = false;

    // Items are found in the cleaned line in order; the file list needs the
    // item's place in the line, because it swallows the rest of it.
    const QStringList items = _parseKeyValuePairs(line);
    int searchFrom = 0;
    for (const QString& item : items) {
        // Searching from the end of the previous item keeps a repeated text from matching too
        // early: in xfilepath=a;filepath=a the second item also occurs inside the first.
        const int itemStart = line.indexOf(item, searchFrom);
        searchFrom = itemStart < 0 ? searchFrom : itemStart + item.size();
        const int eq = item.indexOf(QLatin1Char('='));
        // Skips items without a key: no equals sign at all, or one at the very start.
        if (eq <= 0)
            continue;
        const QString key = item.left(eq).trimmed().toLower();
        const QString value = _removeHiddenChars(item.mid(eq + 1).trimmed());
        if (key == QLatin1String("accountid")) {
            result.accountId = value;
            diagnostic(QStringLiteral("AccountId: ") + value);
        } else if (key == QLatin1String("language")) {
            result.language = value.toUpper();
            diagnostic(QStringLiteral("Language: ") + result.language);
        } else if (key == QLatin1String("filespath") || key == QLatin1String("filepath")) {
            // In language=zh;filespath=a.png;b.png the item starts at 12 and its equals sign is at
            // 9 within it, so the rest begins at 22 and reads a.png;b.png.
            const QString rest = _removeHiddenChars(line.mid(itemStart + eq + 1).trimmed());
            for (const QString& path : _parseFilePathList(rest)) {
                const QString fixed = _fixPathEncoding(path);
                if (_fileExists(fixed)) {
                    result.filePaths.append(fixed);
                    diagnostic(QStringLiteral("File exists: ") + fixed);
                } else {
                    anyMissing = true;
                    diagnostic(QStringLiteral("File not found: ") + fixed);
                }
            }
            // The remaining items were pieces of the file list and have been used up by it.
            break;
        }
    }
    // When files were named but none exists, the account and language read so far are dropped too.
    // A single existing file is enough to keep the result.
    if (anyMissing && result.filePaths.isEmpty())
        return CommandLineArgs::empty();
    return result;
}

// A semicolon splits only after an even number of quotes, that is, outside a quoted part. The
// quotes stay in the items, because parseFromString looks each item up in the line by its exact
// text.
QStringList CommandLineService::_parseKeyValuePairs(const QString& line)
{
    QStringList items;
    QString current;
    int quotes = 0;
    for (const QChar c : line) {
        if (c == QLatin1Char('"')) {
            ++quotes;
            current += c;
        } else if (c == QLatin1Char(';') && quotes % 2 == 0) {
            if (!current.isEmpty())
                items.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        items.append(current);
    return items;
}

// Here the quotes are dropped: "a;b.png";c.png gives a;b.png and c.png. Empty pieces between
// semicolons are left out.
QStringList CommandLineService::_parseFilePathList(const QString& value)
{
    QStringList paths;
    QString current;
    bool inQuotes = false;
    for (const QChar c : value) {
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
        } else if (c == QLatin1Char(';') && !inQuotes) {
            if (!current.isEmpty())
                paths.append(current.trimmed());
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        paths.append(current.trimmed());
    // Reached when value has only quotes and semicolons outside them. A bare pair of quotes
    // becomes one empty path, which _fileExists rejects, so it counts as a missing file and not as
    // no file.
    if (paths.isEmpty() && !value.isEmpty()) {
        QString whole = value;
        if (whole.size() >= 2 && whole.startsWith(QLatin1Char('"')) && whole.endsWith(QLatin1Char('"')))
            whole = whole.mid(1, whole.size() - 2);
        paths.append(whole);
    }
    return paths;
}

// The steps build on each other: ?c:\pics\a.png loses the question mark, which puts the colon at
// index 1, so the drive letter is raised and the result is C:/pics/a.png.
QString CommandLineService::_fixPathEncoding(const QString& path)
{
    QString fixed = path;
    if (fixed.startsWith(QLatin1Char('?')))
        fixed.remove(0, 1);
    if (fixed.startsWith(QLatin1Char(':')))
        fixed.remove(0, 1);
    if (fixed.size() > 1 && fixed.at(1) == QLatin1Char(':'))
        fixed[0] = fixed.at(0).toUpper();
    fixed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return fixed;
}

QString CommandLineService::_removeHiddenChars(const QString& text)
{
    if (text.isEmpty())
        return text;
    static const char16_t hidden[] = {0x200B, 0x200C, 0x200D, 0xFEFF, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E,
                                      0x2060, 0x2066, 0x2067, 0x2068, 0x2069, 0x200E, 0x200F, 0x061C};
    QString cleaned;
    cleaned.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (std::find(std::begin(hidden), std::end(hidden), u) != std::end(hidden))
            continue;
        // Control characters go too, except tab, line feed and carriage return. A leftover
        // invisible character would make a key comparison or a file lookup fail though the text
        // looks right.
        if (u < 0x20 && u != 9 && u != 10 && u != 13)
            continue;
        cleaned += c;
    }
    return cleaned;
}

bool CommandLineService::_fileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // A directory counts as missing, and a link is judged by its target.
    return info.exists() && info.isFile();
}
