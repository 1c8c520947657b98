// quorlix_image_translation: opens the window of the image translation app.
// The main program starts it with "language=", "accountid=" and
// "filespath=" arguments, which are handed to App unchanged.
#include "image_translation/app/appentry.h"
#include "image_translation/host/hostservices.h"

#include <QApplication>
#include <QQmlApplicationEngine>

int main(int argc, char* argv[])
{
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("Quorlix"));
    app.setApplicationName(QStringLiteral("quorlix_image_translation"));

    QQmlApplicationEngine engine;
    DialogFilePicker picker;
    PrimaryScreenInfo screen;
    SettingsPreferences preferences;
    DesktopUrlLauncher urls;
    QtWindowManager windows;
    ServiceRegistry services;
    services.registerFilePicker(&picker);
    services.registerScreenInfo(&screen);
    services.registerPreferences(&preferences);
    services.registerUrlLauncher(&urls);
    services.registerWindowManager(&windows);

    const QStringList arguments = app.arguments().mid(1);
    if (quorlixImageTranslationMain(&engine, &services, &arguments) != 0)
        return 1;
    return app.exec();
}
