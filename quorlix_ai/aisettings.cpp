/*
 * Builds the service settings by looking up each key separately in an ordered list of INI files,
 * then turns the stored CA paths into certificates on request. Missing files or keys yield empty
 * values rather than errors, so callers must check the result.
 */
#include "quorlix_ai/aisettings.h"

#include "quorlix_ai/pathhelper.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

// One key from the first file that has it; CA paths are relative to that file.
QString valueOf(const QString& key, const QStringList& files, QString* folder = nullptr)
{
    for (const QString& file : files) {
        if (!QFileInfo::exists(file))
            continue;
        QSettings settings(file, QSettings::IniFormat);
        const QString group = QStringLiteral("AIService/") + key;
        // Presence decides, not content: an empty entry in an earlier file still hides a filled
        // one in a later file.
        if (!settings.contains(group))
            continue;
        if (folder)
            *folder = QFileInfo(file).absolutePath();
        // QSettings splits an unquoted value at its commas, so "a.pem, b.pem" arrives as a list
        // and leaves as "a.pem;b.pem".
        return settings.value(group).toStringList().join(QLatin1Char(';')).trimmed();
    }
    return QString();
}

} // namespace

QString AiSettings::installedFile()
{
    return PathHelper::getInstance()->getAppPath() + QStringLiteral("/aiservice.ini");
}

QString AiSettings::userFile()
{
    return PathHelper::getInstance()->getConfigPath() + QStringLiteral("/aiservice.ini");
}

AiSettings AiSettings::load()
{
    // Order is precedence: the user's file must come first.
    const QStringList files{userFile(), installedFile()};
    AiSettings settings;
    settings.host = valueOf(QStringLiteral("Host"), files);
    settings.token = valueOf(QStringLiteral("Token"), files);
    QString folder;
    const QString ca = valueOf(QStringLiteral("CaFiles"), files, &folder);
    for (const QString& path : ca.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        settings.caFiles << QDir(folder).absoluteFilePath(path.trimmed());
    if (settings.host.isEmpty() || settings.token.isEmpty())
        qDebug() << "AI service settings incomplete in" << files;
    return settings;
}

QList<QSslCertificate> AiSettings::caCertificates() const
{
    QList<QSslCertificate> certificates;
    for (const QString& path : caFiles) {
        // One PEM file may hold several certificates; an unreadable one adds none and the rest
        // still load.
        const QList<QSslCertificate> found = QSslCertificate::fromPath(path);
        if (found.isEmpty())
            qDebug() << "No CA certificate in" << path;
        certificates += found;
    }
    return certificates;
}
