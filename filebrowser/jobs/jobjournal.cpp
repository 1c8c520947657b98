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

bool writeStep(const QString& path, const QByteArray& text, Write write)
{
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
    return !path.isEmpty() && writeStep(path, QJsonDocument(step).toJson(QJsonDocument::Compact), write) ? path
                                                                                                         : QString();
}

QString openOwned(const QString& userFolder, const QJsonObject& step, Write write)
{
    const QString path = newStepPath(userFolder);
    if (path.isEmpty())
        return QString();
    // Owned before it exists: a sign-in settling the journal meanwhile
    // leaves it to its job.
    setOwned(path, true);
    if (writeStep(path, QJsonDocument(step).toJson(QJsonDocument::Compact), write))
        return path;
    setOwned(path, false);
    return QString();
}

bool Log::open(const QString& userFolder)
{
    forget();
    m_path = newStepPath(userFolder);
    if (m_path.isEmpty())
        return false;
    setOwned(m_path, true);
    m_file.setFileName(m_path);
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::NewOnly))
        return true;
    setOwned(m_path, false);
    m_path.clear();
    return false;
}

void Log::endAppends()
{
    m_file.close();
}

void Log::forget()
{
    endAppends();
    m_path.clear();
}

bool Log::appendLine(const QByteArray& text)
{
    return m_file.isOpen() && m_file.write(text + '\n') == text.size() + 1 && m_file.flush();
}

void StepText::addKey(const char* key)
{
    if (m_text.size() > 1)
        m_text += ',';
    m_text += '"';
    m_text += key;
    m_text += "\":";
}

StepText& StepText::add(const char* key, const QString& value)
{
    addKey(key);
    // JSON's string: quotes and backslashes escaped, every control
    // character written as its code (a raw line break would also split the
    // step's line in a log), everything else as its UTF-8. What needs no
    // escape goes in whole runs.
    static const char digits[] = "0123456789abcdef";
    const QByteArray utf8 = value.toUtf8();
    const char* const text = utf8.constData();
    m_text += '"';
    int run = 0;
    for (int i = 0; i < utf8.size(); ++i) {
        const uchar c = uchar(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        m_text.append(text + run, i - run);
        run = i + 1;
        if (c < 0x20) {
            m_text += "\\u00";
            m_text += digits[c >> 4];
            m_text += digits[c & 0xf];
        } else {
            m_text += '\\';
            m_text += char(c);
        }
    }
    m_text.append(text + run, utf8.size() - run);
    m_text += '"';
    return *this;
}

StepText& StepText::add(const char* key, bool value)
{
    addKey(key);
    m_text += value ? "true" : "false";
    return *this;
}

QByteArray withField(const QByteArray& stepText, const char* key, const QString& value)
{
    const QByteArray field = StepText().add(key, value).text();
    // "{...}" and "{"key":"value"}" make "{...,"key":"value"}".
    return stepText.chopped(1) + (stepText.size() > 2 ? "," : "") + field.mid(1);
}

QByteArray batchText(const QList<QByteArray>& stepTexts)
{
    QByteArray text = QByteArrayLiteral("{\"op\":\"batch\",\"entries\":[");
    for (int i = 0; i < stepTexts.size(); ++i) {
        if (i > 0)
            text += ',';
        text += stepTexts.at(i);
    }
    return text + "]}";
}

namespace {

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

bool Log::append(const QByteArray& entryText)
{
    return appendLine(entryText);
}

bool Log::appendSettled(int index)
{
    return appendLine(QJsonDocument(QJsonObject{{QLatin1String(kSettled), index}}).toJson(QJsonDocument::Compact));
}

bool update(const QString& stepPath, const QJsonObject& step, Write write)
{
    return update(stepPath, QJsonDocument(step).toJson(QJsonDocument::Compact), write);
}

bool update(const QString& stepPath, const QByteArray& stepText, Write write)
{
    return !stepPath.isEmpty() && writeStep(stepPath, stepText, write);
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
