#include "filebrowser/jobs/jobjournal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QSet>
#include <QUuid>

#include <cstdio>

namespace JobJournal {

namespace {

QMutex ownedMutex;
QSet<QString> ownedSteps;

void setOwned(const QString& path, bool owned)
{
    QMutexLocker lock(&ownedMutex);
    if (owned)
        ownedSteps.insert(path);
    else
        ownedSteps.remove(path);
}

bool isOwned(const QString& path)
{
    QMutexLocker lock(&ownedMutex);
    return ownedSteps.contains(path);
}

bool writeStep(const QString& path, const QJsonObject& step, Write write)
{
    const QByteArray text = QJsonDocument(step).toJson(QJsonDocument::Compact);
    if (write == Write::Durable) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(text);
        return file.commit();
    }
    // Complete or absent all the same: written aside, then renamed over
    // what was there.
    const QString part = path + QStringLiteral(".part");
    QFile file(part);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush();
    file.close();
    if (!written || std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(part);
        return false;
    }
    return true;
}

QString newStepPath(const QString& userFolder)
{
    const QString dir = folder(userFolder);
    if (!QDir().mkpath(dir))
        return QString();
    // The time in front keeps the steps in the order they were taken.
    return QStringLiteral("%1/%2-%3.json")
        .arg(dir)
        .arg(QDateTime::currentMSecsSinceEpoch(), 15, 10, QLatin1Char('0'))
        .arg(QUuid::createUuid().toString(QUuid::Id128));
}

} // namespace

QString folder(const QString& userFolder)
{
    return userFolder + QStringLiteral("/.jobs");
}

QString open(const QString& userFolder, const QJsonObject& step, Write write)
{
    const QString path = newStepPath(userFolder);
    return !path.isEmpty() && writeStep(path, step, write) ? path : QString();
}

QString openOwned(const QString& userFolder, const QJsonObject& step, Write write)
{
    const QString path = newStepPath(userFolder);
    if (path.isEmpty())
        return QString();
    // Owned before it exists: a sign-in settling the journal meanwhile
    // leaves it to its job.
    setOwned(path, true);
    if (writeStep(path, step, write))
        return path;
    setOwned(path, false);
    return QString();
}

QString openLog(const QString& userFolder)
{
    const QString path = newStepPath(userFolder);
    if (path.isEmpty())
        return QString();
    setOwned(path, true);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return path;
    setOwned(path, false);
    return QString();
}

namespace {

bool appendLine(const QString& logPath, const QJsonObject& line)
{
    QFile file(logPath);
    const QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    return !logPath.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(text) == text.size()
        && file.flush();
}

const char* const kSettled = "settled";

// The lines of a log as one step; a line cut off as it was written (the
// last one, by a crash) started no work and is passed by.
QJsonObject readLog(const QByteArray& text)
{
    QJsonArray entries;
    QSet<int> settled;
    for (const QByteArray& line : text.split('\n')) {
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (!doc.isObject())
            continue;
        const QJsonObject object = doc.object();
        if (object.contains(QLatin1String(kSettled)))
            settled.insert(object.value(QLatin1String(kSettled)).toInt());
        else
            entries.append(object);
    }
    QJsonArray open;
    for (int i = 0; i < entries.size(); ++i) {
        if (!settled.contains(i))
            open.append(entries.at(i));
    }
    if (open.isEmpty())
        return QJsonObject();
    return {{QStringLiteral("op"), QStringLiteral("batch")}, {QStringLiteral("entries"), open}};
}

} // namespace

bool append(const QString& logPath, const QJsonObject& entry)
{
    return appendLine(logPath, entry);
}

bool appendSettled(const QString& logPath, int index)
{
    return appendLine(logPath, {{QLatin1String(kSettled), index}});
}

bool update(const QString& stepPath, const QJsonObject& step, Write write)
{
    return !stepPath.isEmpty() && writeStep(stepPath, step, write);
}

void close(const QString& stepPath)
{
    if (stepPath.isEmpty())
        return;
    QFile::remove(stepPath);
    setOwned(stepPath, false);
}

void leave(const QString& stepPath)
{
    setOwned(stepPath, false);
}

QList<Step> pending(const QString& userFolder)
{
    QList<Step> steps;
    const QDir dir(folder(userFolder));
    // A step cut off while it was written aside never started.
    for (const QString& part : dir.entryList({QStringLiteral("*.json.part")}, QDir::Files)) {
        if (!isOwned(dir.filePath(part.chopped(5))))
            QFile::remove(dir.filePath(part));
    }
    const QStringList names = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        if (isOwned(dir.filePath(name)))
            continue;
        QFile file(dir.filePath(name));
        const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        file.close();
        const QJsonDocument doc = QJsonDocument::fromJson(text);
        // A log of several entries is no document as a whole; a log with
        // nothing open in it is debris like a torn step.
        const QJsonObject step = doc.isObject() ? doc.object() : readLog(text);
        if (step.isEmpty()) {
            file.remove();
            continue;
        }
        steps.append({file.fileName(), step});
    }
    return steps;
}

} // namespace JobJournal
