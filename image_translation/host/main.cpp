// quorlix_image_translation: opens the window of the image translation app.
// The main program starts it with "language=", "accountid=" and
// "filespath=" arguments, which are handed to App unchanged.
#include "image_translation/app/appentry.h"
#include "image_translation/host/hostservices.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QMessageBox>
#include <QQmlApplicationEngine>
#include <QTranslator>

namespace {

// App's screens did not load (Qt has printed its own lines on why): say so
// in a line of the program's own and to the user, in App's language, rather
// than end without a word.
void reportStartFailure(QQmlApplicationEngine* engine)
{
    qCritical().noquote() << "quorlix_image_translation: the image translation screens could not be loaded;"
                             " the program ends";
    // The translations lie in the folder that holds the program's folder.
    const QString file = ImageTranslationApp::languageOf(engine) == QLatin1String("zh") ? QStringLiteral("CN.qm")
                                                                                        : QStringLiteral("EN.qm");
    auto* translator = new QTranslator(qApp);
    if (translator->load(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../") + file)))
        QCoreApplication::installTranslator(translator);
    QMessageBox box(QMessageBox::Critical,
                    QCoreApplication::translate("ImageTranslationHost", "Quorlix Image Translation"),
                    QCoreApplication::translate("ImageTranslationHost",
                                                "The image translation screens could not be loaded. "
                                                "Please reinstall Quorlix."),
                    QMessageBox::Ok);
    box.exec();
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("Quorlix"));
    app.setApplicationName(QStringLiteral("quorlix_image_translation"));

    QQmlApplicationEngine engine;
    DesktopServices services;
    if (startImageTranslation(&engine, &services, app.arguments().mid(1)) != 0) {
        reportStartFailure(&engine);
        return 1;
    }
    return app.exec();
}
