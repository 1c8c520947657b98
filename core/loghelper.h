#pragma once

#include <QObject>
#include <QString>

class ConfigHelper;

// The daily file logger. All static; the object exists only to publish the
// level names through the meta-object system.
class LogHelper : public QObject
{
    Q_OBJECT
public:
    enum Log_LEVEL { RINFO = 0, RWARNING = 1, RERROR = 2 };
    Q_ENUM(Log_LEVEL)

    struct LogConfig {
        bool isRecord2File = false;
        int logLevel = 0;
        bool isClear = false;
        int daysNum = 0;
    };

    static void log(Log_LEVEL level, const char* file, const char* function, int line,
                    const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 5, 6)))
#endif
        ;

    static bool init(LogConfig& config);
    // Sets the logger up from a logger.ini's [LogSet]: the folder ("path";
    // empty: the documents folder's <catalogue>/Logs, made when missing; an
    // empty catalogue means "Quorlix_Files") and the four switches, missing
    // ones 0. Returns the switches it used.
    static LogConfig initFromSettings(const ConfigHelper& logger, const QString& catalogue);
    static void setLogPath(const QString& path);
    static void setLogLevel(const Log_LEVEL& level);
    static void clearLogFiles(int days);
    static bool createDir(const QString& path);
    static QString getLeveDesc(Log_LEVEL level);

    // The folder the day's file lives in (the configured one, or the
    // install folder's "logger").
    static QString logFolder();
    // Path of this run's file; empty while logging is off.
    static QString currentLogFile();
    static bool isReady();
};

#define QXLOG_INFO(...) LogHelper::log(LogHelper::RINFO, "", "", __LINE__, __VA_ARGS__)
#define QXLOG_WARN(...) LogHelper::log(LogHelper::RWARNING, "", "", __LINE__, __VA_ARGS__)
#define QXLOG_ERROR(...) LogHelper::log(LogHelper::RERROR, "", "", __LINE__, __VA_ARGS__)
