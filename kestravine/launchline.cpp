#include "kestravine/launchline.h"

#include <QUrl>

namespace {

const QLatin1String kPathKey("path~");
const QLatin1String kCodedPathKey("pathcoded~");
const QLatin1String kLanguageKey("language~");

// Whether the folder survives the plain form: no piece separator, and the
// arguments' 8-bit encoding gives back every character.
bool fitsPlainForm(const QString& path)
{
    return !path.contains(QLatin1Char(';')) && QString::fromLocal8Bit(path.toLocal8Bit()) == path;
}

} // namespace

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
        // The plain key first: a plain folder may hold the coded key's
        // name, a coded value never holds a "~".
        if (piece.contains(kPathKey, Qt::CaseInsensitive))
            line.path = value;
        else if (piece.contains(kLanguageKey, Qt::CaseInsensitive))
            line.language = value;
        else if (piece.contains(kCodedPathKey, Qt::CaseInsensitive))
            line.path = QString::fromUtf8(QByteArray::fromPercentEncoding(value.toLatin1()));
        else
            line.ignored << piece;
    }
    return line;
}

QString LaunchLine::compose(const QString& path, const QString& language)
{
    const QString folder = fitsPlainForm(path)
        ? kPathKey + path
        : kCodedPathKey + QString::fromLatin1(QUrl::toPercentEncoding(path, QByteArray(), "~"));
    return folder + QLatin1Char(';') + kLanguageKey + language;
}
