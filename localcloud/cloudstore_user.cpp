// Accounts: registration with verification codes, password login, binding
// a phone number or e-mail address, user information, and WeChat sign-in.
#include "localcloud/cloudstore.h"

#include "localcloud/jsonfields.h"
#include "localcloud/random.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QUrl>

#include <openssl/evp.h>

namespace {

// Seconds, like now(). takeCode refuses a code only when its age exceeds this, so one created at
// 1000 still works at 1600 and fails at 1601.
constexpr qint64 kCodeLifetime = 10 * 60;
// Seconds again, one hour. It bounds both the registration token between checkCode and
// registerUser and the WeChat session that getWxUserInfo polls.
constexpr qint64 kTokenLifetime = 60 * 60;
// In KB, so 204800 / 1024 = 200 MB. newUser copies it into the user's row, so a change here
// affects accounts created afterwards and leaves existing quotas alone.
constexpr double kFreeQuotaKb = 204800;

// These numbers arrive as the "type" query parameter and are stored beside the code. takeCode
// looks a code up by address and type together, so a code issued for one purpose does not serve
// another.
enum CodeType { Registration = 0, BindPhone = 4, WeChatPhone = 10, BindEmail = 11 };

// Seconds since the epoch do not depend on the time zone, so the stored "created" values can be
// subtracted from it directly to get an age.
qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Local time as text, for the create_date column; expiry checks use now() instead.
QString dateText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Eleven digits: a 1, then 3 to 9, then nine more. A number with a country prefix, spaces or
// dashes does not match.
bool isPhone(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^1[3-9]\\d{9}$"));
    return re.match(text).hasMatch();
}

bool isEmail(const QString& text)
{
    static const QRegularExpression re(QStringLiteral(
        "^[A-Za-z0-9]+([_\\.][A-Za-z0-9]+)*@([A-Za-z0-9\\-]+\\.)+[A-Za-z]{2,6}$"));
    return re.match(text).hasMatch();
}

// PBKDF2 with HMAC-SHA-256 and 20000 rounds gives 32 bytes, returned as 64 hex digits. The row
// stores salt and hash but not the round count, so changing any parameter here makes every stored
// password fail at login.
QString passwordHash(const QString& password, const QByteArray& salt)
{
    const QByteArray utf8 = password.toUtf8();
    unsigned char out[32];
    PKCS5_PBKDF2_HMAC(utf8.constData(), utf8.size(), reinterpret_cast<const unsigned char*>(salt.constData()),
                      salt.size(), 20000, EVP_sha256(), sizeof out, out);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), sizeof out).toHex());
}

// Amounts in KB as the client reads them: decimal text, no exponent.
QString kbText(double kb)
{
    // A whole amount is printed without a fraction, 204800.0 as "204800"; anything else gets two
    // decimals, 12.5 as "12.50".
    if (kb == qint64(kb))
        return QString::number(qint64(kb));
    return QString::number(kb, 'f', 2);
}

} // namespace

// An empty id is answered without a query. A failed query also gives false, so callers report it
// as an unknown account.
bool CloudStore::userExists(const QString& qxId)
{
    QSqlQuery q(m_db);
    return !qxId.isEmpty() && exec(q, QStringLiteral("SELECT 1 FROM users WHERE qx_id = ?"), {qxId}) && q.next();
}

// Resolves a phone number or an e-mail address to the user id; the address is compared without
// regard to case, the number exactly. An empty result means no holder, but also a failed query.
// Empty input is turned away first because it could otherwise match rows that have no phone
// number.
QString CloudStore::findUserByAccount(const QString& account)
{
    if (account.isEmpty())
        return QString();
    QSqlQuery q(m_db);
    if (!exec(q, QStringLiteral("SELECT qx_id FROM users WHERE mobile = ? OR (email <> '' AND lower(email) = lower(?))"),
              {account, account})
        || !q.next())
        return QString();
    return q.value(0).toString();
}

