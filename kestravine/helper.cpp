/*
 * Finds the program's configuration files, binds each ini file to a reader that lives as long as
 * the program, and styles the application and single widgets from them. InitConf comes first:
 * ReadLogConfIni takes a value from conf.ini, and SetUIProperty takes sizes and visibility from
 * the UI file. InitQSS finds its own file and does not depend on that order. The read and write
 * methods pass group and key to the reader of their file.
 */
#include "kestravine/helper.h"

#include "core/commonfunc.h"
#include "core/confighelper.h"
#include "core/loghelper.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QDebug>
#include <QWidget>

namespace {

// One reader per ini file, shared by all callers of Helper. InitConf binds the first three and
// ReadLogConfIni the last.
ConfigHelper m_confConfigHelper;
ConfigHelper m_confUIConfigHelper;
ConfigHelper m_UserSettingConfigHelper;
ConfigHelper m_loggerConfigHelper;

} // namespace

// The first hit wins, so a file inside the program's folder hides one beside it. With the program
// in /opt/app, /opt/app/configuration is tried before /opt/configuration. An empty result means
// not found, and callers test for that.
QString Helper::findConfigFile(const QString& name)
{
    const QString soft = CommonFunc::getTheSoftPath();
    for (const QString& folder : {soft + QStringLiteral("/configuration/"), soft + QStringLiteral("/../configuration/")}) {
        if (ConfigHelper::FileExists(folder + name))
            return folder + name;
    }
    return QString();
}

// Unbinds all four readers, so InitConf and ReadLogConfIni have to run again before values are
// read.
void Helper::reset()
{
    for (ConfigHelper* h : {&m_confConfigHelper, &m_confUIConfigHelper, &m_UserSettingConfigHelper, &m_loggerConfigHelper})
        h->setSettingFilePath(QString());
}

// Stops at the first missing file, leaving the readers bound so far as they are: without the UI
// file, conf.ini is already bound but the user settings are not.
bool Helper::InitConf()
{
    const QString conf = findConfigFile(QStringLiteral("conf.ini"));
    if (conf.isEmpty()) {
        QXLOG_ERROR("Software configuration file does not exist");
        return false;
    }
    m_confConfigHelper.setSettingFilePath(conf);
    QXLOG_INFO("Software configuration file:%s", conf.toUtf8().constData());

    const QString ui = findConfigFile(QStringLiteral("KestravineUIconf.ini"));
    if (ui.isEmpty()) {
        QXLOG_ERROR("UI configuration file does not exist");
        return false;
    }
    m_confUIConfigHelper.setSettingFilePath(ui);
    QXLOG_INFO("UI configuration file:%s", ui.toUtf8().constData());
    return CreateUserSettingConfIni();
}

bool Helper::CreateUserSettingConfIni()
{
    const QString folder = CommonFunc::getDocumentsLocation() + QStringLiteral("/Quorlix/config");
    CommonFunc::createDir(folder);
    const QString path = folder + QStringLiteral("/lastUserSetting.ini");
    // ReadWrite creates the file when it is absent and keeps the content of an existing one.
    // WriteUserSettingConfIni needs it to exist. If it cannot be created, this method still
    // returns true and those later writes return false.
    QFile file(path);
    if (file.open(QIODevice::ReadWrite))
        file.close();
    m_UserSettingConfigHelper.setSettingFilePath(path);
    QXLOG_INFO("User-UI profile:%s", path.toUtf8().constData());
    return true;
}

QString Helper::buildStyleSheet(const QByteArray& fileBytes)
{
    // The sheet ends at the first NUL byte, if there is one. Each byte becomes one character, so
    // the file has to be Latin-1.
    const int nul = fileBytes.indexOf('\0');
    QString sheet = QString::fromLatin1(nul < 0 ? fileBytes : fileBytes.left(nul));
    // Scaling can enlarge the font but not take it below 15: a scaled 12 gives 15, a scaled 22
    // stays 22.
    const int fontSize = qMax(15, CommonFunc::sizeScale(15));
    sheet += QStringLiteral("QToolTip{border:1px solid rgb(118, 118, 118);background-color: #ffffff; "
                            "color:#484848; font-size:%1px;}* {font-size:%1px}")
                 .arg(fontSize);
    // The universal selector is the least specific one, so rules in the file that name a class or
    // an object keep their own font.
    sheet += QStringLiteral(" * { font-family: '%1'; }").arg(ConfigHelper::getFontFamillyName());
    return sheet;
}

