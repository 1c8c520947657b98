#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <functional>
#include <initializer_list>

// One part of a multipart/form-data body.
struct FormPart
{
    QByteArray name;
    QByteArray filename;
    bool hasFilename = false;
    QByteArray contentType;
    QList<QPair<QByteArray, QByteArray>> headers;
    // The header block as it came, line ends included: what a strict reader
    // of the part would see.
    QByteArray head;
    QByteArray data;
};

// A request as the service logic sees it: everything already read off the
// wire, so it can be handed to the thread that owns the database.
struct ApiRequest
{
    QByteArray method;
    QString path; // without the leading "/"
    QMap<QString, QString> query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray contentType;
    QByteArray body;
    QJsonValue json = QJsonValue(QJsonValue::Undefined); // the body, when it parses
    bool multipart = false;
    QList<FormPart> parts;
    QString multipartError; // why a multipart body did not parse

    QString baseUrl; // "https://127.0.0.1:<port>/"
};

struct ApiResponse
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    // When set, the body is this file, streamed from disk.
    QString filePath;

    static ApiResponse json(const QJsonValue& value, int status = 200);
    static ApiResponse html(const QString& page, int status = 200);
    static ApiResponse text(int status, const QString& text);
};

// One element of a long reply array, written straight as JSON text: a whole
// library built as a QJsonArray first, then written out, costs several times
// the time. The text is what QJsonDocument writes for the same object
// (members in key order, the same escapes and number forms).
class JsonRow
{
public:
    JsonRow(std::initializer_list<QPair<QString, QJsonValue>> members);
    // A string member given as the UTF-8 the database holds: a long text
    // (a thumbnail) need not become a QString to be written.
    JsonRow& addText(const QString& key, const QByteArray& utf8);
    void appendTo(QByteArray& out) const;

private:
    struct Member {
        QString key;
        QJsonValue value;
        QByteArray utf8;
        bool isUtf8 = false;
    };
    QList<Member> m_members;
};

// The reply envelope every API endpoint answers with: HTTP 200, a boolean
// "status", "code" as a string of digits, "msg" and "data".
namespace Envelope {
ApiResponse ok(const QJsonValue& data = QJsonValue(QJsonValue::Null));
// The same with "data" an array whose elements writeElements appends as
// JSON text (comma-separated) to the answer's own body.
ApiResponse okArray(const std::function<void(QByteArray& body)>& writeElements);
ApiResponse refuse(int code, const QString& detail = QString());
// The service's text for an error code ("unknown error" for any other).
QString message(int code);
}

// Error codes the service refuses with.
namespace Code {
enum : int {
    VerificationCode = 20002,
    InvalidMobile = 20003,
    InvalidEmail = 20004,
    IncorrectPassword = 20005,
    NotLoggedIn = 20007,
    MobileRegistered = 20008,
    EmailRegistered = 20009,
    PasswordEmpty = 10007,
    ParametersMissing = 10008,
    InvalidType = 10014,
    AccountMissing = 10015,
    AccountExists = 10016,
    NeedsMobileBinding = 60001,
    MobileOrEmailEmpty = 60002,
    UnknownAccount = 60003,
    NoParameters = 60004,
    UploadFailed = 60006,
    FileEmpty = 60008,
    InvalidParameter = 60010,
    Internal = 69999,
};
}