double CloudStore::usedKb(const QString& qxId)
{
    // A file counts once, whatever the number of folders it is linked into,
    // until every link of it is deleted completely.
    QSqlQuery q(m_db);
    // EXISTS keeps one row per file where a join would return one per link: a file of 100 KB
    // linked into three folders adds 100, not 300.
    if (!exec(q, QStringLiteral("SELECT f.file_size FROM files f WHERE f.qx_id = ? AND EXISTS "
                                "(SELECT 1 FROM file_links l WHERE l.cloud_file_id = f.cloud_file_id AND l.status <> 2)"),
              {qxId}))
        return 0;
    double used = 0;
    // Sizes are read as text. Text that is no number counts as 0 and a negative size is raised to
    // 0, so "100.5", "abc" and "-3" together give 100.5.
    while (q.next())
        used += qMax(0.0, q.value(0).toString().trimmed().toDouble());
    return used;
}

// Gives 0 both for an unknown user and for a failed query, so the result alone does not tell the
// two apart.
double CloudStore::quotaKb(const QString& qxId)
{
    QSqlQuery q(m_db);
    if (!exec(q, QStringLiteral("SELECT quota_kb FROM users WHERE qx_id = ?"), {qxId}) || !q.next())
        return 0;
    return q.value(0).toDouble();
}

// Builds the user object that login, queryUserInfo and the WeChat calls return. Used space is
// summed afresh by usedKb at each call rather than kept in the row. An unknown id or a failed
// query gives an empty object, so callers establish that the user exists beforehand.
QJsonObject CloudStore::userInfo(const QString& qxId)
{
    QSqlQuery q(m_db);
    if (!exec(q, QStringLiteral("SELECT nick_name, avatar, mobile, email, wv_number, member_level,"
                                " app_login_flag, quota_kb FROM users WHERE qx_id = ?"),
              {qxId})
        || !q.next())
        return QJsonObject();
    return QJsonObject{
        {QStringLiteral("qxId"), qxId},
        {QStringLiteral("nickName"), q.value(0).toString()},
        {QStringLiteral("avatar"), q.value(1).toString()},
        {QStringLiteral("mobile"), q.value(2).toString()},
        {QStringLiteral("email"), q.value(3).toString()},
        {QStringLiteral("wvNumber"), q.value(4).toString()},
        {QStringLiteral("memberLevelCode"), q.value(5).toString()},
        {QStringLiteral("appLoginFlag"), q.value(6).toInt()},
        {QStringLiteral("usedSpace"), kbText(usedKb(qxId))},
        {QStringLiteral("accountSpace"), kbText(q.value(7).toDouble())},
    };
}

// Inserts one account and returns its id, or an empty string with *ok false. It does not look for
// an existing holder of the phone or address; callers do that first. It opens no transaction
// either: registerUser and wxBindMobile call it inside theirs, so that the account and their other
// changes are committed together.
QString CloudStore::newUser(const QString& mobile, const QString& email, const QString& password,
                            const QString& nickName, const QString& avatar, const QString& openid, bool* ok)
{
    const qint64 userNumber = nextId(QStringLiteral("user"), ok);
    // The second number is drawn only if the first succeeded, so a failure of the first cannot be
    // overwritten by the second call's result.
    const qint64 memberNumber = *ok ? nextId(QStringLiteral("member"), ok) : 0;
    if (!*ok)
        return QString();
    // User number 17 becomes "qx17". The member number comes from a separate sequence and need not
    // equal it.
    const QString qxId = QStringLiteral("qx") + QString::number(userNumber);
    QByteArray salt;
    QString hash;
    // An account made through WeChat has no password: salt and hash stay empty, and login refuses
    // an empty hash.
    if (!password.isEmpty()) {
        salt = Random::bytes(16);
        hash = passwordHash(password, salt);
    }
    QSqlQuery q(m_db);
    *ok = exec(q,
               QStringLiteral("INSERT INTO users (qx_id, mobile, email, password_salt, password_hash, nick_name,"
                              " avatar, wv_number, member_level, quota_kb, openid, create_date)"
                              " VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'free', ?, ?, ?)"),
               {qxId, mobile, email, QString::fromLatin1(salt.toHex()), hash, nickName, avatar,
                QString::number(memberNumber), kFreeQuotaKb, openid, dateText()});
    return *ok ? qxId : QString();
}

