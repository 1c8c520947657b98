/*
 * Builds the names and contents of exported files and writes them. Images arrive as Base64 and
 * texts as strings; both end in writeBytes, which replaces the destination in one step. Two
 * process-wide counters number the suggested names, and they move when countExport is called, not
 * when a name is suggested or a file written.
 */
#include "image_translation/app/exportwriter.h"

#include "image_translation/app/applocalizations.h"

#include <QRegularExpression>
#include <QSaveFile>

namespace {

int imageCount = 0;
int textCount = 0;

bool writeBytes(const QString& path, const QByteArray& bytes, QString* error)
{
    // QSaveFile writes to a temporary file and puts it in place at commit. A failed open, a short
    // write or a failed commit thus leaves an existing file at the path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

QString ExportWriter::suggestedName(Type type, const QDate& date)
{
    const bool image = type == TranslatedImage;
    // With two images counted the next is 3, shown as "03"; 100 and above simply take more digits.
    const int next = (image ? imageCount : textCount) + 1;
    return QStringLiteral("%1%2-%3%4")
        .arg(image ? QStringLiteral("IMG_") : QStringLiteral("TEXT_"), date.toString(QStringLiteral("yyyy-MM-dd")))
        .arg(next, 2, 10, QLatin1Char('0'))
        .arg(image ? QStringLiteral(".jpg") : QStringLiteral(".txt"));
}

void ExportWriter::countExport(Type type)
{
    ++(type == TranslatedImage ? imageCount : textCount);
}

int ExportWriter::imageExportCount()
{
    return imageCount;
}

int ExportWriter::textExportCount()
{
    return textCount;
}

void ExportWriter::resetCounters()
{
    imageCount = 0;
    textCount = 0;
}

QString ExportWriter::exportDate(const QDateTime& now, int microseconds)
{
    QString text = now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    // 123 ms and 456 microseconds end in ".123456"; a zero remainder leaves ".123".
    if (microseconds % 1000 != 0)
        text += QStringLiteral("%1").arg(microseconds % 1000, 3, 10, QLatin1Char('0'));
    return text;
}

QString ExportWriter::combinedText(const QString& language, const QString& sourceText, const QString& targetText,
                                   const QString& documentName, const QDateTime& now, int microseconds)
{
    const auto t = [&](const char* key) { return AppLocalizations::text(language, QString::fromLatin1(key)); };
    // A line of 60 box-drawing dashes separates the sections.
    const QString rule(60, QChar(0x2500));
    QStringList lines;
    lines << t("originalTextLabel")
          << (sourceText.isEmpty() ? t("noOriginalText") : sourceText) << QString() << rule << QString()
          << t("translatedTextLabel") << targetText << QString() << rule
          << t("exportDateLabel") + QLatin1Char(' ') + exportDate(now, microseconds)
          << t("originalImageLabel") + QLatin1Char(' ') + documentName;
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

bool ExportWriter::writeImage(const QString& path, const QString& base64Picture, QString* error)
{
    // Drops a data-URL head by cutting after the last comma. Without a comma lastIndexOf gives -1,
    // so the cut starts at 0 and keeps everything.
    const QString data = base64Picture.mid(base64Picture.lastIndexOf(QLatin1Char(',')) + 1).trimmed();
    const auto decoded = QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    static const QRegularExpression base64Form(QStringLiteral("^[A-Za-z0-9+/]*={0,2}$"));
    // Empty data would decode without error and leave an empty picture file, hence its own test.
    if (!decoded || data.isEmpty() || !base64Form.match(data).hasMatch()) {
        *error = QStringLiteral("the translated picture is not valid Base64");
        return false;
    }
    return writeBytes(path, *decoded, error);
}

bool ExportWriter::writeText(const QString& path, const QString& text, QString* error)
{
    return writeBytes(path, text.toUtf8(), error);
}
