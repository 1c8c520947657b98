#pragma once

#include "image_translation/app/appexport.h"

#include <QObject>
#include <QStringList>

class AppLocalizations;
class FilePickerService;

// The export panel's state and its Export action; ExportDialog.qml lays it out.
class QX_APP_EXPORT ExportPanel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int exportType READ exportType WRITE setExportType NOTIFY changed)
    Q_PROPERTY(QString format READ format NOTIFY changed)
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY changed)
    Q_PROPERTY(QStringList typeNames READ typeNames NOTIFY changed)
public:
    ExportPanel(const QString& picture, const QString& sourceText, const QString& targetText,
                const QString& documentName, AppLocalizations* texts, FilePickerService* picker,
                QObject* parent = nullptr);

    int exportType() const { return m_type; }
    void setExportType(int type);
    QString format() const;
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& name);
    QStringList typeNames() const;
    QString documentName() const { return m_documentName; }

    // Asks for the destination and writes the file; closes the panel when
    // it worked, else reports the error and stays open.
    Q_INVOKABLE void exportNow();
    Q_INVOKABLE void close() { emit closed(); }

signals:
    void changed();
    void errorDialog(const QString& title, const QString& message, const QString& button);
    void closed();

private:
    void updateFileName();
    void showError(const QString& message);

    QString m_picture;
    QString m_sourceText;
    QString m_targetText;
    QString m_documentName;
    AppLocalizations* m_texts;
    FilePickerService* m_picker;
    int m_type = 0;
    QString m_fileName;
};