// Creates and stores a six-digit code; an empty result means it could not be stored. The code is
// made known through note(), while getCode only checks that there is one and does not send it back
// in its answer.
QString CloudStore::issueCode(const QString& voucher, int type)
{
    const QString code = Random::digits(6);
    QSqlQuery q(m_db);
    // The replacement works on a unique key: with one over address and type, asking again leaves
    // just the newest code valid.
    if (!exec(q, QStringLiteral("INSERT OR REPLACE INTO verification_codes (voucher, type, code, created)"
                                " VALUES (?, ?, ?, ?)"),
              {voucher, type, code, now()}))
        return QString();
    note(QStringLiteral("verification code for %1 (type %2): %3").arg(voucher).arg(type).arg(code));
    return code;
}

// Checks a code and uses it up in one step. A wrong or expired code leaves the row as it is, so a
// mistyped attempt does not cost the user the right one. The binding calls run this inside a
// transaction, which ties the deletion to the change the code permits.
bool CloudStore::takeCode(const QString& voucher, int type, const QString& code)
{
    QSqlQuery q(m_db);
    if (code.isEmpty()
        || !exec(q, QStringLiteral("SELECT code, created FROM verification_codes WHERE voucher = ? AND type = ?"),
                 {voucher, type})
        || !q.next())
        return false;
    if (q.value(0).toString() != code || now() - q.value(1).toLongLong() > kCodeLifetime)
        return false;
    // A code serves once.
    return exec(q, QStringLiteral("DELETE FROM verification_codes WHERE voucher = ? AND type = ?"), {voucher, type});
}

// Despite its name, the "account" parameter holds the user id here, not a phone number or e-mail
// address; logout reads it the same way.
ApiResponse CloudStore::queryUserInfo(const ApiRequest& r)
{
    const QString qxId = r.query.value(QStringLiteral("account"));
    if (qxId.isEmpty())
        return Envelope::refuse(Code::ParametersMissing, QStringLiteral("account"));
    if (!userExists(qxId))
        return Envelope::refuse(Code::UnknownAccount);
    return Envelope::ok(userInfo(qxId));
}

// First step of registration and of both kinds of binding. Form is checked before ownership, so a
// malformed address gets an error about its format and the user table is searched only for
// well-formed ones.
ApiResponse CloudStore::getCode(const ApiRequest& r)
{
    const QString voucher = r.query.value(QStringLiteral("voucher"));
    bool typeOk = false;
    const int type = r.query.value(QStringLiteral("type")).toInt(&typeOk);
    // An absent type counts as a missing parameter, while "type=abc" falls through to InvalidType
    // below.
    if (voucher.isEmpty() || !r.query.contains(QStringLiteral("type")))
        return Envelope::refuse(Code::ParametersMissing);
    // typeOk must be tested as well, because a failed toInt gives 0, which is the value of
    // Registration.
    if (!typeOk || (type != Registration && type != BindPhone && type != WeChatPhone && type != BindEmail))
        return Envelope::refuse(Code::InvalidType);
    const bool phone = isPhone(voucher);
    const bool email = isEmail(voucher);
    if ((type == BindPhone || type == WeChatPhone) && !phone)
        return Envelope::refuse(Code::InvalidMobile);
    if (type == BindEmail && !email)
        return Envelope::refuse(Code::InvalidEmail);
    // Neither pattern matched, so the @ decides which error fits: "a@b" is reported as a bad
    // e-mail address, "12345" as a bad phone number.
    if (type == Registration && !phone && !email)
        return Envelope::refuse(voucher.contains(QLatin1Char('@')) ? Code::InvalidEmail : Code::InvalidMobile);
    // Registration and binding need an address nobody holds yet; a WeChat
    // user may bind the phone of an existing account and so sign in to it.
    if (type != WeChatPhone && !findUserByAccount(voucher).isEmpty())
        return Envelope::refuse(phone ? Code::MobileRegistered : Code::EmailRegistered);
    if (issueCode(voucher, type).isEmpty())
        return internalError();
    return Envelope::ok();
}

