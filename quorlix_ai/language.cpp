/*
 * Loads a translation file through PathHelper and installs it in the application. This must happen
 * before the widgets are built, since they fetch their tr() texts once, while being made.
 */
#include "quorlix_ai/language.h"

#include "quorlix_ai/pathhelper.h"

#include "core/toolkittranslation.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTranslator>

bool applyLanguage(const QString& language)
{
    // The match is exact, so "en" is refused.
    if (language != QLatin1String("CN") && language != QLatin1String("EN"))
        return false;
    // The files lie in the folder that holds the program's bundle, which on
    // this platform is the executable's own folder.
    const QString file = PathHelper::getInstance()->getAppPath() + QLatin1Char('/') + language + QStringLiteral(".qm");
    // Installing does not pass ownership; the application as parent keeps the translator alive and
    // deletes it.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(file)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    ToolkitTranslation::apply(language == QLatin1String("CN"));
    qDebug() << "Loaded language:" << language;
    return true;
}

void applyDefaultLanguage()
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    translator->load(PathHelper::getInstance()->getAppPath() + QStringLiteral("/EN.qm"));
    QCoreApplication::installTranslator(translator);
}
