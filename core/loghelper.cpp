#include "core/loghelper.h"

#include "core/commonfunc.h"
#include "core/confighelper.h"

#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMetaEnum>
#include <QMutex>
#include <QTextCodec>

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

// The formatted message of one line is cut at this many bytes.
constexpr size_t kMessageLimit = 1048576;

QString m_logPath;
QFile localFile;
QMutex mutex;
bool isFileReady = false;
int logLevel = 0;
bool isRecord2File = true;
bool isClear = true;
int daysNum = 7;

QString folderOrDefault()
{
    return m_logPath.isEmpty() ? CommonFunc::getTheSoftPath() + QStringLiteral("/logger") : m_logPath;
}

// Start-up failures are shown to the user; a program without a widget
// application (a command-line tool) gets a warning on stderr instead.
void tellUser(const QString& text)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QMessageBox box(QMessageBox::Information, QString(), text, QMessageBox::Ok);
        box.exec();
    } else {
        qWarning().noquote() << text;
    }
}

// When a file was made: its birth time where the file system keeps one. A
// file whose modification time lies before that (restored or copied with its
// times) counts from the earlier of the two.
QDateTime createdAt(const QFileInfo& info)
{
    const QDateTime born = info.birthTime();
    const QDateTime modified = info.lastModified();
    if (!born.isValid())
        return modified;
    return modified.isValid() && modified < born ? modified : born;
}

} // namespace

void LogHelper::log(Log_LEVEL level, const char* /*file*/, const char* /*function*/, int /*line*/,
                    const char* format, ...)
{
    QMutexLocker lock(&mutex);
    if (!isFileReady || int(level) < logLevel)
        return;

    QString text = QLatin1Char('[')
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz"))
        + QLatin1Char(']') + getLeveDesc(level);

    // Most lines are short: format on the stack first and only go to the heap
    // (bounded by the message limit) when the line needs it.
    char small[1024];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int needed = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (needed >= 0 && size_t(needed) < sizeof small) {
        text += QString::fromUtf8(small);
    } else if (needed >= 0) {
        std::vector<char> big(std::min(size_t(needed) + 1, kMessageLimit));
        std::vsnprintf(big.data(), big.size(), format, again);
        text += QString::fromUtf8(big.data());
    }
    va_end(again);
    text += QLatin1Char('\n');

    if (isRecord2File) {
        // The file is UTF-8 whatever the locale: a reader never has to guess.
        localFile.write(text.toUtf8());
        localFile.flush();
    } else {
        qInfo().noquote() << text;
    }
}

bool LogHelper::init(LogConfig& config)
{
    {
        // Taken under the lock: a second init may run while others log.
        QMutexLocker lock(&mutex);
        isRecord2File = config.isRecord2File;
        logLevel = config.logLevel;
        isClear = config.isClear;
        daysNum = config.daysNum;
    }

    if (config.isClear)
        clearLogFiles(config.daysNum);

    const QString folder = folderOrDefault();
    QMutexLocker lock(&mutex);
    // Whatever this call ends in, nothing more goes to a file opened earlier.
    isFileReady = false;
    if (localFile.isOpen())
        localFile.close();
    if (!createDir(folder)) {
        lock.unlock();
        tellUser(folder + QStringLiteral(" can not create"));
        return false;
    }
    const QString path = folder + QDir::separator()
        + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
    localFile.setFileName(path);
    if (localFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        isFileReady = true;
        return true;
    }
    lock.unlock();
    tellUser(path + QStringLiteral(" can not read"));
    return false;
}

LogHelper::LogConfig LogHelper::initFromSettings(const ConfigHelper& logger, const QString& catalogue)
{
    const QString group = QStringLiteral("LogSet");
    QString folder = logger.readSettingValue(group, QStringLiteral("path"));
    if (folder.isEmpty()) {
        const QString name = catalogue.isEmpty() ? QStringLiteral("Quorlix_Files") : catalogue;
        folder = CommonFunc::getDocumentsLocation() + QLatin1Char('/') + name + QStringLiteral("/Logs");
        CommonFunc::createDir(folder);
    }
    setLogPath(folder);
    const auto number = [&](const char* key) {
        return logger.readSettingValue(group, QLatin1String(key)).toInt();
    };
    LogConfig config;
    config.isRecord2File = number("isRecord2File") != 0;
    config.logLevel = number("level");
    config.isClear = number("isClear") != 0;
    config.daysNum = number("days");
    init(config);
    return config;
}

void LogHelper::setLogPath(const QString& path)
{
    m_logPath = path;
}

void LogHelper::setLogLevel(const Log_LEVEL& level)
{
    QMutexLocker lock(&mutex);
    logLevel = int(level);
}

void LogHelper::clearLogFiles(int days)
{
    const QDate today = QDate::currentDate();
    QDir dir(folderOrDefault());
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.log")}, QDir::Files);
    for (const QFileInfo& info : files) {
        const QDateTime created = createdAt(info);
        if (!created.isValid())
            continue;
        if (created.toLocalTime().date().daysTo(today) > days)
            QFile::remove(info.absoluteFilePath());
    }
}

bool LogHelper::createDir(const QString& path)
{
    QDir dir(path);
    if (dir.exists())
        return true;
    return dir.mkpath(QStringLiteral("."));
}

QString LogHelper::getLeveDesc(Log_LEVEL level)
{
    const QMetaEnum e = QMetaEnum::fromType<Log_LEVEL>();
    const char* name = e.valueToKey(int(level));
    return QStringLiteral("[%1]").arg(QLatin1String(name ? name : ""));
}

QString LogHelper::logFolder()
{
    return folderOrDefault();
}

QString LogHelper::currentLogFile()
{
    QMutexLocker lock(&mutex);
    return isFileReady ? localFile.fileName() : QString();
}

bool LogHelper::isReady()
{
    QMutexLocker lock(&mutex);
    return isFileReady;
}

// Its own meta-object code, so that a program taking only the log from this
// library does not take every other class of it (and their Qt modules).
#include "moc_loghelper.cpp"
