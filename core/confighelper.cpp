#include "core/confighelper.h"

#include "core/commonfunc.h"
#include "platform/appfont.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMutex>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCodec>

namespace {

QString settingKey(const QString& group, const QString& key)
{
    return QStringLiteral("%1/%2").arg(group, key);
}

void selectUtf8(QSettings& settings)
{
    settings.setIniCodec(QTextCodec::codecForName("UTF-8"));
}

} // namespace

void ConfigHelper::setSettingFilePath(const QString& path)
{
    settingFilePath = path;
}

QString ConfigHelper::filePath() const
{
    return settingFilePath;
}

bool ConfigHelper::FileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QString ConfigHelper::readSettingValue(const QString& group, const QString& key) const
{
    if (!FileExists(settingFilePath)) {
        qInfo() << "not find file:" << settingFilePath << group << key;
        return QString();
    }
    QSettings settings(settingFilePath, QSettings::IniFormat);
    selectUtf8(settings);
    const QVariant value = settings.value(settingKey(group, key));
    // A value holding an unquoted comma reads back as a list; keep it whole.
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.isValid() ? value.toString() : QStringLiteral("");
}

bool ConfigHelper::writeSettingValue(const QString& group, const QString& key, const QString& value) const
{
    if (!FileExists(settingFilePath)) {
        qInfo() << "not find file:" << settingFilePath << key;
        return false;
    }
    QSettings settings(settingFilePath, QSettings::IniFormat);
    selectUtf8(settings);
    settings.setValue(settingKey(group, key), value);
    settings.sync();
    // A file that cannot be written is a failed write, not a silent success.
    if (settings.status() != QSettings::NoError) {
        qInfo() << "write failed:" << settingFilePath << key;
        return false;
    }
    return true;
}

QStringList ConfigHelper::readSettingAllGroup() const
{
    if (!FileExists(settingFilePath)) {
        qInfo() << "not find file:" << settingFilePath;
        return {};
    }
    QSettings settings(settingFilePath, QSettings::IniFormat);
    selectUtf8(settings);
    return settings.childGroups();
}

QStringList ConfigHelper::readSettingAllKey(const QString& group) const
{
    if (!FileExists(settingFilePath)) {
        qInfo() << "not find file:" << settingFilePath;
        return {};
    }
    QSettings settings(settingFilePath, QSettings::IniFormat);
    selectUtf8(settings);
    settings.beginGroup(group);
    return settings.childKeys();
}

QStringList ConfigHelper::readSettingAllValue(const QString& group) const
{
    if (!FileExists(settingFilePath)) {
        qInfo() << "not find file:" << settingFilePath;
        return {};
    }
    // The toolkit keeps one parse per file name for the whole process, decoded
    // with the codec of whoever read the file first. Reading bytes as Latin-1
    // under the real name would hand that parse to the UTF-8 readers (and the
    // other way round), so this reader goes through a name of its own: a link
    // to the file, or a private copy where links are not possible.
    QTemporaryDir alias;
    const QString aliasPath = alias.path() + QStringLiteral("/settings.ini");
    if (!alias.isValid()
        || (!QFile::link(QFileInfo(settingFilePath).absoluteFilePath(), aliasPath)
            && !QFile::copy(settingFilePath, aliasPath))) {
        qInfo() << "can not read file:" << settingFilePath;
        return {};
    }
    // No codec on purpose: stored bytes come back one Latin-1 character each.
    QSettings settings(aliasPath, QSettings::IniFormat);
    settings.beginGroup(group);
    QStringList values;
    const QStringList keys = settings.childKeys();
    for (const QString& key : keys) {
        const QVariant value = settings.value(key);
        values << (value.type() == QVariant::StringList ? value.toStringList().join(QLatin1Char(','))
                                                         : value.toString());
    }
    return values;
}

QString ConfigHelper::getFontFamillyName()
{
    // Every window asks for the family; registering the file once is enough.
    static QMutex mutex;
    static QString cachedPath;
    static QString cachedFamily;

    const QString defaultFamily = QStringLiteral("Source Han Sans CN Regular");
    const QString path = CommonFunc::getTheSoftPath() + QStringLiteral("/fonts/SourceHanSansCN-Regular.ttf");
    if (!QFileInfo::exists(path)) {
        qDebug() << "字体文件不存在:" << path;
        return defaultFamily;
    }
    QMutexLocker lock(&mutex);
    if (!cachedFamily.isEmpty() && cachedPath == path)
        return cachedFamily;
    // Known to the system's fonts, the file is read once; the toolkit's
    // own registration is the way left when that does not take.
    const QString family = AppFont::addToSystemFonts(path);
    if (!family.isEmpty() && QFontDatabase().hasFamily(family)) {
        cachedPath = path;
        cachedFamily = family;
        return cachedFamily;
    }
    const int id = QFontDatabase::addApplicationFont(path);
    if (id == -1) {
        qDebug() << "字体加载失败，ID为 -1";
        return defaultFamily;
    }
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    cachedPath = path;
    cachedFamily = families.isEmpty() ? defaultFamily : families.first();
    return cachedFamily;
}