// Second step of registration: trades the code for a token stored with the address it proves.
// registerUser must present that token together with the same address. Binding codes are not
// accepted here, since the binding calls consume theirs themselves.
ApiResponse CloudStore::checkCode(const ApiRequest& r)
{
    const QString voucher = r.query.value(QStringLiteral("voucher"));
    const QString code = r.query.value(QStringLiteral("authCode"));
    if (voucher.isEmpty() || code.isEmpty() || !r.query.contains(QStringLiteral("type")))
        return Envelope::refuse(Code::ParametersMissing);
    bool typeOk = false;
    // The left operand runs first and sets typeOk for the right one. Text such as "abc" converts
    // to 0 and would pass for Registration if typeOk were not tested.
    if (r.query.value(QStringLiteral("type")).toInt(&typeOk) != Registration || !typeOk)
        return Envelope::refuse(Code::InvalidType);
    if (!takeCode(voucher, Registration, code))
        return Envelope::refuse(Code::VerificationCode);
    const QString token = Random::hex(16);
    QSqlQuery q(m_db);
    if (!exec(q, QStringLiteral("INSERT INTO reg_tokens (token, voucher, created) VALUES (?, ?, ?)"),
              {token, voucher, now()}))
        return internalError();
    return Envelope::ok(QJsonObject{{QStringLiteral("token"), token}});
}

// Last step of registration: creates the account for an address whose token checkCode issued. All
// four members must be present as strings, but nickName may be empty, and the account name then
// takes its place.
ApiResponse CloudStore::registerUser(const ApiRequest& r)
{
    JsonFields f = JsonFields::body(r.json);
    const QString account = f.text("account");
    const QString password = f.text("password");
    const QString token = f.text("token");
    const QString nickName = f.text("nickName");
    // One check after all the reads is enough, because JsonFields keeps the first failure and the
    // reads after it do no harm.
    if (!f.ok())
        return Envelope::refuse(Code::InvalidParameter, f.error());
    if (account.isEmpty() || token.isEmpty())
        return Envelope::refuse(Code::ParametersMissing);
    if (password.isEmpty())
        return Envelope::refuse(Code::PasswordEmpty);
    QSqlQuery q(m_db);
    if (!exec(q, QStringLiteral("SELECT voucher, created FROM reg_tokens WHERE token = ?"), {token}))
        return internalError();
    if (!q.next() || q.value(0).toString() != account || now() - q.value(1).toLongLong() > kTokenLifetime)
        return Envelope::refuse(Code::VerificationCode);
    // getCode checked this too, but the address may have been taken since then.
    if (!findUserByAccount(account).isEmpty())
        return Envelope::refuse(Code::AccountExists);
    // The account equals a verified address, so whatever is not a phone number is stored as an
    // e-mail address.
    const bool phone = isPhone(account);
    // Creating the user and deleting the token belong to one transaction: a token is used up
    // exactly when its account comes into being.
    if (!begin())
        return internalError();
    bool ok = true;
    const QString qxId = newUser(phone ? account : QString(), phone ? QString() : account, password,
                                 nickName.isEmpty() ? account : nickName, QString(), QString(), &ok);
    ok = ok && exec(q, QStringLiteral("DELETE FROM reg_tokens WHERE token = ?"), {token});
    if (!ok || !commit())
        return internalError();
    note(QStringLiteral("registered %1 as %2").arg(account, qxId));
    return Envelope::ok();
}

