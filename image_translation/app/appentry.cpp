/*
 * Builds the app's objects around the caller's QML engine and brings up its window. start makes
 * the texts, the scale and the shell as children of the engine, publishes them to QML as T, S and
 * shell, picks the language and then loads Main.qml. The rest is left to timers: the launch files
 * are read and the window is shown only once the host runs the event loop.
 * quorlixImageTranslationMain wraps start for a host and turns its result into a return code.
 */
#include "image_translation/app/appentry.h"

#include "image_translation/app/appservices.h"
#include "image_translation/app/appshell.h"
#include "image_translation/app/applocalizations.h"
#include "image_translation/app/diagnostics.h"
#include "image_translation/app/exportpanel.h"
#include "image_translation/app/imagestore.h"
#include "image_translation/app/tencenttranslateservice.h"
#include "image_translation/app/translationworkspace.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml>

#include <memory>

namespace {

// Keeps the cloud client alive as long as the engine.
class TranslatorHolder : public QObject
{
public:
    TranslatorHolder(ImageTranslator* translator, QObject* parent)
        : QObject(parent)
        , m_translator(translator)
    {
    }
    // Deleted with this holder, which goes when its parent, the engine, does. A translator given
    // in Options gets no holder, because its caller owns it.
    std::unique_ptr<ImageTranslator> m_translator;
};

void configureWindow(QQuickWindow* window, ServiceRegistry* services)
{
    WindowManagerService* wm = services->windowManager();
    const qreal dpr = services->screenInfo()->devicePixelRatio();
    wm->ensureInitialized(window);
    wm->setMaximizable(true);
    wm->setMinimumSize(QSize(800, 600), dpr);
    wm->setTitle(QStringLiteral("Quorlix Image Translation"));
    wm->readyToShow();
    // window is the timer's context, so the call is dropped if the window dies within the 50 ms;
    // wm is a bare pointer and has to live that long. maximize goes before show so that the window
    // is not first asked to appear at its normal size.
    QTimer::singleShot(50, window, [wm] {
        wm->maximize();
        wm->show();
        wm->focus();
        diagnostic(QStringLiteral("Window shown"));
    });
}

} // namespace

namespace ImageTranslationApp {

bool start(QQmlApplicationEngine* engine, ServiceRegistry* services, const QStringList& arguments,
           const Options& options)
{
    if (!engine || !services || !services->isComplete())
        return false;
    const CommandLineArgs args = CommandLineService::parse(arguments);

    qRegisterMetaType<TranslateResult>();
    qmlRegisterUncreatableType<TranslationWorkspace>("Quorlix.ImageTranslation", 1, 0, "Workspace",
                                                     QStringLiteral("made by the shell"));
    qmlRegisterUncreatableType<ExportPanel>("Quorlix.ImageTranslation", 1, 0, "ExportPanel",
                                            QStringLiteral("made by the workspace"));

    ImageTranslator* translator = options.translator;
    if (!translator) {
        auto* holder = new TranslatorHolder(
            new TencentTranslateService(TranslateSettings::load(TranslateSettings::defaultConfPath())), engine);
        translator = holder->m_translator.get();
    }
    auto* store = new ImageStore; // the engine owns it
    engine->addImageProvider(QStringLiteral("qxit"), store);
    auto* texts = new AppLocalizations(engine);
    auto* scale = new ScreenScale(engine);
    auto* shell = new AppShell(args, services, texts, store, translator, engine);
    if (options.exitOnClose)
        QObject::connect(shell, &AppShell::closeRequested, qApp, [](int code) { QCoreApplication::exit(code); });
    engine->rootContext()->setContextProperty(QStringLiteral("T"), texts);
    engine->rootContext()->setContextProperty(QStringLiteral("S"), scale);
    engine->rootContext()->setContextProperty(QStringLiteral("shell"), shell);

    // Before the load, so that the first bindings to T.s already read the chosen language.
    shell->initializeLocale();
    engine->load(QUrl(QStringLiteral("qrc:/qxit/qml/Main.qml")));
    // load returns nothing; a Main.qml that failed shows as an empty list of root objects.
    if (engine->rootObjects().isEmpty())
        return false;
    auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().constFirst());
    if (!window)
        return false;
    // The launch documents are read once the home screen stands.
    QTimer::singleShot(0, shell, [shell] { shell->loadInitialFiles(); });
    configureWindow(window, services);
    return true;
}

QString languageOf(QQmlApplicationEngine* engine)
{
    if (!engine)
        return QString();
    // When start never set T, the property is an invalid QVariant, which becomes a null pointer
    // here and an empty string below.
    const auto* texts =
        qobject_cast<AppLocalizations*>(engine->rootContext()->contextProperty(QStringLiteral("T")).value<QObject*>());
    return texts ? texts->language() : QString();
}

} // namespace ImageTranslationApp

// 0 means the window is on its way, not that the app has ended. Null arguments count as an empty
// list.
int quorlixImageTranslationMain(QQmlApplicationEngine* engine, ServiceRegistry* services,
                                const QStringList* arguments)
{
    return ImageTranslationApp::start(engine, services, arguments ? *arguments : QStringList(), {}) ? 0 : 1;
}