bool Helper::InitQSS()
{
    const QString path = findConfigFile(QStringLiteral("KestravineUI.qss"));
    if (path.isEmpty()) {
        QXLOG_ERROR("KestravineUI.qss does not exist");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // The answer is not looked at; either button ends in false.
        QMessageBox::warning(nullptr, QObject::tr("warning"), QObject::tr("open failed"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        return false;
    }
    qApp->setStyleSheet(buildStyleSheet(file.readAll()));
    return true;
}

bool Helper::ReadLogConfIni()
{
    const QString path = findConfigFile(QStringLiteral("logger.ini"));
    if (path.isEmpty()) {
        QXLOG_ERROR("Software configuration file does not exist");
        return false;
    }
    m_loggerConfigHelper.setSettingFilePath(path);
    // The catalogue comes from conf.ini, so InitConf must have bound that file before this runs.
    const LogHelper::LogConfig config =
        LogHelper::initFromSettings(m_loggerConfigHelper, ReadConfIni(QStringLiteral("Base"), QStringLiteral("Catalogue")));
    QXLOG_INFO("Log file configuration:");
    QXLOG_INFO("Log file write state:%d", int(config.isRecord2File));
    QXLOG_INFO("Log file write level:%d", config.logLevel);
    QXLOG_INFO("Log file cleaned up:%d", int(config.isClear));
    QXLOG_INFO("Log file cleanup time:%d天", config.daysNum);
    return true;
}

QString Helper::ReadConfIni(const QString& group, const QString& key)
{
    return m_confConfigHelper.readSettingValue(group, key);
}

bool Helper::WriteConfIni(const QString& group, const QString& key, const QString& value)
{
    return m_confConfigHelper.writeSettingValue(group, key, value);
}

QString Helper::ReadUIConfIni(const QString& group, const QString& key)
{
    return m_confUIConfigHelper.readSettingValue(group, key);
}

bool Helper::WriteUIConfIni(const QString& group, const QString& key, const QString& value)
{
    return m_confUIConfigHelper.writeSettingValue(group, key, value);
}

QString Helper::ReadUserSettingConfIni(const QString& group, const QString& key)
{
    return m_UserSettingConfigHelper.readSettingValue(group, key);
}

bool Helper::WriteUserSettingConfIni(const QString& group, const QString& key, const QString& value)
{
    // Refuses when no path is bound or the file has since been removed. The other two writers have
    // no such check.
    const QString path = m_UserSettingConfigHelper.filePath();
    if (path.isEmpty() || !QFile::exists(path))
        return false;
    return m_UserSettingConfigHelper.writeSettingValue(group, key, value);
}

bool Helper::SetAllUIProperty(QObject*, bool)
{
    return false;
}

// The widget's object name is its group in the UI file, so a widget without a name is refused.
// Once past that check the result is true, whatever the file holds.
bool Helper::SetUIProperty(QWidget* widget)
{
    if (!widget || widget->objectName().isEmpty())
        return false;
    const QString name = widget->objectName();
    // Sizes in the file are unscaled. Text that is not a number counts as 0, which the branches
    // below read as a side left free.
    const auto scaled = [](const QString& group, const char* key) {
        return CommonFunc::sizeScale(ReadUIConfIni(group, QLatin1String(key)).toInt());
    };
    const int w = scaled(name, "width");
    const int h = scaled(name, "height");
    // The key is spelled this way in the file too and must match it. A size below 1 falls back to
    // a scaled 6.
    int f = scaled(name, "fone-size");
    if (f < 1)
        f = CommonFunc::sizeScale(6);
    const QString klass = QString::fromLatin1(widget->metaObject()->className());
    // A menu is left out because making it visible would open it on the screen.
    if (klass == QLatin1String("QMenu")) {
        qInfo() << name;
    } else if (!widget->isHidden() || !widget->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
        // Skipped for a widget that code has hidden explicitly, so the file cannot bring it back.
        // For the others, a value of 0 or one that is not a number hides the widget.
        widget->setVisible(ReadUIConfIni(name, QStringLiteral("visible")).toInt() != 0);
    }

    // Equal minimum and maximum fix the size. The brace stays open so that a branch can add
    // declarations, numbered from %5, before closing it. Width 40, height 20 and font 12 on a
    // QPushButton fix it at 40 by 20 pixels with 12 pixel text.
    const QString sized = QStringLiteral("%4{max-width: %1px; min-width: %1px; max-height: %2px; min-height: %2px;font-size: %3px;");
    QString sheet;
    // These names are tested before the zero cases, so a 0 in the file fixes that side at 0 pixels
    // for them instead of leaving it free.
    static const QStringList fileButtons = {
        QStringLiteral("FileRenameButtonM"), QStringLiteral("FileDeleteButtonM"), QStringLiteral("FileShareButtonM"),
        QStringLiteral("FileDownloadButtonM"), QStringLiteral("FileMoveToButtonM"), QStringLiteral("FileCopyToButtonM")};
    if (name == QLatin1String("ScannerCloseButton")) {
        // The icon is a square with the button's height as its side.
        sheet = (sized + QStringLiteral("qproperty-iconSize: %2px %2px;border-radius: %5px;}"))
                    .arg(w).arg(h).arg(f).arg(klass).arg(CommonFunc::sizeScale(4));
    } else if (fileButtons.contains(name)) {
        sheet = (sized + QLatin1Char('}')).arg(w).arg(h).arg(f).arg(klass);
    } else if (name == QLatin1String("FacettoFileNameButton")) {
        sheet = (sized + QStringLiteral("border-bottom:%5px solid #518DF7;}"))
                    .arg(w).arg(h).arg(f).arg(klass).arg(CommonFunc::sizeScale(6));
    } else if (name == QLatin1String("ScannerLoadWidget")) {
        sheet = (sized + QStringLiteral("border-radius:%5px;}"))
                    .arg(w).arg(h).arg(f).arg(klass).arg(CommonFunc::sizeScale(5));
    } else if (name == QLatin1String("ScannerSourceListWidget")) {
        const QString item = QStringLiteral("ScannerSourceListItem");
        const int zero = CommonFunc::sizeScale(0);
        // Each arg call fills the lowest number still open, so the calls follow the numbers and
        // not the places in the text: margin-bottom is %9 and border-radius is %10, though the
        // radius stands earlier.
        sheet = QStringLiteral("QListWidget{max-width: %1px; min-width: %1px; max-height: %2px; min-height: %2px;"
                               "font-size: %3px;border-radius:%10px;padding-left:%8px;}"
                               "QListWidget::item{max-width: %4px; min-width: %4px;min-height: %5px;max-height: %5px; "
                               "font-size: %6px;margin-top:%7px;margin-bottom:%9px; }")
                    .arg(w - zero).arg(h).arg(f)
                    .arg(scaled(item, "width")).arg(scaled(item, "height")).arg(scaled(item, "fone-size"))
                    .arg(zero).arg(zero).arg(zero).arg(zero);
    } else if (h == 0 && w >= 1) {
        // Only the width is fixed: 120 by 0 gives 120 pixels wide and leaves the height to the
        // layout.
        sheet = QStringLiteral("%3{max-width: %1px; min-width: %1px;font-size: %2px;}").arg(w).arg(f).arg(klass);
    } else if (w == 0 && h >= 1) {
        sheet = QStringLiteral("%3{max-height: %1px; min-height: %1px;font-size: %2px;}").arg(h).arg(f).arg(klass);
    } else if (w == 0 && h == 0) {
        sheet = QStringLiteral("%2{font-size: %1px;}").arg(f).arg(klass);
    } else {
        sheet = (sized + QLatin1Char('}')).arg(w).arg(h).arg(f).arg(klass);
    }
    // Replaces any sheet the widget had, so a repeated call does not pile up rules. A widget's own
    // sheet wins over the application's, so the font size here beats the one from InitQSS. The
    // selector is a class name and also reaches child widgets of that class.
    widget->setStyleSheet(sheet);
    widget->repaint();
    return true;
}
