#pragma once

#include "image_translation/app/appservices.h"

#include <QPointer>
#include <QSettings>
#include <QWindow>

class QQmlApplicationEngine;

struct DesktopServices;

// Calls App's entry with the services' registry and then puts the toolkit's
// own texts (the open and save dialogs, a message box's buttons) and the
// dialogs' file types in the language App chose for its screens, also when
// they then failed to load. Returns the entry's result.
int startImageTranslation(QQmlApplicationEngine* engine, DesktopServices* services, const QStringList& arguments);

// The desktop's side of App's platform services.

class DialogFilePicker : public FilePickerService
{
public:
    // Where the open dialog starts: the user's pictures folder, or the home
    // folder when there is none.
    static QString startFolder();
    // App's language ("zh" or "en"), in which the dialogs name their file
    // type; English until App has chosen.
    void setLanguage(const QString& language) { m_language = language; }
    Outcome pickFile(const QStringList& extensions, Picked* picked, QString* error) override;
    Outcome saveFile(const QString& title, const QString& suggestedName, const QString& extension, QString* path,
                     QString* error) override;

private:
    QString filterFor(const QStringList& extensions) const;

    QString m_language = QStringLiteral("en");
};

class PrimaryScreenInfo : public ScreenInfoService
{
public:
    qreal devicePixelRatio() const override;
};

// One INI file in the user's configuration folder.
class SettingsPreferences : public PreferenceService
{
public:
    SettingsPreferences();
    QString value(const QString& key) const override;
    void setValue(const QString& key, const QString& value) override;

private:
    mutable QSettings m_settings;
};

class DesktopUrlLauncher : public UrlLauncherService
{
public:
    bool openUrl(const QUrl& url) override;
};

class QtWindowManager : public WindowManagerService
{
public:
    void ensureInitialized(QWindow* window) override { m_window = window; }
    void setMaximizable(bool on) override;
    void setMinimumSize(const QSize& logical, qreal devicePixelRatio) override;
    void setTitle(const QString& title) override;
    void readyToShow() override;
    void maximize() override;
    void show() override;
    void focus() override;

private:
    QPointer<QWindow> m_window;
};

// The five services, registered in the order App expects them.
struct DesktopServices
{
    DialogFilePicker picker;
    PrimaryScreenInfo screen;
    SettingsPreferences preferences;
    DesktopUrlLauncher urls;
    QtWindowManager windows;
    ServiceRegistry registry;

    DesktopServices();
    DesktopServices(const DesktopServices&) = delete;
    DesktopServices& operator=(const DesktopServices&) = delete;
};
