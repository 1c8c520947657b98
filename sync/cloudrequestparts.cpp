/*
 * Builds the small pieces cloud requests share: ids and the data folder come from Helper, the rest
 * turns values into body, query or header text or tests a path.
 */
#include "sync/cloudrequestparts.h"

#include "core/helper.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QUrl>

Q_LOGGING_CATEGORY(lcCloud, "quorlix.cloud", QtWarningMsg)

namespace CloudRequestParts {

QString userId()
{
    return Helper::ReadLastSettingConfIni(QStringLiteral("UserId"), QStringLiteral("UserId"));
}

QString deviceId()
{
    return Helper::buildClientDeviceId();
}

QString userFolder()
{
    return Helper::baseSoftwareDataPath() + userId();
}

QString jsonText(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

QString jsonText(const QJsonArray& array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

QString commaList(const QList<QString>& ids)
{
    return QStringList(ids).join(QLatin1Char(','));
}

QString queryValue(const QString& value)
{
    // The encoder's output is plain ASCII, so Latin-1 loses nothing: "a&b" becomes "a%26b".
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QByteArray headerFileName(const QString& name)
{
    QByteArray out = name.toUtf8();
    out.replace('"', "%22");
    out.replace('\r', "%0D");
    out.replace('\n', "%0A");
    return out;
}

bool isFileBelow(const QString& path, const QString& folder)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return false;
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    // An empty folder path would leave "/" as the prefix below, and any absolute path would pass.
    if (canonicalFolder.isEmpty())
        return false;
    // The added slash keeps siblings out: "/data/12/" does not match "/data/123/x", while
    // "/data/12" would.
    return file.canonicalFilePath().startsWith(canonicalFolder + QLatin1Char('/'));
}

} // namespace CloudRequestParts
