#pragma once

#include "image_translation/app/appexport.h"
#include "image_translation/app/commandlineservice.h"
#include "image_translation/app/fileitem.h"

#include <QObject>
#include <QPointer>

class AppLocalizations;
class ImageStore;
class ImageTranslator;
class ServiceRegistry;
class TranslationWorkspace;

// Window-relative sizes: every size of the screens is given for a 1920 x 1080
// window and multiplied by these factors (QML: S.sx, S.sy, S.sr).
class QX_APP_EXPORT ScreenScale : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qreal sx READ sx NOTIFY changed)
    Q_PROPERTY(qreal sy READ sy NOTIFY changed)
    Q_PROPERTY(qreal sr READ sr NOTIFY changed)
public:
    using QObject::QObject;
    qreal sx() const { return m_width / 1920.0; }
    qreal sy() const { return qMax(m_height, 700.0) / 1080.0; }
    qreal sr() const { return qMin(sx(), sy()); }
    Q_INVOKABLE void setSize(qreal width, qreal height);

signals:
    void changed();

private:
    qreal m_width = 1920;
    qreal m_height = 1080;
};

// The home screen: the language, the launch documents, Add From Local and
// the workspace on top of it.
class QX_APP_EXPORT AppShell : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* workspace READ workspace NOTIFY workspaceChanged)
public:
    AppShell(const CommandLineArgs& args, ServiceRegistry* services, AppLocalizations* texts, ImageStore* store,
             ImageTranslator* translator, QObject* parent = nullptr);

    QObject* workspace() const;
    TranslationWorkspace* translationWorkspace() const { return m_workspace; }
    QList<FileItem> loadedFiles() const { return m_loadedFiles; }
    // The locale the system prefers, by its ordered list of languages.
    static QString systemLocale(const QStringList& uiLanguages);

    void initializeLocale();
    void loadInitialFiles();
    Q_INVOKABLE void pickFile();
    Q_INVOKABLE void close();

signals:
    void workspaceChanged();
    void dialogRequested(const QString& title, const QString& text, const QString& button);
    void toast(const QString& text, int milliseconds);
    void closeRequested(int exitCode);

private:
    void navigateToTranslation();
    void leaveWorkspace();

    CommandLineArgs m_args;
    ServiceRegistry* m_services;
    AppLocalizations* m_texts;
    ImageStore* m_store;
    ImageTranslator* m_translator;
    QList<FileItem> m_loadedFiles;
    QPointer<TranslationWorkspace> m_workspace;
};
