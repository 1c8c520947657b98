// Pages opened in a browser or web view (WeChat QR login and its relay,
// forgotten password, share links, the payment page) and the update service.
#include "localcloud/cloudstore.h"

#include "localcloud/pictures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>

namespace {

// Kilobytes, the unit of users.quota_kb: 10 * 1024 * 1024 = 10485760 KB, which is 10 GiB.
// payUpgrade() raises a smaller quota to this figure.
constexpr double kProQuotaKb = 10.0 * 1024 * 1024;

// Needed around text from requests or the database before it goes into markup. The single quote is
// not escaped, so an attribute that takes such text must stand in double quotes, as the templates
// below do.
QString esc(const QString& text)
{
    return text.toHtmlEscaped();
}

// The title is escaped here, so callers pass it raw. The body goes in as markup, so callers must
// escape the values inside it themselves.
QString pageOf(const QString& title, const QString& body, const QString& lang = QStringLiteral("en"))
{
    // The three values go in through one arg() call, which does not look for placeholders in what
    // it has just inserted. With chained calls a "%3A" inside an address in the body would be
    // taken for placeholder 3.
    return QStringLiteral("<!DOCTYPE html><html lang=\"%1\"><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width\"><title>%2</title>"
                          "<style>body{font-family:sans-serif;margin:16px;color:#1f2937}"
                          "button{padding:6px 16px}</style></head><body>%3</body></html>")
        .arg(lang, esc(title), body);
}

// A string literal for a script block: JSON quoting, and no "</" that
// could end the block.
QString scriptString(const QString& text)
{
    // QJsonDocument holds an array or an object at its top level, not a bare string, so the text
    // is wrapped in a one-element array: abc becomes ["abc"].
    QString json = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    // Drops the two brackets and keeps the quotes: ["abc"] becomes "abc".
    json = json.mid(1, json.size() - 2);
    // Within a script string "\/" reads as a plain "/", so the value stays the same while the HTML
    // parser no longer sees an end tag.
    return json.replace(QLatin1String("</"), QLatin1String("<\\/"));
}

// The relay a QR page may send the browser on to: HTTPS on this machine only.
bool isLocalHttps(const QUrl& url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("https"))
        return false;
    // The name has to be compared as text, since QHostAddress below parses numeric addresses and
    // does not resolve names.
    if (url.host() == QLatin1String("localhost"))
        return true;
    QHostAddress host;
    return host.setAddress(url.host()) && host.isLoopback();
}

// Guards names that become part of a path under updates/. The first character must be a letter or
// digit, which rules out "..", hidden files and the empty name; slashes and backslashes are not in
// the set at all. "Setup 1.2.exe" passes, "../cloud.db" does not.
bool plainName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9 ._+-]*$"));
    return name.size() <= 200 && re.match(name).hasMatch();
}

} // namespace

// Picks the page for a path, which carries no leading slash. The flag is set first and taken back
// only at the end, so a page that answers 404 still counts as handled, while a known path with
// another method falls through as unhandled.
ApiResponse CloudStore::page(const ApiRequest& r, bool* handled)
{
    *handled = true;
    const QString& p = r.path;
    if (r.method == "GET") {
        if (p == QLatin1String("connect/qrconnect"))
            return qrConnectPage(r);
        if (p == QLatin1String("zentrobe/wx/login"))
            return wxRelayPage(r);
        if (p == QLatin1String("forget-password"))
            return forgetPasswordPage(r);
        // Exactly one slash means a single segment after the prefix: "share/abc" gives the token
        // "abc", and "share/abc/d" is not a share page. mid(6) skips the six characters of
        // "share/".
        if (p.startsWith(QLatin1String("share/")) && p.count(QLatin1Char('/')) == 1)
            return sharePage(r, p.mid(6));
        if (p == QLatin1String("payapp/unified/page/pay/apply"))
            return payPage(r);
        if (p == QLatin1String("page/editProfile"))
            return profilePage(r);
        if (p == QLatin1String("restapi/checkNew"))
            return checkNew(r);
        // The same one-segment rule; mid(8) skips "updates/".
        if (p.startsWith(QLatin1String("updates/")) && p.count(QLatin1Char('/')) == 1)
            return updateFile(p.mid(8));
    } else if (r.method == "POST" && p == QLatin1String("payapp/upgrade")) {
        return payUpgrade(r);
    }
    *handled = false;
    return ApiResponse();
}

