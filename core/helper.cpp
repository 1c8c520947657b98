/*
 * Gives the program one shared Helper, made on first request, which passes signals raised inside
 * the module on to outside listeners and loads the interface language. The constructor records the
 * object in curHelper, and getInstance returns what is recorded there. The translator is also made
 * once: the first getTranslatorInstance call reads the language setting, and later calls return
 * the same object.
 */
#include "core/helper.h"

#include "core/commonfunc.h"
#include "core/helperglobals.h"
#include "core/loghelper.h"
#include "core/toolkittranslation.h"

#include <QCoreApplication>
#include <QTranslator>

// The module's globals, built before main runs. m_NetHelper lives with the
// network half of the module.
ConfigHelper m_confConfigHelper;
ConfigHelper m_loggerConfigHelper;
ConfigHelper m_confUIConfigHelper;
ConfigHelper m_UserDataConfigHelper;
ConfigHelper m_LastSettingConfigHelper;
ConfigHelper m_UserSettingConfigHelper;
SysHelper m_SysHelper;
DataBaseInfo m_DataBaseInfo;

Helper* Helper::curHelper = nullptr;
QTranslator* Helper::curTranslator = nullptr;

Helper::Helper()
{
    curHelper = this;
    // Handed on queued to the synchronisers.
    qRegisterMetaType<ReplyFile>("ReplyFile");
    // With this as context object, a signal emitted in another thread is queued and sent on from
    // the Helper's own thread.
    connect(this, &Helper::signalInsideHttp, this, [this](QString url, int code, QString reply) {
        emit signalExternalHttp(url, code, reply);
    });
    connect(this, &Helper::signalInsideHttpConnect, this, [this](bool state) {
        emit signalExternalHttpConnect(state);
    });
    connect(this, &Helper::signalInsideUpdateFileError, this, [this](QString couldId) {
        emit signalExternalUpdateFileError(couldId);
    });
}

Helper::~Helper()
{
    if (curTranslator)
        curTranslator->deleteLater();
}

Helper* Helper::getInstance()
{
    if (!curHelper)
        new Helper();
    return curHelper;
}

// An empty name is turned down first, since it would otherwise match an empty setting.
bool Helper::isChineseTranslation(const QString& fileName)
{
    return !fileName.isEmpty() && fileName == ReadConfIni(QStringLiteral("Languages"), QStringLiteral("cn"));
}

QTranslator* Helper::getTranslatorInstance()
{
    if (curTranslator)
        return curTranslator;
    curTranslator = new QTranslator();
    const QString file = ReadUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language"));
    const QString path = CommonFunc::getTheSoftPath() + QLatin1Char('/') + file;
    // After a failed load nothing is installed, but curTranslator stays set, so later calls do not
    // try again.
    if (curTranslator->load(path)) {
        QCoreApplication::installTranslator(curTranslator);
        ToolkitTranslation::apply(isChineseTranslation(file));
    } else
        QXLOG_ERROR("Translator load fail:%s", path.toUtf8().constData());
    return curTranslator;
}
