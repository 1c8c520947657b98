#pragma once

// Shared by the WeChat and Google page tests: an install folder pointed at
// the stand-in, the toasts on screen, and WeChat users set up through the
// stand-in's own endpoints.
#include "core/helper.h"
#include "tests/accounts/accountpagetest.h"
#include "tests/support/localcloud.h"
#include "tests/support/testsupport.h"
#include "widgets/tooltipwidget.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QSignalSpy>
#include <QTextDocumentFragment>
#include <QtTest>

namespace WeChatTest {

constexpr int kWait = 30000; // generous: the machine may be busy

// Copies the staged configuration (and font) into dir and reads it; with a
// cloud, points conf.ini's cloud address, CA file and WeChat hosts at it.
inline bool useInstall(const QString& dir, QxTest::LocalCloud* cloud)
{
    QxTest::makeInstallFolder(dir);
    QDir().mkpath(dir + QStringLiteral("/fonts"));
    const QString font = QStringLiteral("/fonts/SourceHanSansCN-Regular.ttf");
    QFile::link(QxTest::stageDir() + font, dir + font);
    if (cloud && !cloud->configureInstall(dir))
        return false;
    if (!Helper::InitConf())
        return false;
    if (!cloud)
        return true;
    const QString host = QStringLiteral("127.0.0.1:%1").arg(cloud->port());
    return Helper::WriteConfIni(QStringLiteral("WeChat"), QStringLiteral("OpenPlatformHost"), host)
           && Helper::WriteConfIni(QStringLiteral("WeChat"), QStringLiteral("RelayHost"), host)
           && Helper::WriteConfIni(QStringLiteral("WeChat"), QStringLiteral("AppId"), QStringLiteral("wxlocaltest"))
           && Helper::ReadNetConfIni();
}

// The toasts, as the other sign-in pages' tests see them.
using AccountPageTest::closeToasts;
inline QStringList toasts()
{
    return AccountPageTest::toastTexts();
}

inline bool waitForToast(const QString& text, int ms = kWait)
{
    return QTest::qWaitFor([&] { return toasts().contains(text); }, ms);
}

// The log entries of one path since a sequence number.
inline QJsonArray requestsOf(QxTest::LocalCloud& cloud, const QString& path, int since = 0)
{
    QJsonArray out;
    const QJsonArray all = cloud.requests(since);
    for (const QJsonValue& v : all) {
        if (v.toObject().value(QStringLiteral("path")).toString() == path)
            out.append(v);
    }
    return out;
}

inline bool waitForRequests(QxTest::LocalCloud& cloud, const QString& path, int count, int since = 0,
                            int ms = kWait)
{
    return QTest::qWaitFor([&] { return requestsOf(cloud, path, since).size() >= count; }, ms);
}

// Binds a WeChat user to a new account with this phone number through the
// stand-in's endpoints; returns the account's qxId.
inline QString bindWeChatUser(QxTest::LocalCloud& cloud, const QString& openid, const QString& phone)
{
    const QString key = cloud.get(QStringLiteral("user/getWxCode"))
                            .object()
                            .value(QStringLiteral("data"))
                            .toObject()
                            .value(QStringLiteral("sessionkey"))
                            .toString();
    const QJsonObject scan = cloud.wechatScan(key, openid);
    cloud.get(QStringLiteral("user/getCode?voucher=%1&type=10").arg(phone));
    const QJsonObject body{{QStringLiteral("openId"), openid},
                           {QStringLiteral("token"), scan.value(QStringLiteral("token")).toString()},
                           {QStringLiteral("mobile"), phone},
                           {QStringLiteral("code"), cloud.verificationCode(phone)},
                           {QStringLiteral("nickName"), QStringLiteral("bound")},
                           {QStringLiteral("avatarBase"), QString()},
                           {QStringLiteral("localUserId"), QString()}};
    return cloud.postJson(QStringLiteral("user/wxBindMobile"), body)
        .object()
        .value(QStringLiteral("data"))
        .toObject()
        .value(QStringLiteral("qxId"))
        .toString();
}

// Records the session keys the page is handed (from the getWxCode replies).
class SessionWatcher : public QObject
{
public:
    SessionWatcher()
    {
        connect(Helper::getInstance(), &Helper::signalExternalHttp, this,
                [this](const QString& url, int, const QString& body) {
                    if (!url.contains(QLatin1String("user/getWxCode")))
                        return;
                    const QString key = QJsonDocument::fromJson(body.toUtf8())
                                            .object()
                                            .value(QStringLiteral("data"))
                                            .toObject()
                                            .value(QStringLiteral("sessionkey"))
                                            .toString();
                    if (!key.isEmpty())
                        keys << key;
                });
    }
    QString waitForKey(int count = 1)
    {
        QTest::qWaitFor([&] { return keys.size() >= count; }, kWait);
        return keys.size() >= count ? keys.at(count - 1) : QString();
    }
    QStringList keys;
};

} // namespace WeChatTest
