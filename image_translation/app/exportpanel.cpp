/*
 * Keeps the choices of an export (kind and file name) and carries the export out. Choosing a kind
 * asks ExportWriter for a name, and exportNow passes that name to the picker, writes the matching
 * content and counts the export. The count feeds the next suggested name, so it is raised after a
 * successful write. Property changes share the one changed signal.
 */
#include "image_translation/app/exportpanel.h"

#include "image_translation/app/appservices.h"
#include "image_translation/app/applocalizations.h"
#include "image_translation/app/exportwriter.h"

#include <chrono>

ExportPanel::ExportPanel(const QString& picture, const QString& sourceText, const QString& targetText,
                         const QString& documentName, AppLocalizations* texts, FilePickerService* picker,
                         QObject* parent)
    : QObject(parent)
    , m_picture(picture)
    , m_sourceText(sourceText)
    , m_targetText(targetText)
    , m_documentName(documentName)
    , m_texts(texts)
    , m_picker(picker)
{
    // The type names are looked up on each read, so a language switch needs just this signal to
    // refresh them.
    connect(m_texts, &AppLocalizations::languageChanged, this, &ExportPanel::changed);
    updateFileName();
}

void ExportPanel::setExportType(int type)
{
    // Values outside 0 to 2 are dropped here, because m_type is later cast to ExportWriter::Type
    // unchecked.
    if (type < ExportWriter::TranslatedImage || type > ExportWriter::OriginalAndTranslatedText)
        return;
    m_type = type;
    // A new kind gets a fresh suggestion, whatever the field held.
    updateFileName();
}

QString ExportPanel::format() const
{
    return m_type == ExportWriter::TranslatedImage ? QStringLiteral("JPG") : QStringLiteral("Text");
}

void ExportPanel::setFileName(const QString& name)
{
    // Setting the same name again emits nothing, which keeps a two-way binding from looping.
    if (name == m_fileName)
        return;
    m_fileName = name;
    emit changed();
}

QStringList ExportPanel::typeNames() const
{
    // The order follows the values of ExportWriter::Type: entry 0 is the image, 1 the translation,
    // 2 both texts.
    return {m_texts->t(QStringLiteral("exportTranslatedImage")), m_texts->t(QStringLiteral("exportTranslatedText")),
            m_texts->t(QStringLiteral("exportOriginalAndTranslatedText"))};
}

void ExportPanel::updateFileName()
{
    m_fileName = ExportWriter::suggestedName(ExportWriter::Type(m_type), QDate::currentDate());
    emit changed();
}

void ExportPanel::showError(const QString& message)
{
    emit errorDialog(m_texts->t(QStringLiteral("exportFailed")), message, m_texts->t(QStringLiteral("ok")));
}

void ExportPanel::exportNow()
{
    const QString name = m_fileName.trimmed();
    if (name.isEmpty()) {
        showError(m_texts->t(QStringLiteral("enterFileName")));
        return;
    }
    const bool image = m_type == ExportWriter::TranslatedImage;
    QString path;
    QString error;
    const auto outcome = m_picker->saveFile(
        m_texts->t(image ? QStringLiteral("saveTranslatedImageTitle") : QStringLiteral("saveTextFileTitle")), name,
        image ? QStringLiteral("jpg") : QStringLiteral("txt"), &path, &error);
    // Cancelling is no error: nothing is shown and the panel stays open.
    if (outcome == FilePickerService::Cancelled)
        return;
    // When the picker itself failed, this stays false and the picker's own error text is shown
    // below.
    bool written = false;
    if (outcome == FilePickerService::Chosen) {
        if (image) {
            written = ExportWriter::writeImage(path, m_picture, &error);
        } else if (m_type == ExportWriter::TranslatedText) {
            written = ExportWriter::writeText(path, m_targetText, &error);
        } else {
            const auto now = std::chrono::system_clock::now();
            // QDateTime holds milliseconds, so the rest travels separately: 5123456 microseconds
            // become 5123 ms and a remainder of 456.
            const auto micro = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
            const QDateTime local = QDateTime::fromMSecsSinceEpoch(micro / 1000);
            written = ExportWriter::writeText(path,
                                              ExportWriter::combinedText(m_texts->language(), m_sourceText,
                                                                         m_targetText, m_documentName, local,
                                                                         int(micro % 1000)),
                                              &error);
        }
    }
    if (!written) {
        showError(m_texts->t(QStringLiteral("exportFailedPrefix")) + error);
        return;
    }
    ExportWriter::countExport(ExportWriter::Type(m_type));
    emit closed();
}
