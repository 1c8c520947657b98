/*
 * Sorts cloud replies by their request URL, unwraps the JSON envelope and turns a user info object
 * into typed fields. Both read and accountOf take text through textOf, so a value of the wrong
 * JSON type becomes empty text instead of an error. No reply is remembered between calls.
 */
#include "mainwindow/cloudreplies.h"

#include "core/helper.h"
#include "core/loghelper.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace CloudReplies {

Kind kindOf(const QString& url)
{
    static const struct {
        const char* path;
        Kind kind;
    } kinds[] = {
        {"user/queryUserInfo", Kind::UserInfo},
        {"logout?account", Kind::Logout},
        {"file/getFileShareLink", Kind::ShareLink},
        {"user/bindMobileOrEmail", Kind::Bind},
    };
    for (const auto& k : kinds) {
        // Matches anywhere in the URL, so the host before the path and parameters after it make no
        // difference.
        if (url.contains(QLatin1String(k.path)))
            return k.kind;
    }
    return Kind::Other;
}

Envelope read(int code, const QString& body)
{
    Envelope out;
    if (code != 200)
        return out;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        QXLOG_INFO("json error:%s", error.errorString().toUtf8().constData());
        return out;
    }
    // An array body gives an empty object here and fails the check below; an object without a
    // Boolean status fails too, but stays readable in out.object.
    out.object = doc.object();
    const QJsonValue status = out.object.value(QStringLiteral("status"));
    if (!doc.isObject() || !status.isBool())
        return out;
    out.valid = true;
    out.status = status.toBool();
    out.data = out.object.value(QStringLiteral("data"));
    out.msg = textOf(out.object.value(QStringLiteral("msg")));
    return out;
}

QString textOf(const QJsonValue& value)
{
    return value.isString() ? value.toString() : QString();
}

Account accountOf(const QJsonObject& data)
{
    Account a;
    a.usedSpace = textOf(data.value(QStringLiteral("usedSpace"))).toDouble();
    a.accountSpace = textOf(data.value(QStringLiteral("accountSpace"))).toDouble();
    a.wvNumber = textOf(data.value(QStringLiteral("wvNumber")));
    a.memberLevel = memberLevelText(textOf(data.value(QStringLiteral("memberLevelCode"))));
    const QJsonValue flag = data.value(QStringLiteral("appLoginFlag"));
    // Takes the flag as number or text: 1 and "1" both give 1, while true, null or a missing flag
    // gives 0.
    a.appLoginFlag = flag.isDouble() ? flag.toInt() : flag.toString().toInt();
    return a;
}

QString memberLevelText(const QString& code)
{
    const QString language = Helper::ReadUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language"));
    // "CN" covers "CN.qm" as well.
    const bool chinese = language.contains(QLatin1String("CN"));
    if (code == QLatin1String("free"))
        return chinese ? QStringLiteral("免费版") : QStringLiteral("Free");
    if (code == QLatin1String("pro"))
        return chinese ? QStringLiteral("专业版") : QStringLiteral("Pro");
    return code;
}

} // namespace CloudReplies
