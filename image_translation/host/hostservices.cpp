/*
 * Puts Qt's dialogs, a settings file, the primary screen and one window behind the app's platform
 * services. DesktopServices holds the service objects and registers their addresses, and
 * startImageTranslation hands that registry to the app's entry. Once the entry returns, the
 * language found on the engine goes to the file picker, whose later dialogs name their file types
 * in it. Window calls do nothing until ensureInitialized has supplied a window, and again once
 * that window is gone.
 */
#include "image_translation/host/hostservices.h"

#include "core/toolkittranslation.h"
#include "image_translation/app/appentry.h"
#include "image_translation/app/applocalizations.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

int startImageTranslation(QQmlApplicationEngine* engine, DesktopServices* services, const QStringList& arguments)
{
    // The language can be read from the engine only after this call, so the order must stay. The
    // result is kept and not acted on here: after a failure main still shows a message box, whose
    // button takes the toolkit texts set below.
    const int result = quorlixImageTranslationMain(engine, &services->registry, &arguments);
    // App chooses its language once, at start.
    const QString language = ImageTranslationApp::languageOf(engine);
    services->picker.setLanguage(language);
    if (!ToolkitTranslation::apply(language == QLatin1String("zh")))
        qWarning().noquote() << "quorlix_image_translation: no Chinese catalogue of the toolkit; its dialogs stay English";
    return result;
}

QString DialogFilePicker::filterFor(const QStringList& extensions) const
{
    // Both spellings are listed because name filters can be case-sensitive: png and jpg give *.png
    // *.PNG *.jpg *.JPG.
    QStringList patterns;
    for (const QString& e : extensions)
        patterns << QStringLiteral("*.") + e << QStringLiteral("*.") + e.toUpper();
    // App opens pictures, and saves a translated picture or its text.
    const bool text = extensions == QStringList{QStringLiteral("txt")};
    // Only the exact one-entry list txt counts as text; a list with txt and something else is
    // named as pictures.
    const QString type = AppLocalizations::text(m_language, text ? QStringLiteral("textFileType")
                                                                 : QStringLiteral("imageFileType"));
    return QStringLiteral("%1 (%2)").arg(type, patterns.join(QLatin1Char(' ')));
}

QString DialogFilePicker::startFolder()
{
    // Never the working folder: the program runs in its install folder.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Qt may name a folder that does not exist, so it is checked before use.
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
}

// Cancelled leaves both out parameters untouched and Failed sets only error, so picked is filled
// only with Chosen. The whole file is read into memory before the return.
FilePickerService::Outcome DialogFilePicker::pickFile(const QStringList& extensions, Picked* picked, QString* error)
{
    const QString path = QFileDialog::getOpenFileName(nullptr, QString(), startFolder(), filterFor(extensions));
    if (path.isEmpty())
        return Cancelled;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return Failed;
    }
    picked->path = path;
    picked->name = QFileInfo(path).fileName();
    picked->bytes = file.readAll();
    picked->hasBytes = true;
    return Chosen;
}

// Only asks for a path and writes nothing, so it ends in Chosen or Cancelled, never Failed. A
// typed "scan" with extension png becomes scan.png, while scan.jpg stays as typed.
FilePickerService::Outcome DialogFilePicker::saveFile(const QString& title, const QString& suggestedName,
                                                      const QString& extension, QString* path, QString*)
{
    const QString start = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                              .absoluteFilePath(suggestedName);
    QString chosen = QFileDialog::getSaveFileName(nullptr, title, start, filterFor({extension}));
    if (chosen.isEmpty())
        return Cancelled;
    // A name the user typed without the extension gets it back.
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += QLatin1Char('.') + extension;
    *path = chosen;
    return Chosen;
}

qreal PrimaryScreenInfo::devicePixelRatio() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

SettingsPreferences::SettingsPreferences()
    : m_settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quorlix"),
                 QStringLiteral("quorlix_image_translation"))
{
}

QString SettingsPreferences::value(const QString& key) const
{
    // A key that was never stored reads as an empty string.
    return m_settings.value(key).toString();
}

void SettingsPreferences::setValue(const QString& key, const QString& value)
{
    m_settings.setValue(key, value);
    // Writes the change out now instead of at a later pass of the event loop.
    m_settings.sync();
}

bool DesktopUrlLauncher::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

void QtWindowManager::setMaximizable(bool on)
{
    if (m_window)
        m_window->setFlag(Qt::WindowMaximizeButtonHint, on);
}

void QtWindowManager::setMinimumSize(const QSize& logical, qreal)
{
    // Qt sizes windows in logical pixels already; the ratio is not needed.
    if (m_window)
        m_window->setMinimumSize(logical);
}

void QtWindowManager::setTitle(const QString& title)
{
    if (m_window)
        m_window->setTitle(title);
}

void QtWindowManager::readyToShow()
{
    // Creates the native window without showing it.
    if (m_window)
        m_window->create();
}

void QtWindowManager::maximize()
{
    if (m_window)
        m_window->setWindowStates(Qt::WindowMaximized);
}

void QtWindowManager::show()
{
    // Opens maximized whether or not maximize was called before.
    if (m_window)
        m_window->showMaximized();
}

void QtWindowManager::focus()
{
    if (m_window)
        m_window->requestActivate();
}

DesktopServices::DesktopServices()
{
    // The registry gets addresses of this object's own members, which is why the struct cannot be
    // copied: a copied registry would still point at the first object's services.
    registry.registerFilePicker(&picker);
    registry.registerScreenInfo(&screen);
    registry.registerPreferences(&preferences);
    registry.registerUrlLauncher(&urls);
    registry.registerWindowManager(&windows);
}
