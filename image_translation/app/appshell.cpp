/*
 * Runs the home screen's logic: it picks the language, collects image files and opens a workspace
 * on them. Files arrive either from the launch arguments or from the picker, land in
 * m_loadedFiles, and navigateToTranslation hands that list to a new TranslationWorkspace. The
 * shell shows nothing itself; messages, dialogs and the wish to close leave as signals.
 * initializeLocale should run before loadInitialFiles or pickFile, whose messages use the language
 * in force.
 */
#include "image_translation/app/appshell.h"

#include "image_translation/app/appservices.h"
#include "image_translation/app/applocalizations.h"
#include "image_translation/app/lifetime.h"
#include "image_translation/app/translationworkspace.h"

#include <QDebug>
#include <QFile>
#include <QLocale>
#include <QTimer>

void ScreenScale::setSize(qreal width, qreal height)
{
    // Ignoring empty sizes keeps the last usable factors. For 960 x 540, sx is 0.5 but sy is 700 /
    // 1080, about 0.65, because the height counts as at least 700; sr takes the smaller, 0.5.
    if (width <= 0 || height <= 0 || (qFuzzyCompare(width, m_width) && qFuzzyCompare(height, m_height)))
        return;
    m_width = width;
    m_height = height;
    emit changed();
}

AppShell::AppShell(const CommandLineArgs& args, ServiceRegistry* services, AppLocalizations* texts,
                   ImageStore* store, ImageTranslator* translator, QObject* parent)
    : QObject(parent)
    , m_args(args)
    , m_services(services)
    , m_texts(texts)
    , m_store(store)
    , m_translator(translator)
{
}

QObject* AppShell::workspace() const
{
    return m_workspace.data();
}

// The first supported entry wins: {"fr-FR", "zh-TW", "en-US"} gives "zh". Without the isSupported
// test, "fr-FR" would already have ended the search with "en".
QString AppShell::systemLocale(const QStringList& uiLanguages)
{
    for (const QString& language : uiLanguages) {
        if (AppLocalizations::isSupported(language))
            return AppLocalizations::languageOf(language);
    }
    return QStringLiteral("en");
}

// The launch argument beats the saved language, which beats the system's. A launch language is
// also saved and so holds for later starts without one; a language taken from the system is not
// saved and is looked up anew each time.
void AppShell::initializeLocale()
{
    PreferenceService* preferences = m_services->preferences();
    const QString launch = m_args.language.toUpper();
    if (!launch.isEmpty()) {
        const QString code = launch == QLatin1String("CN") || launch == QLatin1String("ZH") ? QStringLiteral("zh")
                                                                                            : QStringLiteral("en");
        m_texts->setLocale(code);
        if (preferences)
            preferences->setValue(QStringLiteral("language"), code);
        return;
    }
    const QString saved = preferences ? preferences->value(QStringLiteral("language")) : QString();
    if (!saved.isEmpty()) {
        // Anything but "zh" leaves the app in English, the first locale.
        m_texts->setLocale(saved == QLatin1String("zh") ? saved : QStringLiteral("en"));
        return;
    }
    m_texts->setLocale(systemLocale(QLocale::system().uiLanguages()));
}

void AppShell::loadInitialFiles()
{
    if (m_args.filePaths.isEmpty())
        return;
    QStringList failed;
    for (const QString& path : m_args.filePaths) {
        // Files of other types are passed over without a message; only a supported image that
        // cannot be opened gets into the dialog.
        if (!FileItem::isSupportedImage(path))
            continue;
        FileItem file;
        file.id = FileItem::newId();
        file.path = path;
        file.name = FileItem::nameOf(path);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            qWarning().noquote() << "Error loading file " + path + ": " + f.errorString();
            failed << path;
            continue;
        }
        file.bytes = f.readAll();
        file.hasBytes = true;
        m_loadedFiles.append(file);
    }
    if (!failed.isEmpty()) {
        // Shown after the next frame, over whatever screen comes up.
        QTimer::singleShot(0, this, [this, failed] {
            emit dialogRequested(m_texts->t(QStringLiteral("loadFailedTitle")),
                                 m_texts->t(QStringLiteral("loadFailedText")) + QLatin1Char('\n')
                                     + failed.join(QLatin1Char('\n')),
                                 m_texts->t(QStringLiteral("loadFailedButton")));
        });
    }
    // One readable file is enough to open the workspace, even if others failed. It opens now,
    // while the dialog above waits for the event loop and so comes after it.
    if (!m_loadedFiles.isEmpty())
        navigateToTranslation();
}

void AppShell::pickFile()
{
    bool failed = false;
    const std::optional<FileItem> file = FileItem::pickImage(m_services->filePicker(), &failed);
    if (failed)
        emit toast(m_texts->t(QStringLiteral("failedToPickFile")), 4000);
    // Nothing was picked; unless failed was set above, this ends without a message.
    if (!file)
        return;
    if (!FileItem::isSupportedImage(file->name)) {
        emit dialogRequested(m_texts->t(QStringLiteral("unsupportedFormatTitle")),
                             m_texts->t(QStringLiteral("unsupportedFormatText")),
                             m_texts->t(QStringLiteral("unsupportedFormatButton")));
        return;
    }
    // Replaces the list, so files from an earlier workspace do not come back with the new one.
    m_loadedFiles = {*file};
    navigateToTranslation();
}

void AppShell::close()
{
    emit closeRequested(0);
}

void AppShell::navigateToTranslation()
{
    if (m_loadedFiles.isEmpty())
        return;
    // The previous workspace is given up before the pointer is overwritten. workspaceChanged comes
    // last, so QML meets the new one with its signals already connected.
    releaseLater(m_workspace);
    m_workspace = new TranslationWorkspace(m_loadedFiles, m_translator, m_services->filePicker(), m_store, m_texts,
                                           this);
    connect(m_workspace, &TranslationWorkspace::toast, this, &AppShell::toast);
    connect(m_workspace, &TranslationWorkspace::backRequested, this, &AppShell::leaveWorkspace);
    connect(m_workspace, &TranslationWorkspace::closeRequested, this, [this] { emit closeRequested(0); });
    emit workspaceChanged();
}

// Runs inside the workspace's own backRequested signal, so deleting it on the spot would destroy
// the sender in the middle of its emission. QML then reads a null workspace and is back at the
// home screen.
void AppShell::leaveWorkspace()
{
    // The workspace's documents, pictures and cache go with it.
    if (releaseLater(m_workspace))
        emit workspaceChanged();
}
