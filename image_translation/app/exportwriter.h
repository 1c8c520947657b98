#pragma once

#include "image_translation/app/appexport.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// What the export panel writes and the names it suggests. The two counters
// live as long as the app; they are not stored.
class QX_APP_EXPORT ExportWriter
{
public:
    enum Type { TranslatedImage = 0, TranslatedText = 1, OriginalAndTranslatedText = 2 };

    // "IMG_2024-03-05-01.jpg" / "TEXT_2024-03-05-01.txt": the number is the
    // next one of the kind, at least two digits.
    static QString suggestedName(Type type, const QDate& date);
    static void countExport(Type type);
    static int imageExportCount();
    static int textExportCount();
    static void resetCounters(); // for tests

    // The translated and recognised texts in one file, with labels in the
    // given language ("zh" or "en").
    static QString combinedText(const QString& language, const QString& sourceText, const QString& targetText,
                                const QString& documentName, const QDateTime& now, int microseconds);
    // "yyyy-MM-dd hh:mm:ss.zzz", with three more digits when the
    // microseconds are not zero.
    static QString exportDate(const QDateTime& now, int microseconds);

    // Writes the file whole or not at all; false with the reason otherwise.
    static bool writeImage(const QString& path, const QString& base64Picture, QString* error);
    static bool writeText(const QString& path, const QString& text, QString* error);
};
