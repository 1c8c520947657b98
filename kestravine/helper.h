#pragma once

#include <QObject>
#include <QString>

class QWidget;

// The scanner program's own configuration helper: finds its configuration
// files (in its own "configuration" folder, else the suite's one folder
// up), installs the style sheet, sets up the daily log and reads and writes
// the INI files it shares with the main program. All static.
class Helper : public QObject
{
    Q_OBJECT
public:
    static bool InitConf();
    static bool InitQSS();
    static bool ReadLogConfIni();

    static bool CreateUserSettingConfIni();
    static QString ReadConfIni(const QString& group, const QString& key);
    static bool WriteConfIni(const QString& group, const QString& key, const QString& value);
    static QString ReadUIConfIni(const QString& group, const QString& key);
    static bool WriteUIConfIni(const QString& group, const QString& key, const QString& value);
    static QString ReadUserSettingConfIni(const QString& group, const QString& key);
    static bool WriteUserSettingConfIni(const QString& group, const QString& key, const QString& value);

    static bool SetUIProperty(QWidget* widget);
    static bool SetAllUIProperty(QObject* parent, bool childrenFirst);

    // The first of <program folder>/configuration/<name> and
    // <program folder>/../configuration/<name> that exists; empty if neither.
    static QString findConfigFile(const QString& name);
    // The style sheet for the style file's bytes (Latin-1 up to a NUL).
    static QString buildStyleSheet(const QByteArray& fileBytes);
    // Forgets every bound file (tests start each case afresh).
    static void reset();
};
