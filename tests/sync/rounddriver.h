#pragma once

// Test support. RoundDriver: the program's own rounds (SyncRounds), with a
// bounded wait for a round's end and the notices the main window would show
// as one signal. And SyncClient, one device of a user in the tests: a data
// root of its own that can be made the process's current one.

#include "mainwindow/syncrounds.h"

#include <QJsonArray>
#include <QObject>
#include <QVariant>
#include <QVariantList>
#include <QString>
#include <QStringList>

#include <memory>

class RoundDriver : public SyncRounds
{
    Q_OBJECT
public:
    explicit RoundDriver(QObject* parent = nullptr);

    // Starts a round and waits (bounded) for its end; false on time-out.
    // A round that could not start (no network) counts as ended.
    bool runRound(bool updateFirst, int timeoutMs = 60000);

signals:
    // The short notices the main window shows: the storage warning, the
    // uploads the cloud refused, and "No Internet ...".
    void notice(QString text);
};

// One device of the signed-in user. All clients share the process's install
// folder; activate() points the data root, the user settings and the
// database at this client's folder and gives it a driver of its own (only
// the active client has synchronisers, since every one of them sees every
// reply).
class SyncClient
{
public:
    SyncClient(const QString& name, const QString& dataRoot);
    ~SyncClient();

    // withDriver false: the settings and database only, no synchronisers.
    bool activate(const QString& userId, bool withDriver = true);
    void deactivate();
    RoundDriver* driver() const { return m_driver.get(); }

    QString name() const { return m_name; }
    QString dataRoot() const { return m_dataRoot; }
    QString userId() const { return m_userId; }
    // The data root's user folder ("<root>/Quorlix_Files/<user>"), and the
    // database below it; valid while active, and after.
    QString userFolder() const { return m_userFolder; }
    QString databasePath() const { return m_databasePath; }

private:
    QString m_name;
    QString m_dataRoot;
    QString m_userId;
    QString m_userFolder;
    QString m_databasePath;
    std::unique_ptr<RoundDriver> m_driver;
};

namespace QxTest {
class LocalCloud;
}
class QTcpServer;
class QTemporaryDir;

// What the synchronisation tests share: a process set up like a signed-in
// main program against the stand-in, accounts, library changes made the way
// the windows make them, and views of a client's database that two devices
// can be compared by.
namespace SyncTest {

class Environment
{
public:
    Environment();
    ~Environment();

    // Install folder, log, configuration pointed at the cloud, a reachable
    // probe, short time-outs.
    bool setUp(QxTest::LocalCloud* cloud);
    QString root() const;
    QString installFolder() const;
    QxTest::LocalCloud* cloud() const { return m_cloud; }
    // Points the reachability probe at a listening or at a closed port.
    void setReachable(bool reachable);
    quint16 probePort() const;
    // A new account on the stand-in, as the registration page opens one.
    QString signUp(const QString& email);
    // A client with a data root of its own below root().
    std::unique_ptr<SyncClient> newClient(const QString& name) const;
    // The short notices of failed requests shown since the last call.
    QStringList takeNotices();

private:
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<QTcpServer> m_probe;
    QxTest::LocalCloud* m_cloud = nullptr;
};

// Library changes on the active client.
QString addFolder(const QString& name, const QString& parentId = QStringLiteral("qx0000000"));
// Writes a small PNG at <user folder><folderPath>/<name> and imports it into
// the folder; returns the new file id.
QString importFile(const SyncClient& client, const QString& folderId, const QString& folderPath,
                   const QString& name, int seed);
// A file of size bytes (mostly a hole: it costs no disk) at
// <user folder><folderPath>/<name>, recorded the way the add-file road
// records files; returns the new file id.
QString addLargeFile(const SyncClient& client, const QString& folderId, const QString& folderPath,
                     const QString& name, qint64 size);
bool renameFile(const SyncClient& client, const QString& fileId, const QString& newName);
bool trashFile(const QString& fileId, const QString& folderId);
bool openRecent(const QString& fileId);
// Writes an image below "Sign" and records it; returns its id (0 on failure).
int addSignature(const SyncClient& client, const QString& name, int seed);
bool deleteSignature(int signId);
// Lets the thumbnail loader at the file, as the file pane does when the
// file's row comes into view, and waits (bounded) until it has shown the
// thumbnail; returns the one stored with the record then.
QString showThumbnail(const SyncClient& client, const QString& fileId, int timeoutMs = 60000);

// Views of a database file.
QList<QVariantList> rows(const QString& databasePath, const QString& sql, const QVariantList& values = {});
QVariant scalar(const QString& databasePath, const QString& sql, const QVariantList& values = {});
// The library as the cloud sees it, keyed by cloud ids: the same on every
// device that is in step. Local ids and paths are left out.
QStringList snapshot(const QString& databasePath);
// Rows that still wait for a push.
QStringList pending(const QString& databasePath);
bool integrityOk(const QString& databasePath);
// Every file below the user folder with a digest of its bytes.
QStringList diskFiles(const QString& userFolder);

// The requests of the stand-in's log since seq whose path starts with one of
// the prefixes.
QJsonArray requestsSince(QxTest::LocalCloud* cloud, int seq, const QStringList& prefixes = {});
QStringList pushPaths();
// The cloud's record of a file as a pull hands it out (one of its links);
// empty when the cloud has none.
QJsonObject cloudFile(QxTest::LocalCloud* cloud, const QString& userId, const QString& cloudFileId);

} // namespace SyncTest
