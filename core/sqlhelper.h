#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

// Connection settings of the signed-in user's library database, read from
// conf.ini [SQLSet] at login.
struct DataBaseInfo {
    QString connectName;
    QString databaseName;
    QString hostName;
    QString userName;
    QString password; // handed to the driver only; never logged or shown
    QString driverType;
    int port = 0;
};

// One named database connection, owned by one user on one thread.
class SQLHelper : public QObject
{
    Q_OBJECT
public:
    explicit SQLHelper(QObject* parent = nullptr);
    ~SQLHelper() override;

    bool init(const QString& connectName, const QString& databaseName, const QString& hostName,
              int port, const QString& userName, const QString& password,
              const QString& driverType);
    bool open();
    bool exec(const QString& sql);
    // Prepares sql and binds values by position; failures are logged like exec's.
    bool exec(const QString& sql, const QVariantList& values);
    bool execBatch();
    bool transaction();
    bool commit();
    bool rollback();
    void close();
    void realClose();

    QSqlQuery* getSqlQuery();
    QSqlDatabase* getSqlDatabase();
    QString errorMessage() const;
    QString connectionName() const { return m_connectName; }
    static QStringList showDriver();

    // A suffix for a connection name that no other connection of this process
    // carries: the time of day for readability, then a process-wide counter so
    // that two connections opened in the same millisecond still differ.
    static QString uniqueSuffix();

private:
    void logFailure(const QString& sql);

    QSqlQuery m_query;
    QSqlDatabase m_database;
    QString m_lastError;
    QString m_connectName;
    QString m_databaseName;
    QString m_hostName;
    QString m_userName;
    QString m_password;
    QString m_driverType;
    int m_port = 0;
};
