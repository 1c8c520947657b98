#include "filebrowser/jobs/jobjournal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QUuid>

namespace JobJournal {

QString folder(const QString& userFolder)
{
    return userFolder + QStringLiteral("/.jobs");
}

QString open(const QString& userFolder, const QJsonObject& step, Write write)
{
    const QString dir = folder(userFolder);
    if (!QDir().mkpath(dir))
        return QString();
    // The time in front keeps the steps in the order they were taken.
    const QString path = QStringLiteral("%1/%2-%3.json")
                             .arg(dir)
                             .arg(QDateTime::currentMSecsSinceEpoch(), 15, 10, QLatin1Char('0'))
                             .arg(QUuid::createUuid().toString(QUuid::Id128));
    const QByteArray text = QJsonDocument(step).toJson(QJsonDocument::Compact);
    if (write == Write::Durable) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(text);
        return file.commit() ? path : QString();
    }
    // Complete or absent all the same: written aside, then renamed.
    const QString part = path + QStringLiteral(".part");
    QFile file(part);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush();
    file.close();
    if (!written || !QFile::rename(part, path)) {
        QFile::remove(part);
        return QString();
    }
    return path;
}

void close(const QString& stepPath)
{
    if (!stepPath.isEmpty())
        QFile::remove(stepPath);
}

QList<Step> pending(const QString& userFolder)
{
    QList<Step> steps;
    const QDir dir(folder(userFolder));
    // A step cut off while it was written aside never started.
    for (const QString& part : dir.entryList({QStringLiteral("*.json.part")}, QDir::Files))
        QFile::remove(dir.filePath(part));
    const QStringList names = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        const QJsonDocument doc =
            file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()) : QJsonDocument();
        file.close();
        if (!doc.isObject()) {
            file.remove();
            continue;
        }
        steps.append({file.fileName(), doc.object()});
    }
    return steps;
}

} // namespace JobJournal
