/*
 * Abstract interfaces for what the app needs from its platform, and a registry that hands them
 * out. The host registers an implementation of each kind; ImageTranslationApp::start refuses to
 * run until isComplete holds, and the app's objects then fetch services through the getters. The
 * registry stores bare pointers and deletes none of them, so the implementations must outlive the
 * app's use of them.
 */
#pragma once

#include "image_translation/app/appexport.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

class QWindow;

// The platform services App calls. The host registers one of each, in a
// fixed order, before it starts App; tests register fakes.

class QX_APP_EXPORT FilePickerService
{
public:
    struct Picked
    {
        QString path;
        QString name;
        QByteArray bytes;
        // Tells an empty file that was read from one whose contents were not delivered; bytes is
        // empty in both cases.
        bool hasBytes = false;
    };
    // Cancelled is kept apart from Failed so that a closed dialog need not be reported as an
    // error.
    enum Outcome { Chosen, Cancelled, Failed };
    virtual ~FilePickerService() = default;
    virtual Outcome pickFile(const QStringList& extensions, Picked* picked, QString* error) = 0;
    virtual Outcome saveFile(const QString& title, const QString& suggestedName, const QString& extension,
                             QString* path, QString* error) = 0;
};

class QX_APP_EXPORT ScreenInfoService
{
public:
    virtual ~ScreenInfoService() = default;
    virtual qreal devicePixelRatio() const = 0;
};

class QX_APP_EXPORT PreferenceService
{
public:
    virtual ~PreferenceService() = default;
    // A stored empty text cannot be told from a missing one; AppShell::initializeLocale treats
    // both as no saved language.
    virtual QString value(const QString& key) const = 0; // empty when absent
    virtual void setValue(const QString& key, const QString& value) = 0;
};

class QX_APP_EXPORT UrlLauncherService
{
public:
    virtual ~UrlLauncherService() = default;
    virtual bool openUrl(const QUrl& url) = 0;
};

class QX_APP_EXPORT WindowManagerService
{
public:
    virtual ~WindowManagerService() = default;
    // configureWindow calls this before the other methods, which take no window themselves.
    virtual void ensureInitialized(QWindow* window) = 0;
    virtual void setMaximizable(bool on) = 0;
    // The size comes unscaled, with the ratio beside it.
    virtual void setMinimumSize(const QSize& logical, qreal devicePixelRatio) = 0;
    virtual void setTitle(const QString& title) = 0;
    virtual void readyToShow() = 0;
    virtual void maximize() = 0;
    virtual void show() = 0;
    virtual void focus() = 0;
};

// The services by kind, and the order in which they were registered.
class QX_APP_EXPORT ServiceRegistry
{
public:
    // Registering a kind twice replaces the pointer but adds its name to m_order again, so the
    // order is a log of calls, not a list of distinct services.
    void registerFilePicker(FilePickerService* s) { m_filePicker = s; m_order << QStringLiteral("file_picker"); }
    void registerScreenInfo(ScreenInfoService* s) { m_screen = s; m_order << QStringLiteral("screen_info"); }
    void registerPreferences(PreferenceService* s) { m_preferences = s; m_order << QStringLiteral("preferences"); }
    void registerUrlLauncher(UrlLauncherService* s) { m_url = s; m_order << QStringLiteral("url_launcher"); }
    void registerWindowManager(WindowManagerService* s) { m_window = s; m_order << QStringLiteral("window_manager"); }

    FilePickerService* filePicker() const { return m_filePicker; }
    ScreenInfoService* screenInfo() const { return m_screen; }
    PreferenceService* preferences() const { return m_preferences; }
    UrlLauncherService* urlLauncher() const { return m_url; }
    WindowManagerService* windowManager() const { return m_window; }
    QStringList registrationOrder() const { return m_order; }
    bool isComplete() const { return m_filePicker && m_screen && m_preferences && m_url && m_window; }

private:
    FilePickerService* m_filePicker = nullptr;
    ScreenInfoService* m_screen = nullptr;
    PreferenceService* m_preferences = nullptr;
    UrlLauncherService* m_url = nullptr;
    WindowManagerService* m_window = nullptr;
    QStringList m_order;
};