ApiResponse CloudStore::qrConnectPage(const ApiRequest& r)
{
    const QString state = r.query.value(QStringLiteral("state"));
    const QUrl relay(r.query.value(QStringLiteral("redirect_uri")));
    // The page's script sends the browser to the relay, so an address outside this machine is
    // refused before it gets into the page.
    if (state.isEmpty() || !isLocalHttps(relay))
        return ApiResponse::html(pageOf(QStringLiteral("WeChat login"),
                                        QStringLiteral("<p>This login page needs a session and a relay address on this machine.</p>")),
                                 400);
    // The code encodes the session's state and travels inside the page as a data address, so the
    // page needs no second request for it.
    const QString code = QString::fromLatin1(Pictures::codeJpeg(state.toUtf8()).toBase64());
    // The script stops the normal form submission and goes to the relay with the typed name as
    // "code" and the session as "state". It appends "?code=", so the relay address must not bring
    // a query of its own. The values fill the template in one arg() call because the fully encoded
    // relay may itself contain "%2" or "%3".
    const QString body =
        QStringLiteral("<div style=\"text-align:center\">"
                       "<img alt=\"QR code\" width=\"200\" height=\"200\" src=\"data:image/jpeg;base64,%1\">"
                       "<p>Scan with WeChat to log in</p>"
                       "<form id=\"confirm\"><input id=\"who\" value=\"wechat-user\" size=\"14\" aria-label=\"WeChat user\"> "
                       "<button type=\"submit\">Confirm on the phone</button></form></div>"
                       "<script>document.getElementById('confirm').onsubmit=function(e){e.preventDefault();"
                       "location.href=%2+'?code='+encodeURIComponent(document.getElementById('who').value)"
                       "+'&state='+encodeURIComponent(%3);};</script>")
            .arg(code, scriptString(relay.toString(QUrl::FullyEncoded)), scriptString(state));
    return ApiResponse::html(pageOf(QStringLiteral("WeChat login"), body));
}

ApiResponse CloudStore::wxRelayPage(const ApiRequest& r)
{
    // The name typed on the QR page stands for the WeChat user: the same name
    // is the same WeChat user next time.
    const QString who = r.query.value(QStringLiteral("code"));
    const QString state = r.query.value(QStringLiteral("state"));
    // Derived from the name alone: "o" and the first 24 hex digits of its SHA-256, 25 characters
    // in all. Nothing random may go in here, or the same name would come back as a different user;
    // a change of case already makes another one.
    const QString openid = QStringLiteral("o")
                           + QString::fromLatin1(QCryptographicHash::hash(who.toUtf8(), QCryptographicHash::Sha256)
                                                     .toHex()
                                                     .left(24));
    QJsonObject result;
    // An empty name is turned away before markScanned() runs, so it cannot touch the session. The
    // result object is required by the call, but this page does not show it.
    if (who.isEmpty() || !markScanned(state, openid, who, r.baseUrl, &result))
        return ApiResponse::html(pageOf(QStringLiteral("WeChat login"),
                                        QStringLiteral("<p>This login has expired. Go back and ask for a new code.</p>")),
                                 404);
    return ApiResponse::html(pageOf(QStringLiteral("WeChat login"),
                                    QStringLiteral("<p>Logged in as %1. Return to Quorlix.</p>").arg(esc(who))));
}

ApiResponse CloudStore::forgetPasswordPage(const ApiRequest& r)
{
    // The language value here is "cn", while profilePage() expects "zh-CN"; anything else gets the
    // English page.
    if (r.query.value(QStringLiteral("lang")) == QLatin1String("cn"))
        return ApiResponse::html(pageOf(QStringLiteral("找回密码"),
                                        QStringLiteral("<h1>找回密码</h1><p>本机的本地云服务不能重置密码。"
                                                       "请在 Quorlix 中用手机号或电子邮箱注册一个新账号。</p>"),
                                        QStringLiteral("zh")));
    return ApiResponse::html(pageOf(QStringLiteral("Forgotten password"),
                                    QStringLiteral("<h1>Forgotten password</h1><p>The local cloud on this machine cannot "
                                                   "reset passwords. Create a new account in Quorlix with a phone "
                                                   "number or an e-mail address.</p>")));
}

