#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QNetworkReply;
class QTranslator;
struct DataBaseInfo;

// The main program's process-wide service object. Its operations are static
// and spread over the folders they belong to: configuration, logging, network
// and styling here in core/, database operations in library/, cloud
// operations in sync/.
class Helper : public QObject
{
    Q_OBJECT
public:
    static Helper* getInstance();
    static QTranslator* getTranslatorInstance();

    // Start-up
    static bool ReadAllConfIni();
    static bool InitConf();
    static bool ReadLogConfIni();
    static bool ReadNetConfIni();
    static bool InitQSS();
    // The application style sheet built from the style file's text (bytes
    // taken as Latin-1 up to the first NUL) and the built-in rules.
    static QString buildStyleSheet(const QByteArray& fileBytes);

    // Configuration files
    static bool CreateUserSettingConfIni();
    static bool CreateLastSettingConfIni(const QString& userId);
    static QString baseSoftwareDataPath();

    static QString ReadConfIni(const QString& group, const QString& key);
    static bool WriteConfIni(const QString& group, const QString& key, const QString& value);
    static QString ReadUIConfIni(const QString& group, const QString& key);
    static bool WriteUIConfIni(const QString& group, const QString& key, const QString& value);
    static QStringList ReadUserDataConfAllGroup();
    static QStringList ReadUserDataConfAllKey(const QString& group);
    static QStringList ReadUserDataConfAllValue(const QString& group);
    static QString ReadUserDataConfIni(const QString& group, const QString& key);
    static bool WriteUserDataConfIni(const QString& group, const QString& key, const QString& value);
    static QString ReadLastSettingConfIni(const QString& group, const QString& key);
    static bool WriteLastSettingConfIni(const QString& group, const QString& key, const QString& value);
    static QString ReadUserSettingConfIni(const QString& group, const QString& key);
    static bool WriteUserSettingConfIni(const QString& group, const QString& key, const QString& value);

    // Database settings
    static bool ReadDatabaseConfIni(const QString& userDataPath);
    static DataBaseInfo* getCurrectDataBaseInfo();

    // Every reply of the shared network manager arrives here, once.
    static void NetHttpReceiveReply(QNetworkReply* reply);

signals:
    void signalInsideHttp(QString url, int code, QString reply);
    void signalExternalHttp(QString url, int code, QString reply);
    void signalInsideHttpConnect(bool state);
    void signalExternalHttpConnect(bool state);
    void signalInsideUpdateFileError(QString couldId);
    void signalExternalUpdateFileError(QString couldId);

private:
    Helper();
    ~Helper() override;

    static Helper* curHelper;
    static QTranslator* curTranslator;
};
