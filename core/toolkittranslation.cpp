#include "core/toolkittranslation.h"

#include "core/loghelper.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

QTranslator*& installed()
{
    static QTranslator* translator = nullptr;
    return translator;
}

} // namespace

bool ToolkitTranslation::apply(bool chinese)
{
    QTranslator*& current = installed();
    // Already so: the program's own translator, installed again by the
    // caller, tells the windows about the language.
    if (chinese == (current != nullptr))
        return true;
    if (current) {
        QCoreApplication::removeTranslator(current);
        delete current;
        current = nullptr;
    }
    if (!chinese)
        return true;
    auto* translator = new QTranslator;
    // "qt_zh_CN" is the catalogue that pulls in those of every Qt module.
    const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qt_zh_CN"), folder)) {
        QXLOG_WARN("No Chinese catalogue of the toolkit in %s: its dialogs stay English.",
                   folder.toUtf8().constData());
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    current = translator;
    return true;
}
