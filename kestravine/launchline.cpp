#include "kestravine/launchline.h"

LaunchLine LaunchLine::parse(const QStringList& words, const QString& documents)
{
    LaunchLine line;
    if (words.isEmpty()) {
        line.path = documents;
        line.language = QStringLiteral("CN");
        return line;
    }
    const QStringList pieces = words.join(QLatin1Char(' ')).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& piece : pieces) {
        const QString value = piece.mid(piece.indexOf(QLatin1Char('~')) + 1);
        if (piece.contains(QLatin1String("path~"), Qt::CaseInsensitive))
            line.path = value;
        else if (piece.contains(QLatin1String("language~"), Qt::CaseInsensitive))
            line.language = value;
        else
            line.ignored << piece;
    }
    return line;
}