// Signs in by phone number or e-mail address plus password. No session is stored; the answer is
// the user object, whose id later calls pass along.
ApiResponse CloudStore::login(const ApiRequest& r)
{
    JsonFields f = JsonFields::body(r.json);
    const QString account = f.text("account");
    const QString password = f.text("password");
    const qint64 loginType = f.number("loginType");
    if (!f.ok())
        return Envelope::refuse(Code::InvalidParameter, f.error());
    if (loginType != 0)
        return Envelope::refuse(Code::InvalidType);
    if (account.isEmpty())
        return Envelope::refuse(Code::ParametersMissing);
    if (password.isEmpty())
        return Envelope::refuse(Code::PasswordEmpty);
    const QString qxId = findUserByAccount(account);
    if (qxId.isEmpty())
        return Envelope::refuse(Code::AccountMissing);
    QSqlQuery q(m_db);
    if (!exec(q, QStringLiteral("SELECT password_salt, password_hash FROM users WHERE qx_id = ?"), {qxId}) || !q.next())
        return internalError();
    const QString hash = q.value(1).toString();
    // The empty hash is tested first, so an account without a password is refused whatever was
    // typed. Otherwise the typed password is hashed with the stored salt, decoded from hex, and
    // the two hex texts are compared.
    if (hash.isEmpty() || passwordHash(password, QByteArray::fromHex(q.value(0).toString().toLatin1())) != hash)
        return Envelope::refuse(Code::IncorrectPassword);
    return Envelope::ok(userInfo(qxId));
}

// Sets the phone number or the e-mail address of an existing account after a code sent for that
// purpose. Both members must be present, exactly one of them non-empty; the one filled in decides
// the pattern, the code type and the column.
ApiResponse CloudStore::bindMobileOrEmail(const ApiRequest& r)
{
    JsonFields f = JsonFields::body(r.json);
    const QString qxId = f.text("qxId");
    const QString mobile = f.text("mobile");
    const QString email = f.text("email");
    const QString code = f.text("authCode");
    if (!f.ok())
        return Envelope::refuse(Code::InvalidParameter, f.error());
    if (!userExists(qxId))
        return Envelope::refuse(Code::UnknownAccount);
    if (mobile.isEmpty() && email.isEmpty())
        return Envelope::refuse(Code::MobileOrEmailEmpty);
    if (!mobile.isEmpty() && !email.isEmpty())
        return Envelope::refuse(Code::InvalidParameter, QStringLiteral("one of \"mobile\" and \"email\" must be empty"));
    const bool phone = !mobile.isEmpty();
    const QString voucher = phone ? mobile : email;
    if (phone ? !isPhone(voucher) : !isEmail(voucher))
        return Envelope::refuse(phone ? Code::InvalidMobile : Code::InvalidEmail);
    const QString holder = findUserByAccount(voucher);
    // Ownership is looked up again because another account may have taken the address after
    // getCode. A holder that is this same user is no conflict.
    if (!holder.isEmpty() && holder != qxId)
        return Envelope::refuse(phone ? Code::MobileRegistered : Code::EmailRegistered);
    if (!begin())
        return internalError();
    // The code is consumed inside the transaction, so its deletion and the new address are
    // committed together. A refused code ends the transaction through rolledBack.
    if (!takeCode(voucher, phone ? BindPhone : BindEmail, code))
        return rolledBack(Code::VerificationCode);
    QSqlQuery q(m_db);
    // Two whole statements, because a column name cannot be bound as a parameter.
    const QString sql = phone ? QStringLiteral("UPDATE users SET mobile = ? WHERE qx_id = ?")
                              : QStringLiteral("UPDATE users SET email = ? WHERE qx_id = ?");
    if (!exec(q, sql, {voucher, qxId}) || !commit())
        return internalError();
    return Envelope::ok();
}

// There is no stored sign-in state to end, so this just confirms that the user exists.
ApiResponse CloudStore::logout(const ApiRequest& r)
{
    if (!userExists(r.query.value(QStringLiteral("account"))))
        return Envelope::refuse(Code::UnknownAccount);
    return Envelope::ok();
}

// Starts a WeChat sign-in by storing a session under a fresh key. The page then polls
// getWxUserInfo with that key until markScanned fills in openid and token; with those two it calls
// wxBindCheck and, if no account is bound yet, wxBindMobile.
ApiResponse CloudStore::getWxCode(const ApiRequest&)
{
    const QString key = Random::hex(16);
    QSqlQuery q(m_db);
    if (!exec(q, QStringLiteral("INSERT INTO wx_sessions (session_key, created) VALUES (?, ?)"), {key, now()}))
        return internalError();
    return Envelope::ok(QJsonObject{{QStringLiteral("sessionkey"), key}});
}

