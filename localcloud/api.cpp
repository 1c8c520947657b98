#include "localcloud/api.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

ApiResponse ApiResponse::json(const QJsonValue& value, int status)
{
    ApiResponse r;
    r.status = status;
    r.contentType = "application/json;charset=UTF-8";
    r.body = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                             : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    return r;
}

ApiResponse ApiResponse::html(const QString& page, int status)
{
    ApiResponse r;
    r.status = status;
    r.contentType = "text/html;charset=UTF-8";
    r.body = page.toUtf8();
    return r;
}

ApiResponse ApiResponse::text(int status, const QString& text)
{
    ApiResponse r;
    r.status = status;
    r.contentType = "text/plain;charset=UTF-8";
    r.body = text.toUtf8();
    return r;
}

namespace Envelope {

ApiResponse ok(const QJsonValue& data)
{
    return ApiResponse::json(QJsonObject{{QStringLiteral("status"), true},
                                         {QStringLiteral("code"), QStringLiteral("0")},
                                         {QStringLiteral("msg"), QStringLiteral("success")},
                                         {QStringLiteral("data"), data}});
}

ApiResponse refuse(int code, const QString& detail)
{
    QString msg = message(code);
    if (!detail.isEmpty())
        msg += QStringLiteral(": ") + detail;
    return ApiResponse::json(QJsonObject{{QStringLiteral("status"), false},
                                         {QStringLiteral("code"), QString::number(code)},
                                         {QStringLiteral("msg"), msg},
                                         {QStringLiteral("data"), QJsonValue(QJsonValue::Null)}});
}

QString message(int code)
{
    static const QHash<int, QString> texts{
        {10001, QStringLiteral("Verification code error")},
        {10002, QStringLiteral("Invalid mobile phone number")},
        {10003, QStringLiteral("invalid email address")},
        {10004, QStringLiteral("Software name is empty")},
        {10005, QStringLiteral("Software version is empty")},
        {10006, QStringLiteral("Service internal error")},
        {10007, QStringLiteral("Password is empty")},
        {10008, QStringLiteral("Necessary parameters are missing")},
        {10009, QStringLiteral("Registration failure")},
        {10014, QStringLiteral("Invalid type parameter")},
        {10015, QStringLiteral("Account does not exist")},
        {10016, QStringLiteral("Account already exists")},
        {10017, QStringLiteral("Failed to send an authentication email")},
        {20001, QStringLiteral("Decryption error")},
        {20002, QStringLiteral("Verification code error")},
        {20003, QStringLiteral("Invalid mobile phone number")},
        {20004, QStringLiteral("Invalid email address")},
        {20005, QStringLiteral("Incorrect password")},
        {20006, QStringLiteral("internal service error")},
        {20007, QStringLiteral("not logged in")},
        {20008, QStringLiteral("The mobile phone number has been registered")},
        {20009, QStringLiteral("The email address has been registered")},
        {20010, QStringLiteral("Keep at least one mobile phone and email binding")},
        {60001, QStringLiteral("The account needs to be bound to the mobile phone number")},
        {60002, QStringLiteral("Mobile phone number or email address cannot be empty")},
        {60003, QStringLiteral("Quorlix account does not exist")},
        {60004, QStringLiteral("No parameters")},
        {60005, QStringLiteral("Incorrect file format")},
        {60006, QStringLiteral("File upload failed")},
        {60007, QStringLiteral("File addition failed")},
        {60008, QStringLiteral("File cannot be empty")},
        {60009, QStringLiteral("Thumbnail generation failed")},
        {60010, QStringLiteral("Invalid Parameter")},
        {60011, QStringLiteral("The file exists in the destination folder")},
        {60012, QStringLiteral("Exceeds the folder level limit")},
        {69999, QStringLiteral("Internal service error")},
    };
    return texts.value(code, QStringLiteral("unknown error"));
}

} // namespace Envelope
