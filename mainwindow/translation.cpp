#include "mainwindow/translation.h"

#include "core/commonfunc.h"
#include "core/helper.h"
#include "core/loghelper.h"
#include "core/toolkittranslation.h"

#include <QCoreApplication>
#include <QTranslator>

bool Translation::load(const QString& fileName)
{
    const QString path = CommonFunc::getTheSoftPath() + QLatin1Char('/') + fileName;
    QTranslator* translator = Helper::getTranslatorInstance();
    // Loading into a scratch translator first keeps the current language
    // when the file is missing or damaged (load() empties on failure).
    QTranslator probe;
    if (fileName.isEmpty() || !probe.load(path)) {
        QXLOG_ERROR("Translator load fail:%s", path.toUtf8().constData());
        return false;
    }
    translator->load(path);
    // Installing again is what tells the windows: a translator that only
    // loads new contents sends no language-change event.
    QCoreApplication::removeTranslator(translator);
    QCoreApplication::installTranslator(translator);
    ToolkitTranslation::apply(Helper::isChineseTranslation(fileName));
    return true;
}

bool Translation::loadChosen()
{
    return load(Helper::ReadUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language")));
}