ApiResponse CloudStore::getWxUserInfo(const ApiRequest& r)
{
    const QString key = r.query.value(QStringLiteral("sessionkey"));
    QSqlQuery q(m_db);
    if (!exec(q, QStringLiteral("SELECT openid, token, nickname, headimgurl, created FROM wx_sessions"
                                " WHERE session_key = ?"),
              {key}))
        return internalError();
    // The order matters: the creation time may be read only after next() has moved to a row.
    if (key.isEmpty() || !q.next() || now() - q.value(4).toLongLong() > kTokenLifetime)
        return Envelope::refuse(Code::ParametersMissing, QStringLiteral("unknown or expired session"));
    // Not scanned yet: a success without data, so the page just keeps asking.
    if (q.value(0).toString().isEmpty())
        return Envelope::ok();
    return Envelope::ok(QJsonObject{{QStringLiteral("token"), q.value(1).toString()},
                                    {QStringLiteral("openid"), q.value(0).toString()},
                                    {QStringLiteral("nickname"), q.value(2).toString()},
                                    {QStringLiteral("headimgurl"), q.value(3).toString()}});
}

// Plays the part of the phone that scans the code: it fills the session in, and getWxUserInfo then
// hands the values out. Empty openid, nickname or tokenWanted are replaced by made-up values, and
// a caller may pass its own to get predictable ones. *result is written only on success; a second
// scan of the same session overwrites the first.
bool CloudStore::markScanned(const QString& sessionKey, const QString& openid, const QString& nickname,
                             const QString& baseUrl, QJsonObject* result, const QString& tokenWanted)
{
    QSqlQuery q(m_db);
    if (sessionKey.isEmpty()
        || !exec(q, QStringLiteral("SELECT 1 FROM wx_sessions WHERE session_key = ?"), {sessionKey}) || !q.next())
        return false;
    const QString id = openid.isEmpty() ? QStringLiteral("o") + Random::hex(12) : openid;
    const QString name = nickname.isEmpty() ? QStringLiteral("WeChat user") : nickname;
    const QString token = tokenWanted.isEmpty() ? Random::hex(16) : tokenWanted;
    // The id is percent-encoded so that it stays one path segment: "a/b" becomes "a%2Fb.png".
    // baseUrl has to end with a slash, as none is added here.
    const QString avatar = baseUrl + QStringLiteral("content/avatar/")
                           + QString::fromLatin1(QUrl::toPercentEncoding(id)) + QStringLiteral(".png");
    if (!exec(q, QStringLiteral("UPDATE wx_sessions SET openid = ?, token = ?, nickname = ?, headimgurl = ?"
                                " WHERE session_key = ?"),
              {id, token, name, avatar, sessionKey}))
        return false;
    note(QStringLiteral("WeChat session %1 scanned by %2").arg(sessionKey, id));
    *result = QJsonObject{{QStringLiteral("openid"), id}, {QStringLiteral("token"), token},
                          {QStringLiteral("nickname"), name}, {QStringLiteral("headimgurl"), avatar}};
    return true;
}

namespace {

// Expects q to have just run a select of openid and token, in that order, and moves it to its
// first row. Empty values are refused before any row is read, so a session nobody has scanned
// cannot be matched by sending nothing.
bool sessionFor(QSqlQuery& q, const QString& openid, const QString& token)
{
    return !openid.isEmpty() && !token.isEmpty() && q.next() && q.value(0).toString() == openid
           && q.value(1).toString() == token;
}

} // namespace

// Decides where a scanned session leads: to the account that carries this openid, or to
// NeedsMobileBinding, after which wxBindMobile can attach one. q is reused for the second select,
// which is fine because sessionFor has finished with the first.
ApiResponse CloudStore::wxBindCheck(const ApiRequest& r)
{
    const QString openid = r.query.value(QStringLiteral("openid"));
    const QString token = r.query.value(QStringLiteral("token"));
    QSqlQuery q(m_db);
    if (!exec(q, QStringLiteral("SELECT openid, token FROM wx_sessions WHERE token = ?"), {token}))
        return internalError();
    if (!sessionFor(q, openid, token))
        return Envelope::refuse(Code::NotLoggedIn);
    if (!exec(q, QStringLiteral("SELECT qx_id FROM users WHERE openid = ?"), {openid}))
        return internalError();
    if (!q.next())
        return Envelope::refuse(Code::NeedsMobileBinding);
    return Envelope::ok(userInfo(q.value(0).toString()));
}

