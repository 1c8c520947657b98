#pragma once

// A signed-in user with a real library database below a temporary data
// root, the way the start window prepares one, plus a connection of the
// test's own for setting up cases and reading results.

#include "core/helper.h"
#include "core/loghelper.h"
#include "core/sqlhelper.h"
#include "library/records.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariant>
#include <QtTest>

#include <atomic>

class UserLibrary
{
public:
    // Prepares the install folder, the data root and the user's database
    // (all seven tables). The log goes to the temporary folder as well.
    bool setUp(const QString& userId = QStringLiteral("lib_user01"))
    {
        if (!m_root.isValid())
            return false;
        m_userId = userId;
        QxTest::makeInstallFolder(m_root.filePath(QStringLiteral("install")));
        LogHelper::setLogPath(m_root.filePath(QStringLiteral("logs")));
        LogHelper::LogConfig config;
        config.isRecord2File = true;
        config.logLevel = 0;
        if (!LogHelper::init(config) || !Helper::InitConf())
            return false;
        Helper::WriteConfIni(QStringLiteral("Base"), QStringLiteral("UserLocation"), dataRoot());
        return switchUser(userId);
    }

    // Signs another user in: their settings and database become the current ones.
    bool switchUser(const QString& userId)
    {
        m_userId = userId;
        if (!Helper::CreateLastSettingConfIni(userId)
            || !Helper::WriteLastSettingConfIni(QStringLiteral("UserId"), QStringLiteral("UserId"), userId))
            return false;
        Helper::ReadDatabaseConfIni(Helper::baseSoftwareDataPath() + userId);
        return Helper::CreateInitTable();
    }

    QString root() const { return m_root.path(); }
    QString installFolder() const { return m_root.filePath(QStringLiteral("install")); }
    QString dataRoot() const { return m_root.filePath(QStringLiteral("data")); }
    QString userId() const { return m_userId; }
    QString userFolder() const { return Helper::baseSoftwareDataPath() + m_userId; }
    QString databasePath() const { return Helper::getCurrectDataBaseInfo()->databaseName; }

    QString logText() const
    {
        return QString::fromUtf8(QxTest::readFile(LogHelper::currentLogFile()));
    }

    // Empties the tables the file operations write and restarts their ids.
    void clearRows()
    {
        for (const char* table :
             {"file_info", "folder_2_file", "recent_file_view", "sign_info", "delete_file_view"}) {
            exec(QStringLiteral("DELETE FROM %1;").arg(QLatin1String(table)));
            exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?;"), {QLatin1String(table)});
        }
    }

    bool exec(const QString& sql, const QVariantList& values = {}) const
    {
        return run(databasePath(), sql, values, nullptr);
    }

    QList<QVariantList> rows(const QString& sql, const QVariantList& values = {}) const
    {
        QList<QVariantList> out;
        run(databasePath(), sql, values, &out);
        return out;
    }

    QVariant scalar(const QString& sql, const QVariantList& values = {}) const
    {
        const QList<QVariantList> found = rows(sql, values);
        return found.isEmpty() ? QVariant() : found.first().value(0);
    }

    // Runs one statement on any database file, on a connection that is gone
    // when the call returns.
    static bool run(const QString& path, const QString& sql, const QVariantList& values,
                    QList<QVariantList>* out)
    {
        static std::atomic<int> counter{0};
        const QString name = QStringLiteral("test_probe_%1").arg(counter++);
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
            if (db.open()) {
                QSqlQuery query(db);
                ok = query.prepare(sql);
                for (int i = 0; ok && i < values.size(); ++i)
                    query.bindValue(i, values.at(i));
                ok = ok && query.exec();
                if (!ok)
                    qWarning().noquote() << "test statement failed:" << sql << query.lastError().text();
                while (ok && out && query.next()) {
                    QVariantList row;
                    for (int i = 0; i < query.record().count(); ++i)
                        row << query.value(i);
                    out->append(row);
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return ok;
    }

    // A record the way the import makes one: live, not uploaded, pending push.
    static FileData file(const QString& name, const QString& folderId, const QString& path = QString())
    {
        FileData f;
        f.fileName = name;
        f.folderId = folderId;
        f.fileSuffix = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1).toUpper();
        f.fileSize = QStringLiteral("1.5");
        f.createDate = QStringLiteral("2024-03-01 10:00:00");
        f.filePath = path.isNull() ? QStringLiteral("/My Folder/My Documents/") + name : path;
        f.status = 0;
        f.syncFlag = 1;
        f.updateStatus = 1;
        return f;
    }

    // Stores one file through the batch insert and returns its new id as text.
    QString add(const FileData& f, const QByteArray& thumbnail = QByteArray()) const
    {
        if (!Helper::Insert_Files({f}, {thumbnail}))
            return QString();
        return scalar(QStringLiteral("SELECT max(id) FROM file_info;")).toString();
    }

private:
    QTemporaryDir m_root;
    QString m_userId;
};