ApiResponse CloudStore::sharePage(const ApiRequest& r, const QString& token)
{
    QSqlQuery q(m_db);
    if (!exec(q, QStringLiteral("SELECT qx_id, cloud_file_ids FROM shares WHERE token = ?"), {token}) || !q.next())
        return ApiResponse::html(pageOf(QStringLiteral("Shared files"), QStringLiteral("<p>No such share.</p>")), 404);
    // Both columns are copied out now, because the loop runs its own statements on the same query
    // and that drops this row.
    const QString qxId = q.value(0).toString();
    const QStringList ids = q.value(1).toString().split(QLatin1Char(','));
    QString items;
    for (const QString& id : ids) {
        // Names and content state are read at viewing time, so a renamed file shows its new name.
        // The lookup is bound to the share's owner, and an id without a matching record is left
        // out of the list.
        if (!exec(q, QStringLiteral("SELECT file_name, content_token, content_size FROM files"
                                    " WHERE cloud_file_id = ? AND qx_id = ?"),
                  {id.toLongLong(), qxId})
            || !q.next())
            continue;
        const QString name = esc(q.value(0).toString());
        // A content_size of zero or more means the content has been stored. The link then has the
        // form content() serves: content/file/<id>/<token>.
        if (q.value(2).toLongLong() >= 0)
            items += QStringLiteral("<li><a href=\"%1content/file/%2/%3\">%4</a></li>")
                         .arg(r.baseUrl, id, q.value(1).toString(), name);
        else
            items += QStringLiteral("<li>%1 (not uploaded yet)</li>").arg(name);
    }
    return ApiResponse::html(pageOf(QStringLiteral("Shared files"),
                                    QStringLiteral("<h1>Shared files</h1><ul>%1</ul>").arg(items)));
}

ApiResponse CloudStore::payPage(const ApiRequest& r)
{
    const QString number = r.query.value(QStringLiteral("wvNumber"));
    QSqlQuery q(m_db);
    if (number.isEmpty()
        || !exec(q, QStringLiteral("SELECT nick_name, member_level FROM users WHERE wv_number = ?"), {number})
        || !q.next())
        return ApiResponse::html(pageOf(QStringLiteral("Upgrade"), QStringLiteral("<p>No such member.</p>")), 404);
    // The member number goes into a hidden field, from which payUpgrade() reads it back when the
    // form is posted.
    const QString body =
        QStringLiteral("<h1>Quorlix Pro</h1><p>%1, your plan: %2.</p>"
                       "<form method=\"post\" action=\"/payapp/upgrade\">"
                       "<input type=\"hidden\" name=\"wvNumber\" value=\"%3\">"
                       "<button type=\"submit\">Upgrade to Pro (no charge on the local cloud)</button></form>")
            .arg(esc(q.value(0).toString()), esc(q.value(1).toString()), esc(number));
    return ApiResponse::html(pageOf(QStringLiteral("Upgrade"), body));
}

ApiResponse CloudStore::payUpgrade(const ApiRequest& r)
{
    // The form arrives as a URL-encoded body, which has the syntax of a query string, so QUrlQuery
    // can take it apart.
    const QString number = QUrlQuery(QString::fromUtf8(r.body)).queryItemValue(QStringLiteral("wvNumber"),
                                                                               QUrl::FullyDecoded);
    QSqlQuery q(m_db);
    // max() keeps a quota that is already larger: 5242880 becomes 10485760, but 20971520 stays.
    // SQLite counts matched rows even when their values do not change, so upgrading a Pro member
    // again still succeeds, and zero rows means the number is unknown.
    if (number.isEmpty()
        || !exec(q, QStringLiteral("UPDATE users SET member_level = 'pro', quota_kb = max(quota_kb, ?) WHERE wv_number = ?"),
                 {kProQuotaKb, number})
        || q.numRowsAffected() != 1)
        return ApiResponse::html(pageOf(QStringLiteral("Upgrade"), QStringLiteral("<p>No such member.</p>")), 404);
    return ApiResponse::html(pageOf(QStringLiteral("Upgrade"),
                                    QStringLiteral("<p>Your plan is now Pro. Return to Quorlix.</p>")));
}