// Ties a WeChat user to the account of a phone number, creating that account if nobody holds the
// number. The session must match before the number is looked up, and the code must have been
// issued with type WeChatPhone.
ApiResponse CloudStore::wxBindMobile(const ApiRequest& r)
{
    JsonFields f = JsonFields::body(r.json);
    const QString openid = f.text("openId");
    const QString token = f.text("token");
    const QString mobile = f.text("mobile");
    const QString code = f.text("code");
    const QString nickName = f.text("nickName");
    const QString avatar = f.text("avatarBase");
    // Read only for its check: the member must be present and a string, though its value is not
    // used.
    f.text("localUserId");
    if (!f.ok())
        return Envelope::refuse(Code::InvalidParameter, f.error());
    QSqlQuery q(m_db);
    if (!exec(q, QStringLiteral("SELECT openid, token FROM wx_sessions WHERE token = ?"), {token}))
        return internalError();
    if (!sessionFor(q, openid, token))
        return Envelope::refuse(Code::NotLoggedIn);
    if (!isPhone(mobile))
        return Envelope::refuse(Code::InvalidMobile);
    QString qxId = findUserByAccount(mobile);
    if (!qxId.isEmpty()) {
        if (!exec(q, QStringLiteral("SELECT openid FROM users WHERE qx_id = ?"), {qxId}) || !q.next())
            return internalError();
        const QString bound = q.value(0).toString();
        // An account bound to another WeChat user is not taken over. One with no binding, or
        // already bound to this openid, goes on.
        if (!bound.isEmpty() && bound != openid)
            return Envelope::refuse(Code::MobileRegistered);
    }
    if (!begin())
        return internalError();
    if (!takeCode(mobile, WeChatPhone, code))
        return rolledBack(Code::VerificationCode);
    // One account per WeChat user: an account it was bound to before lets go.
    bool ok = exec(q, QStringLiteral("UPDATE users SET openid = '' WHERE openid = ?"), {openid});
    // The old binding must be cleared before this point; done afterwards, the same update would
    // wipe out the new one. nickName and avatar are used for a new account only, while an existing
    // one keeps its own.
    if (ok && qxId.isEmpty())
        qxId = newUser(mobile, QString(), QString(), nickName, avatar, openid, &ok);
    else if (ok)
        ok = exec(q, QStringLiteral("UPDATE users SET openid = ? WHERE qx_id = ?"), {openid, qxId});
    if (!ok || !commit())
        return internalError();
    return Envelope::ok(userInfo(qxId));
}

// Makes sure an account for this address exists and returns a fresh password in clear text, the
// one moment it is available, since the row holds just the hash. Each successful call on an
// existing account replaces its earlier password. On failure the result is empty and *error is
// set.
QString CloudStore::readyAccount(const QString& email, QString* error)
{
    // Letters and digits, as the registration page asks of a password.
    const QString password = QStringLiteral("Qx") + Random::digits(8);
    const QByteArray salt = Random::bytes(16);
    const QString hash = passwordHash(password, salt);
    const QString existing = findUserByAccount(email);
    bool ok = true;
    if (existing.isEmpty()) {
        newUser(QString(), email, password, QStringLiteral("Newcomer"), QString(), QString(), &ok);
    } else {
        QSqlQuery q(m_db);
        // Salt and hash must change together, because login derives the hash with whatever salt
        // the row holds.
        ok = exec(q, QStringLiteral("UPDATE users SET password_salt = ?, password_hash = ? WHERE qx_id = ?"),
                  {QString::fromLatin1(salt.toHex()), hash, existing});
    }
    if (!ok) {
        *error = QStringLiteral("cannot store the ready account");
        return QString();
    }
    return password;
}
