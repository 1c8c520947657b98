#pragma once

#include "localcloud/api.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <functional>

class JsonFields;
class QSqlQuery;

// The service's state and every endpoint that reads or changes it. Accounts,
// libraries and pending logins live in <data>/cloud.db; stored file contents
// and signature images in <data>/files. Lives on the main thread and is only
// ever called there: the connection threads hand their requests over.
class CloudStore : public QObject
{
    Q_OBJECT
public:
    explicit CloudStore(const QString& dataDir, QObject* parent = nullptr);
    ~CloudStore() override;

    bool open(QString* error);

    // Public routes: the API, content addresses, pages and the update service.
    ApiResponse handle(const ApiRequest& request);
    // The /__test/ routes that touch the state (code, reset, quota, wechat-scan).
    ApiResponse handleTest(const ApiRequest& request);

    // The account the run command offers: created when missing, and given
    // a new random password (returned) at every call, since only its hash
    // is kept. Empty on failure, with the reason in error.
    QString readyAccount(const QString& email, QString* error);

private:
    using Handler = ApiResponse (CloudStore::*)(const ApiRequest&);
    struct Route
    {
        QByteArray method;
        Handler handler;
    };

    // --- database
    bool exec(QSqlQuery& query, const QString& sql, const QVariantList& values = {});
    bool begin();
    bool commit();
    void rollback();
    qint64 nextId(const QString& kind, bool* ok);
    ApiResponse internalError();
    // Rolls the open transaction back and refuses the request.
    ApiResponse rolledBack(int code, const QString& detail = QString());
    void note(const QString& line) const;

    // --- users (cloudstore_user.cpp)
    bool userExists(const QString& qxId);
    QString findUserByAccount(const QString& account);
    double usedKb(const QString& qxId);
    double quotaKb(const QString& qxId);
    QJsonObject userInfo(const QString& qxId);
    QString newUser(const QString& mobile, const QString& email, const QString& password,
                    const QString& nickName, const QString& avatar, const QString& openid, bool* ok);
    QString issueCode(const QString& voucher, int type);
    bool takeCode(const QString& voucher, int type, const QString& code);

    ApiResponse queryUserInfo(const ApiRequest& r);
    ApiResponse getCode(const ApiRequest& r);
    ApiResponse checkCode(const ApiRequest& r);
    ApiResponse registerUser(const ApiRequest& r);
    ApiResponse login(const ApiRequest& r);
    ApiResponse bindMobileOrEmail(const ApiRequest& r);
    ApiResponse logout(const ApiRequest& r);
    ApiResponse getWxCode(const ApiRequest& r);
    ApiResponse getWxUserInfo(const ApiRequest& r);
    ApiResponse wxBindCheck(const ApiRequest& r);
    ApiResponse wxBindMobile(const ApiRequest& r);
    bool markScanned(const QString& sessionKey, const QString& openid, const QString& nickname,
                     const QString& baseUrl, QJsonObject* result, const QString& token = QString());

    // --- library (cloudstore_sync.cpp)
    // What became of one element of a push: stored, refused for the member
    // the fields name, or failed in the database. Either of the last two
    // undoes the whole batch.
    enum class Step { Next, Invalid, Failed };
    using ElementStep = std::function<Step(JsonFields& f, QSqlQuery& q, const QString& qxId)>;
    using Reply = std::function<QJsonValue()>;
    using RowReader = std::function<JsonRow(const QSqlQuery& q)>;
    struct RecordKind;

    bool pullUser(const ApiRequest& r, QString* qxId, ApiResponse* refusal);
    bool pushUser(const ApiRequest& r, QJsonArray* elements, QString* qxId, ApiResponse* refusal);
    ApiResponse pullRows(const ApiRequest& r, const QString& sql, const RowReader& row);
    ApiResponse pushBatch(const ApiRequest& r, const ElementStep& step, const Reply& reply);
    ApiResponse storeBatch(const QJsonArray& elements, const QString& qxId, const ElementStep& step,
                           const Reply& reply);
    ApiResponse pushRecords(const ApiRequest& r, const RecordKind& kind);
    qint64 knownRecord(QSqlQuery& q, const char* table, const char* idColumn, const QString& qxId, qint64 cloudId,
                       qint64 earlier, bool* ok, const QString& deviceId = QString(), qint64 localId = 0);
    QString fileContentPath(qint64 cloudFileId) const;
    QString signContentPath(qint64 cloudSignId) const;
    bool storeContent(const QString& path, const QByteArray& bytes);

    ApiResponse pullTools(const ApiRequest& r);
    ApiResponse pullFolders(const ApiRequest& r);
    ApiResponse pullFiles(const ApiRequest& r);
    ApiResponse pullRecents(const ApiRequest& r);
    ApiResponse pullRecycle(const ApiRequest& r);
    ApiResponse pullSigns(const ApiRequest& r);
    ApiResponse pushTools(const ApiRequest& r);
    ApiResponse pushFolders(const ApiRequest& r);
    ApiResponse pushFiles(const ApiRequest& r);
    ApiResponse pushRecents(const ApiRequest& r);
    ApiResponse pushRecycle(const ApiRequest& r);
    ApiResponse deleteSigns(const ApiRequest& r);
    ApiResponse uploadFile(const ApiRequest& r);
    ApiResponse pushSign(const ApiRequest& r);
    ApiResponse moveFiles(const ApiRequest& r);
    ApiResponse deleteFiles(const ApiRequest& r);
    ApiResponse shareLink(const ApiRequest& r);
    ApiResponse fileUrlList(const ApiRequest& r);
    ApiResponse content(const ApiRequest& r);
    // /__test/seed-library: a library as another device would have pushed
    // it, written in one transaction.
    ApiResponse seedLibrary(const QJsonObject& body);

    // --- pages and the update service (cloudstore_pages.cpp)
    ApiResponse page(const ApiRequest& r, bool* handled);
    ApiResponse qrConnectPage(const ApiRequest& r);
    ApiResponse wxRelayPage(const ApiRequest& r);
    ApiResponse forgetPasswordPage(const ApiRequest& r);
    ApiResponse sharePage(const ApiRequest& r, const QString& token);
    ApiResponse payPage(const ApiRequest& r);
    ApiResponse payUpgrade(const ApiRequest& r);
    ApiResponse profilePage(const ApiRequest& r);
    ApiResponse checkNew(const ApiRequest& r);
    ApiResponse updateFile(const QString& name);

    QString m_dataDir;
    QString m_connection;
    QSqlDatabase m_db;
    QHash<QString, Route> m_routes;
    // Statements run that may have changed the state (anything but a
    // SELECT), counted in exec().
    quint64 m_changes = 0;
    // Pull answers as last written, by statement, user and base address;
    // valid while m_changes stays at m_answersAt.
    QHash<QString, ApiResponse> m_answers;
    quint64 m_answersAt = 0;
};