ApiResponse CloudStore::profilePage(const ApiRequest& r)
{
    const QString qxId = r.query.value(QStringLiteral("qxId"));
    // An empty object stands for "no such user" below, so a missing id takes the same way without
    // a lookup.
    const QJsonObject info = qxId.isEmpty() ? QJsonObject() : userInfo(qxId);
    const bool chinese = r.query.value(QStringLiteral("lang")) == QLatin1String("zh-CN");
    const QString title = chinese ? QStringLiteral("个人资料") : QStringLiteral("Profile");
    if (info.isEmpty())
        return ApiResponse::html(pageOf(title, chinese ? QStringLiteral("<p>没有这个用户。</p>")
                                                       : QStringLiteral("<p>No such user.</p>")),
                                 404);
    // The name is one of the literals below and goes in as it is; the value is user data and is
    // escaped. toString() gives an empty text for a missing or non-string member, which leaves the
    // cell blank.
    const auto row = [](const QString& name, const QJsonValue& value) {
        return QStringLiteral("<tr><th>%1</th><td>%2</td></tr>").arg(name, esc(value.toString()));
    };
    const QString body =
        QStringLiteral("<h1>%1</h1><table>%2%3%4%5</table><p>%6</p>")
            .arg(title,
                 row(chinese ? QStringLiteral("昵称") : QStringLiteral("Name"), info.value(QStringLiteral("nickName"))),
                 row(chinese ? QStringLiteral("手机号") : QStringLiteral("Phone"), info.value(QStringLiteral("mobile"))),
                 row(chinese ? QStringLiteral("邮箱") : QStringLiteral("E-mail"), info.value(QStringLiteral("email"))),
                 row(chinese ? QStringLiteral("方案") : QStringLiteral("Plan"), info.value(QStringLiteral("memberLevelCode"))),
                 chinese ? QStringLiteral("本机的本地云服务不能修改资料。")
                         : QStringLiteral("The local cloud on this machine does not edit profiles."));
    return ApiResponse::html(pageOf(title, body, chinese ? QStringLiteral("zh") : QStringLiteral("en")));
}

// ---------------------------------------------------------------- updates

ApiResponse CloudStore::checkNew(const ApiRequest& r)
{
    const QString dir = m_dataDir + QStringLiteral("/updates/");
    const QString app = r.query.value(QStringLiteral("app"));
    QString descriptor = dir + QStringLiteral("latest.json");
    // An application may have a descriptor of its own: app=viewer picks updates/viewer.json if
    // that file exists, otherwise latest.json stays chosen. The name is checked before it becomes
    // part of a path.
    if (plainName(app) && QFileInfo(dir + app + QStringLiteral(".json")).isFile())
        descriptor = dir + app + QStringLiteral(".json");
    // The answer when there is nothing to offer: version "0" and no address. It is filled in only
    // after the descriptor and its package have passed the checks.
    QJsonObject reply{{QStringLiteral("versionName"), QStringLiteral("0")},
                      {QStringLiteral("urlLocal"), QString()},
                      {QStringLiteral("desc"), QString()},
                      {QStringLiteral("fileSize"), 0}};
    QFile file(descriptor);
    if (!file.open(QIODevice::ReadOnly))
        return ApiResponse::json(reply); // nothing offered: no newer version
    // Malformed JSON gives an empty object, so it ends in the same refusal as a descriptor without
    // a version.
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    const QString version = o.value(QStringLiteral("versionName")).toString();
    const QString package = o.value(QStringLiteral("package")).toString();
    const QFileInfo packageInfo(dir + package);
    // The package must lie directly in updates/ under a plain name, because updateFile() serves
    // nothing else. The client gets the empty offer, and the reason goes to the log line for
    // whoever wrote the descriptor.
    if (version.isEmpty() || !plainName(package) || !packageInfo.isFile()) {
        note(QStringLiteral("update descriptor %1 needs \"versionName\" and a \"package\" in updates/").arg(descriptor));
        return ApiResponse::json(reply);
    }
    reply.insert(QStringLiteral("versionName"), version);
    // Plain names may contain spaces and plus signs, hence the encoding: "Setup 1.2.exe" becomes
    // "Setup%201.2.exe".
    reply.insert(QStringLiteral("urlLocal"),
                 r.baseUrl + QStringLiteral("updates/") + QString::fromLatin1(QUrl::toPercentEncoding(package)));
    reply.insert(QStringLiteral("desc"), o.value(QStringLiteral("desc")).toString());
    // Measured on the package itself, so the descriptor need not state a size.
    reply.insert(QStringLiteral("fileSize"), double(packageInfo.size()));
    return ApiResponse::json(reply);
}

ApiResponse CloudStore::updateFile(const QString& name)
{
    // Only plain names of files directly in updates/: no folder, no "..".
    const QString dir = QDir(m_dataDir + QStringLiteral("/updates")).canonicalPath();
    const QFileInfo info(dir + QLatin1Char('/') + name);
    // canonicalPath() is empty when updates/ does not exist. The comparison of canonical paths
    // also refuses a symbolic link, whose target would have another path than the one asked for.
    if (dir.isEmpty() || !plainName(name) || !info.isFile() || info.canonicalFilePath() != dir + QLatin1Char('/') + name)
        return ApiResponse::text(404, QStringLiteral("no such file"));
    ApiResponse response;
    response.contentType = "application/octet-stream";
    response.filePath = info.canonicalFilePath();
    return response;
}
